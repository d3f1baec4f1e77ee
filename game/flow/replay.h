// Demos and replays: one level's input from its start, one byte per logic step, with the scene and
// the difficulty it was played on. Demos come from "system/demo<n>.vekr" in the game data and play
// on the title screen; "--record" writes the last level played to "savedata/replay.vekr".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int REPLAY_BUFFER_SIZE = 1800;
constexpr int REPLAY_LENGTH = 1770;
constexpr int REPLAY_HEADER_SIZE = 8;
constexpr int REPLAY_FILE_SIZE = REPLAY_HEADER_SIZE + REPLAY_BUFFER_SIZE;  // 1808
constexpr uint8_t REPLAY_MAGIC[6] = {0x1A, 0x76, 0x45, 0x6B, 0x01, 0x00};

// Input byte bits.
enum ReplayBits : uint8_t {
    REPLAY_UP = 1,
    REPLAY_DOWN = 2,
    REPLAY_LEFT = 4,
    REPLAY_RIGHT = 8,
    REPLAY_JUMP = 16,
};

// Loads the next demo file in turn, wrapping to demo 1; a missing or damaged one leaves none loaded.
void replay_load_next_demo();
// Starts the loaded demo's scene with the replaying mode on; nothing when none is loaded, or while
// a fade keeps the scene from starting.
void replay_start_demo();
// The loaded demo's difficulty.
[[nodiscard]] int replay_difficulty();
// Once per logic step while replaying, before the objects move: the step's actions from the buffer.
void replay_feed();
// Level start while recording: back to the buffer's start, and the level that is recorded noted.
void replay_rewind();
// Once per logic step while recording.
void replay_record();
// The recording overlay: seconds and steps recorded, top right.
void replay_draw_timer();
// Writes the recording to "savedata/replay.vekr" whole or not at all (file_save_whole); lost silently
// when the file cannot be written, and the old recording is then left whole.
void replay_save();

// Inspection for tools and tests.
[[nodiscard]] int replay_demo_loaded();
[[nodiscard]] unsigned replay_demo_scene();
[[nodiscard]] unsigned replay_demo_number();
[[nodiscard]] int replay_position();
[[nodiscard]] const uint8_t *replay_data();
// Forgets the loaded demo and the demo number (the next load tries demo 1) and clears the buffer.
void replay_reset();
