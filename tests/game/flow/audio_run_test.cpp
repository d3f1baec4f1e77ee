// One scripted run in audio mode through the shipped hazard works, heard through the real mixer on the
// dummy audio driver: each tick's samples are rendered by calling the mixer's callback directly, as
// the debug capture does, and written to a WAV file. The file is read back and its sound onsets are
// matched against the cue starts a recorder saw: the footsteps every 12 steps of the quiet walk, the
// sonar at the dip and the rest are in the file at exactly their steps.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/input.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

constexpr int FRAMES_PER_TICK = AUDIO_RATE / 60;
constexpr int RUN_TICKS = 1200;

struct Cue {
    int tick;
    uint32_t step;
    int id;
    int32_t x, y;
    int flags;
};
std::vector<Cue> cues;
int current_tick = 0;

int recording() { return 1; }
void log_sound(int id, int32_t x, int32_t y, int volume, uint64_t delay, int flags) {
    // An echo's quieter copies start with it or later; the cue is the sound itself.
    if (volume == 256 && delay == 0) cues.push_back({current_tick, game_frame_counter, id, x, y, flags});
}

// Within the audible box, or for the radar's long reach within its distance.
bool audible(const Cue &c) {
    if (c.flags & SOUND_LONG_REACH) return std::abs(c.x) + std::abs(c.y) < AUDIBLE_REACH;
    return std::abs(c.x) <= AUDIBLE_X && std::abs(c.y) <= AUDIBLE_Y;
}

int one_frame() { return 1; }

void put32(std::string *out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string *out, uint16_t v) {
    out->push_back(char(v & 0xff));
    out->push_back(char(v >> 8));
}

// 16-bit stereo PCM at the mixer's rate; the mixer's unsigned samples become signed ones.
std::string wav_of(const std::vector<uint16_t> &mix) {
    std::string out = "RIFF";
    put32(&out, uint32_t(36 + mix.size() * 2));
    out += "WAVEfmt ";
    put32(&out, 16);
    put16(&out, 1);
    put16(&out, 2);
    put32(&out, AUDIO_RATE);
    put32(&out, AUDIO_RATE * 4);
    put16(&out, 4);
    put16(&out, 16);
    out += "data";
    put32(&out, uint32_t(mix.size() * 2));
    for (uint16_t u : mix) put16(&out, uint16_t(int(u) - 32768));
    return out;
}

// The left and right samples of a WAV file written by wav_of.
std::vector<int16_t> samples_of(const std::string &wav) {
    std::vector<int16_t> out;
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(36, 4, "data") != 0) return out;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        out.push_back(int16_t(uint16_t(uint8_t(wav[i])) | uint16_t(uint8_t(wav[i + 1]) << 8)));
    return out;
}

int peak(const std::vector<int16_t> &s, size_t first_frame, size_t frames) {
    int p = 0;
    for (size_t f = first_frame; f < first_frame + frames && 2 * f + 1 < s.size(); ++f)
        p = std::max({p, std::abs(int(s[2 * f])), std::abs(int(s[2 * f + 1]))});
    return p;
}

class AudioRun : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        app_note_main_thread();
        settings.flags |= FLAG_AUDIO_MODE;
        settings.overrides &= uint8_t(~OPT_NO_SOUND);
        settings.bgm_volume = 0;  // the level's music would cover the cues
        settings.sfx_volume = 100;
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        audio_init();
        // The capture's way: the device stays paused and the test pulls every sample itself.
        audio_lock();
        SDL_PauseAudio(1);
        audio_unlock();
        cues.clear();
        audio_set_capture_log(recording, log_sound, nullptr);
    }
    void TearDown() override {
        audio_set_capture_log(nullptr, nullptr, nullptr);
        audio_quit();
        loading_set_frame_fn(nullptr);
        fade_reset();
        settings_defaults();
    }
    vektest::DataTree home;
    vektest::ExitThrows guard;
};

TEST_F(AudioRun, HazardWorksCuesInTheMix) {
    ASSERT_EQ(settings.overrides & OPT_NO_SOUND, 0) << "the dummy driver opens";
    ASSERT_NE(sound_get(SND_FOOTSTEP)->samples, nullptr);
    std::vector<uint16_t> mix;
    try {
        scene_list_load();
        unsigned index = 0;
        while (index < scene_count() && std::string(scene_name_at(index) ? scene_name_at(index) : "") != "hazard_works")
            ++index;
        ASSERT_LT(index, scene_count());
        ASSERT_EQ(scene_start(index), 1);
        fade_reset();
        state_current = STATE_INGAME;
        game_init();
        std::vector<uint8_t> block(FRAMES_PER_TICK * 4);
        for (current_tick = 0; current_tick < RUN_TICKS; ++current_tick) {
            // Right all the way; from the dip on, a long jump every 50 ticks.
            const bool jumping = current_tick >= 420 && current_tick % 50 < 25;
            input_state = {};
            input_state.held[ACTION_RIGHT] = 1;
            input_state.held[ACTION_JUMP] = jumping;
            input_state.pressed[ACTION_JUMP] = current_tick >= 420 && current_tick % 50 == 0;
            game_tick();
            audio_callback(nullptr, block.data(), int(block.size()));
            for (size_t i = 0; i + 1 < block.size(); i += 2)
                mix.push_back(uint16_t(block[i] | (block[i + 1] << 8)));
        }
        game_deinit();
    } catch (const vektest::AppExit &) {
        FAIL() << app_fatal_message();
    }

    vektest::TempDir out;
    const std::string path = out.file("audio.wav");
    vektest::write_file(path, wav_of(mix));
    const std::vector<int16_t> wav = samples_of(vektest::read_file(path));
    ASSERT_EQ(wav.size(), size_t(RUN_TICKS) * FRAMES_PER_TICK * 2);

    // The recorder's side: footsteps every 12 steps of the walk, the sonar pings 13 apart at least.
    std::map<int, std::vector<const Cue *>> by_id;
    for (const Cue &c : cues) by_id[c.id].push_back(&c);
    ASSERT_GE(by_id[SND_FOOTSTEP].size(), 15u);
    for (const Cue *c : by_id[SND_FOOTSTEP]) EXPECT_EQ(c->step % 12, 0u) << "tick " << c->tick;
    for (const Cue *c : by_id[SND_FOOTSTEP]) EXPECT_EQ(c->x, 0) << "heard from the player";
    ASSERT_FALSE(by_id[SND_SONAR_RIGHT].empty()) << "the dip ahead";
    for (size_t i = 1; i < by_id[SND_SONAR_RIGHT].size(); ++i)
        EXPECT_GE(by_id[SND_SONAR_RIGHT][i]->step - by_id[SND_SONAR_RIGHT][i - 1]->step, 13u);
    EXPECT_FALSE(by_id[SND_LAND].empty());
    EXPECT_FALSE(by_id[SND_FALL].empty());
    // On through the hazards: the icicle drops, the burr bounces, the crushers slam and warn.
    for (int id : {SND_DROP, SND_CRASH, SND_CRUSH, SND_WARNING_ALT, SND_CLUE_STALACTITE, SND_CLUE_BOUNCING})
        EXPECT_FALSE(by_id[id].empty()) << sound_names[id];

    // The file's side: a tick whose block opens loud after a silent end of the one before is an
    // onset. Every onset is a tick where a cue started, and every cue that started in silence is an
    // onset of the file.
    constexpr int SILENT = 64, LOUD = 400;
    std::set<int> onsets;
    std::vector<bool> quiet_before(RUN_TICKS, false);
    for (int t = 1; t < RUN_TICKS; ++t) {
        quiet_before[t] = peak(wav, size_t(t) * FRAMES_PER_TICK - 64, 64) < SILENT;
        if (quiet_before[t] && peak(wav, size_t(t) * FRAMES_PER_TICK, 256) >= LOUD) onsets.insert(t);
    }
    std::set<int> cue_ticks;
    for (const Cue &c : cues)
        if (audible(c)) cue_ticks.insert(c.tick);
    for (int t : onsets) EXPECT_TRUE(cue_ticks.count(t)) << "an onset without a cue at tick " << t;
    std::map<int, int> heard;  // id -> onsets confirmed in the file
    for (const Cue &c : cues) {
        if (c.tick == 0 || !quiet_before[c.tick] || !audible(c)) continue;
        EXPECT_TRUE(onsets.count(c.tick)) << sound_names[c.id] << " at tick " << c.tick;
        ++heard[c.id];
    }
    EXPECT_GE(heard[SND_FOOTSTEP], 15);
    EXPECT_GE(heard[SND_SONAR_RIGHT] + heard[SND_LAND] + heard[SND_WALL], 1);
}

}  // namespace
