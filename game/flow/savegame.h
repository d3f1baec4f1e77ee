// The savegame: the player's progress through the campaign, one record in memory and a 14-byte file
// "savedata/<savename>.sav" in the player's save folder.
#pragma once

#include <cstddef>
#include <cstdint>

struct Progress {
    uint8_t highest;        // highest scene index unlocked
    uint8_t current;        // scene index last started
    uint16_t checkpoint_x;  // map column of the checkpoint reached in `current`; 0xFFFF: none
    uint16_t checkpoint_y;  // its map row; 0xFFFF: none
};
constexpr uint16_t SAVE_NO_CHECKPOINT = 0xFFFF;

constexpr size_t SAVE_FILE_SIZE = 14;
constexpr int SAVE_NAME_MAX = 31;

// The savegame's file name from the tuning file's [system] savename: "savedata/<name>.sav" with the
// name lower-cased, when it is 1 to 31 characters of a-z, 0-9 and _; otherwise no savegame at all.
void save_set_name(const char *name);
// Leaves the game without a savegame name (a mod changed the campaign; its tuning file may name one).
void save_clear_name();
// Back to a fresh start: no name and a fresh progress record, nothing read yet.
void save_reset();
// "savedata/<name>.sav", or "" when there is no save name.
const char *save_get_path();

// Reads the file into the record: a fresh start when it is missing, short, foreign or damaged. In
// recording mode the level-select cheat is switched on first; with that cheat every scene is
// unlocked and no file is read. No save name: fatal error 11. Also hands the level loader the
// record's checkpoint.
void save_load();
// Copies `progress` (null: none) into the record, keeps `highest` at least `current`, and writes the
// file, except while replaying (nothing at all happens) and with the level-select cheat (nothing is
// written). No save name: fatal error 11. A write that fails leaves the old file as it was.
void save_write(const Progress *progress);
// Fills `out` with the record and returns it; while replaying a fresh start without a checkpoint.
Progress *save_get_progress(Progress *out);
// Scene `scene` has started: unlocks up to the first level or bonus level at or after it (or the
// last entry), makes it current (clearing the checkpoint when it was another scene), and writes.
void save_set_scene(unsigned scene);
// The scene after the record's current one is reached (the goal, a beaten boss).
void save_next_scene();

// The file's 14 bytes for a record, and a record from a file's bytes (false for a wrong size, magic,
// version or check byte).
void save_encode(const Progress &progress, uint8_t out[SAVE_FILE_SIZE]);
[[nodiscard]] bool save_decode(const uint8_t *bytes, size_t size, Progress *out);
