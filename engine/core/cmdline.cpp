// The option table: one row per option, each with its short and long spelling and what it sets.
#include "engine/core/cmdline.h"

#include <cstring>

#include "engine/core/settings.h"

namespace {

using OptionFn = void (*)(CmdlineRequests &);

// A row of the option table: a word matches a row when it equals either spelling exactly, and the
// row's function then runs once for that word.
struct CmdOption {
    const char *short_name;
    // find_option checks for null before comparing, so a row with one spelling needs nothing else.
    const char *long_name;  // null when the option has only one spelling
    // Each option gets the parse's CmdlineRequests; most of them ignore it and change the global
    // `settings` instead.
    OptionFn apply;
};

void set_fullscreen(bool on) {
    if (on) {
        settings.video_flags |= VIDEO_FULLSCREEN;
    } else {
        // ~ yields an int, and the cast narrows the mask to 8 bits before &=, so only the
        // fullscreen bit is cleared and every other flag bit is kept.
        settings.video_flags &= static_cast<uint8_t>(~VIDEO_FULLSCREEN);
    }
    // Both -f and -w set this bit, so it records that the command line made a choice, not which
    // one.
    settings.overrides |= OVR_FULLSCREEN;
}

void set_reader(int type) {
    settings.reader_type = type;
    settings.overrides |= OVR_READER;
}

void set_contrast(int contrast) {
    settings.contrast = contrast;
    settings.overrides |= OVR_CONTRAST;
}

// Options are applied in the order they appear on the command line, so when options write the same
// field the later one wins: "-f -w" ends windowed, and "-cb1 -n" leaves FILTER_NEGATIVE.
constexpr CmdOption options[] = {
    {"-d", "--debug", [](CmdlineRequests &) { settings.mode |= MODE_DEBUG; }},
    {"-r", "--record", [](CmdlineRequests &) { settings.mode |= MODE_RECORD; }},
    {"-a", "--attract", [](CmdlineRequests &) { settings.mode_ext |= MODE_ATTRACT; }},
    {"-1", "--oneswitch",
     [](CmdlineRequests &) {
         settings.one_switch_flags |= ONE_SWITCH_ENABLED;
         settings.overrides |= OVR_ONE_SWITCH;
     }},
    {"-n1", "--nooneswitch",
     [](CmdlineRequests &) {
         settings.one_switch_flags &= static_cast<uint8_t>(~ONE_SWITCH_ENABLED);
         settings.overrides |= OVR_ONE_SWITCH;
     }},
    {"-m", "--mouseswitch",
     [](CmdlineRequests &) {
         settings.mouse_switch_flags |= MOUSE_SWITCH_ENABLED;
         settings.overrides |= OVR_MOUSE_SWITCH;
     }},
    {"-nm", "--nomouseswitch",
     [](CmdlineRequests &) {
         settings.mouse_switch_flags &= static_cast<uint8_t>(~MOUSE_SWITCH_ENABLED);
         settings.overrides |= OVR_MOUSE_SWITCH;
     }},
    {"-sr0", "--noscreenreader", [](CmdlineRequests &) { set_reader(READER_NONE); }},
    {"-sr1", "--screenreader1", [](CmdlineRequests &) { set_reader(READER_NATIVE); }},
    {"-sr2", "--screenreader2", [](CmdlineRequests &) { set_reader(READER_CLIPBOARD); }},
    {"-sr3", "--screenreader3", [](CmdlineRequests &) { set_reader(READER_TITLEBAR); }},
    {"-sr4", "--screenreader4", [](CmdlineRequests &) { set_reader(READER_STDOUT); }},
    {"-f", "--fullscreen", [](CmdlineRequests &) { set_fullscreen(true); }},
    {"-w", "--windowed", [](CmdlineRequests &) { set_fullscreen(false); }},
    {"-sw", "--software", [](CmdlineRequests &) { settings.overrides |= OPT_SOFTWARE; }},
    {"-ns", "--nosound", [](CmdlineRequests &) { settings.overrides |= OPT_NO_SOUND; }},
    {"-nj", "--nojoystick", [](CmdlineRequests &) { settings.overrides |= OPT_NO_JOYSTICK; }},
    {"-njx", "--nojoystickaxis", [](CmdlineRequests &) { settings.flags |= FLAG_NO_JOYSTICK_AXIS; }},
    {"-av", "--audiovideo", [](CmdlineRequests &) { settings.flags |= FLAG_AUDIO_MODE; }},
    {"-s", "--safe",
     [](CmdlineRequests &) {
         // Safe mode is -w together with -sw, -ns and -nj as a single option; a later -f still
         // switches fullscreen back on.
         set_fullscreen(false);
         settings.overrides |= OPT_SOFTWARE | OPT_NO_SOUND | OPT_NO_JOYSTICK;
     }},
    {"-l", "--levelselect", [](CmdlineRequests &) { settings.cheats |= CHEAT_LEVEL_SELECT; }},
    {"-nd", "--nodamage", [](CmdlineRequests &) { settings.cheats |= CHEAT_NO_DAMAGE; }},
    {"-nh", "--nohealth", [](CmdlineRequests &) { settings.cheats |= CHEAT_NO_HEALTH; }},
    {"-xh", "--extrahealth", [](CmdlineRequests &) { settings.cheats |= CHEAT_EXTRA_HEALTH; }},
    {"-ne", "--noenemies", [](CmdlineRequests &) { settings.cheats |= CHEAT_NO_ENEMIES; }},
    {"-nch", "--nocheckpoints", [](CmdlineRequests &) { settings.cheats |= CHEAT_NO_CHECKPOINTS; }},
    {"-nf", "--nofriction", [](CmdlineRequests &) { settings.cheats |= CHEAT_NO_FRICTION; }},
    {"-p", "--pinball", [](CmdlineRequests &) { settings.cheats |= CHEAT_PINBALL; }},
    {"-fv", "--forcevirtual", [](CmdlineRequests &) { settings.extra_modes |= EXTRA_FORCE_VIRTUAL; }},
    {"-cga", "--cgamode", [](CmdlineRequests &) { settings.extra_modes |= EXTRA_CGA; }},
    {"-b", "--beeper", [](CmdlineRequests &) { settings.extra_modes |= EXTRA_BEEPER; }},
    {"-cb1", "--colorblind1", [](CmdlineRequests &) { settings.color_filter = FILTER_COLORBLIND1; }},
    {"-cb2", "--colorblind2", [](CmdlineRequests &) { settings.color_filter = FILTER_COLORBLIND2; }},
    {"-cb3", "--colorblind3", [](CmdlineRequests &) { settings.color_filter = FILTER_COLORBLIND3; }},
    {"-n", "--negative", [](CmdlineRequests &) { settings.color_filter = FILTER_NEGATIVE; }},
    {"-rb", "--rgbswap", [](CmdlineRequests &) { settings.color_filter = FILTER_RGBSWAP; }},
    {"-lv1", "--lowvision1", [](CmdlineRequests &) { settings.color_filter = FILTER_LOWVISION1; }},
    {"-lv2", "--lowvision2", [](CmdlineRequests &) { settings.color_filter = FILTER_LOWVISION2; }},
    {"-tv", "--tvmode", [](CmdlineRequests &) { settings.color_filter = FILTER_TVMODE; }},
    {"-lc", "--lowcontrast", [](CmdlineRequests &) { set_contrast(CONTRAST_LOW); }},
    {"-hc", "--highcontrast", [](CmdlineRequests &) { set_contrast(CONTRAST_HIGH); }},
    {"-h", "--help", [](CmdlineRequests &r) { r.help = true; }},
    {"-?", nullptr, [](CmdlineRequests &r) { r.help = true; }},
    {"-v", "--version", [](CmdlineRequests &r) { r.version = true; }},
    {"-c", "--config", [](CmdlineRequests &r) { r.config = true; }},
};

// Only the first line is a printf format, with %s for the program name; the others are written as
// they are, so a % in them prints literally.
constexpr const char *usage_lines[] = {
    "Usage: %s [options] [filenames]",
    "",
    "Options:",
    "  -d   --debug ........... Enable debug mode",
    "",
    "  -f   --fullscreen ...... Force fullscreen mode",
    "  -w   --windowed ........ Force windowed mode",
    "  -1   --oneswitch ....... Force one-switch mode on",
    "  -n1  --nooneswitch ..... Force one-switch mode off",
    "  -m   --mouseswitch ..... Force mouse-switch mode on",
    "  -nm  --nomouseswitch ... Force mouse-switch mode off",
    "",
    "  -sw  --software ........ Disable hardware acceleration",
    "  -ns  --nosound ......... Disable sound support",
    "  -nj  --nojoystick ...... Disable joystick support",
    "  -s   --safe ............ Safe mode",
    "",
    "  -lc  --lowcontrast ..... Low contrast colors",
    "  -hc  --highcontrast .... High contrast colors",
    "  -cb1 --colorblind1 ..... Red-green colorblindness simulation",
    "  -cb2 --colorblind2 ..... Blue-yellow colorblindness simulation",
    "  -cb3 --colorblind3 ..... Monochrome colorblindness simulation",
    "  -lv1 --lowvision1 ...... Mild low vision simulation",
    "  -lv2 --lowvision2 ...... Strong low vision simulation",
    "",
    "  -h   --help ............ Show command line help",
    "  -v   --version ......... Show program version",
    "  -c   --config .......... Show configuration files",
    "",
    "  Pass -- to stop parsing options.",
    "  See manual for cheats.",
};
// This ties the table to the header's promise of 31 lines; adding or removing a line means
// changing this count as well.
static_assert(sizeof(usage_lines) / sizeof(usage_lines[0]) == 31);

// A linear scan with exact comparison, so "-D" or "--debug=1" finds nothing and gives null; with
// several rows matching, the first one is returned.
const CmdOption *find_option(const char *word) {
    for (const CmdOption &option : options) {
        if (std::strcmp(word, option.short_name) == 0) return &option;
        if (option.long_name && std::strcmp(word, option.long_name) == 0) return &option;
    }
    return nullptr;
}

}  // namespace

CmdlineRequests cmdline_parse(int count, char **words, CmdlineModFn on_mod) {
    // Value-initialised, so help, version, config and error all start false.
    CmdlineRequests requests{};
    bool options_done = false;
    // Index 0 is handled like every other word, so a program name left in `words` goes to on_mod.
    for (int i = 0; i < count; i++) {
        const char *word = words[i];
        // An empty word has '\0' first and goes to on_mod; a lone "-" falls through to the look-up
        // and is reported as unknown. After "--", even "-d" is passed to on_mod.
        if (options_done || word[0] != '-') {
            on_mod(word);
            continue;
        }
        // Only the first "--" is taken as the marker; once options_done is set, a second "--"
        // reaches on_mod.
        if (std::strcmp(word, "--") == 0) {
            options_done = true;
            continue;
        }
        if (const CmdOption *option = find_option(word)) {
            option->apply(requests);
        } else {
            std::fprintf(stderr, "Error: unknown option \"%s\"\n", word);
            // Parsing goes on after an unknown word, so later options still take effect and every
            // unknown word prints its own line.
            requests.error = true;
        }
    }
    return requests;
}

void cmdline_print_usage(FILE *out, const char *program) {
    // The table strings carry no newline, so each one is followed by fputc.
    std::fprintf(out, usage_lines[0], program);
    std::fputc('\n', out);
    // Starting at 1 keeps the format line from printing twice; the empty strings come out as blank
    // lines.
    for (size_t i = 1; i < sizeof(usage_lines) / sizeof(usage_lines[0]); i++) {
        std::fputs(usage_lines[i], out);
        std::fputc('\n', out);
    }
}

// %02d pads the 30 to two digits, which gives "1.30".
void cmdline_print_version(FILE *out) { std::fprintf(out, "%d.%02d%s\n", 1, 30, ""); }
