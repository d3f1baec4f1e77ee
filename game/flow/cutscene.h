// The cutscene player (state 1): a script "cutscenes/<scene>" compiled into a command list by the
// loading job, then run tick by tick over a parallax background with up to 256 animated actors and
// speech balloons typed out from "cutscenes/<scene>.<language code>" with a voice blip.
#pragma once

#include <cstdint>
#include <string>

#include "engine/media/sprite.h"

// The largest cutscene script or cutscene text read; ours are under a kilobyte. A larger script
// fails as one that cannot be read (fatal), a larger text is left out as a missing one.
constexpr uint64_t CUTSCENE_FILE_SIZE_MAX = uint64_t{1} << 20;

constexpr int CUTSCENE_ACTOR_COUNT = 256;
constexpr int CUTSCENE_BALLOON_COUNT = 5;  // 0 is no balloon
constexpr int CUTSCENE_TYPE_TICKS = 3;
constexpr int CUTSCENE_AUTOTEXT_TICKS = 180;
constexpr int CUTSCENE_DEFAULT_VOICE = 66;
constexpr uint8_t CUTSCENE_TEXT_SEPARATOR = 0xFF;

enum CutsceneOp : uint32_t {
    CUT_SETANIM = 0,
    CUT_UNSETANIM = 1,
    CUT_SETFLIP = 2,
    CUT_SETPOS = 3,
    CUT_MOVE = 4,
    CUT_JUMP = 5,
    CUT_TEXT = 6,
    CUT_AUTOTEXT = 7,
    CUT_VOICE = 8,
    CUT_MUSIC = 9,
    CUT_PLAY = 10,
    CUT_PLAYEX = 11,
    CUT_CLUE = 12,
    CUT_CLUEEX = 13,
    CUT_FILTER = 14,
    CUT_WAIT = 15,
    CUT_DELAY = 16,
    CUT_OP_COUNT = 17,
};

// One compiled command. The animation name of a "setanim" is a string of its own rather than a
// pointer squeezed into a 32-bit argument.
struct CutsceneCommand {
    uint32_t op;
    int32_t a[7];  // a0 to a6
    std::string anim;
};

struct CutsceneActor {
    int32_t x, y;    // 8.8 fixed point, relative to the screen centre
    int32_t vx, vy;  // 1/256 pixel per tick
    int32_t gravity;  // added to vy each tick of a jump; 0 = no jump
    int32_t timer;    // ticks a move has left
    int32_t floor_y;  // 8.8, where a jump lands
    uint32_t flip;    // bit 0 horizontal, bit 1 vertical
    AnimCursor cursor;
};

// The state's row of the state table.
void cutscene_init();
void cutscene_tick();
void cutscene_draw();
void cutscene_deinit();

// The loading job: the script, the balloons, the texts, the sets, the background and the music.
void cutscene_load_job();

// The index of `name` in the set list, appending it (not loaded yet) when it is new.
int cutscene_register_set(const char *name);
// Appends a command with opcode `op` and every argument 0, and returns it.
CutsceneCommand *cutscene_append_command(int op);

// Where the compiler and the text parser read their lines: `next_line` returns each line as a
// malloc'd string the caller frees, null at the end.
struct CutsceneReader {
    char *(*next_line)(void *context);
    void *context;
};

// Compiles the lines of the script `path` into the command list, the set list, the background and
// the music marks; a bad line is the fatal error of its command with "path:line". Adds to `*total`
// one per new set, background command and newly marked track (null: not counted).
void cutscene_compile(const char *path, const CutsceneReader &reader, int *total);
// The text buffer of a text file's lines: each "--" line becomes one 0xFF byte, every other line its
// text and a line feed, and a zero byte ends it. A malloc'd buffer the caller frees.
char *cutscene_text_parse(const CutsceneReader &reader);

// Puts the state back to its start (what cutscene_deinit leaves): no commands, sets or texts.
void cutscene_reset();

// What the player holds, for the drawing and the tests.
[[nodiscard]] int cutscene_command_count();
[[nodiscard]] const CutsceneCommand *cutscene_command(int index);
[[nodiscard]] int cutscene_program_counter();
[[nodiscard]] int cutscene_set_count();
[[nodiscard]] const char *cutscene_set_name(int index);
[[nodiscard]] int cutscene_background_set();  // -1 for none
[[nodiscard]] int cutscene_music_marked(int music_id);
[[nodiscard]] CutsceneActor *cutscene_actor(int index);
[[nodiscard]] int cutscene_text_active();
[[nodiscard]] int cutscene_text_typing();
[[nodiscard]] const char *cutscene_text_typed();    // null when no message is shown
[[nodiscard]] const char *cutscene_text_message();  // the whole message, null when none
[[nodiscard]] int cutscene_balloon();
[[nodiscard]] int cutscene_voice();
[[nodiscard]] int cutscene_filter();
[[nodiscard]] int cutscene_delay();
[[nodiscard]] const char *cutscene_text_buffer();
