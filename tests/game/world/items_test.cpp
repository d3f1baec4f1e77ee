// Items and triggers: one table of contacts (a player placed on each item for one step), the timed
// states of springs, the balloon and the heart, checkpoints and respawning, the goal and the step the
// level completes, blue stars and the switch they unlock, switches, the shield display, and a golden
// trace of a small level played by the real player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"
#include "game/world/items.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "test_map.h"
#include "vektest.h"

namespace {

// What the items told the world outside.
struct Outside {
    // Set when a test wants a test play: editor_level then hands out a non-null pointer instead of
    // nullptr, and the item code sees a level opened from the editor.
    bool test_play = false;
    // No checkpoint in either coordinate at the start; get_progress hands out a copy of this, and
    // write_progress replaces it, so a test sees the last checkpoint written in cells.
    Progress progress{0, 0, SAVE_NO_CHECKPOINT, SAVE_NO_CHECKPOINT};
    // Counts write_progress calls, which tells a checkpoint that saved from one that only moved
    // the respawn point.
    int writes = 0;
    int next_scenes = 0;
    int completes = 0;
    // Both stay -1 until their link fires, then hold game_frame_counter at that call, so a test
    // can compare the completion step with the contact step, e.g. contact + 301.
    int next_scene_step = -1;
    int complete_step = -1;
    // Summed over every add_item call, while items counts the calls, so a heart worth 1 and a
    // shield worth 2 differ in points but each count as one item.
    unsigned points = 0;
    int items = 0;
    int specials = 0;
    // One bit per switch as set_switch numbers them from 0, read back by switch_is_set, so the
    // item code sees its own earlier sets within a test.
    uint8_t switches = 0;
    // Counted on every set_switch call, even for a bit already set, so a test can check that a set
    // bit is not set a second time.
    int switch_sets = 0;
    // -1 means change_music was never called; the invincibility cases compare against it to show
    // the level's music goes on.
    int music = -1;
    int pauses = 0;
};
// Reset by SetUp and between table cases; the link lambdas capture nothing, so this global is the
// only place they can record into.
Outside outside;
// Only its address is used, as the non-null EditorLevel pointer editor_level returns during a test
// play.
char editor_level_byte;

// Links that record each call into `outside` instead of touching a savegame, the music or the
// pause state; SetUp installs them with item_set_links.
const ItemLinks FAKE_LINKS = {
    .editor_level = [] { return outside.test_play ? reinterpret_cast<EditorLevel *>(&editor_level_byte) : nullptr; },
    .get_progress =
        [](Progress *out) {
            *out = outside.progress;
            // Returns the caller's own pointer after filling it, so the item code can use the
            // result directly.
            return out;
        },
    .write_progress =
        [](const Progress *p) {
            // The whole Progress is copied, so a later get_progress returns exactly what was
            // written last.
            outside.progress = *p;
            ++outside.writes;
        },
    .next_scene =
        [] {
            ++outside.next_scenes;
            // The step of the call is kept, which is how Goal tests tell that the savegame
            // advances at contact.
            outside.next_scene_step = int(game_frame_counter);
        },
    .level_complete =
        [] {
            ++outside.completes;
            // Recorded like next_scene_step; the completion must come exactly 301 steps after the
            // contact step.
            outside.complete_step = int(game_frame_counter);
        },
    .add_item =
        [](unsigned points) {
            // Accumulated, so several items in one step add up instead of the last one winning.
            outside.points += points;
            ++outside.items;
        },
    .add_special = [] { ++outside.specials; },
    .set_switch =
        [](unsigned n) {
            // Bit n counted from 0: the eighth switch arrives as n = 7 and sets 0x80, switch 1 as
            // n = 0 and sets 0x01.
            outside.switches |= uint8_t(1u << n);
            // Incremented even when the bit is already set, unlike the mask.
            ++outside.switch_sets;
        },
    .switch_is_set = [](unsigned n) { return (outside.switches >> n) & 1; },
    .change_music = [](int music) { outside.music = music; },
    .toggle_pause = [] { ++outside.pauses; },
};

// A player that only stands there: the item rules read and write its fields.
void still_player_init(Object *o) { object_set_hitbox(o, -7, 7, -22, 15); }

// A per-test copy of the real type table with the player forms and sparkles replaced; SetUp
// rebuilds it and installs it with object_set_type_table.
ObjectType table[OBJ_TYPE_COUNT];

// Finds the level object code whose type is `type` by a linear search over codes 1 to
// LEVEL_OBJECT_CODE_COUNT - 1; code 0 is skipped, so 0 is what a cell with no object gets.
int code_of(unsigned type) {
    // The first matching code wins if two codes map to the same type.
    for (int code = 1; code < LEVEL_OBJECT_CODE_COUNT; ++code)
        if (level_object_type(unsigned(code)) == int(type)) return code;
    // No code for this type: level_of stores 0, so that cell carries no object.
    return 0;
}

// A map drawn as text: '.' empty, '#' solid, '@' the spawn, and the object of `objects` for any
// other character.
LevelData level_of(const std::vector<std::string> &rows, const std::vector<std::pair<char, unsigned>> &objects) {
    // Zero-initialised, so spawn_x and spawn_y stay 0 unless a row has '@'.
    LevelData d{};
    // The width comes from the first row; every other row must be at least that long, since each
    // is indexed up to it.
    d.width = uint16_t(rows[0].size());
    d.height = uint16_t(rows.size());
    // Cells are pushed row by row, left to right, so the cell of row r and column c sits at r *
    // width + c.
    for (int r = 0; r < d.height; ++r)
        for (int c = 0; c < d.width; ++c) {
            const char ch = rows[size_t(r)][size_t(c)];
            // A cell is only solid or empty here; its other two fields start at 0 and the object
            // field is filled below.
            LevelCell cell{ch == '#' ? uint8_t(TILE_SOLID) : uint8_t(TILE_EMPTY), 0, 0};
            // The spawn is stored in cells, not pixels, and its cell itself stays empty.
            if (ch == '@') {
                d.spawn_x = uint16_t(c);
                d.spawn_y = uint16_t(r);
            }
            // Every pair is checked, so if two pairs share a symbol the later one decides.
            for (const auto &[symbol, type] : objects)
                if (symbol == ch) cell.object = uint8_t(code_of(type));
            d.cells.push_back(cell);
        }
    return d;
}

// Walks one list through next and adds 1 for each object of the type; 0 for an empty list.
int count_of(int list, unsigned type) {
    int n = 0;
    for (const Object *o = object_list_head(list); o; o = o->next) n += o->type == type;
    return n;
}

// Searches LIST_ITEM only, in list order; Checkpoints relies on that order, taking the first
// checkpoint as A and the second as B.
std::vector<Object *> all_of(unsigned type) {
    std::vector<Object *> out;
    for (Object *o = object_list_head(LIST_ITEM); o; o = o->next)
        if (o->type == type) out.push_back(o);
    return out;
}

class Items : public ::testing::Test {
protected:
    // Sprites are loaded once for the suite from the build output, because many tests compare an
    // object's anim with object_anim.
    static void SetUpTestSuite() {
        settings_defaults();
        // Sound is switched off for the whole suite; SetUp sets it again after each reset of the
        // settings.
        settings.overrides |= OPT_NO_SOUND;
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        object_load_sprites();
    }
    // Frees the sprites and closes the file system in the reverse order of SetUpTestSuite.
    static void TearDownTestSuite() {
        object_free_sprites();
        vfs_deinit();
    }
    void SetUp() override {
        // Starts from the real table, so items, hazards and effects keep their own callbacks.
        for (int i = 0; i < int(OBJ_TYPE_COUNT); ++i) table[i] = object_type_table[i];
        // Every player form in this range becomes a still player with no tick, so only place() and
        // the tests move it and only the item code changes its fields.
        for (unsigned t = OBJ_PLAYER; t <= OBJ_PLAYER_PARASOL; ++t)
            table[t] = {.list = LIST_PLAYER, .init = still_player_init, .tick = nullptr};
        // Sparkles stay where they are born, so the tests see what the items gave them.
        table[OBJ_SPARKLE] = {.list = LIST_PARTICLE, .init = nullptr, .tick = nullptr};
        // Trail sparkles go on their own list so TrailSparklesEveryEighthStep can count them apart
        // from the particle sparkles.
        table[OBJ_SPARKLE_TRAIL] = {.list = LIST_EFFECT, .init = nullptr, .tick = nullptr};
        // The table and links are installed before the lists are cleared and the settings reset,
        // so everything spawned later uses the fakes.
        object_set_type_table(table);
        item_set_links(&FAKE_LINKS);
        object_clear_lists();
        // Reset each test, so cheats, tweaks or flags set by one test cannot leak into the next.
        settings_defaults();
        settings.overrides |= OPT_NO_SOUND;
        settings.mode = 0;
        settings.cheats = 0;
        settings.flags = 0;
        // A 384 by 240 view with the camera at the origin keeps items near (100, 100) close to the
        // view; FarItemsWait uses x 2000 to be far from it.
        video_set_logical_size(384, 240, 1);
        input_state = InputState{};
        outside = Outside{};
        game_frame_counter = 1;  // off the 8-step beat, unless a test wants trail sparkles
        game_camera = {};
        game_random_seed();
        // Cleared so level_build in a new test does not respawn the player at a checkpoint left by
        // the last one.
        level_clear_checkpoint();
        player_death_streak = 0;
    }
    // Undone in reverse, and the type table and links reset to null, so later suites do not run
    // against these fakes.
    void TearDown() override {
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
        item_set_links(nullptr);
        input_state = InputState{};
    }
    // The first object on LIST_PLAYER, or null once goalvanish has removed the player.
    static Object *player() { return object_list_head(LIST_PLAYER); }
    static void step() { worldtest::world_step(); }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    // Moves an object and recomputes its absolute box; contact checks use that box, so changing x
    // and y alone would leave the old position in effect.
    static void place(Object *o, int x, int y) {
        o->x = x;
        o->y = y;
        object_update_box(o);
    }
    // Spawns a still player and sets its home to -1 on both axes rather than the spawn point.
    static Object *spawn_player(int x, int y) {
        Object *p = object_spawn(OBJ_PLAYER, x, y, 0);
        p->home_x = p->home_y = -1;
        return p;
    }
};

// A player placed on each item for one step: its fields afterwards, the score, and whether the item
// is gone.
TEST_F(Items, ContactTable) {
    // before runs after both objects are spawned and before the single step; check runs after it.
    struct Case {
        const char *name;
        unsigned type;
        std::function<void(Object *player, Object *item)> before;
        std::function<void(const Object *player)> check;
        unsigned points;
        int specials;
        bool taken;  // the item is deleted
    };
    // The bits a spring throw clears; the first case adds PF_FACING_LEFT and PF_SHIELD to show
    // those two survive.
    constexpr uint8_t THROWN_BITS = PF_JUMPING | PF_POWER | PF_HURT | PF_SPIN;
    const auto at_rest = [](Object *p, Object *) { p->vy = 0; };
    // Builds a before that sets the hearts, so several heart cases share one lambda shape;
    // health_is builds the matching check.
    const auto hearts = [](uint32_t h) { return [h](Object *p, Object *) { p->health = h; }; };
    const auto health_is = [](uint32_t h) { return [h](const Object *p) { EXPECT_EQ(p->health, h); }; };
    // A power-up shows as a change of the player's type, so the check compares p->type.
    const auto power_is = [](uint32_t t) { return [t](const Object *p) { EXPECT_EQ(p->type, t); }; };
    const Case cases[] = {
        {"spring: thrown up, jump, power, hurt and spin bits cleared", OBJ_SPRING,
         [](Object *p, Object *) { p->state_flags = THROWN_BITS | PF_FACING_LEFT | PF_SHIELD; },
         [](const Object *p) {
             // Default spring throw speed, the same whether the player stood still or was falling.
             EXPECT_EQ(p->vy, -1984);
             EXPECT_EQ(p->state_flags, PF_FACING_LEFT | PF_SHIELD);
         },
         0, 0, false},
        {"spring in the pinball mode keeps the bounce bit", OBJ_SPRING,
         [](Object *p, Object *) {
             // With the pinball cheat the spin bit is kept while jump, power and hurt are still
             // cleared.
             settings.cheats |= CHEAT_PINBALL;
             p->state_flags = THROWN_BITS;
         },
         [](const Object *p) {
             EXPECT_EQ(p->vy, -1984);
             EXPECT_EQ(p->state_flags, PF_SPIN);
         },
         0, 0, false},
        {"super spring", OBJ_SUPERSPRING, at_rest, [](const Object *p) { EXPECT_EQ(p->vy, -2560); }, 0, 0, false},
        {"spring: a falling player is thrown too", OBJ_SPRING, [](Object *p, Object *) { p->vy = 700; },
         [](const Object *p) { EXPECT_EQ(p->vy, -1984); }, 0, 0, false},
        {"spring: a rising player flies past", OBJ_SPRING, [](Object *p, Object *) { p->vy = -1; },
         [](const Object *p) { EXPECT_EQ(p->vy, -1); }, 0, 0, false},
        {"balloon: falling onto it from above", OBJ_BALLOON,
         [](Object *p, Object *b) {
             // Falling by 1 and placed 10 pixels above the balloon's centre: the smallest fall
             // still bounces, to -1408.
             p->vy = 1;
             place(p, b->x, b->y - 10);
         },
         [](const Object *p) { EXPECT_EQ(p->vy, -1408); }, 0, 0, false},
        {"balloon: level with it still counts as above", OBJ_BALLOON, [](Object *p, Object *) { p->vy = 1; },
         [](const Object *p) { EXPECT_EQ(p->vy, -1408); }, 0, 0, false},
        {"balloon: standing still on it does nothing", OBJ_BALLOON, at_rest,
         [](const Object *p) { EXPECT_EQ(p->vy, 0); }, 0, 0, false},
        {"balloon: rising through it does nothing", OBJ_BALLOON, [](Object *p, Object *) { p->vy = -300; },
         [](const Object *p) { EXPECT_EQ(p->vy, -300); }, 0, 0, false},
        {"balloon: falling below it does nothing", OBJ_BALLOON,
         [](Object *p, Object *b) {
             // Falling but 1 pixel below the centre, so the balloon does not count it as landing
             // from above.
             p->vy = 300;
             place(p, b->x, b->y + 1);
         },
         [](const Object *p) { EXPECT_EQ(p->vy, 300); }, 0, 0, false},
        {"heart: one more heart", OBJ_HEART, hearts(2), health_is(3), 1, 0, false},
        {"heart: full at 3, still taken and scored", OBJ_HEART, hearts(3), health_is(3), 1, 0, false},
        {"heart: the extra-health cap is 5", OBJ_HEART,
         [](Object *p, Object *) {
             // The extra-health cap: 4 goes to 5, and the next case shows 5 stays 5.
             settings.cheats |= CHEAT_EXTRA_HEALTH;
             p->health = 4;
         },
         health_is(5), 1, 0, false},
        {"heart: nothing above 5 with extra health", OBJ_HEART,
         [](Object *p, Object *) {
             settings.cheats |= CHEAT_EXTRA_HEALTH;
             p->health = 5;
         },
         health_is(5), 1, 0, false},
        {"heart: collecthealth has no cap", OBJ_HEART,
         [](Object *p, Object *) {
             // The collecthealth tweak lifts the cap, so 7 goes to 8.
             settings.tweak_flags |= TWEAK_COLLECTHEALTH;
             p->health = 7;
         },
         health_is(8), 1, 0, false},
        {"invincibility: the tuned time and its music", OBJ_INVINCIBILITY, at_rest,
         [](const Object *p) {
             // 1224 steps come from the default invincibilitytime; music 16 is what change_music
             // receives.
             EXPECT_EQ(p->power_timer, 1224);
             EXPECT_EQ(outside.music, 16);
         },
         2, 0, true},
        {"invincibility: a time longer than the counter holds its maximum", OBJ_INVINCIBILITY,
         [](Object *, Object *) { settings.invincibilitytime = 100000; },
         [](const Object *p) { EXPECT_EQ(p->power_timer, 0xFFFF); }, 2, 0, true},
        // A timer of 0 would never switch the level's music back: no time starts nothing.
        {"invincibility: a time of 0 starts nothing", OBJ_INVINCIBILITY,
         [](Object *, Object *) { settings.invincibilitytime = 0; },
         [](const Object *p) {
             // A zero time changes neither the timer nor the music, and the item is still taken
             // and scored.
             EXPECT_EQ(p->power_timer, 0);
             EXPECT_EQ(outside.music, Outside{}.music) << "the level's music goes on";
         },
         2, 0, true},
        {"invincibility: a time below 0 starts nothing", OBJ_INVINCIBILITY,
         [](Object *, Object *) { settings.invincibilitytime = -40; },
         [](const Object *p) {
             EXPECT_EQ(p->power_timer, 0);
             EXPECT_EQ(outside.music, Outside{}.music);
         },
         2, 0, true},
        {"invincibility: a time of 0 leaves a running one alone", OBJ_INVINCIBILITY,
         [](Object *p, Object *) {
             settings.invincibilitytime = 0;
             // A running power of 300 steps; the check allows for the step itself counting it
             // down, hence only > 290.
             p->power_timer = 300;
         },
         [](const Object *p) { EXPECT_GT(p->power_timer, 290); }, 2, 0, true},
        {"shield item", OBJ_SHIELD_ITEM, at_rest,
         [](const Object *p) {
             // The shield sets its flag without touching the hearts.
             EXPECT_EQ(p->state_flags & PF_SHIELD, PF_SHIELD);
             EXPECT_EQ(p->health, 3u) << "the hearts stay";
         },
         2, 0, true},
        {"wings power-up", OBJ_WINGS_POWERUP, at_rest, power_is(POWER_WINGS), 5, 0, true},
        {"spider power-up", OBJ_SPIDER_POWERUP, at_rest, power_is(POWER_SPIDER), 5, 0, true},
        {"hammer power-up", OBJ_HAMMER_POWERUP, at_rest, power_is(POWER_HAMMER), 5, 0, true},
        {"parasol power-up replaces the wings", OBJ_PARASOL_POWERUP,
         [](Object *p, Object *) { p->type = POWER_WINGS; }, power_is(POWER_PARASOL), 5, 0, true},
        {"dancer: the special score", OBJ_DANCER, at_rest, [](const Object *) {}, 0, 1, false},
    };
    // Each case starts from empty lists, default settings and a fresh outside, with the item and
    // the player spawned on the same point so their boxes overlap.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object_delete_all();
        object_clear_lists();
        settings_defaults();
        settings.overrides |= OPT_NO_SOUND;
        outside = Outside{};
        Object *item = object_spawn(c.type, 100, 100, 0);
        Object *p = spawn_player(100, 100);
        // Three hearts unless before changes them, so the heart cases and the check for the shield
        // start from a known value.
        p->health = 3;
        c.before(p, item);
        step();
        c.check(p);
        // A case worth no points expects no add_item call at all, so items is 1 only for scored
        // cases.
        EXPECT_EQ(outside.points, c.points);
        EXPECT_EQ(outside.items, c.points ? 1 : 0);
        EXPECT_EQ(outside.specials, c.specials);
        // Items live on different lists by type, so the count looks in the list the type table
        // names.
        const int list = object_type_table[c.type].list;
        EXPECT_EQ(count_of(list, c.type), c.taken ? 0 : 1);
    }
}

// Items out of reach: nothing happens when the boxes do not touch.
TEST_F(Items, NoContactNoEffect) {
    // One item of each kind that acts on contact, checked with the player just out of reach.
    for (unsigned type : {OBJ_SPRING, OBJ_HEART, OBJ_INVINCIBILITY, OBJ_SHIELD_ITEM, OBJ_WINGS_POWERUP, OBJ_DANCER}) {
        SCOPED_TRACE(type);
        object_delete_all();
        object_clear_lists();
        outside = Outside{};
        object_spawn(type, 100, 100, 0);
        // The player's box starts at 125 - 7 = 118, so the boxes do not overlap.
        Object *p = spawn_player(100 + 16 + 8 + 1, 100);
        p->health = 2;
        step();
        EXPECT_EQ(p->vy, 0);
        EXPECT_EQ(p->health, 2u);
        // The type is unchanged, so no power-up was applied.
        EXPECT_EQ(p->type, uint32_t(OBJ_PLAYER));
        EXPECT_EQ(outside.items + outside.specials, 0);
        EXPECT_EQ(count_of(object_type_table[type].list, type), 1);
    }
}

// A spring works for 16 (super: 24) steps after a throw and throws nobody meanwhile; a balloon stays
// popped for 120 steps; a taken heart flies up and is gone 60 steps later.
TEST_F(Items, TimedStates) {
    for (const bool super : {false, true}) {
        SCOPED_TRACE(super ? "super spring" : "spring");
        object_delete_all();
        object_clear_lists();
        Object *spring = object_spawn(super ? OBJ_SUPERSPRING : OBJ_SPRING, 100, 100, 0);
        Object *p = spawn_player(100, 100);
        // Steps the work animation lasts after each throw.
        const int work = super ? 24 : 16;
        std::vector<int> throws;
        // 2 * work + 1 steps are enough for a throw at step 0, the idle step and a second throw.
        for (int s = 0; s < 2 * work + 1; ++s) {
            // vy is zeroed before every step, so a nonzero vy afterwards means this step threw.
            p->vy = 0;
            step();
            if (p->vy != 0) throws.push_back(s);
            // The work animation is expected while fewer than `work` steps have passed since the
            // last throw, else idle; for a spring, steps 0 to 15 work and step 16 is idle.
            const AnimFrame *want = object_anim(s - (throws.empty() ? 0 : throws.back()) < work
                                                    ? (super ? ANIM_SUPERSPRING_WORK : ANIM_SPRING_WORK)
                                                    : (super ? ANIM_SUPERSPRING_IDLE : ANIM_SPRING_IDLE));
            EXPECT_EQ(spring->anim, want) << s;
        }
        // No throw while working: with work 16 the throws fall on 0 and 17, after the one idle
        // step 16.
        EXPECT_EQ(throws, (std::vector<int>{0, work + 1}));
    }

    object_delete_all();
    object_clear_lists();
    Object *balloon = object_spawn(OBJ_BALLOON, 100, 100, 0);
    Object *p = spawn_player(100, 100);
    std::vector<int> bounces;
    for (int s = 0; s < 250; ++s) {
        // The player falls slowly onto the balloon every step, so each step could bounce.
        p->vy = 5;
        step();
        if (p->vy == -1408) bounces.push_back(s);
    }
    // Popped for 120 steps: bounces at 0, then 121 steps later at 121 and at 242.
    EXPECT_EQ(bounces, (std::vector<int>{0, 121, 242}));
    // The timer was set to 120 at the pop on step 242 and lost one a step through 249: 120 - 7.
    EXPECT_EQ(balloon->timer, 120 - 7);

    object_delete_all();
    object_clear_lists();
    Object *heart = object_spawn(OBJ_HEART, 100, 100, 0);
    p = spawn_player(100, 100);
    step();
    // Taking a heart makes it fly up at -480 and turns off its contact box.
    EXPECT_EQ(heart->vy, -480);
    EXPECT_EQ(heart->anim, object_anim(ANIM_HEART_IDLE));
    EXPECT_FALSE(heart->contact_flags & CONTACT_HITBOX);
    // The player is moved up into the heart's path to show a flying heart cannot be taken again.
    place(p, 100, 60);
    int highest = heart->y;
    // The heart must still exist on each of steps 1 to 59 after being taken.
    for (int s = 1; s < 60; ++s) {
        step();
        ASSERT_EQ(count_of(LIST_ITEM, OBJ_HEART), 1) << s;
        EXPECT_EQ(heart->anim, object_anim(ANIM_HEART_TAKEN));
        highest = std::min(highest, heart->y);
    }
    EXPECT_EQ(p->health, 2u) << "a flying heart is not taken twice";
    // It rose more than 30 pixels above its start of 100.
    EXPECT_LT(highest, 100 - 30);
    step();
    // On the 60th step after being taken the heart is deleted.
    EXPECT_EQ(count_of(LIST_ITEM, OBJ_HEART), 0) << "gone 60 steps after being taken";
}

class Checkpoints : public Items {
protected:
    // Checkpoints A and B on the floor, the spawn at the left.
    const LevelData level = level_of(
        {
            "....................",
            "..@.....A.....B.....",
            "####################",
        },
        {{'A', OBJ_CHECKPOINT}, {'B', OBJ_CHECKPOINT}});
    // The checkpoints' row; progress stores cells, so checkpoint_y equals ROW and checkpoint_x the
    // column, 8 for A and 14 for B.
    static constexpr int ROW = 1;
    Object *a = nullptr;
    Object *b = nullptr;

    // Builds the level as if from a file and runs one step; the checkpoint saved by level_build is
    // kept between calls, so a second load acts as a respawn after a death.
    void load() {
        object_delete_all();
        object_clear_lists();
        level_build(level, LEVEL_FROM_FILE, "levels/test.vek");
        const std::vector<Object *> cps = all_of(OBJ_CHECKPOINT);
        // Two checkpoints must exist, or a and b would be read from an empty vector.
        ASSERT_EQ(cps.size(), 2u);
        a = cps[0];
        b = cps[1];
        // One step so the player and the checkpoints have ticked once before a test touches
        // anything.
        step();
    }
    // Places the player on the checkpoint's centre and steps once, so the contact happens in that
    // step.
    void touch(const Object *cp) {
        place(player(), cp->x, cp->y);
        step();
    }
    static bool on(const Object *cp) { return (cp->state_flags & ITEM_ON) != 0; }
};

TEST_F(Checkpoints, TakingBSwitchesAOffAndADeathRespawnsAtB) {
    load();
    EXPECT_FALSE(on(a));
    EXPECT_EQ(a->anim, object_anim(ANIM_CHECKPOINT_OFF));
    EXPECT_TRUE(a->contact_flags & CONTACT_HITBOX);
    // The checkpoint's box reaches 32 pixels above its centre.
    EXPECT_EQ(a->box_y1, -32);

    // A streak and a low health that taking a checkpoint must reset and refill.
    player_death_streak = 2;
    player()->health = 1;
    touch(a);
    EXPECT_TRUE(on(a));
    EXPECT_EQ(a->anim, object_anim(ANIM_CHECKPOINT_ON));
    EXPECT_FALSE(a->contact_flags & CONTACT_HITBOX) << "the current checkpoint cannot be touched";
    EXPECT_EQ(player()->home_x, a->x);
    EXPECT_EQ(player()->home_y, a->y);
    EXPECT_EQ(player_death_streak, 0u);
    EXPECT_EQ(player()->health, 3u) << "refillhealth is on by default";
    EXPECT_EQ(outside.writes, 1);
    EXPECT_EQ(outside.progress.checkpoint_x, 8);
    EXPECT_EQ(outside.progress.checkpoint_y, ROW);

    // Five steps standing on the current checkpoint, whose contact box is off.
    steps(5);
    EXPECT_EQ(outside.writes, 1) << "standing on the current checkpoint does nothing more";

    touch(b);
    // One more step, after which A must be off again and touchable.
    step();
    EXPECT_TRUE(on(b));
    EXPECT_FALSE(on(a)) << "taking B turns A off";
    EXPECT_EQ(a->anim, object_anim(ANIM_CHECKPOINT_OFF));
    EXPECT_TRUE(a->contact_flags & CONTACT_HITBOX);
    EXPECT_EQ(outside.writes, 2);
    EXPECT_EQ(outside.progress.checkpoint_x, 14);
    int rx = 0, ry = 0;
    // The respawn point is now B's position in pixels.
    level_get_respawn(&rx, &ry);
    EXPECT_EQ(rx, b->x);
    EXPECT_EQ(ry, b->y);

    // The player dies: the in-game state loads the level again, keeping the respawn point.
    const int bx = b->x, by = b->y;
    // Reloads the level as after a death: the player appears at B, not at '@'.
    load();
    EXPECT_EQ(player()->x, bx);
    EXPECT_EQ(player()->y, by);
    step();
    EXPECT_TRUE(on(b)) << "standing on B again lights it";
    EXPECT_FALSE(on(a));
    // The reload lights B without writing progress again, since B is already the respawn point.
    EXPECT_EQ(outside.writes, 2) << "B was already the respawn point";

    touch(a);
    step();
    EXPECT_TRUE(on(a)) << "going back to A takes A again";
    EXPECT_FALSE(on(b));
    // Going back to A is a new checkpoint, so progress is written a third time.
    EXPECT_EQ(outside.writes, 3);
}

TEST_F(Checkpoints, ATestPlaySetsTheRespawnPointButWritesNoSavegame) {
    outside.test_play = true;
    load();
    touch(b);
    EXPECT_TRUE(on(b));
    int rx = 0, ry = 0;
    level_get_respawn(&rx, &ry);
    EXPECT_EQ(rx, b->x);
    // In a test play the respawn point moves but write_progress is never called.
    EXPECT_EQ(outside.writes, 0);
}

TEST_F(Checkpoints, HeartsRefillAndTheOneSwitchPause) {
    struct Case {
        const char *name;
        uint8_t tweaks;
        uint8_t cheats;
        uint8_t one_switch;
        uint32_t health;
        int pauses;
    };
    const Case cases[] = {
        {"refill to 3", TWEAK_REFILLHEALTH, 0, 0, 3, 0},
        {"refill to 5 with extra health", TWEAK_REFILLHEALTH, CHEAT_EXTRA_HEALTH, 0, 5, 0},
        {"no refill with the no-health cheat", TWEAK_REFILLHEALTH, CHEAT_NO_HEALTH, 0, 1, 0},
        {"no refill without the tweak", 0, 0, 0, 1, 0},
        {"one-switch play pauses at a checkpoint", TWEAK_REFILLHEALTH, 0, ONE_SWITCH_ENABLED, 3, 1},
    };
    // Each case clears the saved checkpoint and outside, so the level loads at the spawn and A is
    // a fresh touch.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.tweak_flags = c.tweaks;
        settings.cheats = c.cheats;
        settings.one_switch_flags = c.one_switch;
        outside = Outside{};
        level_clear_checkpoint();
        load();
        player()->health = 1;
        touch(a);
        EXPECT_EQ(player()->health, c.health);
        EXPECT_EQ(outside.pauses, c.pauses);
    }
}

class Goal : public Items {
protected:
    // The goal at column 10, a checkpoint beside it, the player far to the left.
    void load(std::vector<std::pair<char, unsigned>> extra = {}) {
        // The goal and the checkpoint are always added to whatever the caller passes.
        extra.push_back({'G', OBJ_GOAL});
        extra.push_back({'C', OBJ_CHECKPOINT});
        // Goal at column 10, the checkpoint at column 9 right beside it.
        level_build(level_of({"............", "..@......CG.", "############"}, extra), LEVEL_FROM_FILE,
                    "levels/test.vek");
        // at(0) stops the test with an exception if the level built no goal.
        goal = all_of(OBJ_GOAL).at(0);
    }
    // Runs until the goal is reached; returns the step of the contact.
    int reach() {
        // Three steps first, checking the savegame does not advance before contact.
        steps(3);
        EXPECT_EQ(outside.next_scenes, 0);
        place(player(), goal->x, goal->y);
        // The contact step is the frame counter before the step in which the player touches the
        // goal.
        const int contact = int(game_frame_counter);
        step();
        EXPECT_TRUE(goal->state_flags & ITEM_ON);
        EXPECT_EQ(goal->anim, object_anim(ANIM_GOAL_ON));
        return contact;
    }
    // Steps until the level completes (at most 400 steps).
    void finish() {
        // Capped at 400 steps, so a goal that never completes fails the test instead of hanging
        // it.
        for (int i = 0; i < 400 && outside.completes == 0; ++i) step();
    }
    Object *goal = nullptr;
};

TEST_F(Goal, CompletesThe301stStepAfterContact) {
    load();
    const int home_x = goal->x, home_y = goal->y;
    // A streak that reaching the goal must reset to 0.
    player_death_streak = 3;
    const int contact = reach();
    EXPECT_EQ(outside.next_scenes, 1) << "the savegame advances at contact";
    EXPECT_EQ(outside.next_scene_step, contact);
    EXPECT_EQ(player_death_streak, 0u);
    EXPECT_EQ(outside.completes, 0);

    // The spiral: t steps after contact the goal is at angle 4t of a circle of radius t.
    std::vector<std::pair<int, int>> at;
    // Each of the first 64 steps after contact adds exactly one sparkle and records the goal's
    // offset from its home.
    for (int t = 1; t <= 64; ++t) {
        const int sparkles = count_of(LIST_PARTICLE, OBJ_SPARKLE);
        step();
        EXPECT_EQ(count_of(LIST_PARTICLE, OBJ_SPARKLE), sparkles + 1) << "one sparkle a step";
        at.push_back({goal->x - home_x, goal->y - home_y});
    }
    // Angle 4t with a whole turn at t = 64: t = 16 is a quarter turn of radius 16, t = 32 half a
    // turn of radius 32, giving (-32, 0).
    EXPECT_EQ(at[16 - 1], (std::pair<int, int>{-16, -16})) << "a quarter turn: straight up, sheared left";
    EXPECT_EQ(at[32 - 1], (std::pair<int, int>{-32, 0})) << "half a turn";
    EXPECT_EQ(at[64 - 1], (std::pair<int, int>{64, 0})) << "a whole turn";

    finish();
    EXPECT_EQ(outside.completes, 1);
    // Exactly 301 steps from the contact step to level_complete.
    EXPECT_EQ(outside.complete_step, contact + 301);
    EXPECT_EQ(count_of(LIST_ITEM, OBJ_GOAL), 0) << "the goal is gone";
    EXPECT_NE(player(), nullptr) << "without goalvanish the player stays";
    EXPECT_EQ(outside.next_scenes, 1);
}

TEST_F(Goal, TestPlayCompletesWithoutTheSavegame) {
    outside.test_play = true;
    load();
    const int contact = reach();
    finish();
    EXPECT_EQ(outside.next_scenes, 0);
    EXPECT_EQ(outside.complete_step, contact + 301);
}

// With goalvanish the player bursts into 32 sparkles and its companions go with it; the checkpoint
// beside the goal has no player to compare with any more, and the level still completes.
TEST_F(Goal, GoalvanishRemovesThePlayerAndTheLevelStillCompletes) {
    // With goalvanish the goal removes the player on contact.
    settings.tweak_flags |= TWEAK_GOALVANISH;
    load();
    Object *p = player();
    // A shield linked to the player and a power display in the player's link, both expected to go
    // with it.
    Object *shield = object_spawn(OBJ_SHIELD, p->x, p->y, 0);
    shield->link = p;
    p->link = object_spawn(OBJ_POWER_DISPLAY, p->x, p->y, 0);
    const int contact = reach();
    EXPECT_EQ(player(), nullptr);
    EXPECT_EQ(object_list_head(LIST_SHIELD), nullptr);
    EXPECT_EQ(object_list_head(LIST_POWER_DISPLAY), nullptr);
    // The player bursts into exactly 32 sparkles.
    EXPECT_EQ(count_of(LIST_PARTICLE, OBJ_SPARKLE), 32);
    int outward = 0;
    for (const Object *s = object_list_head(LIST_PARTICLE); s; s = s->next) {
        EXPECT_GE(s->x, goal->x - 16);
        EXPECT_LE(s->x, goal->x + 16);
        // A sparkle counts as outward when it does not move sideways or moves to the side of the
        // goal it sits on.
        outward += (s->vx == 0 || (s->vx > 0) == (s->x > goal->x));
    }
    EXPECT_EQ(outward, 32) << "every sparkle flies away from where the player stood";
    finish();
    EXPECT_EQ(outside.complete_step, contact + 301);
}

TEST_F(Goal, TrailSparklesEveryEighthStep) {
    load();
    // Counting from 0, three steps of the 24 are on the 8-step beat.
    game_frame_counter = 0;
    steps(24);
    EXPECT_EQ(count_of(LIST_EFFECT, OBJ_SPARKLE_TRAIL), 3);
}

// The last blue star of a level sets switch bit 7 (door 8); the ones before it do not.
TEST_F(Items, BlueStarsUnlockTheEighthSwitch) {
    // Three stars in a row with the player at the left end.
    level_build(level_of({"..........", "@.*.*.*...", "##########"}, {{'*', OBJ_BLUE_STAR}}), LEVEL_FROM_FILE,
                "levels/test.vek");
    ASSERT_EQ(level_get_stars_total(), 3u);
    const std::vector<Object *> stars = all_of(OBJ_BLUE_STAR);
    // Each star is taken in its own step, in list order.
    for (size_t i = 0; i < stars.size(); ++i) {
        SCOPED_TRACE(i);
        const int x = stars[i]->x, y = stars[i]->y;
        place(player(), x, y);
        const int before = count_of(LIST_PARTICLE, OBJ_SPARKLE);
        step();
        EXPECT_EQ(count_of(LIST_ITEM, OBJ_BLUE_STAR), int(stars.size() - i - 1));
        // Every star bursts into 32 sparkles.
        EXPECT_EQ(count_of(LIST_PARTICLE, OBJ_SPARKLE), before + 32);
        EXPECT_EQ(level_get_stars_collected(), uint32_t(i + 1));
        // Only the last star calls set_switch, with bit 7, 0x80.
        EXPECT_EQ(outside.switches, i + 1 == stars.size() ? 0x80 : 0);
    }
    // All burst sparkles have a vy from -512 to 0.
    for (const Object *s = object_list_head(LIST_PARTICLE); s; s = s->next) {
        EXPECT_GE(s->vy, -512);
        EXPECT_LE(s->vy, 0) << "the burst flies upward";
    }

    // A level without stars never sets it, however long it is played.
    object_delete_all();
    object_clear_lists();
    outside = Outside{};
    level_build(level_of({"..........", "@.........", "##########"}, {}), LEVEL_FROM_FILE, "levels/test.vek");
    // A hundred steps with no star never call set_switch.
    steps(100);
    EXPECT_EQ(outside.switch_sets, 0);
}

// Switch n sets bit n - 1 once; every switch of that number lights up, the others stay off.
TEST_F(Items, SwitchesSetTheirBitAndLightTogether) {
    for (unsigned n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        object_delete_all();
        object_clear_lists();
        outside = Outside{};
        // The switch types are used as consecutive, switch n at OBJ_SWITCH_1 + n - 1.
        const unsigned type = OBJ_SWITCH_1 + n - 1;
        // The next switch number, wrapping switch 8 round to switch 1.
        const unsigned other = n == 8 ? OBJ_SWITCH_1 : type + 1;
        Object *pressed = object_spawn(type, 100, 100, 0);
        // A twin of the same number far from the player, and a neighbour of another number.
        Object *twin = object_spawn(type, 400, 100, 0);
        Object *neighbour = object_spawn(other, 300, 100, 0);
        spawn_player(100, 100);
        EXPECT_EQ(pressed->anim, object_anim(ANIM_SWITCH_OFF));
        steps(3);
        // Switch n sets bit n - 1: switch 3 sets 0x04.
        EXPECT_EQ(outside.switches, uint8_t(1u << (n - 1)));
        EXPECT_EQ(outside.switch_sets, 1) << "a set bit is not set again";
        EXPECT_EQ(pressed->anim, object_anim(ANIM_SWITCH_ON));
        EXPECT_EQ(twin->anim, object_anim(ANIM_SWITCH_ON)) << "its twin far away lights too";
        EXPECT_EQ(neighbour->anim, object_anim(ANIM_SWITCH_OFF));
    }
}

TEST_F(Items, DancerDancesOnce) {
    Object *dancer = object_spawn(OBJ_DANCER, 100, 100, 0);
    // At x 200 the player starts out of the dancer's reach.
    Object *p = spawn_player(200, 100);
    step();
    EXPECT_EQ(dancer->anim, object_anim(ANIM_DANCER_WAITING));
    place(p, 100, 100);
    // Ten steps on the dancer score the special only once.
    steps(10);
    EXPECT_EQ(outside.specials, 1);
    EXPECT_EQ(dancer->anim, object_anim(ANIM_DANCER_DANCING));
    place(p, 200, 100);
    step();
    // Once started, the dance goes on after the player leaves.
    EXPECT_EQ(dancer->anim, object_anim(ANIM_DANCER_DANCING)) << "it keeps dancing";
}

// The shield display follows its owner and shows only while the owner holds a shield.
TEST_F(Items, ShieldDisplayFollowsItsOwner) {
    Object *p = spawn_player(100, 100);
    Object *shield = object_spawn(OBJ_SHIELD, 100, 100, 0);
    shield->link = p;
    // The display takes its owner's position each step.
    place(p, 140, 90);
    step();
    EXPECT_EQ(shield->x, 140);
    EXPECT_EQ(shield->y, 90);
    // No frame while the owner holds no shield.
    EXPECT_EQ(shield->frame, nullptr);
    p->state_flags |= PF_SHIELD;
    step();
    EXPECT_EQ(shield->anim, object_anim(ANIM_SHIELD));
    p->state_flags &= uint8_t(~PF_SHIELD);
    step();
    EXPECT_EQ(shield->frame, nullptr) << "a lost shield is not drawn";
    object_delete(p);
    step();
    EXPECT_EQ(shield->frame, nullptr) << "nor one without an owner";
}

// Far from the view items wait; a switch works anywhere.
TEST_F(Items, FarItemsWait) {
    // At x 2000 both are far from the view, which sits at the origin and is 384 wide.
    Object *heart = object_spawn(OBJ_HEART, 2000, 100, 0);
    Object *sw = object_spawn(OBJ_SWITCH_2, 2000, 100, 0);
    spawn_player(2000, 100);
    step();
    EXPECT_EQ(count_of(LIST_ITEM, OBJ_HEART), 1);
    EXPECT_FALSE(heart->state_flags & ITEM_TAKEN);
    // Switch 2 sets bit 1 even far from the view.
    EXPECT_EQ(outside.switches, 0x02);
    EXPECT_EQ(sw->anim, object_anim(ANIM_SWITCH_ON));
}

// A small level with stars, a switch, a spring and the goal, run by the real player under scripted
// input: the state of every object and of the random generator after each step, hashed. Any change
// of the behaviour or of the order of the random calls shows as a diff against the checked-in
// trace; VEK_UPDATE_GOLDEN=1 rewrites it.
TEST_F(Items, GoldenTrace) {
    // The real player types come back here, so the player moves by its own rules under input.
    for (unsigned t = OBJ_PLAYER; t <= OBJ_PLAYER_PARASOL; ++t) table[t] = object_type_table[t];
    const LevelData level = level_of(
        {
            "..............................",
            "..............*...............",
            "..............................",
            "..............................",
            "..@..*..1..*..S........*...G..",
            "##############################",
        },
        {{'*', OBJ_BLUE_STAR}, {'1', OBJ_SWITCH_1}, {'S', OBJ_SPRING}, {'G', OBJ_GOAL}});
    level_build(level, LEVEL_FROM_FILE, "levels/test.vek");
    // The counter starts at 0, so the trace's steps line up with the same frame numbers each run.
    game_frame_counter = 0;
    std::string trace = "# step objects hash random\n";
    bool reached = false;
    // At most 900 steps, ending early once the level completes.
    for (int s = 0; s < 900 && outside.completes == 0; ++s) {
        input_state.held[ACTION_RIGHT] = 1;
        // 192 is half the view's width, so the camera keeps the player in the middle and the
        // objects near it count as near the view.
        if (const Object *p = player()) game_camera.x = p->x - 192;
        step();
        // Each value is fed as 8 bytes, low byte first; each byte is xored into the hash and the
        // hash multiplied.
        uint64_t h = 1469598103934665603ull;
        // Counts every object in every list, written to the trace beside the hash.
        int n = 0;
        const auto mix = [&h](int64_t v) {
            for (int i = 0; i < 8; ++i) {
                h ^= uint64_t(v >> (8 * i)) & 0xFF;
                h *= 1099511628211ull;
            }
        };
        // Lists are walked in index order and objects in list order, so a change of order alone
        // changes the hash.
        for (int list = 0; list < LIST_COUNT; ++list)
            for (const Object *o = object_list_head(list); o; o = o->next, ++n) {
                for (int64_t v : {int64_t(o->type), int64_t(o->x), int64_t(o->y), int64_t(o->vx), int64_t(o->vy),
                                  int64_t(o->timer), int64_t(o->health), int64_t(o->state_flags),
                                  int64_t(o->contact_flags)})
                    mix(v);
            }
        // Room for two numbers and two 16-digit hex values per line.
        char line[96];
        std::snprintf(line, sizeof line, "%d %d %016llx %016llx\n", s, n, static_cast<unsigned long long>(h),
                      static_cast<unsigned long long>(game_rng_state));
        trace += line;
        // Set once next_scene has been called, which happens at the goal contact.
        if (!reached && outside.next_scenes) reached = true;
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(outside.completes, 1);
    // The same 301-step gap as in the Goal tests.
    EXPECT_EQ(outside.complete_step - outside.next_scene_step, 301);
    EXPECT_EQ(outside.switches, 0x81) << "switch 1 and, after the fourth star, switch 8";
    // Four stars collected, including the high one only the spring can reach.
    EXPECT_EQ(level_get_stars_collected(), 4u) << "the spring threw the player to the high star";

    // The trace lives in the source tree, not the build output.
    const std::string path = std::string(VEK_SOURCE_DIR) + "/tests/game/world/items_trace.txt";
    const char *update = std::getenv("VEK_UPDATE_GOLDEN");
    // Only an exact "1" rewrites the file; the comparison below then passes against the new trace.
    if (update && std::string(update) == "1") vektest::write_file(path, trace);
    ASSERT_TRUE(vektest::file_exists(path)) << "run once with VEK_UPDATE_GOLDEN=1";
    // The whole file is compared as one string, so a single different line fails.
    EXPECT_EQ(vektest::read_file(path), trace);
}

}  // namespace
