// The option table: each option's effect on the settings, command-line marks, ordering rules, mods.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/cmdline.h"
#include "engine/core/settings.h"

namespace {

// Collects every path that cmdline_parse hands to record_mod, in the order given; parse clears it
// before each run, so a check sees only that run's mods.
std::vector<std::string> mods;
void record_mod(const char *path) { mods.emplace_back(path); }

// Starts each parse from default settings and no mods. Words is taken by value, so the char
// pointers stored in argv stay valid for the whole call. Argv holds only the words, with no
// program name ahead of them, so the first word is read as an option, as the "-d" case shows.
CmdlineRequests parse(std::vector<std::string> words) {
    settings_defaults();
    mods.clear();
    std::vector<char *> argv;
    // std::string::data() gives a writable char pointer here, which matches the char ** that
    // cmdline_parse takes.
    for (auto &w : words) argv.push_back(w.data());
    return cmdline_parse(static_cast<int>(argv.size()), argv.data(), record_mod);
}

// Name labels a failed expectation, words is the command line, and check reads the global settings
// after the parse.
struct OptionCase {
    const char *name;
    std::vector<std::string> words;
    bool (*check)();
};

// Each check runs against settings that began from defaults. Checks that compare overrides or
// flags with == also prove that no other bit was set. Cases with two words show that the later
// option wins, as with "-1" then "--nooneswitch", while the override mark from the first stays
// set.
const OptionCase option_cases[] = {
    {"debug", {"-d"}, [] { return (settings.mode & MODE_DEBUG) != 0; }},
    {"record", {"--record"}, [] { return (settings.mode & MODE_RECORD) != 0; }},
    {"attract", {"-a"}, [] { return (settings.mode_ext & MODE_ATTRACT) != 0; }},
    {"oneswitch", {"-1"},
     [] { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) && (settings.overrides & OVR_ONE_SWITCH); }},
    {"nooneswitch", {"-1", "--nooneswitch"},
     [] { return !(settings.one_switch_flags & ONE_SWITCH_ENABLED) && (settings.overrides & OVR_ONE_SWITCH); }},
    {"mouseswitch", {"--mouseswitch"},
     [] { return (settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED) && (settings.overrides & OVR_MOUSE_SWITCH); }},
    {"nomouseswitch", {"-m", "-nm"},
     [] {
         // "-nm" must leave the grid bit set and the override mark on, so it clears only the
         // enable bit.
         return !(settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED) && (settings.overrides & OVR_MOUSE_SWITCH) &&
                (settings.mouse_switch_flags & MOUSE_SWITCH_GRID);
     }},
    {"reader0", {"-sr4", "-sr0"}, [] { return settings.reader_type == 0 && (settings.overrides & OVR_READER); }},
    {"reader1", {"--screenreader1"}, [] { return settings.reader_type == 1 && (settings.overrides & OVR_READER); }},
    {"reader2", {"-sr2"}, [] { return settings.reader_type == 2; }},
    {"reader3", {"-sr3"}, [] { return settings.reader_type == 3; }},
    {"reader4", {"--screenreader4"}, [] { return settings.reader_type == 4; }},
    {"fullscreen after windowed", {"-w", "-f"},
     [] { return (settings.video_flags & VIDEO_FULLSCREEN) && (settings.overrides & OVR_FULLSCREEN); }},
    {"windowed after fullscreen", {"--fullscreen", "--windowed"},
     [] { return !(settings.video_flags & VIDEO_FULLSCREEN) && (settings.overrides & OVR_FULLSCREEN); }},
    {"software", {"-sw"}, [] { return settings.overrides == OPT_SOFTWARE; }},
    {"nosound", {"--nosound"}, [] { return settings.overrides == OPT_NO_SOUND; }},
    {"nojoystick", {"-nj"}, [] { return settings.overrides == OPT_NO_JOYSTICK; }},
    {"nojoystickaxis", {"-njx"}, [] { return settings.flags == FLAG_NO_JOYSTICK_AXIS; }},
    {"audiovideo", {"--audiovideo"}, [] { return settings.flags == FLAG_AUDIO_MODE; }},
    {"safe", {"-f", "-s"},
     [] {
         // "-s" after "-f" ends windowed, and overrides must equal exactly the fullscreen mark
         // plus software, no sound and no joystick.
         return !(settings.video_flags & VIDEO_FULLSCREEN) &&
                settings.overrides == (OVR_FULLSCREEN | OPT_SOFTWARE | OPT_NO_SOUND | OPT_NO_JOYSTICK);
     }},
    {"cheats", {"-l", "-nd", "-nh", "-xh", "-ne", "-nch", "-nf", "-p"}, [] { return settings.cheats == 0xFF; }},
    {"long cheats", {"--levelselect", "--nodamage", "--nohealth", "--extrahealth", "--noenemies",
                     "--nocheckpoints", "--nofriction", "--pinball"},
     [] { return settings.cheats == 0xFF; }},
    {"extra modes", {"-fv", "--cgamode", "-b"},
     [] { return settings.extra_modes == (EXTRA_FORCE_VIRTUAL | EXTRA_CGA | EXTRA_BEEPER); }},
    {"colorblind then lowvision2", {"-cb1", "-lv2"}, [] { return settings.color_filter == FILTER_LOWVISION2; }},
    {"colorblind2", {"--colorblind2"}, [] { return settings.color_filter == 2; }},
    {"colorblind3", {"-cb3"}, [] { return settings.color_filter == 3; }},
    {"negative", {"-n"}, [] { return settings.color_filter == 5; }},
    {"rgbswap", {"--rgbswap"}, [] { return settings.color_filter == 6; }},
    {"lowvision1", {"-lv1"}, [] { return settings.color_filter == 7; }},
    {"tvmode", {"-tv"}, [] { return settings.color_filter == 9; }},
    {"lowcontrast", {"-lc"}, [] { return settings.contrast == 0 && settings.overrides == OVR_CONTRAST; }},
    {"highcontrast", {"--highcontrast"}, [] { return settings.contrast == 4 && settings.overrides == OVR_CONTRAST; }},
};

// Every single option must parse without error, pass its check, and add no mods.
TEST(Cmdline, EachOptionSetsItsValue) {
    for (const OptionCase &c : option_cases) {
        const CmdlineRequests r = parse(c.words);
        EXPECT_FALSE(r.error) << c.name;
        EXPECT_TRUE(c.check()) << c.name;
        EXPECT_TRUE(mods.empty()) << c.name;
    }
}

TEST(Cmdline, InformationalRequests) {
    struct Case {
        std::vector<std::string> words;
        bool help, version, config;
    };
    // The last case shows that "--help" and "--version" together set both requests, so neither one
    // cancels the other.
    const Case cases[] = {
        {{"-h"}, true, false, false},   {{"-?"}, true, false, false},     {{"--help"}, true, false, false},
        {{"-v"}, false, true, false},   {{"--version"}, false, true, false}, {{"-c"}, false, false, true},
        {{"--config"}, false, false, true}, {{"--help", "--version"}, true, true, false},
    };
    for (const Case &c : cases) {
        const CmdlineRequests r = parse(c.words);
        EXPECT_EQ(r.help, c.help) << c.words[0];
        EXPECT_EQ(r.version, c.version) << c.words[0];
        EXPECT_EQ(r.config, c.config) << c.words[0];
    }
}

TEST(Cmdline, OptionsAreMatchedWholeAndCaseSensitive) {
    // Each word is followed by "x". Uppercase, prefixed, extended or bare-dash forms are all
    // rejected, yet "x" still becomes a mod, so a rejected word does not stop the parse. Only "--"
    // is accepted, and it turns "x" into a mod.
    for (const char *word : {"-D", "--Debug", "-ff", "--full", "-", "-sr5", "-h2", "--"}) {
        const CmdlineRequests r = parse({word, "x"});
        if (std::string(word) == "--") {
            EXPECT_FALSE(r.error);
            EXPECT_EQ(mods, (std::vector<std::string>{"x"}));
        } else {
            EXPECT_TRUE(r.error) << word;
            EXPECT_EQ(mods, (std::vector<std::string>{"x"})) << word;
        }
    }
}

TEST(Cmdline, UnknownOptionIsReportedAndParsingGoesOn) {
    // Stderr is captured so that the exact message, with the word in quotes and a newline, can be
    // compared.
    testing::internal::CaptureStderr();
    const CmdlineRequests r = parse({"-x", "-f"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.error);
    EXPECT_EQ(err, "Error: unknown option \"-x\"\n");
    // The "-f" after the unknown option still takes effect.
    EXPECT_TRUE(settings.video_flags & VIDEO_FULLSCREEN);
}

TEST(Cmdline, WordsAfterDoubleDashAndPlainWordsAreMods) {
    // Worked trace: "a.vekm" is a plain word, so it is a mod. "-d" comes before the first "--", so
    // it sets debug. After that "--", every word is a mod, including "-f" and the second "--", so
    // fullscreen stays off.
    const CmdlineRequests r = parse({"a.vekm", "-d", "--", "-f", "--", "b"});
    EXPECT_FALSE(r.error);
    EXPECT_EQ(mods, (std::vector<std::string>{"a.vekm", "-f", "--", "b"}));
    EXPECT_TRUE(settings.mode & MODE_DEBUG);
    EXPECT_FALSE(settings.video_flags & VIDEO_FULLSCREEN);
}

}  // namespace
