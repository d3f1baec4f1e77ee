// Shared by the boss tests: the real object table and a small arena built through the level loader,
// the bosses' calls into the game flow counted by a fake link table, and the stomp that the player's
// own contact rule turns into a hit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "game/world/bosses.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "platform_world.h"

namespace bosstest {

struct Calls {
    int next_scene = 0;
    int level_complete = 0;
    unsigned points = 0;
    std::vector<int> music;
    bool test_play = false;
    uint32_t completed_at = 0;  // game_frame_counter of the last completion
};
inline Calls calls;
inline EditorLevel *fake_editor() { return calls.test_play ? reinterpret_cast<EditorLevel *>(&calls) : nullptr; }
inline void fake_next_scene() { ++calls.next_scene; }
inline void fake_complete() {
    ++calls.level_complete;
    calls.completed_at = game_frame_counter;
}
inline void fake_points(unsigned p) { calls.points += p; }
inline void fake_music(int m) { calls.music.push_back(m); }
inline const BossLinks FAKE_LINKS = {fake_editor, fake_next_scene, fake_complete, fake_points, fake_music};

// A walled arena 40 cells wide with its floor on row 10.
inline std::vector<std::string> arena() {
    std::vector<std::string> rows(12, "#" + std::string(38, '.') + "#");
    rows[0] = rows[11] = std::string(40, '#');
    return rows;
}

class BossWorld : public worldtest::PlatformWorld {
protected:
    void SetUp() override {
        PlatformWorld::SetUp();
        settings.tweak_flags = 0;
        settings.cheats = CHEAT_NO_DAMAGE;
        settings.difficulty = 1;
        calls = {};
        boss_set_links(&FAKE_LINKS);
        game_camera = Camera{};
    }
    void TearDown() override {
        boss_set_links(nullptr);
        PlatformWorld::TearDown();
        settings_defaults();
    }
    static Object *player() { return object_list_head(LIST_PLAYER); }
    // Puts the player just above the boss, falling, so that its next tick lands on it; returns
    // whether the step took a hit point.
    static bool stomp(Object *boss) {
        Object *p = player();
        const uint32_t before = boss->health;
        p->x = boss->x + boss->vx / 256;
        p->y = boss->abs_y1 - 12;
        p->vy = 256;
        p->contact_flags = uint8_t(p->contact_flags & ~CONTACT_GROUND);
        p->state_flags = uint8_t(p->state_flags & ~(PF_HURT | PF_DEAD));
        p->hurt_timer = 0;
        object_update_box(p);
        steps(1);
        return boss->health < before;
    }
    // Moves the player out of harm's way, far left on the floor.
    static void park_player() {
        Object *p = player();
        p->x = worldtest::centre(2);
        p->y = worldtest::centre(10);
        p->vx = p->vy = 0;
        object_update_box(p);
    }
};

}  // namespace bosstest
