// The audio mode through the real state table: the shipped first level played by a route of key
// presses at fixed ticks (the right arrow held, the jump key twice) with the screen black but for the
// tile marks, and every tick's sound pulled from the real mixer into a buffer, as the debug capture
// pulls it (the device stays paused and the callback is called once a tick). Each cue is found twice:
// by the mixer's voice starts (the sound a new voice plays, where the player stood) and in the mixed
// sound itself, by correlating the buffer from the voice's first frame with the cue's decoded
// samples. The footsteps, the ledge sonar, the fall and landing cues and the heart's and the goal's
// clues must sound at the ticks the route reaches them, placed where they are heard from.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/tally.h"
#include "game/world/player.h"
#include "tests/frontend/access_audio/mix_pull.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

using audiotest::FRAMES_PER_TICK;
constexpr int RIGHT_DOWN = 181;  // the level runs from tick 91 of its state, the title card has gone by 181
struct KeyHold {
    int down, up;
};
constexpr KeyHold JUMPS[] = {{304, 324}, {456, 476}};  // out of the dip, up onto the block
constexpr int LAST_TICK = 1400;

// Where things are in the first level (cells of 32 pixels): the two ledges Vek walks off, the heart
// and the goal.
constexpr int LEDGES[] = {6 * 32, 31 * 32};
constexpr int HEART_X = 27 * 32 + 16, HEART_Y = 4 * 32 + 16;
constexpr int GOAL_X = 45 * 32 + 16, GOAL_Y = 6 * 32 + 16;

// A voice that began during tick `tick`: it is mixed from the start of the next tick's block.
struct Start {
    int tick;
    int sound;
    uint32_t step;  // the level's step counter after the tick
    int px, py;     // where the player stood
    bool on_ground;
    uint64_t delay_left, delay_right;
    uint16_t gain_left, gain_right;
    uint64_t voice_step;  // 16.16 per output frame, the pitch included
    uint64_t frame;       // the first output frame of its block
};
std::vector<Start> starts;
std::vector<int16_t> mix_left, mix_right;
int seen_next = 0;
double black_share = -1;  // the share of black pixels in a frame of the level

std::vector<audiotest::Decoded> decoded;

int sound_id_of(const Sound *s) {
    for (int i = 0; i < SND_COUNT; ++i)
        if (sound_get(i) == s) return i;
    return -1;
}

int frame() {
    if (state_current == STATE_INGAME && run.tick == 400) {
        size_t black = 0;
        const size_t n = size_t(screen_width) * size_t(screen_height);
        for (size_t i = 0; i < n; ++i) black += (screen_framebuffer[i] & 0xFFFFFF) == 0;
        black_share = double(black) / double(n);
    }
    begin_frame();
    const Object *p = player();
    const int next = audio_voice_next();
    for (int slot = seen_next; slot != next; slot = (slot + 1) % VOICE_COUNT) {
        const Voice &v = audio_voice(slot);
        starts.push_back({run.tick - 1, sound_id_of(v.sound), game_frame_counter, p ? p->x : 0, p ? p->y : 0,
                          p && (p->contact_flags & 0x02), v.delay_left, v.delay_right, v.gain_left, v.gain_right,
                          v.step, mix_left.size()});
    }
    seen_next = next;
    audiotest::pull_tick(&mix_left, &mix_right);
    if (run.tick == RIGHT_DOWN) push_key(SDL_SCANCODE_RIGHT, true);
    for (const KeyHold &j : JUMPS) {
        if (run.tick == j.down) push_key(SDL_SCANCODE_SPACE, true);
        if (run.tick == j.up) push_key(SDL_SCANCODE_SPACE, false);
    }
    if (state_current == STATE_INGAME && tally_view().active) app_quit_requested = 1;
    if (run.tick > LAST_TICK) app_quit_requested = 1;
    return end_frame();
}

constexpr int ROUTE_SOUNDS[] = {SND_FOOTSTEP, SND_JUMP, SND_FALL, SND_LAND, SND_WALL, SND_SONAR_RIGHT,
                                SND_CLUE_HEART, SND_HEART, SND_CLUE_GOAL, SND_GOAL};

// How well the mix from `first` follows sound `sound` played at `step`.
double correlation(const std::vector<int16_t> &mix, uint64_t first, int sound, uint64_t step, bool right) {
    return audiotest::correlation(mix, first, decoded[size_t(sound)], step, right);
}

TEST(AudioModeRun, TheCuesOfTheRouteAreInTheMix) {
    launchertest::ShippedHome home;
    settings.flags |= FLAG_AUDIO_MODE;
    settings.bgm_volume = 0;  // the level's music would cover the cues
    settings.sfx_volume = 100;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    ASSERT_TRUE(audiotest::open_paused_audio(&decoded));
    for (int id : {SND_FOOTSTEP, SND_SONAR_RIGHT, SND_FALL, SND_LAND, SND_CLUE_HEART, SND_CLUE_GOAL})
        ASSERT_GT(decoded[size_t(id)].frames, 0u) << sound_names[id];
    ASSERT_TRUE(walktest::start_first_level());
    seen_next = audio_voice_next();

    const int status = walktest::run_states(STATE_INGAME, frame, walktest::loading_frame);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(tally_view().active) << "the route reaches the goal";
    EXPECT_GT(black_share, 0.8) << "only the tile marks are drawn";

    // One cue per sound and tick: an echo adds quieter copies of the same sound.
    std::map<std::pair<int, int>, Start> cues;
    for (const Start &s : starts) {
        auto [it, fresh] = cues.emplace(std::make_pair(s.tick, s.sound), s);
        if (!fresh && s.gain_left + s.gain_right > it->second.gain_left + it->second.gain_right) it->second = s;
    }
    std::map<int, std::vector<const Start *>> by_sound;
    for (const auto &[key, s] : cues) by_sound[s.sound].push_back(&s);

    // The route's cues at their ticks: the sonar before each ledge, the fall off it and the landing,
    // the heart's clue until it is taken, the goal's clue until it is touched.
    const std::vector<std::pair<int, int>> expected = {
        {223, SND_SONAR_RIGHT}, {236, SND_SONAR_RIGHT}, {245, SND_FALL}, {258, SND_LAND},
        {338, SND_FALL}, {358, SND_LAND}, {453, SND_CLUE_HEART}, {477, SND_CLUE_HEART},
        {490, SND_FALL}, {501, SND_CLUE_HEART}, {506, SND_HEART}, {510, SND_LAND},
        {543, SND_SONAR_RIGHT}, {556, SND_SONAR_RIGHT}, {565, SND_FALL}, {578, SND_LAND},
        {683, SND_CLUE_GOAL}, {703, SND_CLUE_GOAL}, {723, SND_CLUE_GOAL}, {733, SND_GOAL},
    };
    for (const auto &[tick, sound] : expected)
        EXPECT_TRUE(cues.count({tick, sound})) << sound_names[sound] << " at tick " << tick;
    for (int sound : {SND_SONAR_RIGHT, SND_FALL, SND_LAND, SND_CLUE_HEART, SND_CLUE_GOAL}) {
        size_t n = 0;
        for (const auto &[tick, id] : expected) n += id == sound;
        EXPECT_EQ(by_sound[sound].size(), n) << sound_names[sound] << " sounds only where the route meets it";
    }

    // The rules behind those ticks. Footsteps: every 12 steps of running, from the player.
    ASSERT_GE(by_sound[SND_FOOTSTEP].size(), 30u);
    for (const Start *s : by_sound[SND_FOOTSTEP]) {
        EXPECT_EQ((s->step - 1) % 12, 0u) << "tick " << s->tick;
        EXPECT_EQ(s->gain_left, s->gain_right) << "tick " << s->tick;
    }
    // The sonar: on the ground, facing right, with the floor's end less than 40 pixels ahead.
    for (const Start *s : by_sound[SND_SONAR_RIGHT]) {
        bool near = false;
        for (int edge : LEDGES) near = near || (s->px > edge - 40 && s->px <= edge + 8);
        EXPECT_TRUE(near && s->on_ground) << "sonar at tick " << s->tick << " x " << s->px;
    }
    // The clues come from the item's side: within earshot, louder on the right while it lies ahead.
    for (const auto &[sound, x, y] : {std::tuple{SND_CLUE_HEART, HEART_X, HEART_Y}, std::tuple{SND_CLUE_GOAL, GOAL_X, GOAL_Y}}) {
        for (const Start *s : by_sound[sound]) {
            EXPECT_LE(std::abs(x - s->px), AUDIBLE_X) << sound_names[sound] << " at " << s->tick;
            EXPECT_LE(std::abs(y - s->py), AUDIBLE_Y) << sound_names[sound] << " at " << s->tick;
            if (x - s->px > 64) {
                EXPECT_GT(s->gain_right, s->gain_left) << sound_names[sound] << " at " << s->tick;
            }
            // The item ticks before or after the player: it may have moved a step since.
            EXPECT_NEAR(double(s->delay_left) - double(s->delay_right), double(x - s->px), 4.0)
                << "the far ear hears it later";
        }
    }

    // The mixed sound holds every one of them: from each cue's first frame on the louder ear, the mix
    // follows the cue's own samples.
    ASSERT_EQ(mix_left.size(), size_t(run.tick) * FRAMES_PER_TICK);
    for (const auto &[key, s] : cues) {
        if (s.sound < 0 || s.tick < 1) continue;
        const bool right = s.gain_right > s.gain_left;
        const uint64_t first = s.frame + (right ? s.delay_right : s.delay_left);
        const double r = correlation(right ? mix_right : mix_left, first, s.sound, s.voice_step, right);
        EXPECT_GT(r, 0.4) << sound_names[s.sound] << " at tick " << s.tick;
        // Of the route's sounds, the one that started there is the one the mix follows best (unless
        // another began in the same tick).
        for (int other : ROUTE_SOUNDS) {
            if (other == s.sound || cues.count({s.tick, other})) continue;
            const double o = correlation(right ? mix_right : mix_left, first, other, decoded[size_t(other)].step, right);
            EXPECT_LT(o, r) << sound_names[s.sound] << " at tick " << s.tick << " sounds like " << sound_names[other];
        }
    }
    // And a cue's samples are not found where it did not start.
    EXPECT_LT(std::abs(correlation(mix_left, uint64_t(RIGHT_DOWN - 20) * FRAMES_PER_TICK, SND_SONAR_RIGHT,
                                    decoded[SND_SONAR_RIGHT].step, false)), 0.2);
}

}  // namespace
