// The vehicle bosses in a small arena with the real object table and the player's own contact rule:
// the lifecycle from trigger to active type at every difficulty, a hit and its hurt time, the death
// with its driver, savegame step and level end, the trailer's fire, and the ship stage.
#include <cstdlib>

#include "boss_support.h"

namespace {

using bosstest::BossWorld;
using bosstest::calls;
using worldtest::centre;
using worldtest::Placed;

// All triggers go in this column; the zone test closes a cell in this column and another in the
// next one.
constexpr int BOSS_COLUMN = 30;

// The dormant type is the one the trigger keeps while driving in and revving. hit_points is the
// health at timer 128, and active_points is the health once the type changes.
struct LifecycleRow {
    const char *name;
    const char *code;      // null: spawned directly (the helicopter comes from the ship)
    uint32_t dormant, active;
    int difficulty;
    uint32_t hit_points;   // once the drive-in ends
    uint32_t active_points;
    bool boss_music;
};

// The hit points are 8, 10 and 12 for difficulties 0, 1 and 2. Only the helicopter has 2 fewer
// once active, and only the helicopter starts no music.
constexpr LifecycleRow LIFECYCLE[] = {
    {"bulldozer easy", "boss_spawn_1", OBJ_BOSS_SPAWN_1, OBJ_BULLDOZER, 0, 8, 8, true},
    {"bulldozer normal", "boss_spawn_1", OBJ_BOSS_SPAWN_1, OBJ_BULLDOZER, 1, 10, 10, true},
    {"bulldozer hard", "boss_spawn_1", OBJ_BOSS_SPAWN_1, OBJ_BULLDOZER, 2, 12, 12, true},
    {"truck easy", "boss_spawn_2", OBJ_BOSS_SPAWN_2, OBJ_TRUCK, 0, 8, 8, true},
    {"truck normal", "boss_spawn_2", OBJ_BOSS_SPAWN_2, OBJ_TRUCK, 1, 10, 10, true},
    {"truck hard", "boss_spawn_2", OBJ_BOSS_SPAWN_2, OBJ_TRUCK, 2, 12, 12, true},
    {"helicopter easy", nullptr, OBJ_BOSS_HELICOPTER, OBJ_HELICOPTER, 0, 8, 6, false},
    {"helicopter normal", nullptr, OBJ_BOSS_HELICOPTER, OBJ_HELICOPTER, 1, 10, 8, false},
    {"helicopter hard", nullptr, OBJ_BOSS_HELICOPTER, OBJ_HELICOPTER, 2, 12, 10, false},
    {"oil truck easy", "boss_spawn_4", OBJ_BOSS_SPAWN_4, OBJ_OIL_TRUCK, 0, 8, 8, true},
    {"oil truck normal", "boss_spawn_4", OBJ_BOSS_SPAWN_4, OBJ_OIL_TRUCK, 1, 10, 10, true},
    {"oil truck hard", "boss_spawn_4", OBJ_BOSS_SPAWN_4, OBJ_OIL_TRUCK, 2, 12, 12, true},
    {"driller easy", "boss_spawn_5", OBJ_BOSS_SPAWN_5, OBJ_DRILLER, 0, 8, 8, true},
    {"driller normal", "boss_spawn_5", OBJ_BOSS_SPAWN_5, OBJ_DRILLER, 1, 10, 10, true},
    {"driller hard", "boss_spawn_5", OBJ_BOSS_SPAWN_5, OBJ_DRILLER, 2, 12, 12, true},
};

// Walks the boss list and returns the first object of the given type, or null if there is none.
Object *boss_of(uint32_t type) {
    for (Object *o = object_list_head(LIST_BOSS); o; o = o->next)
        if (o->type == type) return o;
    return nullptr;
}

class Bosses : public BossWorld {
protected:
    // A boss just turned active (its next step is its first active one), with the player parked.
    static Object *woken(uint32_t dormant, const char *code, int facing = 1) {
        // The player stands on the boss's column for one step to fire the trigger and is then
        // parked. BOSS_ACTIVE_AT - 1 further steps leave the boss one step short of its active
        // type.
        build(bosstest::arena(), {{BOSS_COLUMN, 10, code, unsigned(facing)}}, 3, 10, true);
        Object *boss = boss_of(dormant);
        Object *p = player();
        p->x = boss->x;
        object_update_box(p);
        steps(1);
        park_player();
        steps(BOSS_ACTIVE_AT - 1);
        return boss;
    }
};

TEST_F(Bosses, LifecycleOfEveryBossAtEveryDifficulty) {
    for (const LifecycleRow &row : LIFECYCLE) {
        SCOPED_TRACE(row.name);
        // Difficulty and the call counters are set per row, before the build, so that the trigger
        // reads this row's difficulty.
        settings.difficulty = uint8_t(row.difficulty);
        calls = {};
        std::vector<Placed> placed;
        if (row.code) placed.push_back({BOSS_COLUMN, 10, row.code, 1});
        // The player starts far from the boss and walks into its column on step 10.
        build(bosstest::arena(), placed, 3, 10, true);
        // Rows without a code spawn the dormant helicopter directly in the same column, facing 1.
        Object *boss = row.code ? boss_of(row.dormant) : object_spawn(row.dormant, centre(BOSS_COLUMN), centre(10), 1);
        ASSERT_NE(boss, nullptr);
        const int home = boss->x;
        EXPECT_EQ(boss->y, centre(10) - 24);
        EXPECT_EQ(boss->health, 0u);
        steps(10);
        EXPECT_EQ(boss->timer, 0) << "nobody in the zone";
        Object *p = player();
        // Home + 30 lies inside the zone, which runs from 40 pixels left of the centre to 39
        // pixels right of it.
        p->x = home + 30;
        object_update_box(p);
        steps(1);
        ASSERT_EQ(boss->timer, 1) << "triggered";
        EXPECT_EQ(boss->x, home + 256) << "it drives in from 256 pixels behind its facing";
        EXPECT_EQ(boss->box_y1, -16);
        EXPECT_EQ(boss->box_y2, 39);
        EXPECT_EQ(calls.music, row.boss_music ? std::vector<int>{8} : std::vector<int>{});
        // The oil truck's trailer is linked both ways and rides 64 pixels behind it.
        if (row.dormant == OBJ_BOSS_SPAWN_4) {
            ASSERT_NE(boss->link, nullptr);
            EXPECT_EQ(boss->link->type, unsigned(OBJ_OIL_TRAILER));
            EXPECT_EQ(boss->link->link, boss);
            EXPECT_EQ(boss->link->x, boss->x + 64);
        }
        bosstest::BossWorld::park_player();
        steps(126);
        EXPECT_EQ(boss->timer, 127);
        EXPECT_EQ(boss->health, 0u) << "no hit points while driving in";
        steps(1);
        EXPECT_EQ(boss->timer, 128);
        // The truck drives in 2 pixels per step (256 / 128). At timer 128 it is 2 pixels out, and
        // it reaches home one step later. The hit points are given at timer 128.
        EXPECT_EQ(boss->x, home + 2) << "the drive-in's last step is the one at 128";
        EXPECT_EQ(boss->health, row.hit_points);
        EXPECT_EQ(boss->type, row.dormant);
        steps(1);
        EXPECT_EQ(boss->x, home) << "256 pixels in 128 steps";
        steps(126);
        EXPECT_EQ(boss->type, row.dormant) << "still revving at 255";
        steps(1);
        // At timer 256 the active type takes over, the timer restarts from 0 and the health
        // becomes the active value.
        EXPECT_EQ(boss->type, row.active);
        EXPECT_EQ(boss->timer, 0);
        EXPECT_EQ(boss->health, row.active_points);
        EXPECT_EQ(boss->box_x1, -40);
        EXPECT_EQ(boss->box_x2, 39) << "the active boss keeps the hitbox of the trigger";
        // The level and objects are freed between rows so that each row starts from an empty
        // world.
        level_free();
        object_delete_all();
    }
}

TEST_F(Bosses, TheZoneSpansTheOpenCellsOfItsColumn) {
    std::vector<std::string> rows = bosstest::arena();
    // Row 3 of the boss's column becomes solid; the cell in row 6 of the next column must not
    // shorten the zone.
    rows[3][BOSS_COLUMN] = '#';   // closes the column above
    rows[6][BOSS_COLUMN + 1] = '#';  // a neighbour's cell does not count
    // Built without the trailing flag, unlike the other builds here; one step is enough to set the
    // zone.
    build(rows, {{BOSS_COLUMN, 10, "boss_spawn_1", 0}}, 3, 10);
    steps(1);
    Object *boss = boss_of(OBJ_BOSS_SPAWN_1);
    ASSERT_NE(boss, nullptr);
    // The scans stop on the closed cells that end the open run, and the zone reaches over them.
    EXPECT_EQ(boss->abs_y1, 3 * 32) << "from the top edge of the closed cell above";
    // 12 * 32 - 1 = 383 is the bottom pixel of row 11, the solid floor row below the open run.
    EXPECT_EQ(boss->abs_y2, 12 * 32 - 1) << "to the bottom edge of the floor cell";
    EXPECT_EQ(boss->abs_x1, centre(BOSS_COLUMN) - 40);
    EXPECT_EQ(boss->abs_x2, centre(BOSS_COLUMN) + 39);
}


TEST_F(Bosses, AHitHurtsForSixtyStepsAndTheLastOneThrowsTheDriverOnce) {
    Object *boss = woken(OBJ_BOSS_SPAWN_2, "boss_spawn_2");
    ASSERT_EQ(boss->type, unsigned(OBJ_TRUCK));
    ASSERT_TRUE(stomp(boss));
    // On normal difficulty the truck starts with 10 hit points, so one hit leaves 9.
    EXPECT_EQ(boss->health, 9u);
    EXPECT_EQ(boss->hurt_timer, BOSS_HURT_STEPS);
    EXPECT_LT(player()->vy, 0) << "the stomp bounces the player";
    // Every stomp within the hurt time does nothing; the first after it hits.
    for (int k = 1; k < BOSS_HURT_STEPS; ++k) {
        ASSERT_FALSE(stomp(boss)) << "hurt step " << k;
    }
    EXPECT_EQ(boss->hurt_timer, 1);
    EXPECT_TRUE(stomp(boss)) << "the hurt time is over";
    EXPECT_EQ(boss->health, 8u);
    // Each remaining hit first waits out the full hurt time, down to the last hit point.
    while (boss->health > 1) {
        steps(BOSS_HURT_STEPS);
        ASSERT_TRUE(stomp(boss));
    }
    EXPECT_EQ(calls.next_scene, 0);
    steps(BOSS_HURT_STEPS);
    ASSERT_TRUE(stomp(boss));
    EXPECT_EQ(boss->health, 0u);
    EXPECT_TRUE(boss->state_flags & BOSS_DYING);
    EXPECT_EQ(count(OBJ_DRIVER), 1);
    const Object *driver = first(OBJ_DRIVER);
    EXPECT_EQ(calls.next_scene, 1) << "the savegame advances at once";
    EXPECT_EQ(calls.points, BOSS_POINTS);
    EXPECT_EQ(calls.level_complete, 0);
    // -384 is 1.5 pixels per step.
    EXPECT_EQ(driver->vx, -384) << "thrown toward the boss's facing";
    // Stomping the driver gives its points and makes it harmless, nothing more.
    Object *d = first(OBJ_DRIVER);
    // The driver is hit directly, without a stomp.
    boss_take_hit(d);
    EXPECT_EQ(d->health, 0u);
    EXPECT_EQ(count(OBJ_DRIVER), 1);
    EXPECT_EQ(calls.next_scene, 1);
    EXPECT_EQ(calls.points, 2 * BOSS_POINTS);
    // The dying sequence: 240 steps from the beat, then the level ends once and the boss is gone.
    const uint32_t beaten_at = game_frame_counter;
    steps(300);
    EXPECT_EQ(calls.level_complete, 1);
    // The completion comes BOSS_DYING_STEPS - 1 steps after the beat, because the boss's dying
    // count already began in the step of the beating stomp.
    EXPECT_EQ(calls.completed_at, beaten_at + BOSS_DYING_STEPS - 1);
    EXPECT_EQ(count(OBJ_TRUCK), 0);
    EXPECT_EQ(calls.next_scene, 1);
}

TEST_F(Bosses, NoSavegameStepDuringATestPlay) {
    // With test_play set, the fake editor hook returns a non-null level. The boss then still gives
    // its points and ends the level, but the savegame step is skipped.
    calls.test_play = true;
    Object *boss = woken(OBJ_BOSS_SPAWN_1, "boss_spawn_1");
    // With one hit point left, a single stomp beats it.
    boss->health = 1;
    ASSERT_TRUE(stomp(boss));
    EXPECT_EQ(calls.next_scene, 0);
    EXPECT_EQ(calls.points, BOSS_POINTS);
    steps(BOSS_DYING_STEPS);
    EXPECT_EQ(calls.level_complete, 1);
}

TEST_F(Bosses, BulldozerSpeedsUpAsItIsHurtAndBouncesOffWalls) {
    struct Row {
        int difficulty;
        uint32_t health;
        int speed;
    };
    // The speed rises as health falls: 576 at 10 hit points on normal, but 1440 at 1. Full health
    // on easy (8) gives 768, and on hard (12) it gives 256.
    for (const Row &r : {Row{1, 10, 576}, Row{1, 1, 1440}, Row{0, 8, 768}, Row{2, 12, 256}}) {
        settings.difficulty = uint8_t(r.difficulty);
        Object *boss = woken(OBJ_BOSS_SPAWN_1, "boss_spawn_1");
        boss->health = r.health;
        steps(1);
        // It moves left, so the speed appears as a negative vx.
        EXPECT_EQ(boss->vx, -r.speed) << r.difficulty << " at " << r.health;
        level_free();
        object_delete_all();
    }
    Object *boss = woken(OBJ_BOSS_SPAWN_1, "boss_spawn_1");
    int guard = 0;
    while (!(boss->state_flags & BOSS_BOUNCING) && ++guard < 1000) steps(1);
    ASSERT_LT(guard, 1000) << "it reaches the left wall";
    // The wall hit throws the bulldozer up at 768 / 256 = 3 pixels per step and shakes the camera.
    EXPECT_EQ(boss->vy, -768 + 0);
    EXPECT_GE(game_camera.shake, 15);
    while ((boss->state_flags & BOSS_BOUNCING) && ++guard < 1100) steps(1);
    EXPECT_FALSE(boss->state_flags & OBJECT_FACING_LEFT) << "it turns on landing";
}

TEST_F(Bosses, TheTruckFiresOnItsFirstActiveStepThenByDifficulty) {
    for (int d : {0, 1, 2}) {
        settings.difficulty = uint8_t(d);
        Object *boss = woken(OBJ_BOSS_SPAWN_2, "boss_spawn_2");
        std::vector<uint32_t> shots;
        const uint32_t first_active = game_frame_counter;
        for (int i = 0; i < 400; ++i) {
            const int before = count(OBJ_BOUNCING_HAZARD);
            steps(1);
            // The frame before the step is recorded, so each shot's stamp is comparable with
            // first_active.
            if (count(OBJ_BOUNCING_HAZARD) > before) shots.push_back(game_frame_counter - 1);
        }
        ASSERT_GE(shots.size(), 3u);
        EXPECT_EQ(shots[0], first_active) << "on its first active step";
        // The shot period is 150, 120 or 90 steps for easy, normal and hard.
        const uint32_t period = d == 0 ? 150 : d == 1 ? 120 : 90;
        EXPECT_EQ(shots[1] - shots[0], period);
        EXPECT_EQ(shots[2] - shots[1], period);
        (void)boss;
        level_free();
        object_delete_all();
    }
}

TEST_F(Bosses, TheOilTruckDiesThroughItsTrailerOverFire) {
    for (bool driving_in : {false, true}) {
        SCOPED_TRACE(driving_in ? "during the drive-in" : "active");
        calls = {};
        build(bosstest::arena(), {{BOSS_COLUMN, 10, "boss_spawn_4", 1}}, 3, 10, true);
        Object *boss = boss_of(OBJ_BOSS_SPAWN_4);
        game_camera.x = boss->x - 192;  // the driver flies only near the view
        player()->x = boss->x;
        object_update_box(player());
        steps(1);
        park_player();
        // The fire is set either 20 steps into the drive-in or once the truck is active, and both
        // times must end the same way.
        steps(driving_in ? 20 : BOSS_ACTIVE_AT);
        Object *trailer = boss->link;
        ASSERT_NE(trailer, nullptr);
        // A fire under the trailer (its hitbox as the hazard gives it).
        Object *fire = object_spawn(OBJ_FIRE, trailer->x, trailer->y, 0);
        object_set_hitbox(fire, -16, 15, -16, 15);
        steps(1);
        // A trailer timer of 1 shows that the fire caught. The trailer keeps burning after the
        // fire is deleted, and the truck is beaten 32 steps later.
        ASSERT_EQ(trailer->timer, 1) << "the fire caught";
        object_delete(fire);
        steps(31);
        EXPECT_FALSE(boss->state_flags & BOSS_DYING);
        steps(1);
        EXPECT_TRUE(boss->state_flags & BOSS_DYING) << "32 steps after the fire";
        EXPECT_EQ(calls.next_scene, 1);
        EXPECT_EQ(count(OBJ_DRIVER), 1);
        const uint32_t beaten_at = game_frame_counter;
        steps(400);
        EXPECT_EQ(calls.level_complete, 1);
        // The trailer ticks before the truck: the truck's first dying step is the step of the beat.
        EXPECT_EQ(calls.completed_at, beaten_at + BOSS_DYING_STEPS - 2);
        EXPECT_EQ(count(OBJ_OIL_TRAILER), 0) << "the trailer goes with the truck";
        EXPECT_EQ(count(OBJ_OIL_TRUCK) + count(OBJ_BOSS_SPAWN_4), 0);
        EXPECT_EQ(calls.next_scene, 1);
        level_free();
        object_delete_all();
    }
}

TEST_F(Bosses, OnHardTheDrillerLandsWherethePlayerStood) {
    settings.difficulty = 2;
    Object *boss = woken(OBJ_BOSS_SPAWN_5, "boss_spawn_5");
    Object *p = player();
    // The player stands 150 pixels to the left when the jump starts; the landing point is taken at
    // that moment.
    p->x = boss->x - 150;
    object_update_box(p);
    int guard = 0;
    while (!(boss->state_flags & BOSS_BOUNCING) && ++guard < 100) steps(1);
    ASSERT_LT(guard, 100);
    const int target = p->x;
    EXPECT_LT(boss->vx, 0);
    p->x = centre(2);  // out of the way; the landing point stays
    object_update_box(p);
    while ((boss->state_flags & BOSS_BOUNCING) && ++guard < 200) steps(1);
    // The guard is shared: up to 100 steps to take off and 200 in all to land.
    EXPECT_LE(std::abs(boss->x - target), 3) << "after its 56-step flight";
}

// ---- The ship ---------------------------------------------------------------------------------

TEST_F(Bosses, TheShipSailsWithThePlayerOnDeck) {
    // The water keeps the timer the ship gives it: its own tick is not under test here.
    static ObjectType table[OBJ_TYPE_COUNT];
    // The liquid's init and tick are null, so each liquid keeps the timer and place the ship gives
    // it. This table stays installed until the end of the test.
    for (unsigned t = 0; t < OBJ_TYPE_COUNT; ++t) table[t] = object_type_table[t];
    table[OBJ_LIQUID_HAZARD].init = table[OBJ_LIQUID_HAZARD].tick = nullptr;
    object_set_type_table(table);
    std::vector<std::string> rows(14, std::string(40, '.'));
    rows[13] = std::string(40, '#');
    // The bottom row is solid, and columns 0 to 5 of rows 10 to 12 form the shore. The ship's
    // trigger sits just right of it, and a heart is placed above where the deck will be.
    for (int r = 10; r < 13; ++r) rows[r].replace(0, 6, "######");
    build(rows, {{6, 11, "boss_spawn_3", 0}, {14, 6, "heart", 0}}, 2, 9, true);
    Object *ship = first(OBJ_SHIP);
    ASSERT_NE(ship, nullptr);
    // The ship's x is 48 pixels left of the trigger's centre; its parts are 97 hull objects and 33
    // cabin objects.
    EXPECT_EQ(ship->x, centre(6) - 48);
    EXPECT_EQ(count(OBJ_SHIP_HULL), 97);
    EXPECT_EQ(count(OBJ_SHIP_CABIN), 33);
    steps(30);
    EXPECT_FALSE(ship->state_flags & BOSS_SAILING) << "the player is still ashore";
    // The player steps on deck.
    Object *p = player();
    // Standing 100 pixels along the ship and 20 pixels above it puts the player on the deck, which
    // starts the sailing within 60 steps.
    p->x = ship->x + 100;
    p->y = ship->y - 20;
    object_update_box(p);
    int guard = 0;
    while (!(ship->state_flags & BOSS_SAILING) && ++guard < 60) steps(1);
    ASSERT_LT(guard, 60) << "sails once the player stands on deck";
    EXPECT_EQ(calls.music, std::vector<int>{8});
    const Object *heli = first(OBJ_BOSS_HELICOPTER);
    ASSERT_NE(heli, nullptr);
    EXPECT_TRUE(heli->state_flags & OBJECT_FACING_LEFT);
    Object *heart = first(OBJ_HEART);
    const int heart_x = heart->x, ship_x = ship->x, max_x = game_camera.max_x;
    const int liquids = count(OBJ_LIQUID_HAZARD);
    std::vector<int> liquid_at;
    // Before each of 96 steps the ship's x is recorded, and it is kept whenever that step adds a
    // liquid.
    for (int i = 0; i < 96; ++i) {
        const int before = count(OBJ_LIQUID_HAZARD);
        const int x = ship->x;
        steps(1);
        if (count(OBJ_LIQUID_HAZARD) > before) liquid_at.push_back(x);
    }
    // The ship sails 1 pixel per step. The heart on deck and the camera's right bound move by the
    // same 96 pixels.
    EXPECT_EQ(ship->x, ship_x + 96);
    EXPECT_EQ(heart->x, heart_x + 96) << "an item on deck sails with it";
    EXPECT_EQ(game_camera.max_x, max_x + 96) << "the level's right bound follows";
    EXPECT_EQ(count(OBJ_LIQUID_HAZARD) - liquids, 3);
    // Each liquid is dropped at a ship x that is a multiple of SHIP_LIQUID_SPACING, three of them
    // within these 96 pixels.
    for (int x : liquid_at) EXPECT_EQ(x % SHIP_LIQUID_SPACING, 0) << x;
    const Object *water = object_list_head(LIST_LIQUID);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->timer, SHIP_LIQUID_TIMER);
    // The liquid sits 15 pixels above the camera's lower bound.
    EXPECT_EQ(water->y, game_camera.max_y - 15);
    // The parts follow the ship; the deck bobs 16 pixels either way.
    for (const Object *o = object_list_head(LIST_EFFECT); o; o = o->next) {
        if (o->type != OBJ_SHIP_HULL) continue;
        // Each hull object keeps home_x as its offset from the ship.
        ASSERT_EQ(o->x, ship->x + o->home_x);
    }
    EXPECT_LE(std::abs(ship->y - ship->home_y), 16);
    // The fixture does not restore the table in its teardown, so the test restores it here.
    object_set_type_table(nullptr);
}

}  // namespace
