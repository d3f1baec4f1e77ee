// Sounds placed in the world, heard through the shipped game: the level installs the mixer's
// listener, so the player's own jump is centred wherever the player is, and nothing placed in the
// world is heard while the player dies. (The mixer's own test covers the rule with a fake listener.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

int one_frame() { return 1; }

// The voices that play a sound now.
std::vector<const Voice *> voices_of(int sound_id) {
    std::vector<const Voice *> out;
    for (int i = 0; i < VOICE_COUNT; ++i)
        if (audio_voice(i).sound == sound_get(sound_id)) out.push_back(&audio_voice(i));
    return out;
}

// The shipped game with only the jump sound decoded and no device: the test mixes by hand.
class PositionedSound : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        settings.overrides &= ~OPT_NO_SOUND;
        settings.sfx_volume = 100;
        settings.bgm_volume = 0;  // the level music plays too; only the sounds are under test
        settings.sound_flags |= SOUND_STEREO;
        sound_load("sounds/jump.ogg", sound_get(SND_JUMP));
        ASSERT_NE(sound_get(SND_JUMP)->samples, nullptr);
        audio_reset_voices();
    }
    void TearDown() override {
        audio_reset_voices();
        sound_free(sound_get(SND_JUMP));
        loading_set_frame_fn(nullptr);
        state_current = STATE_NONE;
        settings_defaults();
    }
    // Starts the first level (the campaign opens with a cutscene) and runs its frozen intro.
    static Object *start() {
        unsigned first = 0;
        while (first < scene_count() && scene_kind_at(first) != SCENE_LEVEL) ++first;
        EXPECT_EQ(scene_start(first), 1);
        fade_reset();
        save_set_name("test");
        state_current = STATE_INGAME;  // as the state loop sets it on entering the state
        game_init();
        for (int t = 0; t < 90; ++t) tick({});
        return object_list_head(LIST_PLAYER);
    }
    static void tick(const InputState &in) {
        input_state = in;
        game_tick();
    }
    vektest::DataTree home;
    vektest::ExitThrows guard;
};

TEST_F(PositionedSound, TheJumpFarFromTheOriginIsHeardCentred) {
    try {
        Object *player = start();
        ASSERT_NE(player, nullptr);
        // Run right until the player is well beyond the 384 pixels a sound is heard from the origin.
        for (int t = 0; t < 3000 && player->x < 1000; ++t) {
            InputState run{};
            run.held[ACTION_RIGHT] = 1;
            run.held[ACTION_JUMP] = (t % 50) < 20;
            run.pressed[ACTION_JUMP] = (t % 50) == 0;
            tick(run);
        }
        ASSERT_GE(player->x, 1000) << "the first level has room to run";
        for (int t = 0; t < 60; ++t) tick({});  // stand still on the ground

        audio_reset_voices();
        InputState jump{};
        jump.held[ACTION_JUMP] = 1;
        jump.pressed[ACTION_JUMP] = 1;
        tick(jump);
        ASSERT_TRUE(player->state_flags & PF_JUMPING) << "the jump started";

        const std::vector<const Voice *> heard = voices_of(SND_JUMP);
        ASSERT_EQ(heard.size(), 1u) << "the jump at x = " << player->x << " is in the mix";
        EXPECT_EQ(heard[0]->gain_left, 181);
        EXPECT_EQ(heard[0]->gain_right, 181);

        // The mix itself: the same on both ears, and not silent.
        std::vector<uint8_t> out(4 * 1024);
        audio_callback(nullptr, out.data(), static_cast<int>(out.size()));
        int loud = 0;
        for (size_t f = 0; f < out.size(); f += 4) {
            const int left = out[f] | out[f + 1] << 8;
            const int right = out[f + 2] | out[f + 3] << 8;
            ASSERT_EQ(left, right) << "frame " << f / 4;
            loud += std::abs(left - 0x8000) > 64;
        }
        EXPECT_GT(loud, 100);
        game_deinit();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

TEST_F(PositionedSound, NothingPlacedInTheWorldIsHeardWhileThePlayerDies) {
    try {
        Object *player = start();
        ASSERT_NE(player, nullptr);
        player_kill(player);
        ASSERT_TRUE(player->state_flags & OBJECT_DYING);
        audio_reset_voices();
        InputState jump{};
        jump.held[ACTION_JUMP] = 1;
        for (int t = 0; t < 30; ++t) {
            jump.pressed[ACTION_JUMP] = t % 2;
            tick(jump);
            // Where the player lies, and near the origin, where a sound was heard without a listener.
            sound_play_at(SND_JUMP, player->x, player->y);
            sound_play_at(SND_JUMP, 0, 0);
        }
        EXPECT_TRUE(voices_of(SND_JUMP).empty());
        // Sounds not placed in the world still play.
        sound_play_ui(SND_JUMP);
        EXPECT_EQ(voices_of(SND_JUMP).size(), 1u);
        game_deinit();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

}  // namespace
