// The audio mode's radar through the real state table: the shipped ship level, where the ship rides
// the water about 208 pixels to the right of the spawn, level with Vek, beyond the 192 pixels other
// placed sounds are heard to each side. Vek stands still; every tick's sound is pulled from the real
// mixer into a buffer, as the debug capture pulls it. The radar's "sonar_up" must start again and
// again, louder on the right, and be found in the mixed sound itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "game/flow/scenes.h"
#include "tests/frontend/access_audio/mix_pull.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

constexpr int LAST_TICK = 420;  // the title card's 90 frozen ticks, then over 300 steps of standing

struct Ping {
    int tick;
    uint16_t gain_left, gain_right;
    uint64_t delay_right;
    uint64_t step;
    uint64_t frame;  // the first output frame of its block
};
std::vector<Ping> pings;
std::vector<int16_t> mix_left, mix_right;
std::vector<audiotest::Decoded> decoded;
int seen_next = 0;

int frame() {
    begin_frame();
    const int next = audio_voice_next();
    for (int slot = seen_next; slot != next; slot = (slot + 1) % VOICE_COUNT) {
        const Voice &v = audio_voice(slot);
        if (v.sound == sound_get(SND_SONAR_UP))
            pings.push_back({run.tick - 1, v.gain_left, v.gain_right, v.delay_right, v.step, mix_right.size()});
    }
    seen_next = next;
    audiotest::pull_tick(&mix_left, &mix_right);
    if (run.tick > LAST_TICK) app_quit_requested = 1;
    return end_frame();
}

TEST(RadarRun, TheShipBeyondTheBoxIsHeardFromItsSide) {
    launchertest::ShippedHome home;
    settings.flags |= FLAG_AUDIO_MODE;
    settings.bgm_volume = 0;
    settings.sfx_volume = 100;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    ASSERT_TRUE(audiotest::open_paused_audio(&decoded));
    ASSERT_GT(decoded[SND_SONAR_UP].frames, 0u);

    unsigned ship = 0;
    while (ship < scene_count() && std::strcmp(scene_name_at(ship), "harbor_ship") != 0) ++ship;
    ASSERT_LT(ship, scene_count());
    ASSERT_EQ(scene_start(ship), 1);
    fade_reset();
    seen_next = audio_voice_next();

    EXPECT_EQ(walktest::run_states(STATE_INGAME, frame, walktest::loading_frame), 0);

    // Standing, the radar pings every 13 steps once the title card lets the level run.
    ASSERT_GE(pings.size(), 20u);
    for (size_t i = 1; i < pings.size(); ++i) EXPECT_EQ(pings[i].tick - pings[i - 1].tick, 13) << i;
    for (const Ping &p : pings) {
        EXPECT_GT(p.gain_right, p.gain_left + p.gain_left / 2) << "from the right, tick " << p.tick;
        const double r = audiotest::correlation(mix_right, p.frame + p.delay_right, decoded[SND_SONAR_UP], p.step, true);
        EXPECT_GT(r, 0.4) << "in the mix, tick " << p.tick;
    }
}

}  // namespace
