// Demos and replays. Owns the input buffer, its position, the demo number tried last and the loaded
// demo's scene and difficulty. Only the five movement actions are stored: gameplay randomness is
// seeded the same at every level start, so they alone reproduce a level.
#include "game/flow/replay.h"

#include <cstdio>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/scenes.h"

namespace {

struct ReplayState {
    uint8_t buffer[REPLAY_BUFFER_SIZE];
    int pos;
    unsigned demo_number;
    int loaded;
    unsigned scene;
    int difficulty;
    // The level a recording plays; the scene index has moved on by the time a goal ends it.
    unsigned recorded_scene;
};

ReplayState replay;

constexpr struct {
    int action;
    uint8_t bit;
} REPLAY_ACTIONS[] = {
    {ACTION_UP, REPLAY_UP},
    {ACTION_DOWN, REPLAY_DOWN},
    {ACTION_LEFT, REPLAY_LEFT},
    {ACTION_RIGHT, REPLAY_RIGHT},
    {ACTION_JUMP, REPLAY_JUMP},
};

bool playable_scene(unsigned index) {
    if (index >= scene_count()) return false;
    const unsigned kind = scene_kind_at(index);
    return kind == SCENE_LEVEL || kind == SCENE_BONUS;
}

// 1 when the file was missing, 0 otherwise (loaded or damaged).
int try_demo(unsigned number) {
    char path[40];
    std::snprintf(path, sizeof path, "system/demo%u.vekr", number);
    FileHandle *h = file_open_game(path, FILE_READ);
    if (!h) return 1;
    uint8_t header[REPLAY_HEADER_SIZE];
    const bool ok = file_read_exact(h, header, sizeof header) == 0 &&
                    std::memcmp(header, REPLAY_MAGIC, sizeof REPLAY_MAGIC) == 0 && playable_scene(header[6]) &&
                    header[7] <= 2 && file_read_exact(h, replay.buffer, sizeof replay.buffer) == 0;
    file_close(h);
    if (ok) {
        replay.scene = header[6];
        replay.difficulty = header[7];
        replay.loaded = 1;
    }
    return 0;
}

}  // namespace

void replay_load_next_demo() {
    replay.demo_number += 1;
    replay.loaded = 0;
    if (try_demo(replay.demo_number) == 0) return;
    if (replay.demo_number == 1) {
        replay.demo_number = 0;
        return;
    }
    replay.demo_number = 1;
    (void)try_demo(1);
}

void replay_start_demo() {
    if (!replay.loaded) return;
    // While a fade-out runs the scene does not start: the title must keep the choice its keys made.
    if (!scene_start(replay.scene)) return;
    settings.mode |= MODE_REPLAY;
    replay.pos = 0;
}

int replay_difficulty() { return replay.difficulty; }

namespace {

// Any key or joystick input ends a demo; so does a click or the switch, or a player with only a mouse
// or one switch would have to sit through it.
bool player_wants_back() {
    const InputState &st = input_state;
    return st.last_key != 0 || st.last_joy != 0 || (st.mouse_flags & MOUSE_CLICK) ||
           (st.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START));
}

}  // namespace

void replay_feed() {
    // The steps of the closing fade read past the 1770th byte; never past the buffer.
    const uint8_t b = replay.pos < REPLAY_BUFFER_SIZE ? replay.buffer[replay.pos] : 0;
    replay.pos += 1;
    for (const auto &a : REPLAY_ACTIONS) {
        if (b & a.bit) {
            input_state.pressed[a.action] = input_state.held[a.action] == 0;
            input_state.held[a.action] = 1;
        } else {
            input_state.pressed[a.action] = 0;
            input_state.held[a.action] = 0;
        }
    }
    if (replay.pos == REPLAY_LENGTH) fade_to_state(STATE_TITLE);
    if (!(settings.mode_ext & MODE_ATTRACT) && player_wants_back())
        fade_to_state(STATE_TITLE);
}

void replay_rewind() {
    replay.pos = 0;
    replay.recorded_scene = scene_get_current();
}

void replay_record() {
    uint8_t b = 0;
    for (const auto &a : REPLAY_ACTIONS)
        if (input_state.held[a.action]) b |= a.bit;
    if (replay.pos < REPLAY_BUFFER_SIZE) replay.buffer[replay.pos++] = b;
    else return;
    if (replay.pos == REPLAY_LENGTH) fade_to_state(STATE_QUIT);
}

void replay_draw_timer() {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%02u", unsigned(replay.pos) / 60, unsigned(replay.pos) % 60);
    text_draw(text, screen_width - 16, 8, 0, ALIGN_TOP_RIGHT);
}

void replay_save() {
    // Whole or not at all, so a failed write leaves the last good recording whole.
    (void)file_save_whole(
        "savedata/replay.vekr",
        [](FileHandle *h, void *) {
            uint8_t header[REPLAY_HEADER_SIZE];
            std::memcpy(header, REPLAY_MAGIC, sizeof REPLAY_MAGIC);
            header[6] = static_cast<uint8_t>(replay.recorded_scene & 0xFF);
            header[7] = static_cast<uint8_t>(settings.difficulty & 0xFF);
            return file_write(h, header, sizeof header) == 0 && file_write(h, replay.buffer, sizeof replay.buffer) == 0
                       ? 0
                       : -1;
        },
        nullptr);
}

int replay_demo_loaded() { return replay.loaded; }
unsigned replay_demo_scene() { return replay.scene; }
unsigned replay_demo_number() { return replay.demo_number; }
int replay_position() { return replay.pos; }
const uint8_t *replay_data() { return replay.buffer; }

void replay_reset() { replay = {}; }
