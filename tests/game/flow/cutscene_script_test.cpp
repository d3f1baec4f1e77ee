// The cutscene compiler, one fixture line per row: the command and arguments it gives, or its fatal
// code with "path:line"; what the loading job will count; and the text files' parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/sound.h"
#include "game/flow/cutscene.h"
#include "vektest.h"

namespace {

// Feeds a fixed list of lines to the compiler and the text parser through `next_line`; `next` is
// the index of the line handed out next.
struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
};

// Hands out a strdup'd copy of each line in order; nullptr once the list is used up marks the end
// of the input.
char *next_line(void *context) {
    auto *l = static_cast<Lines *>(context);
    if (l->next >= l->lines.size()) return nullptr;
    return strdup(l->lines[l->next++].c_str());
}

// `code` stays 0 when compilation returned normally and becomes -1 when the fatal message did not
// have the expected form; `where` holds the "path:line" part.
struct Fatal {
    int code = 0;
    std::string where;
};

// Compiles `lines` as "cutscenes/t"; the fatal error it ended in, or code 0.
Fatal compile(std::vector<std::string> lines, int *total = nullptr) {
    // Clears commands, sets, background and music marks from the previous case, since the tests
    // count them.
    cutscene_reset();
    Lines l{std::move(lines)};
    // While the guard lives, a fatal exit arrives as the AppExit caught below instead of ending
    // the test run.
    vektest::ExitThrows guard;
    try {
        cutscene_compile("cutscenes/t", {next_line, &l}, total);
    } catch (const vektest::AppExit &) {
        // No language is loaded here, so the message is the built-in one with the parameter.
        Fatal f;
        // Zeroed so `where` stays empty when the message has no quoted part.
        char where[128] = {};
        // For a message starting `(error code 5: "cutscenes/t:1"`, this gives code 5 and where
        // "cutscenes/t:1"; at most 127 characters are read up to the closing quote. If not even
        // the number matches, the code becomes -1.
        if (std::sscanf(app_fatal_message(), "(error code %d: \"%127[^\"]", &f.code, where) < 1) f.code = -1;
        f.where = where;
        return f;
    }
    return {};
}

struct Expected {
    uint32_t op;
    // Arguments missing from the list are expected to be 0, so "unsetanim 7" also checks a1 to a6
    // are zero.
    std::vector<int32_t> args;  // a0 on, the rest 0
    // Animation names are expected in lower case: "Talk" is stored as "talk".
    const char *anim = "";
};

TEST(CutsceneCompiler, EachCommandGivesItsArguments) {
    struct Case {
        const char *line;
        Expected want;
    };
    // Timers go in a4 whatever the command, e.g. "move 3 256 -1 60" leaves a3 at 0 and puts 60 in
    // a4, and "delay 30" fills only a4.
    const Case cases[] = {
        {"setanim 3 vek run", {CUT_SETANIM, {3, 0, 0, 0, 0, 0, 0}, "run"}},
        {"setanim 255 Cut_Ruby Talk", {CUT_SETANIM, {255, 0, 0, 0, 0, 0, 0}, "talk"}},
        {"unsetanim 7", {CUT_UNSETANIM, {7}}},
        {"setflip 1 none", {CUT_SETFLIP, {1, 0}}},
        {"setflip 1 hflip", {CUT_SETFLIP, {1, 1}}},
        {"setflip 1 vflip", {CUT_SETFLIP, {1, 2}}},
        {"setflip 1 hvflip", {CUT_SETFLIP, {1, 3}}},
        {"setpos 2 -10 20", {CUT_SETPOS, {2, -10, 20}}},
        {"move 3 256 -1 60", {CUT_MOVE, {3, 256, -1, 0, 60}}},
        {"jump 0 10 -1024 64 -5", {CUT_JUMP, {0, 10, -1024, 64, 0, -5}}},
        {"text noglobe", {CUT_TEXT, {0}}},
        {"text nowhere", {CUT_TEXT, {1}}},
        {"text left", {CUT_TEXT, {2}}},
        {"text middle", {CUT_TEXT, {3}}},
        {"autotext right", {CUT_AUTOTEXT, {4}}},
        {"voice robot", {CUT_VOICE, {SND_SPEAK_ROBOT}}},
        {"voice vek", {CUT_VOICE, {SND_SPEAK_VEK}}},
        {"voice ruby", {CUT_VOICE, {SND_SPEAK_RUBY}}},
        {"voice evil", {CUT_VOICE, {SND_SPEAK_EVIL}}},
        {"music ending", {CUT_MUSIC, {BGM_ENDING}}},
        {"play jump", {CUT_PLAY, {SND_JUMP}}},
        {"playex footstep 5 -3", {CUT_PLAYEX, {SND_FOOTSTEP, 5, -3}}},
        {"clue clue_goal", {CUT_CLUE, {SND_CLUE_GOAL}}},
        {"clueex clue_goal -7 8", {CUT_CLUEEX, {SND_CLUE_GOAL, -7, 8}}},
        {"filter none", {CUT_FILTER, {0}}},
        {"filter grayscale", {CUT_FILTER, {1}}},
        {"filter greyscale", {CUT_FILTER, {1}}},
        {"wait", {CUT_WAIT, {}}},
        {"wait # for the robot", {CUT_WAIT, {}}},
        {"delay 30", {CUT_DELAY, {0, 0, 0, 0, 30}}},
        {"  delay   2147483647", {CUT_DELAY, {0, 0, 0, 0, 2147483647}}},
        {"setpos 0 -2147483648 2147483647", {CUT_SETPOS, {0, INT32_MIN, INT32_MAX}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const Fatal f = compile({c.line});
        ASSERT_EQ(f.code, 0) << f.where;
        // Each row is compiled alone and must give exactly one command.
        ASSERT_EQ(cutscene_command_count(), 1);
        const CutsceneCommand *cmd = cutscene_command(0);
        EXPECT_EQ(cmd->op, c.want.op);
        // Checks all seven argument slots a0 to a6.
        for (int i = 0; i < 7; ++i) {
            const int32_t want = size_t(i) < c.want.args.size() ? c.want.args[size_t(i)] : 0;
            // For setanim, a6 holds the index of the graphics set, which depends on the sets
            // already named and is checked in the set test instead.
            if (c.want.op == CUT_SETANIM && i == 6) continue;
            EXPECT_EQ(cmd->a[i], want) << "a" << i;
        }
        EXPECT_EQ(cmd->anim, c.want.anim);
    }
    // Leaves no compiled state behind for later tests.
    cutscene_reset();
}

TEST(CutsceneCompiler, BadLinesAreFatalWithPathAndLine) {
    struct Case {
        std::vector<std::string> lines;
        int code;
        unsigned line;
    };
    // Eleven digits exceed the int32 range, so an overflowing number gives the same error as a
    // malformed word in that slot.
    const std::string big = "99999999999";
    // The code depends on the slot of the bad word: an actor gives ERR_ELEMENTID, a timer
    // ERR_TIMERVAL, a speed ERR_SPEEDVAL, a coordinate ERR_COORDVAL; 0 or a negative timer also
    // fails, as does a jump with zero or negative gravity.
    const Case cases[] = {
        {{"setanim 256 vek run"}, ERR_ELEMENTID, 1},
        {{"unsetanim -1"}, ERR_ELEMENTID, 1},
        {{"setflip x none"}, ERR_ELEMENTID, 1},
        {{"setpos " + big + " 0 0"}, ERR_ELEMENTID, 1},
        {{"setanim 300 bad-set run"}, ERR_ELEMENTID, 1},  // the words are checked in order
        {{"setanim 0 bad-set run"}, ERR_GFXSETID, 1},
        {{"background a.b"}, ERR_GFXSETID, 1},
        {{"setanim 0 vek bad-anim"}, ERR_ANIMID, 1},
        {{"move 0 1 1 0"}, ERR_TIMERVAL, 1},
        {{"move 0 1 1 -4"}, ERR_TIMERVAL, 1},
        {{"move 0 1 1 " + big}, ERR_TIMERVAL, 1},
        {{"delay 0"}, ERR_TIMERVAL, 1},
        {{"jump 0 0 -1024 0 0"}, ERR_SPEEDVAL, 1},
        {{"jump 0 0 -1024 -64 0"}, ERR_SPEEDVAL, 1},
        {{"move 0 1.5 0 3"}, ERR_SPEEDVAL, 1},
        {{"move 0 0 " + big + " 3"}, ERR_SPEEDVAL, 1},
        {{"jump 0 0 0 1 high"}, ERR_COORDVAL, 1},
        {{"setpos 0 1 y"}, ERR_COORDVAL, 1},
        {{"setpos 0 -" + big + " 0"}, ERR_COORDVAL, 1},
        {{"playex jump 1 q"}, ERR_COORDVAL, 1},
        {{"filter sepia"}, ERR_FILTERTYPE, 1},
        {{"filter Grayscale"}, ERR_FILTERTYPE, 1},
        {{"voice robby"}, ERR_VOICEID, 1},
        {{"setflip 0 flip"}, ERR_UNKNOWN, 1},
        {{"text above"}, ERR_UNKNOWN, 1},
        {{"autotext Left"}, ERR_UNKNOWN, 1},
        {{"music nothing"}, ERR_BGMID, 1},
        {{"play nothing"}, ERR_SFXID, 1},
        {{"clueex Jump 0 0"}, ERR_SFXID, 1},
        {{"dance 1"}, ERR_BADCOMMAND, 1},
        {{"Wait"}, ERR_BADCOMMAND, 1},
        {{"wait now"}, ERR_NUMARGS, 1},
        {{"move 0 1 1"}, ERR_NUMARGS, 1},
        {{"background"}, ERR_NUMARGS, 1},
        {{"setanim 0 vek run extra"}, ERR_NUMARGS, 1},
        {{"text \"left"}, ERR_LOADCUTSCENE, 1},
        // Comments and blank lines count in the line number.
        {{"# the opening", "", "wait", "   ", "bogus"}, ERR_BADCOMMAND, 5},
        {{"wait", "", "# x", "delay 0"}, ERR_TIMERVAL, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.back());
        const Fatal f = compile(c.lines);
        EXPECT_EQ(f.code, c.code);
        // The line number is that of the failing line, so even a single-line case checks the ":1"
        // suffix.
        EXPECT_EQ(f.where, "cutscenes/t:" + std::to_string(c.line));
    }
    cutscene_reset();
}

TEST(CutsceneCompiler, SetsBackgroundAndMusicAreListedAndCounted) {
    // Starts at 2 to show the compiler adds to the count passed in rather than overwriting it.
    int total = 2;
    const Fatal f = compile({"setanim 0 vek run", "setanim 1 VEK idle", "setanim 2 cut_ruby idle",
                             "background cut_park", "background vek", "music ending", "music ending", "music title"},
                            &total);
    ASSERT_EQ(f.code, 0);
    ASSERT_EQ(cutscene_set_count(), 3);
    EXPECT_STREQ(cutscene_set_name(0), "vek");
    EXPECT_STREQ(cutscene_set_name(1), "cut_ruby");
    EXPECT_STREQ(cutscene_set_name(2), "cut_park");
    // Command 1 is "setanim 1 VEK idle": "VEK" matches the set "vek" named first, without regard
    // to case.
    EXPECT_EQ(cutscene_command(1)->a[6], 0) << "a set named twice is one entry";
    EXPECT_EQ(cutscene_command(2)->a[6], 1);
    // The second background line names "vek", set 0; the first still added "cut_park" as set 2.
    EXPECT_EQ(cutscene_background_set(), 0) << "the last background wins";
    // Eight lines, less two background lines, leave six commands.
    EXPECT_EQ(cutscene_command_count(), 6) << "background stores no command";
    EXPECT_TRUE(cutscene_music_marked(BGM_ENDING));
    EXPECT_TRUE(cutscene_music_marked(BGM_TITLE));
    EXPECT_FALSE(cutscene_music_marked(BGM_CUTSCENE));
    // 2 + three new sets + two background lines + two tracks.
    EXPECT_EQ(total, 9);
    // Reset empties the set list, sets the background back to -1 and clears the music marks.
    cutscene_reset();
    EXPECT_EQ(cutscene_set_count(), 0);
    EXPECT_EQ(cutscene_background_set(), -1);
    EXPECT_FALSE(cutscene_music_marked(BGM_ENDING));
}

TEST(CutsceneText, MessagesSplitBySeparatorLines) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        std::string buffer;
    };
    // A line is a separator only when it is exactly "--": it becomes one 0xFF byte with no
    // newline, and every other line, blank or long, is kept with "\n" added.
    const Case cases[] = {
        {"two messages", {"one", "--", "two"}, "one\n\xFFtwo\n"},
        {"empty lines stay", {"a", "", "b"}, "a\n\nb\n"},
        {"an empty message", {"a", "--", "--", "b"}, "a\n\xFF\xFF" "b\n"},
        {"a trailing separator", {"a", "--"}, "a\n\xFF"},
        {"no lines", {}, ""},
        {"only exact separators", {" --", "-- ", "---"}, " --\n-- \n---\n"},
        {"a long line", {std::string(1000, 'x')}, std::string(1000, 'x') + "\n"},
    };
    for (const Case &c : cases) {
        Lines l{c.lines};
        // The buffer is released with std::free, so the parser must return memory from the malloc
        // family.
        char *buffer = cutscene_text_parse({next_line, &l});
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::string(buffer), c.buffer) << c.name;
        std::free(buffer);
    }
}

}  // namespace
