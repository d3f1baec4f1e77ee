// Shared by the enemy tests: the real object table with the shots, debris and smoke that enemies
// spawn replaced by a recorder (each is noted with its step, its spawner's position and the fields the
// spawner set, then removed after the step, so the tests pin the enemies and not the flight of what
// they fire), every sound made audible to a log, and maps with background-wall cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/input.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/enemies.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "test_map.h"

namespace enemytest {

struct Spawn {
    unsigned type;
    uint32_t step;
    bool by_enemy;  // spawned inside an enemy's tick
    unsigned etype; // that enemy's type
    int ex, ey;     // and its position at the spawn
    int x, y, vx, vy;
    unsigned facing;
    Object *obj;  // until the end of its step
};

struct Played {
    int id;
    uint32_t step;
};

inline std::vector<Spawn> spawns;
inline std::vector<Played> played;
inline ObjectType table[OBJ_TYPE_COUNT];

inline void record_spawn(Object *o) {
    Spawn s{};
    s.type = o->type;
    s.step = game_frame_counter;
    s.obj = o;
    for (Object *e = object_list_head(LIST_ENEMY); e; e = e->next)
        if (e->tick_flags & TICK_UPDATING) {
            s.by_enemy = true;
            s.etype = e->type;
            s.ex = e->x;
            s.ey = e->y;
        }
    spawns.push_back(s);
}

inline int always_recording() { return 1; }
inline void log_sound(int id, int32_t, int32_t, int, uint64_t, int) { played.push_back({id, game_frame_counter}); }
inline int16_t silence[4] = {};

// A map cell character of the enemy maps: '|' is an empty cell with a background wall (the spider's
// climbing ground); the rest as in worldtest::tile_of.
inline uint8_t tile_of(char ch) { return ch == '|' ? uint8_t(TILE_EMPTY_BG) : worldtest::tile_of(ch); }

inline void build(const std::vector<std::string> &rows, int spawn_column, int spawn_row, bool keep_objects) {
    LevelData d{};
    d.width = uint16_t(rows[0].size());
    d.height = uint16_t(rows.size());
    d.spawn_x = uint16_t(spawn_column);
    d.spawn_y = uint16_t(spawn_row);
    for (const std::string &row : rows)
        for (char ch : row) d.cells.push_back(LevelCell{tile_of(ch), 0, 0});
    level_clear_checkpoint();
    level_build(d, LEVEL_FROM_EDITOR, nullptr);
    if (!keep_objects) object_delete_all();
}

// The spawns of the last step take the fields their spawners set, and go.
inline void settle_spawns() {
    for (Spawn &s : spawns) {
        if (!s.obj) continue;
        s.x = s.obj->x;
        s.y = s.obj->y;
        s.vx = s.obj->vx;
        s.vy = s.obj->vy;
        s.facing = s.obj->state_flags & 1;
        object_delete(s.obj);
        s.obj = nullptr;
    }
}

// One logic step as the in-game state runs it, then the spawns settle.
inline void step() {
    game_dither = game_dither_of(game_frame_counter);
    object_update_all();
    settle_spawns();
    ++game_frame_counter;
}

// Every sound id made playable by a silent sample, each start logged with its step.
inline void sounds_on() {
    for (int id = 0; id < SND_COUNT; id++) {
        Sound *s = sound_get(id);
        s->samples = silence;
        s->frames = 1;
    }
    audio_set_capture_log(always_recording, log_sound, nullptr);
}
inline void sounds_off() {
    audio_set_capture_log(nullptr, nullptr, nullptr);
    for (int id = 0; id < SND_COUNT; id++) *sound_get(id) = {};
    audio_reset_voices();
}

// The object table with the recorder in place of types 40 to 48.
inline void install_recorder() {
    for (unsigned t = 0; t < OBJ_TYPE_COUNT; ++t) table[t] = object_type_table[t];
    for (unsigned t = OBJ_MORTAR; t <= OBJ_EXPLOSION_FX; ++t) table[t].init = record_spawn, table[t].tick = nullptr;
    object_set_type_table(table);
}

inline void set_ai(int kind, int mode) {
    settings.ai_flags = uint16_t((settings.ai_flags & ~(3u << ai_shift(kind))) | (unsigned(mode) << ai_shift(kind)));
}

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        settings.overrides = 0;
        settings.flags = 0;
        settings.cheats = 0;
        settings.mode = 0;
        settings.tweak_flags = 0;
        video_set_logical_size(384, 240, 1);
        install_recorder();
        object_clear_lists();
        input_state = InputState{};
        fade_reset();
        spawns.clear();
        played.clear();
        sounds_on();
        game_camera = Camera{};
        game_frame_counter = 0;
    }
    void TearDown() override {
        sounds_off();
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
        input_state = InputState{};
        fade_reset();
        settings_defaults();
        game_camera = Camera{};
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    static std::vector<uint32_t> spawn_steps(unsigned type) {
        std::vector<uint32_t> out;
        for (const Spawn &s : spawns)
            if (s.type == type) out.push_back(s.step);
        return out;
    }
    static std::vector<uint32_t> sound_steps(int id) {
        std::vector<uint32_t> out;
        for (const Played &p : played)
            if (p.id == id) out.push_back(p.step);
        return out;
    }
};

}  // namespace enemytest
