// The cutscene player, state 1: the loading job that compiles the script and loads what it names,
// the tick that moves the actors, types the messages and runs the script until a message, a delay or
// moving actors stop it, and the draw of background, actors, filter and balloon. The script's end
// and the player's cancel both start the next scene.
#include "game/flow/cutscene.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/background.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/cutscene_program.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"

namespace {

// The folder whose sprites are the speech balloons.
constexpr const char *BALLOON_SET = "graphics/cutscenes";
// Index 0 has no name, since balloon 0 means a message without a balloon.
constexpr const char *BALLOON_NAMES[CUTSCENE_BALLOON_COUNT] = {nullptr, "globe_nowhere", "globe_left",
                                                               "globe_middle", "globe_right"};
// Offsets from the screen centre: the balloon's top left, and the typed text 8 pixels right of it
// and 8 below.
constexpr int BALLOON_LEFT = -144, BALLOON_TOP = -96;
constexpr int TEXT_LEFT = -136, TEXT_TOP = -88;
// The only filter value the draw acts on; any other value draws in colour.
constexpr int FILTER_GREY = 1;

// All of the player's state. cutscene_reset puts it back to its start, the tick changes it, and
// the draw only reads it.
struct CutsceneState {
    CutsceneActor actors[CUTSCENE_ACTOR_COUNT];
    int pc;
    SpriteSet *balloon_set;
    const Sprite *balloons[CUTSCENE_BALLOON_COUNT];

    char *text_buffer;  // null without a text file
    size_t read;        // the read cursor, an offset into text_buffer
    size_t message_end;  // the 0xFF or the zero byte that ends the message shown
    // The whole message, handed to reader_say on every draw, while typed grows towards it a
    // character at a time.
    std::string message;
    std::string typed;
    bool text_active;
    bool typing;
    // Ticks left until the next character is typed.
    int type_countdown;
    // Ticks a typed autotext message waits before it dismisses itself; 0 means it waits for the
    // player.
    int autotext_countdown;
    int balloon;
    int voice;
    // Flips on each typed character. start_message sets it true, so the voice plays on the first,
    // third, fifth character and so on.
    bool voice_toggle;

    // Ticks the script stays held; while nonzero, the tick counts it down instead of testing
    // actors and messages.
    int delay;
    int filter;
};

CutsceneState cut{};

bool no_reader() { return settings.reader_type == READER_NONE; }

// The byte is read as unsigned so that the 0xFF separator compares equal even where char is
// signed.
uint8_t byte_at(size_t offset) { return static_cast<uint8_t>(cut.text_buffer[offset]); }
bool message_ends_at(size_t offset) {
    const uint8_t b = byte_at(offset);
    return b == 0 || b == CUTSCENE_TEXT_SEPARATOR;
}

void close_message() {
    cut.text_active = false;
    cut.typing = false;
    cut.message.clear();
    // shrink_to_fit gives the strings' memory back, not just their contents.
    cut.message.shrink_to_fit();
    cut.typed.clear();
    cut.typed.shrink_to_fit();
}

// An empty message, or one whose last character is typed, is complete: testing before each
// character keeps the typing inside the message and the buffer.
void type_character() {
    if (!message_ends_at(cut.read)) {
        const char *p = cut.text_buffer + cut.read;
        // The lead byte gives the length, and the whole character is appended, so typed grows by
        // whole characters.
        const int bytes = utf8_char_bytes(p);
        cut.typed.append(p, static_cast<size_t>(bytes));
        cut.read += static_cast<size_t>(bytes);
        // The voice sounds only while a balloon is shown and no screen reader is set.
        if (cut.balloon != 0 && no_reader() && cut.voice_toggle) sound_play_ui(cut.voice);
        cut.voice_toggle = !cut.voice_toggle;
        cut.type_countdown = CUTSCENE_TYPE_TICKS;
    }
    // Tested again after typing, so typing stops on the tick the last character appears, not one
    // tick later.
    if (message_ends_at(cut.read)) cut.typing = false;
}

void start_message(int balloon, bool autotext) {
    // With no text, or at the buffer's final zero, nothing starts and the cursor stays put.
    if (!cut.text_buffer || byte_at(cut.read) == 0) return;
    // The separator left by the previous message is stepped over, since dismissing sets read to
    // the message's end.
    if (byte_at(cut.read) == CUTSCENE_TEXT_SEPARATOR) cut.read += 1;
    size_t end = cut.read;
    while (!message_ends_at(end)) ++end;
    cut.message.assign(cut.text_buffer + cut.read, end - cut.read);
    cut.message_end = end;
    cut.typed.clear();
    cut.text_active = true;
    cut.balloon = balloon;
    // An empty message, two separators in a row, is complete at once and is never typed.
    cut.typing = !message_ends_at(cut.read);
    // A countdown of 1 types the first character on the next update_message.
    cut.type_countdown = 1;
    cut.voice_toggle = true;
    // With a screen reader set, an autotext message waits for the player as plain text does.
    cut.autotext_countdown = autotext && no_reader() ? CUTSCENE_AUTOTEXT_TICKS : 0;
}

bool audio_mode() { return settings.flags & FLAG_AUDIO_MODE; }

// A script may give any 32-bit number, and positions are 8.8 fixed point: a sum or a product past
// what an int holds stops at its edge. Every position a script can reach on screen stays exact, and
// a jump still lands, since its height can always reach its floor.
int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}
int32_t add_saturated(int32_t a, int32_t b) { return saturate(int64_t{a} + b); }
// Example: 100 pixels give 25600; 10,000,000 pixels would pass INT32_MAX and stop at it.
int32_t fixed_8_8(int32_t pixels) { return saturate(int64_t{pixels} * 256); }

CutsceneActor &actor_of(const CutsceneCommand &c) { return cut.actors[c.a[0]]; }

// Runs one command; true when it stops the run.
bool execute(const CutsceneCommand &c) {
    CutsceneProgram &program = cutscene_program();
    switch (c.op) {
        case CUT_SETANIM: {
            // The animation is looked up by name in the program set that a[6] indexes, and the
            // cursor starts from what is found.
            const SpriteSet *set = program.sets[static_cast<size_t>(c.a[6])].sprites;
            anim_cursor_set(&actor_of(c).cursor, spriteset_find_anim(set, c.anim.c_str()));
            return false;
        }
        case CUT_UNSETANIM:
            // An empty cursor has a null frame, so the draw skips this actor.
            actor_of(c).cursor = {};
            return false;
        case CUT_SETFLIP:
            actor_of(c).flip = static_cast<uint32_t>(c.a[1]);
            return false;
        case CUT_SETPOS:
            actor_of(c).x = fixed_8_8(c.a[1]);
            actor_of(c).y = fixed_8_8(c.a[2]);
            return false;
        // Velocities are in 8.8 units per tick, added to the 8.8 position; a[4] is how many ticks
        // the move lasts.
        case CUT_MOVE:
            actor_of(c).vx = c.a[1];
            actor_of(c).vy = c.a[2];
            actor_of(c).timer = c.a[4];
            return false;
        case CUT_JUMP: {
            CutsceneActor &a = actor_of(c);
            a.vx = c.a[1];
            a.vy = c.a[2];
            a.gravity = c.a[3];
            // With timer 0, the jump moves only while gravity is nonzero, and landing on floor_y
            // sets gravity to 0.
            a.timer = 0;
            a.floor_y = fixed_8_8(c.a[5]);
            return false;
        }
        case CUT_TEXT:
        case CUT_AUTOTEXT:
            // With no text left, the command is passed over and the script goes on, so a missing
            // text file never holds the script.
            if (!cut.text_buffer || byte_at(cut.read) == 0) return false;
            start_message(c.a[0], c.op == CUT_AUTOTEXT);
            return true;
        case CUT_VOICE:
            cut.voice = c.a[0];
            return false;
        case CUT_MUSIC:
            music_play(c.a[0]);
            return false;
        // Clues sound only in audio mode and do nothing otherwise.
        case CUT_CLUE:
            if (!audio_mode()) return false;
            [[fallthrough]];
        case CUT_PLAY:
            sound_play_ui(c.a[0]);
            return false;
        case CUT_CLUEEX:
            if (!audio_mode()) return false;
            [[fallthrough]];
        case CUT_PLAYEX:
            sound_play_at(c.a[0], c.a[1], c.a[2]);
            return false;
        case CUT_FILTER:
            cut.filter = c.a[0];
            return false;
        case CUT_WAIT:
            return true;
        case CUT_DELAY:
            // The script is held for a[4] ticks, counted down in cutscene_tick.
            cut.delay = c.a[4];
            return true;
        // Commands not handled here run as nothing, and the script goes on.
        default:
            return false;
    }
}

void run_script() {
    const CutsceneProgram &program = cutscene_program();
    const int count = static_cast<int>(program.commands.size());
    while (cut.pc < count) {
        const CutsceneCommand &c = program.commands[static_cast<size_t>(cut.pc)];
        // pc moves on before execute, so a command that stops the run is not run again when the
        // script resumes.
        cut.pc += 1;
        if (execute(c)) return;
    }
    // Running past the last command raises cancel, which the tick turns into the next scene.
    input_state.menu_bits |= MENU_CANCEL;
}

// Step 2 of the tick: true when any actor moved.
bool move_actors() {
    bool moved = false;
    for (CutsceneActor &a : cut.actors) {
        // An actor moves while its move timer runs or while gravity pulls it.
        if (a.timer != 0 || a.gravity != 0) {
            a.x = add_saturated(a.x, a.vx);
            a.y = add_saturated(a.y, a.vy);
            a.vy = add_saturated(a.vy, a.gravity);
            // Lands only while falling with positive gravity. Example: a floor of 100 pixels is
            // 25600, so a y of 25700 snaps back to 25600 and all motion stops.
            if (a.gravity > 0 && a.vy >= 0 && a.y >= a.floor_y) {
                a.y = a.floor_y;
                a.vx = a.vy = a.gravity = 0;
            }
            if (a.timer != 0) a.timer -= 1;
            moved = true;
        }
        // Every actor's animation steps each tick, whether the actor moves or not.
        anim_cursor_step(&a.cursor);
    }
    return moved;
}

// Step 3: true when the message was dismissed in this tick, by the autotext's time or by the player
// going on in whichever way they play (a one-switch tap, a mouse-switch click, accept).
bool update_message() {
    if (!cut.text_active) return false;
    bool timed_out = false;
    if (cut.typing) {
        // Typing one character resets the countdown, so characters come every CUTSCENE_TYPE_TICKS
        // ticks.
        if (--cut.type_countdown <= 0) type_character();
    } else if (cut.autotext_countdown != 0) {
        timed_out = --cut.autotext_countdown == 0;
        // A timeout also raises the accept bit, as a player's accept would.
        if (timed_out) input_state.menu_bits |= MENU_ACCEPT;
    }
    // An accept while typing dismisses the whole message, the untyped part included.
    if (!timed_out && !input_accept_pressed()) return false;
    // read jumps to the message's end, so the next message starts after this one however much of
    // it was typed.
    cut.read = cut.message_end;
    close_message();
    return true;
}

char *read_line_from_file(void *context) { return file_read_line(static_cast<FileHandle *>(context)); }

void load_text(const char *name) {
    char path[128];
    // The text file is the script's path with "." and the language code appended.
    std::snprintf(path, sizeof path, "cutscenes/%s.%s", name, language_code());
    // Only files within CUTSCENE_FILE_SIZE_MAX are opened.
    FileHandle *file = file_open_game_within(path, CUTSCENE_FILE_SIZE_MAX);
    if (!file) return;
    cut.text_buffer = cutscene_text_parse({read_line_from_file, file});
    // A text that cannot be read whole is left out, as a missing one is: its messages would not
    // match the script's text commands.
    if (file_read_failed(file)) {
        std::free(cut.text_buffer);
        cut.text_buffer = nullptr;
    }
    file_close(file);
}

}  // namespace

void cutscene_load_job() {
    CutsceneProgram &program = cutscene_program();
    cutscene_program_clear();
    // Three steps are counted here: the compile (the +1 below), the balloons and the text.
    // cutscene_compile raises total for what the script names.
    int step = 0, total = 2;

    const char *name = scene_name() ? scene_name() : "";
    char path[128];
    std::snprintf(path, sizeof path, "cutscenes/%s", name);
    FileHandle *file = file_open_game_within(path, CUTSCENE_FILE_SIZE_MAX);
    // A missing script, or one that could not be read whole, is a fatal error.
    if (!file) app_fatal_error(ERR_LOADCUTSCENE, path);
    cutscene_compile(path, {read_line_from_file, file}, &total);
    const bool failed = file_read_failed(file);
    file_close(file);
    if (failed) app_fatal_error(ERR_LOADCUTSCENE, path);
    total += 1;
    loading_set_progress(++step, total);

    cut.balloon_set = spriteset_load(BALLOON_SET);
    // Index 0 stays null, since balloon 0 draws no balloon.
    for (int i = 1; i < CUTSCENE_BALLOON_COUNT; ++i)
        cut.balloons[i] = spriteset_find_sprite(cut.balloon_set, BALLOON_NAMES[i]);
    loading_set_progress(++step, total);

    load_text(name);
    loading_set_progress(++step, total);

    // The sets are known only after the compile, and each loads from graphics/ followed by its
    // name.
    for (CutsceneSet &set : program.sets) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "graphics/%s", set.name.c_str());
        set.sprites = spriteset_load(folder);
        loading_set_progress(++step, total);
    }

    // A negative background index means the script names no background.
    if (program.background >= 0) {
        const CutsceneSet &set = program.sets[static_cast<size_t>(program.background)];
        char bg[80];
        std::snprintf(bg, sizeof bg, "graphics/%s/background", set.name.c_str());
        bg_load(bg, set.sprites);
        loading_set_progress(++step, total);
    }

    // Only the music the script marked is loaded.
    for (int id = 0; id < BGM_COUNT; ++id) {
        if (!program.music_marks[id]) continue;
        music_load(id);
        loading_set_progress(++step, total);
    }
}

void cutscene_init() {
    // The save records this scene, then any earlier cutscene state is freed before the loading job
    // runs.
    save_set_scene(scene_get_current());
    cutscene_reset();
    loading_run(cutscene_load_job);
    // read is zeroed after loading, so the first message starts at the start of the text.
    cut.read = 0;
    fade_in_start();
}

void cutscene_tick() {
    bg_tick();
    const bool moved = move_actors();
    const bool dismissed = update_message();

    bool run;
    // A delay holds the script, which runs again on the tick the delay reaches 0. Example: DELAY 3
    // resumes on the third tick after. Without a delay, the script runs when no message is shown
    // and either one was just dismissed or no actor moved.
    if (cut.delay != 0) {
        cut.delay -= 1;
        run = cut.delay == 0;
    } else {
        run = !cut.text_active && (dismissed || !moved);
    }
    if (run) run_script();

    // Cancel comes from the player or from the script's end, and both lead to the next scene.
    if (input_state.menu_bits & MENU_CANCEL) scene_next();
}

void cutscene_draw() {
    bg_draw();
    for (const CutsceneActor &a : cut.actors) {
        const AnimFrame *frame = a.cursor.frame;
        if (!frame || !frame->image) continue;
        const Sprite *image = frame->image;
        // The actor's flip and the frame's own flip combine by XOR, so two horizontal flips cancel
        // out.
        const int flip = static_cast<int>(a.flip) ^ frame->flip;
        // Shifting by 8 turns 8.8 fixed point into whole pixels.
        const int ax = a.x >> 8, ay = a.y >> 8;
        // Flipping mirrors the hotspot. With width 16 and x_offset 4, the unflipped left is ax - 4
        // and the flipped left is ax + 4 + 1 - 16 = ax - 11, so the hotspot pixel lands on ax
        // either way.
        const int left = (flip & FLIP_H) ? ax + frame->x_offset + 1 - image->width : ax - frame->x_offset;
        const int top = (flip & FLIP_V) ? ay + frame->y_offset + 1 - image->height : ay - frame->y_offset;
        draw_sprite(image, left + screen_center_x, top + screen_center_y, flip);
    }
    // The greyscale comes after the background and actors but before the balloon and text.
    if (cut.filter == FILTER_GREY) screen_greyscale();
    if (cut.text_active) {
        // A balloon index out of range draws no balloon, only the text.
        if (cut.balloon > 0 && cut.balloon < CUTSCENE_BALLOON_COUNT)
            draw_sprite(cut.balloons[cut.balloon], screen_center_x + BALLOON_LEFT, screen_center_y + BALLOON_TOP, 0);
        text_draw(cut.typed.c_str(), screen_center_x + TEXT_LEFT, screen_center_y + TEXT_TOP, 0, ALIGN_TOP_LEFT);
        reader_say(cut.message.c_str());
    }
}

void cutscene_deinit() {
    music_stop();
    music_unload_all();
    bg_free();
    cutscene_reset();
}

// Every pointer is nulled after it is freed, so a later reset frees nothing twice.
void cutscene_reset() {
    close_message();
    std::free(cut.text_buffer);
    cut.text_buffer = nullptr;
    spriteset_free(cut.balloon_set);
    cut.balloon_set = nullptr;
    for (const Sprite *&b : cut.balloons) b = nullptr;
    cutscene_program_clear();
    for (CutsceneActor &a : cut.actors) a = {};
    cut.pc = 0;
    cut.read = 0;
    cut.message_end = 0;
    cut.balloon = 0;
    cut.type_countdown = 0;
    cut.autotext_countdown = 0;
    cut.voice_toggle = false;
    cut.voice = CUTSCENE_DEFAULT_VOICE;
    cut.delay = 0;
    cut.filter = 0;
}

int cutscene_command_count() { return static_cast<int>(cutscene_program().commands.size()); }
// This accessor and the others that take an index return null when the index is out of range.
const CutsceneCommand *cutscene_command(int index) {
    const auto &commands = cutscene_program().commands;
    if (index < 0 || index >= static_cast<int>(commands.size())) return nullptr;
    return &commands[static_cast<size_t>(index)];
}
int cutscene_program_counter() { return cut.pc; }
int cutscene_set_count() { return static_cast<int>(cutscene_program().sets.size()); }
const char *cutscene_set_name(int index) {
    const auto &sets = cutscene_program().sets;
    if (index < 0 || index >= static_cast<int>(sets.size())) return nullptr;
    return sets[static_cast<size_t>(index)].name.c_str();
}
int cutscene_background_set() { return cutscene_program().background; }
int cutscene_music_marked(int music_id) {
    return music_id >= 0 && music_id < BGM_COUNT && cutscene_program().music_marks[music_id];
}
CutsceneActor *cutscene_actor(int index) {
    if (index < 0 || index >= CUTSCENE_ACTOR_COUNT) return nullptr;
    return &cut.actors[index];
}
int cutscene_text_active() { return cut.text_active; }
int cutscene_text_typing() { return cut.typing; }
// Null whenever no message is shown.
const char *cutscene_text_typed() { return cut.text_active ? cut.typed.c_str() : nullptr; }
const char *cutscene_text_message() { return cut.text_active ? cut.message.c_str() : nullptr; }
int cutscene_balloon() { return cut.balloon; }
int cutscene_voice() { return cut.voice; }
int cutscene_filter() { return cut.filter; }
int cutscene_delay() { return cut.delay; }
const char *cutscene_text_buffer() { return cut.text_buffer; }
