// The game speeds from 25% to 200% through the real state loop in the shipped first level: the level
// is started at each speed in turn (the pause menu's "Restart level" between them), the right arrow
// key is held from the frozen intro on, and every tick's logic steps must follow the speed table's
// steps per tick in 1/256 with the fraction carried from tick to tick, while the player, which moves
// only in logic steps, covers after any number of steps exactly the ground it covers at 100% (up to
// 100%), and above 100% moves by its speed with the dither that both steps of a tick share.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

// Steps per tick in 1/256 by the setting 0 to 8: 25%, 37.5%, 50%, 75%, 100%, 125%, 150%, 175%, 200%.
constexpr int SPEED_TABLE[9] = {64, 96, 128, 192, 256, 320, 384, 448, 512};
constexpr int HELD_TICKS = 120;  // ticks of play measured at each speed, after the intro's freeze
constexpr int TOP_SPEED = 640;   // the tuning's running speed, 1/256 pixel per step

int reversed_byte(uint32_t b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= int((b >> i) & 1) << (7 - i);
    return r;
}

struct Tick {
    int steps;             // logic steps run in the tick
    uint32_t frame_count;  // steps since the level started, after the tick
    int x;                 // the player's position after the tick
    int vx;                // and its speed in 1/256 pixel per step
};

struct Leg {
    int speed = 0;
    uint16_t step = 0;
    std::vector<Tick> ticks;
    std::map<uint32_t, int> x_at_step;
};

std::vector<Leg> legs;
size_t leg = 0;
int leg_tick = 0;  // frames since this leg's start of the level
int key_at = -1;   // the clock of the last key press of the pause menu walk
int menu_keys = 0;
bool right_held = false;
bool restarting = true;
int entries = 0;

int frame() {
    begin_frame();
    // A restart re-enters the same state: a fresh level shows by its title card's whole intro.
    if (state_current == STATE_INGAME && restarting && game_get_intro_timer() > GAME_INTRO_FROZEN_UNTIL) {
        restarting = false;
        entries++;
        leg_tick = 0;
    }
    leg_tick++;
    Object *p = player();
    if (state_current == STATE_INGAME && p && leg < legs.size()) {
        Leg &l = legs[leg];
        if (!right_held && !restarting && leg_tick >= 5 && l.ticks.empty()) {
            push_key(SDL_SCANCODE_RIGHT, true);
            right_held = true;
            l.step = game_get_speed_step();
            l.x_at_step[game_frame_counter] = p->x;
        } else if (right_held && game_get_intro_timer() <= GAME_INTRO_FROZEN_UNTIL &&
                   l.ticks.size() < size_t(HELD_TICKS)) {
            l.ticks.push_back({game_get_last_steps(), game_frame_counter, p->x, p->vx});
            l.x_at_step[game_frame_counter] = p->x;
        } else if (right_held && l.ticks.size() == size_t(HELD_TICKS)) {
            push_key(SDL_SCANCODE_RIGHT, false);
            right_held = false;
            menu_keys = 0;
            key_at = run.tick;
        } else if (!right_held && !restarting && l.ticks.size() == size_t(HELD_TICKS) && fade_mode == FADE_IDLE &&
                   run.tick - key_at >= 10) {
            // Pause, down to "Restart level", accept: the level starts again at the next speed.
            key_at = run.tick;
            if (menu_keys == 0) tap_key(SDL_SCANCODE_ESCAPE);
            if (menu_keys == 1) tap_key(SDL_SCANCODE_DOWN);
            if (menu_keys == 2) {
                leg++;
                if (leg < legs.size()) {
                    settings.speed = uint8_t(legs[leg].speed);
                    tap_key(SDL_SCANCODE_RETURN);
                    restarting = true;
                } else {
                    app_quit_requested = 1;
                }
            }
            menu_keys++;
        }
    }
    if (leg_tick > 2000) app_quit_requested = 1;  // a leg that never ends stops the run
    return end_frame();
}

TEST(GameSpeedRun, EveryTickRunsTheTablesStepsAndThePlayerMovesByThem) {
    launchertest::ShippedHome home;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    // 100% first: the other speeds are measured against it.
    for (int s : {SPEED_100, SPEED_25, SPEED_37, SPEED_50, SPEED_75, SPEED_125, SPEED_150, SPEED_175, SPEED_200}) {
        Leg l;
        l.speed = s;
        legs.push_back(l);
    }
    settings.speed = uint8_t(legs[0].speed);
    ASSERT_TRUE(walktest::start_first_level());

    const int status = walktest::run_states(STATE_INGAME, frame, walktest::loading_frame);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(leg, legs.size()) << "every speed was played; states " << run.visited;
    EXPECT_EQ(entries, int(legs.size())) << "each speed is a fresh start of the level";

    const Leg &full = legs[0];
    for (const Leg &l : legs) {
        SCOPED_TRACE("speed setting " + std::to_string(l.speed));
        ASSERT_EQ(l.ticks.size(), size_t(HELD_TICKS));
        EXPECT_EQ(l.step, SPEED_TABLE[l.speed]);
        // The accumulator starts empty at the level's start and the intro's frozen ticks add nothing.
        unsigned accum = 0;
        uint32_t counter = 0;
        for (size_t i = 0; i < l.ticks.size(); ++i) {
            accum += unsigned(SPEED_TABLE[l.speed]);
            const int steps = int(accum >> 8);
            accum &= 0xFF;
            counter += uint32_t(steps);
            ASSERT_EQ(l.ticks[i].steps, steps) << "tick " << i;
            ASSERT_EQ(l.ticks[i].frame_count, counter) << "tick " << i;
        }
        EXPECT_EQ(counter, uint32_t(HELD_TICKS * SPEED_TABLE[l.speed] / 256));
        // Up to 100% each step has a tick of its own: where the player stands after each step is the
        // same at every such speed.
        for (const auto &[step, x] : l.x_at_step) {
            const auto at_full = full.x_at_step.find(step);
            if (SPEED_TABLE[l.speed] > 256 || at_full == full.x_at_step.end()) continue;
            ASSERT_EQ(x, at_full->second) << "after step " << step;
        }
        EXPECT_GT(l.ticks.back().x, l.ticks.front().x) << "the held key moves the player";
        // At full running speed every step of a tick moves by the speed plus the tick's dither (the
        // bit-reversed step count at the tick's start, shared by both steps of a tick above 100%),
        // in whole pixels.
        int steady = 0;
        for (size_t i = 1; i < l.ticks.size(); ++i) {
            const Tick &before = l.ticks[i - 1], &now = l.ticks[i];
            if (before.vx != TOP_SPEED || now.vx != TOP_SPEED || now.x == before.x) continue;
            const int dither = reversed_byte(before.frame_count & 0xFF);
            EXPECT_EQ(now.x - before.x, now.steps * ((TOP_SPEED + dither) >> 8)) << "tick " << i;
            steady++;
        }
        EXPECT_GE(steady, 10);
    }
    // And so, tick for tick, faster speeds take the player further: 200% runs in half the ticks the
    // steps that 100% runs (the shared dither costs it some ground on the way).
    const Leg &slowest = legs[1], &fastest = legs.back();
    EXPECT_LT(slowest.ticks.back().x, full.ticks.back().x);
    EXPECT_LT(full.ticks[HELD_TICKS / 2].x, fastest.ticks[HELD_TICKS / 2].x);
    EXPECT_EQ(fastest.ticks[HELD_TICKS / 2 - 1].frame_count, full.ticks[HELD_TICKS - 1].frame_count);
}

}  // namespace
