// The player's audio-mode cues with the sound layer replaced by a recorder: footsteps on flat ground
// and their pitch on slopes, landing, walls at the speed limit, ceilings and falls, the ledge probe's
// sonar with its cooldown, the radar's distances and directions, and silence outside audio mode.
#include <gtest/gtest.h>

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
#include "game/world/behaviours.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "game/world/player_links.h"
#include "sound_log.h"
#include "test_map.h"

namespace {

using worldtest::sound_log;
using worldtest::steps_of;

ObjectType table[OBJ_TYPE_COUNT];

void solid_init(Object *o) { object_set_hitbox(o, -16, 15, -8, 7); }

// 40 x 12 cells, the floor in row 11; the player starts in column 3 of row 10.
std::vector<std::string> field() {
    std::vector<std::string> rows(11, std::string(40, '.'));
    rows.push_back(std::string(40, '#'));
    return rows;
}
constexpr int STAND_Y = 10 * 32 + 16;
constexpr int CUE_IDS[] = {SND_FALL, SND_FOOTSTEP, SND_LAND, SND_WALL, SND_CEILING,
                           SND_SONAR_LEFT, SND_SONAR_RIGHT, SND_SONAR_UP, SND_SONAR_DOWN};

class PlayerAudio : public ::testing::Test {
protected:
    void SetUp() override {
        for (ObjectType &row : table) row = {.list = LIST_ITEM, .init = nullptr, .tick = nullptr};
        for (unsigned t = OBJ_PLAYER; t <= OBJ_PLAYER_PARASOL; ++t)
            table[t] = {.list = LIST_PLAYER, .init = player_init, .tick = player_tick};
        table[OBJ_SHIELD].list = LIST_SHIELD;
        table[OBJ_POWER_DISPLAY].list = LIST_POWER_DISPLAY;
        table[OBJ_LEDGE_PROBE] = object_type_table[OBJ_LEDGE_PROBE];
        table[OBJ_PLATFORM_RADAR] = object_type_table[OBJ_PLATFORM_RADAR];
        table[OBJ_PLATFORM_IDLE] = {.list = LIST_SOLID, .init = solid_init, .tick = nullptr};
        object_set_type_table(table);
        object_clear_lists();
        settings_defaults();
        settings.mode = 0;
        settings.cheats = 0;
        settings.flags = FLAG_AUDIO_MODE;
        settings.extra_modes = 0;
        settings.one_switch_flags = 0;
        settings.mouse_switch_flags = 0;
        video_set_logical_size(384, 240, 1);
        input_state = InputState{};
        fade_reset();
        state_previous = STATE_TITLE;
        player_death_streak = 0;
        game_frame_counter = 0;
        worldtest::sound_log_start();
    }
    void TearDown() override {
        worldtest::sound_log_stop();
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
        input_state = InputState{};
        fade_reset();
        settings_defaults();
    }
    static Object *start(const std::vector<std::string> &rows, int column = 3, int row = 10) {
        worldtest::build_map(rows, column, row, true);
        return object_list_head(LIST_PLAYER);
    }
    void tick(bool right, bool jump = false, bool left = false) {
        input_state.held[ACTION_RIGHT] = right;
        input_state.held[ACTION_LEFT] = left;
        input_state.pressed[ACTION_JUMP] = jump && !input_state.held[ACTION_JUMP];
        input_state.held[ACTION_JUMP] = jump;
        worldtest::world_step();
    }
    static size_t count(int id) { return steps_of(id).size(); }
    static bool logged_flags(int id, int *flags) {
        for (const auto &s : sound_log)
            if (s.id == id && s.volume == 256) {
                *flags = s.flags;
                return true;
            }
        return false;
    }
};

// Running flat at "run": one footstep every 12 steps, unpitched, with the ceiling echo's copies.
TEST_F(PlayerAudio, FlatRunFootsteps) {
    start(field(), 2);
    std::vector<uint32_t> running;
    for (int t = 0; t < 300; ++t) {
        const uint32_t step = game_frame_counter;
        tick(true);
        if (player_last_anim() == PANIM_RUN) running.push_back(step);
    }
    std::vector<uint32_t> expected;
    for (uint32_t s : running)
        if (s % 12 == 0) expected.push_back(s);
    ASSERT_GE(expected.size(), 20u);
    EXPECT_EQ(steps_of(SND_FOOTSTEP), expected);
    for (const auto &s : sound_log) {
        if (s.id != SND_FOOTSTEP) continue;
        EXPECT_EQ(s.flags & (SOUND_PITCH_UP | SOUND_PITCH_DOWN), 0);
        EXPECT_EQ(s.x, 0) << "heard from the player";
    }
    // No ceiling within 96 pixels: copies at 128 and 64 beside each step.
    size_t echoes = 0;
    for (const auto &s : sound_log) echoes += s.id == SND_FOOTSTEP && (s.volume == 128 || s.volume == 64);
    EXPECT_EQ(echoes, 2 * expected.size());
}

// The player's own sounds (jump, skid, fly, hammer) are heard as the menus are: centred and without
// the echo's copies, with or without a ceiling overhead.
TEST_F(PlayerAudio, OwnSoundsAreCentredWithoutEcho) {
    struct Step {
        bool right, jump, left;
    };
    struct Case {
        const char *name;
        int id;
        int power;
        std::vector<Step> steps;
    };
    const std::vector<Step> jump_twice = {{false, true, false}, {false, false, false}, {false, false, false},
                                          {false, false, false}, {false, true, false}};
    std::vector<Step> skid(60, Step{true, false, false});
    skid.push_back({false, false, true});
    const Case cases[] = {
        {"jump", SND_JUMP, POWER_NONE, {{false, true, false}}},
        {"skid", SND_SKID, POWER_NONE, skid},
        {"fly", SND_FLY, POWER_WINGS, jump_twice},
        {"hammer", SND_HAMMER, POWER_HAMMER, jump_twice},
    };
    for (const bool ceiling : {false, true}) {
        std::vector<std::string> rows = field();
        if (ceiling) rows[7] = std::string(40, '#');
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (ceiling ? " under a ceiling" : " in the open"));
            Object *p = start(rows);
            p->type = static_cast<uint8_t>(c.power);
            tick(false);
            sound_log.clear();
            for (const Step &step : c.steps) tick(step.right, step.jump, step.left);
            int starts = 0;
            for (const auto &s : sound_log) {
                if (s.id != c.id) continue;
                ++starts;
                EXPECT_EQ(s.volume, 256) << "an echo's copy";
                EXPECT_EQ(s.flags & SOUND_ECHO, 0);
                EXPECT_EQ(s.flags & SOUND_RELATIVE, SOUND_RELATIVE);
                EXPECT_EQ(s.x, 0);
                EXPECT_EQ(s.y, 0);
            }
            EXPECT_EQ(starts, 1);
            level_free();
            object_delete_all();
        }
    }
}

// Which steps sound by animation, and the pitch by the tile under the feet and the facing.
TEST_F(PlayerAudio, FootstepCadenceAndSlopePitch) {
    struct Cadence {
        int anim;
        uint32_t step;
        bool sounds;
    };
    const Cadence cadence[] = {
        {PANIM_RUN, 0, true},       {PANIM_RUN, 12, true},      {PANIM_RUN, 6, false},
        {PANIM_RUN, 13, false},     {PANIM_RUN_FAST, 6, true},  {PANIM_RUN_FAST, 18, true},
        {PANIM_RUN_FAST, 3, false}, {PANIM_IDLE, 0, false},     {PANIM_SKID, 12, false},
        {PANIM_JUMP, 24, false},
    };
    struct Pitch {
        char tile;
        bool facing_left;
        int flag;
    };
    const Pitch pitch[] = {
        {'.', false, 0},
        {'a', false, SOUND_PITCH_DOWN}, {'b', false, SOUND_PITCH_DOWN}, {'A', false, SOUND_PITCH_DOWN},
        {'B', false, SOUND_PITCH_DOWN}, {'a', true, SOUND_PITCH_UP},    {'B', true, SOUND_PITCH_UP},
        {'c', false, SOUND_PITCH_UP},   {'d', false, SOUND_PITCH_UP},   {'C', false, SOUND_PITCH_UP},
        {'D', false, SOUND_PITCH_UP},   {'c', true, SOUND_PITCH_DOWN},  {'D', true, SOUND_PITCH_DOWN},
        {'#', true, 0},                 {'=', false, 0},
    };
    settings.flags = FLAG_AUDIO_MODE;
    std::vector<std::string> rows = field();
    Object *p = start(rows);
    for (const Cadence &c : cadence) {
        sound_log.clear();
        game_frame_counter = c.step;
        player_audio_cues(p, 0, 0, 1, c.anim);
        EXPECT_EQ(count(SND_FOOTSTEP), c.sounds ? 1u : 0u) << c.anim << " at " << c.step;
    }
    for (const Pitch &c : pitch) {
        SCOPED_TRACE(testing::Message() << c.tile << (c.facing_left ? " left" : " right"));
        rows[5][10] = c.tile;
        start(rows);
        object_delete_all();
        Object *q = object_spawn(OBJ_PLAYER, 10 * 32 + 16, 5 * 32 + 8, c.facing_left ? 1 : 0);
        ASSERT_EQ(q->abs_y2 / 32, 5);
        sound_log.clear();
        game_frame_counter = 0;
        player_audio_cues(q, 0, 0, 1, PANIM_RUN);
        int flags = -1;
        ASSERT_TRUE(logged_flags(SND_FOOTSTEP, &flags));
        EXPECT_EQ(flags & (SOUND_PITCH_UP | SOUND_PITCH_DOWN), c.flag);
    }
}

// Landing, walls, ceilings and falls, each by the state at the start of the tick against the end.
TEST_F(PlayerAudio, ContactCues) {
    struct Case {
        const char *what;
        uint8_t contact;
        int old_vx, old_vy, old_ground, vy;
        int expected;  // the one cue of the case, or -1 for none
    };
    const Case cases[] = {
        {"landing", CONTACT_GROUND, 0, 300, 0, 0, SND_LAND},
        {"still standing", CONTACT_GROUND, 0, 0, 1, 0, -1},
        {"wall at 640", CONTACT_WALL, 640, 0, 1, 0, SND_WALL},
        {"wall at -256", CONTACT_WALL, -256, 0, 1, 0, SND_WALL},
        {"wall at 255", CONTACT_WALL, 255, 0, 1, 0, -1},
        {"wall at -255", CONTACT_WALL, -255, 0, 1, 0, -1},
        {"fast, no wall", 0, 640, 0, 0, 0, -1},
        {"ceiling", CONTACT_CEILING, 0, -500, 0, -400, SND_CEILING},
        {"starts to fall", 0, 0, 256, 0, 257, SND_FALL},
        {"already falling", 0, 0, 257, 0, 305, -1},
        {"not yet falling", 0, 0, 208, 0, 256, -1},
    };
    Object *p = start(field());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sound_log.clear();
        p->contact_flags = uint8_t(c.contact | CONTACT_HITBOX);
        p->vy = c.vy;
        player_audio_cues(p, c.old_vx, c.old_vy, c.old_ground, PANIM_IDLE);
        std::vector<int> heard;
        for (const auto &s : sound_log) heard.push_back(s.id);
        if (c.expected < 0) {
            EXPECT_TRUE(heard.empty());
        } else {
            EXPECT_EQ(heard, std::vector<int>{c.expected});
        }
    }
}

// A real run: three jumps give three landing sounds, one fall sound each as the jump turns, and a
// wall taken at full speed gives one wall sound; a low ceiling is heard.
TEST_F(PlayerAudio, LandingsWallsAndCeilingsInPlay) {
    std::vector<std::string> rows = field();
    rows[10][14] = '#';
    rows[9][14] = '#';
    rows[8][14] = '#';
    for (int c = 10; c < 14; ++c) rows[8][c] = '#';
    start(rows, 3);
    for (int jump = 0; jump < 3; ++jump) {
        tick(false, true);
        for (int t = 0; t < 80; ++t) tick(false, t < 30);
    }
    EXPECT_EQ(count(SND_LAND), 3u);
    EXPECT_EQ(count(SND_FALL), 3u);
    EXPECT_EQ(count(SND_WALL), 0u);
    sound_log.clear();
    for (int t = 0; t < 200; ++t) tick(true);
    EXPECT_EQ(count(SND_WALL), 1u) << "at full speed once; pressing on at low speed is silent";
    sound_log.clear();
    // Back under the low roof of row 8 and jump into it.
    for (int t = 0; t < 40; ++t) tick(false, false, true);
    tick(false, true);
    for (int t = 0; t < 40; ++t) tick(false, true);
    EXPECT_GE(count(SND_CEILING), 1u);
}

// The ledge probe pings toward an edge within its reach, then waits 12 silent steps; a player
// facing away or too far back hears nothing.
TEST_F(PlayerAudio, LedgeSonar) {
    // Floor from column 5 to 24, pixels 160 to 799; the probe looks 32 pixels to each side.
    std::vector<std::string> rows = field();
    for (int c = 0; c < 40; ++c) rows[11][c] = (c >= 5 && c < 25) ? '#' : '.';
    struct Case {
        int x;
        bool facing_left;
        int expected;
    };
    const Case cases[] = {
        {780, false, SND_SONAR_RIGHT}, {768, false, SND_SONAR_RIGHT}, {767, false, -1},
        {780, true, -1},               {180, true, SND_SONAR_LEFT},    {191, true, SND_SONAR_LEFT},
        {192, true, -1},               {180, false, -1},               {480, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.facing_left ? " left" : " right"));
        object_delete_all();
        Object *p = start(rows, 10);
        sound_log.clear();
        p->x = c.x;
        if (c.facing_left) p->state_flags |= PF_FACING_LEFT;
        object_update_box(p);
        tick(false);
        for (int t = 0; t < 39; ++t) tick(false);
        ASSERT_TRUE(p->contact_flags & CONTACT_GROUND);
        if (c.expected < 0) {
            EXPECT_EQ(count(SND_SONAR_LEFT) + count(SND_SONAR_RIGHT), 0u);
            continue;
        }
        // Steps 0, 13, 26 and 39 of the 40.
        const std::vector<uint32_t> pings = steps_of(c.expected);
        ASSERT_EQ(pings.size(), 4u);
        for (size_t i = 1; i < pings.size(); ++i) EXPECT_EQ(pings[i] - pings[i - 1], 13u);
    }
}

// On solid floor beside a one-way platform lying level with it, the probe's box reaches onto the
// platform on one side and over floor on the other: no "floor ends" sonar, whichever way the player
// faces. A real pit beyond the platform still pings.
TEST_F(PlayerAudio, NoSonarOnSolidGroundBesideAPlatform) {
    struct Case {
        const char *what;
        int platform_dx;  // the platform's centre from the player, its box 64 wide
        bool facing_left;
        bool pit_beyond;  // the floor ends under the far end of the platform
        int expected;
    };
    const Case cases[] = {
        {"platform ahead on the right, facing left", 40, true, false, -1},
        {"platform ahead on the right, facing right", 40, false, false, -1},
        {"platform on the left, facing right", -40, false, false, -1},
        {"platform on the left, facing left", -40, true, false, -1},
        {"a pit beyond the platform's far end", 0, false, true, SND_SONAR_RIGHT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_delete_all();
        std::vector<std::string> rows = field();
        // The player stands at x 480 (column 15); with a pit, the floor ends 20 pixels to its right.
        if (c.pit_beyond)
            for (int col = 16; col < 40; ++col) rows[11][col] = '.';
        Object *p = start(rows, 15);
        p->x = c.pit_beyond ? 492 : 480;
        if (c.facing_left) p->state_flags |= PF_FACING_LEFT;
        object_update_box(p);
        Object *platform = object_spawn(OBJ_PLATFORM_IDLE, p->x + c.platform_dx, 11 * 32, 0);
        object_set_hitbox(platform, -32, 31, 0, 0);
        if (c.pit_beyond) object_set_hitbox(platform, -32, 4, 0, 0);
        sound_log.clear();
        for (int t = 0; t < 40; ++t) tick(false);
        ASSERT_TRUE(p->contact_flags & CONTACT_GROUND);
        if (c.expected < 0) {
            EXPECT_EQ(count(SND_SONAR_LEFT) + count(SND_SONAR_RIGHT), 0u);
        } else {
            EXPECT_EQ(count(c.expected), 4u);
        }
    }
}

// The radar pings the nearest solid object above a standing or rising player, or below a falling
// one, from its direction; |dx| + |dy| must stay below 512.
TEST_F(PlayerAudio, RadarDistances) {
    struct Case {
        const char *what;
        int dx, dy;
        bool falling;
        int expected;
    };
    const Case cases[] = {
        {"300 straight above", 0, -300, false, SND_SONAR_UP},
        {"600 away in sum", 300, -300, false, -1},
        {"511 in sum", 200, -311, false, SND_SONAR_UP},
        {"512 in sum", 200, -312, false, -1},
        {"level with it counts as above", 100, 0, false, SND_SONAR_UP},
        {"below a standing player", 0, 100, false, -1},
        {"below a falling player", -50, 200, true, SND_SONAR_DOWN},
        {"above a falling player", 0, -100, true, -1},
    };
    Object *p = start(field(), 15, 5);
    Object *radar = object_spawn(OBJ_PLATFORM_RADAR, p->x, p->y, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sound_log.clear();
        radar->timer = 0;
        p->contact_flags = uint8_t(CONTACT_HITBOX | (c.falling ? 0 : CONTACT_GROUND));
        p->vy = c.falling ? 300 : 0;
        Object *s = object_spawn(OBJ_PLATFORM_IDLE, p->x + c.dx, p->y + c.dy, 0);
        player_radar_probe_tick(radar);
        if (c.expected < 0) {
            EXPECT_TRUE(sound_log.empty());
            EXPECT_EQ(radar->timer, 0);
        } else {
            ASSERT_EQ(sound_log.size(), 1u);
            EXPECT_EQ(sound_log[0].id, c.expected);
            EXPECT_EQ(sound_log[0].x, c.dx);
            EXPECT_EQ(sound_log[0].y, c.dy);
            EXPECT_EQ(radar->timer, 12);
        }
        object_delete(s);
    }
    // Of two the nearer wins; of two as near, the first in the list. A rising player looks up.
    sound_log.clear();
    radar->timer = 0;
    p->contact_flags = CONTACT_HITBOX;
    p->vy = -200;
    Object *far = object_spawn(OBJ_PLATFORM_IDLE, p->x + 100, p->y - 200, 0);
    Object *near = object_spawn(OBJ_PLATFORM_IDLE, p->x - 100, p->y - 100, 0);
    Object *twin = object_spawn(OBJ_PLATFORM_IDLE, p->x + 100, p->y - 100, 0);
    player_radar_probe_tick(radar);
    ASSERT_EQ(sound_log.size(), 1u);
    EXPECT_EQ(sound_log[0].id, SND_SONAR_UP);
    EXPECT_EQ(sound_log[0].x, -100);
    // The cooldown: 12 silent steps.
    for (int t = 0; t < 12; ++t) player_radar_probe_tick(radar);
    EXPECT_EQ(sound_log.size(), 1u);
    player_radar_probe_tick(radar);
    EXPECT_EQ(sound_log.size(), 2u);
    // A box that is switched off is not a candidate.
    near->contact_flags &= uint8_t(~CONTACT_HITBOX);
    twin->contact_flags &= uint8_t(~CONTACT_HITBOX);
    sound_log.clear();
    radar->timer = 0;
    player_radar_probe_tick(radar);
    ASSERT_EQ(sound_log.size(), 1u);
    EXPECT_EQ(sound_log[0].x, far->x - p->x);
    // Nothing follows a dying player.
    p->state_flags |= PF_DEAD;
    sound_log.clear();
    radar->timer = 0;
    player_radar_probe_tick(radar);
    EXPECT_TRUE(sound_log.empty());
}

// The radar's pings in the mixed sound itself, made by the player's own radar over a standing player:
// a solid object anywhere within the 512-pixel reach is heard, the nearer the louder, from its
// side; one 520 pixels away gives silence.
TEST_F(PlayerAudio, RadarPingsAreInTheMixOverTheWholeReach) {
    struct Case {
        const char *what;
        int dx, dy;
        double left, right;  // the energy of each ear's mix, filled in by the run
    };
    Case cases[] = {
        {"288 straight above", 0, -288, 0, 0},
        {"300 straight above", 0, -300, 0, 0},
        {"450 above", 0, -450, 0, 0},
        {"400 to the right", 400, -100, 0, 0},
        {"400 to the left", -400, -100, 0, 0},
        {"520 to the right", 520, 0, 0, 0},
    };
    std::vector<int16_t> ping(2048, 8000);
    settings.sfx_volume = 100;
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Object *p = start(field(), 15, 10);
        for (int t = 0; t < 20; ++t) tick(false);
        ASSERT_TRUE(p->contact_flags & CONTACT_GROUND);
        // The other cues stay silent: only the ping's samples reach the mix.
        *sound_get(SND_SONAR_UP) = Sound{ping.data(), uint32_t(ping.size()), 1u << 16, 0};
        audio_reset_voices();
        sound_log.clear();
        object_spawn(OBJ_PLATFORM_IDLE, p->x + c.dx, p->y + c.dy, 0);
        tick(false);
        std::vector<uint8_t> out(2048 * 4);
        audio_callback(nullptr, out.data(), int(out.size()));
        for (size_t i = 0; i < 2048; ++i) {
            const double l = int(out[4 * i] | out[4 * i + 1] << 8) - 0x8000;
            const double r = int(out[4 * i + 2] | out[4 * i + 3] << 8) - 0x8000;
            c.left += l * l;
            c.right += r * r;
        }
        *sound_get(SND_SONAR_UP) = Sound{worldtest::silent_sample, 1, 1u << 16, 0};
        object_delete_all();
        level_free();
    }
    for (int i = 0; i < 5; ++i) EXPECT_GT(cases[i].left + cases[i].right, 0) << cases[i].what << " is heard";
    EXPECT_EQ(cases[5].left + cases[5].right, 0) << "beyond the reach nothing sounds";
    EXPECT_GT(cases[0].left, cases[1].left) << "the nearer the louder";
    EXPECT_GT(cases[1].left, cases[2].left) << "the nearer the louder";
    EXPECT_DOUBLE_EQ(cases[0].left, cases[0].right) << "straight above is centred";
    EXPECT_GT(cases[3].right, cases[3].left * 4) << "from the right";
    EXPECT_GT(cases[4].left, cases[4].right * 4) << "from the left";
}

// Outside audio mode no probe is spawned and no cue sounds, through running, jumps, a wall and a
// pit's edge.
TEST_F(PlayerAudio, SilentOutsideAudioMode) {
    for (bool audio : {true, false}) {
        SCOPED_TRACE(audio);
        settings.flags = audio ? FLAG_AUDIO_MODE : 0;
        std::vector<std::string> rows = field();
        rows[10][30] = '#';
        for (int c = 14; c < 16; ++c) rows[11][c] = '.';
        start(rows, 3);
        Object *first_probe = object_list_head(LIST_PROBE);
        EXPECT_EQ(first_probe != nullptr, audio);
        sound_log.clear();
        for (int t = 0; t < 400; ++t) tick(true, t % 60 < 25);
        size_t cues = 0;
        for (int id : CUE_IDS) cues += count(id);
        if (audio) {
            EXPECT_GT(cues, 10u);
        } else {
            EXPECT_EQ(cues, 0u);
        }
        object_delete_all();
        level_free();
    }
}

}  // namespace
