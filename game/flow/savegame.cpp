// The savegame. Owns the progress record, the save file's name and its 14 bytes on disk.
//
// The file is written into a new file that takes its place only once all 14 bytes are out and on
// the disk (file_save_whole): a full disk, a folder that refuses the file or a crash halfway
// leaves the old savegame whole, where writing in place would leave it cut off (and a cut-off file
// loads as a fresh start, losing the player's progress).
#include "game/flow/savegame.h"

#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"

namespace {

constexpr uint8_t MAGIC[4] = {0x1A, 0x76, 0x45, 0x4B};
constexpr uint8_t VERSION[2] = {0x01, 0x00};
constexpr const char *SAVE_FOLDER = "savedata/";
constexpr const char *SAVE_ENDING = ".sav";

constexpr Progress FRESH = {0, 0, SAVE_NO_CHECKPOINT, SAVE_NO_CHECKPOINT};

struct SaveState {
    char name[SAVE_NAME_MAX + 1];  // lower case; empty: no savegame
    std::string path;              // "savedata/<name>.sav" or empty
    Progress record = FRESH;
};
SaveState save;

bool replaying() { return settings.mode & MODE_REPLAY; }
bool level_select() { return settings.cheats & CHEAT_LEVEL_SELECT; }

void require_name() {
    if (save.path.empty()) app_fatal_error(ERR_BADSAVEGAME);
}

// What the level loader asks at every campaign load.
void level_checkpoint(unsigned *column, unsigned *row) {
    Progress p;
    save_get_progress(&p);
    *column = p.checkpoint_x;
    *row = p.checkpoint_y;
}

// The 14 bytes, whole or not at all (file_save_whole). False when any step fails; the old file is
// then untouched.
bool write_file(const uint8_t bytes[SAVE_FILE_SIZE]) {
    auto write = [](FileHandle *h, void *context) { return file_write(h, context, SAVE_FILE_SIZE); };
    return file_save_whole(save.path.c_str(), write, const_cast<uint8_t *>(bytes)) == 0;
}

// Step 1 to 3 of a scene start, on the record.
void record_scene(unsigned scene) {
    const unsigned count = scene_count();
    unsigned i = scene;
    while (count > 0 && i < count - 1 && scene_kind_at(i) != SCENE_LEVEL && scene_kind_at(i) != SCENE_BONUS) i++;
    if (save.record.highest < i) save.record.highest = static_cast<uint8_t>(i);
    if (save.record.current != scene) {
        save.record.current = static_cast<uint8_t>(scene);
        save.record.checkpoint_x = SAVE_NO_CHECKPOINT;
        save.record.checkpoint_y = SAVE_NO_CHECKPOINT;
    }
}

}  // namespace

void save_set_name(const char *name) {
    save.name[0] = '\0';
    save.path.clear();
    if (!name || std::strlen(name) > size_t(SAVE_NAME_MAX)) return;
    char word[SAVE_NAME_MAX + 1];
    std::strcpy(word, name);
    if (!word_is_name(word)) return;
    std::strcpy(save.name, word);
    save.path = std::string(SAVE_FOLDER) + word + SAVE_ENDING;
}

void save_clear_name() {
    save.name[0] = '\0';
    save.path.clear();
}

void save_reset() { save = {}; }

const char *save_get_path() { return save.path.c_str(); }

void save_encode(const Progress &p, uint8_t out[SAVE_FILE_SIZE]) {
    std::memcpy(out, MAGIC, 4);
    out[4] = VERSION[0];
    out[5] = VERSION[1];
    out[8] = p.highest;
    out[9] = p.current;
    out[10] = static_cast<uint8_t>(p.checkpoint_x >> 8);
    out[11] = static_cast<uint8_t>(p.checkpoint_x);
    out[12] = static_cast<uint8_t>(p.checkpoint_y >> 8);
    out[13] = static_cast<uint8_t>(p.checkpoint_y);
    out[6] = out[10] ^ out[8] ^ out[12];
    out[7] = out[11] ^ out[9] ^ out[13];
}

bool save_decode(const uint8_t *b, size_t size, Progress *out) {
    if (!b || size != SAVE_FILE_SIZE) return false;
    if (std::memcmp(b, MAGIC, 4) != 0 || b[4] != VERSION[0] || b[5] != VERSION[1]) return false;
    if (b[6] != (b[10] ^ b[8] ^ b[12]) || b[7] != (b[11] ^ b[9] ^ b[13])) return false;
    out->highest = b[8];
    out->current = b[9];
    out->checkpoint_x = static_cast<uint16_t>(b[10] << 8 | b[11]);
    out->checkpoint_y = static_cast<uint16_t>(b[12] << 8 | b[13]);
    return true;
}

void save_load() {
    level_set_checkpoint_source(level_checkpoint);
    if (settings.mode & MODE_RECORD) settings.cheats |= CHEAT_LEVEL_SELECT;
    require_name();
    save.record = FRESH;
    if (level_select()) {
        const unsigned count = scene_count();
        save.record.highest = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
        return;
    }
    FileHandle *h = file_open_save(save.path.c_str(), FILE_READ);
    if (!h) return;
    uint8_t bytes[SAVE_FILE_SIZE];
    const bool whole = file_read_exact(h, bytes, SAVE_FILE_SIZE) == 0;
    file_close(h);
    Progress loaded;
    if (whole && save_decode(bytes, SAVE_FILE_SIZE, &loaded)) save.record = loaded;
}

void save_write(const Progress *progress) {
    if (replaying()) return;
    require_name();
    if (progress) save.record = *progress;
    if (save.record.highest < save.record.current) save.record.highest = save.record.current;
    if (level_select()) return;
    uint8_t bytes[SAVE_FILE_SIZE];
    save_encode(save.record, bytes);
    // Nowhere to report a failed write; the old file stays and the record lives on in memory.
    (void)write_file(bytes);
}

Progress *save_get_progress(Progress *out) {
    if (!out) return out;
    *out = replaying() ? FRESH : save.record;
    return out;
}

void save_set_scene(unsigned scene) {
    if (replaying()) return;
    record_scene(scene);
    save_write(nullptr);
}

void save_next_scene() {
    if (replaying()) return;
    record_scene(unsigned(save.record.current) + 1);
    save_write(nullptr);
}
