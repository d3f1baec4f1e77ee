// The fixture of the platform and effect tests: the real object table, a small map built through the
// level loader with level objects placed in it, and the tick loop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "test_map.h"

namespace worldtest {

// A level object in a cell: its level code and flag.
struct Placed {
    int column, row;
    const char *code;
    unsigned flag = 0;
};

inline unsigned code_of(const char *name) {
    for (unsigned c = 1; c < LEVEL_OBJECT_CODE_COUNT; ++c)
        if (std::string(level_object_names[c]) == name) return c;
    ADD_FAILURE() << "no level code " << name;
    return 0;
}

class PlatformWorld : public ::testing::Test {
protected:
    void SetUp() override {
        object_set_type_table(nullptr);
        object_clear_lists();
        settings_defaults();
        settings.mode = 0;
        settings.cheats = 0;
        settings.flags = 0;
        input_state = InputState{};
        fade_reset();
        screen_width = 384;
        screen_height = 240;
        screen_center_x = 192;
        screen_center_y = 120;
        game_frame_counter = 0;
        game_random_seed();
    }
    void TearDown() override {
        level_free();
        object_delete_all();
        input_state = InputState{};
        fade_reset();
    }
    // Builds the map through the loader, with the player at (spawn_column, spawn_row) unless
    // `keep_player` is false, and the level objects of `placed`.
    static void build(const std::vector<std::string> &rows, const std::vector<Placed> &placed = {},
                      int spawn_column = 0, int spawn_row = 0, bool keep_player = false) {
        LevelData d{};
        d.width = uint16_t(rows[0].size());
        d.height = uint16_t(rows.size());
        d.spawn_x = uint16_t(spawn_column);
        d.spawn_y = uint16_t(spawn_row);
        for (const std::string &row : rows)
            for (char ch : row) d.cells.push_back(LevelCell{tile_of(ch), 0, 0});
        for (const Placed &p : placed) {
            LevelCell &cell = d.cells[size_t(p.column) + size_t(d.width) * size_t(p.row)];
            cell.object = uint8_t(code_of(p.code));
            cell.flag = uint8_t(p.flag);
        }
        level_clear_checkpoint();
        level_build(d, LEVEL_FROM_EDITOR, nullptr);
        if (!keep_player) {
            while (Object *p = object_list_head(LIST_PLAYER)) object_delete(p);
            for (int list : {LIST_SHIELD, LIST_POWER_DISPLAY, LIST_PROBE})
                while (Object *o = object_list_head(list)) object_delete(o);
        }
    }
    static Object *first(unsigned type) {
        for (int list = 0; list < LIST_COUNT; ++list)
            for (Object *o = object_list_head(list); o; o = o->next)
                if (o->type == type) return o;
        return nullptr;
    }
    static int count(unsigned type) {
        int n = 0;
        for (int list = 0; list < LIST_COUNT; ++list)
            for (Object *o = object_list_head(list); o; o = o->next) n += o->type == type;
        return n;
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) world_step();
    }
    static bool box_on(const Object *o) { return (o->contact_flags & CONTACT_HITBOX) != 0; }
};

inline constexpr int centre(int cell) { return cell * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2; }

}  // namespace worldtest
