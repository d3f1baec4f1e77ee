// The object system: update order, deferred freeing, partner links, spawning rules, animation
// stepping and the gameplay random numbers. Test types run from a table of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"

namespace {

// Each test type's tick notes "<timer>" so the order of a pass can be read back; a few types do
// something on top.
std::string trace;
// Tests set this before an update; tick_delete_other deletes it and resets it to null, so a second
// tick of that type would pass nullptr, which DeleteNullAndListOutsideRange shows object_delete
// accepts.
Object *victim = nullptr;      // deleted by TYPE_DELETE_OTHER
// A value of -1 means nothing to spawn; tick_spawner resets it to -1 after one spawn, so later
// ticks of the spawner add nothing more.
int spawn_type = -1;           // spawned once by TYPE_SPAWNER
// Receives the object made by tick_spawner, whose timer is forced to 99 so its tick shows as "99"
// in the trace.
Object *spawned = nullptr;

// SetUp first makes every row of test_table, these and all others, a LIST_ITEM type whose tick is
// note; the trailing list comments name the rows whose list is then changed.
enum TestType : unsigned {
    TYPE_PLAIN = 1,
    TYPE_SELF_DELETE,
    TYPE_DELETE_OTHER,
    TYPE_SPAWNER,
    TYPE_LATE,          // list 12
    TYPE_EARLY,         // list 3
    TYPE_DELETE_ALL,
    TYPE_ENEMY,         // list 8
};

// The timer serves as a tag because spawn() writes it; every entry ends in a space, so expected
// traces such as "1 3 " carry a trailing space.
void note(Object *obj) { trace += std::to_string(obj->timer) + " "; }
// The object is still written to during its own tick before it asks to be deleted; the first test
// checks that it ticks once and is unlinked after the pass.
void tick_self_delete(Object *obj) {
    note(obj);
    obj->x += 100;
    object_delete(obj);
}
// When victim is the next object in the same list, the walk must not tick it after this call;
// DeletingTheNextObjectFromATickSkipsItSafely relies on that.
void tick_delete_other(Object *obj) {
    note(obj);
    object_delete(victim);
    victim = nullptr;
}
// Spawns while the update is walking the lists, so the tests can see whether the newcomer is
// reached in the same pass.
void tick_spawner(Object *obj) {
    note(obj);
    if (spawn_type >= 0) {
        spawned = object_spawn(unsigned(spawn_type), 0, 0, 0);
        spawned->timer = 99;
        spawn_type = -1;
    }
}
// Empties every list while this object is running; the test expects its tick to finish and no
// later object in the pass to tick.
void tick_delete_all(Object *obj) {
    note(obj);
    object_delete_all();
}

// Installed by SetUp through object_set_type_table and detached in TearDown by passing nullptr,
// which the no-enemies test treats as restoring the real table.
ObjectType test_table[OBJ_TYPE_COUNT];

class ObjectTest : public ::testing::Test {
protected:
    // The table rows are filled before they are installed, and the lists are cleared after.
    // Globals read by spawning and the far check (cheats, camera, screen size, enemy count) are
    // reset so every test starts from the same state.
    void SetUp() override {
        for (ObjectType &row : test_table) row = {.list = LIST_ITEM, .init = nullptr, .tick = note};
        test_table[TYPE_SELF_DELETE].tick = tick_self_delete;
        test_table[TYPE_DELETE_OTHER].tick = tick_delete_other;
        test_table[TYPE_SPAWNER].tick = tick_spawner;
        test_table[TYPE_LATE].list = LIST_PLAYER;
        test_table[TYPE_EARLY].list = LIST_SOLID;
        test_table[TYPE_DELETE_ALL].tick = tick_delete_all;
        test_table[TYPE_ENEMY].list = LIST_ENEMY;
        object_set_type_table(test_table);
        object_clear_lists();
        trace.clear();
        victim = spawned = nullptr;
        spawn_type = -1;
        settings.cheats = 0;
        settings.flags = 0;
        game_camera = {};
        screen_width = 384;
        screen_height = 240;
        level_enemy_count = 0;
    }
    // Leftover objects are freed while the test table is still installed, and only then is the
    // table detached.
    void TearDown() override {
        object_delete_all();
        object_set_type_table(nullptr);
    }

    // The default position 10,10 lies inside the 384 x 240 view that SetUp sets, so objects are
    // not far unless a test moves them.
    static Object *spawn(unsigned type, uint16_t tag, int x = 10, int y = 10) {
        Object *obj = object_spawn(type, x, y, 0);
        obj->timer = tag;
        return obj;
    }
    // Follows next from the head, so the tags come back in list order; an empty list gives an
    // empty vector.
    static std::vector<int> tags(int list) {
        std::vector<int> out;
        for (Object *o = object_list_head(list); o; o = o->next) out.push_back(o->timer);
        return out;
    }
};

// Lists tick in order LIST_SOLID (EARLY), then LIST_ITEM in spawn order, then LIST_PLAYER (LATE),
// giving "0 1 2 3 5". Tag 2 still ticks and is unlinked afterwards, so tags 1 and 3 become
// neighbours.
TEST_F(ObjectTest, UpdateWalksListsInOrderAndFreesSelfDeletedAfterItsTick) {
    spawn(TYPE_LATE, 5);
    spawn(TYPE_PLAIN, 1);
    Object *gone = spawn(TYPE_SELF_DELETE, 2);
    gone->box_x1 = 0;
    spawn(TYPE_PLAIN, 3);
    spawn(TYPE_EARLY, 0);
    object_update_all();
    EXPECT_EQ(trace, "0 1 2 3 5 ");
    EXPECT_EQ(tags(LIST_ITEM), (std::vector<int>{1, 3}));
    // Tag 2 is gone, so the object tagged 3 is now second in LIST_ITEM; its prev and next must
    // have been rejoined and its updating flag cleared.
    Object *third = object_list_head(LIST_ITEM)->next;
    EXPECT_EQ(third->prev, object_list_head(LIST_ITEM));
    EXPECT_EQ(third->next, nullptr);
    EXPECT_EQ(third->tick_flags & TICK_UPDATING, 0);
}

// The absolute box is the position plus the relative box: x 100 + (-7) = 93 and 100 + 7 = 107; y
// 50 + (-22) = 28 and 50 + 15 = 65.
TEST_F(ObjectTest, AbsoluteBoxIsRefreshedAfterEveryTick) {
    Object *obj = spawn(TYPE_PLAIN, 1, 100, 50);
    obj->box_x1 = -7;
    obj->box_x2 = 7;
    obj->box_y1 = -22;
    obj->box_y2 = 15;
    object_update_all();
    EXPECT_EQ(obj->abs_x1, 93);
    EXPECT_EQ(obj->abs_x2, 107);
    EXPECT_EQ(obj->abs_y1, 28);
    EXPECT_EQ(obj->abs_y2, 65);
}

// Tag 1 deletes tag 2, the next object in LIST_ITEM, during its tick; the walk moves on to tag 3,
// and tag 2 never ticks.
TEST_F(ObjectTest, DeletingTheNextObjectFromATickSkipsItSafely) {
    spawn(TYPE_DELETE_OTHER, 1);
    victim = spawn(TYPE_PLAIN, 2);
    spawn(TYPE_PLAIN, 3);
    object_update_all();
    EXPECT_EQ(trace, "1 3 ");
    EXPECT_EQ(tags(LIST_ITEM), (std::vector<int>{1, 3}));
}

// The spawner (tag 1, LIST_ITEM) creates tag 99 mid-pass. A LIST_PLAYER newcomer is reached
// because that list comes later, and a LIST_ITEM one because it joins at the tail. A LIST_SOLID
// one is already behind the walk. The second pass checks that every case ticks it eventually.
TEST_F(ObjectTest, SpawnsDuringTheUpdate) {
    struct Case {
        const char *name;
        unsigned type;
        const char *first_pass;
    };
    const Case cases[] = {
        {"later list is ticked in the same step", TYPE_LATE, "1 99 "},
        {"same list, appended at the tail, ticked in the same step", TYPE_PLAIN, "1 99 "},
        {"earlier list waits for the next step", TYPE_EARLY, "1 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each case resets the lists and the trace itself.
        object_delete_all();
        object_clear_lists();
        trace.clear();
        spawn(TYPE_SPAWNER, 1);
        spawn_type = int(c.type);
        object_update_all();
        EXPECT_EQ(trace, c.first_pass);
        trace.clear();
        object_update_all();
        EXPECT_NE(trace.find("99"), std::string::npos);
    }
}

TEST_F(ObjectTest, FreedPartnerLeavesNoDanglingLink) {
    // Immediate deletion from outside the update.
    Object *owner = spawn(TYPE_PLAIN, 1);
    // Freed outside any pass, partner goes at once, and owner's link is cleared before the call
    // returns.
    Object *partner = spawn(TYPE_LATE, 2);
    owner->link = partner;
    object_delete(partner);
    EXPECT_EQ(owner->link, nullptr);

    // Deferred deletion: the partner deletes itself during its own tick.
    Object *partner2 = spawn(TYPE_SELF_DELETE, 3);
    // The links point both ways; partner2 is freed after its own tick, owner's link to it is
    // cleared, and owner survives even though the freed object linked to it.
    owner->link = partner2;
    partner2->link = owner;
    object_update_all();
    EXPECT_EQ(owner->link, nullptr);
    EXPECT_EQ(tags(LIST_ITEM), (std::vector<int>{1}));
}

// Each freed object clears only the links that point at it, whatever else links where: several
// referrers, a referrer freed before its target, a link moved to another target, a self-link, and
// a chain freed from either end. ASan catches a link left behind in a freed object's referrers.
TEST_F(ObjectTest, FreeingClearsExactlyTheLinksToTheFreedObject) {
    struct Case {
        const char *name;
        int count;                                 // objects tagged 0 .. count-1
        std::vector<std::pair<int, int>> links;    // (from, to), set in this order
        std::vector<int> freed;                    // in this order
        std::vector<std::pair<int, int>> expected; // (from, to or -1) for the survivors
    };
    // In "moved back", object 2 links to 0, then to 1, then to 0 again; freeing 1 must leave 2 ->
    // 0. This only holds if each move drops the referrer entry for the old target.
    const Case cases[] = {
        {"three referrers", 4, {{1, 0}, {2, 0}, {3, 0}}, {0}, {{1, -1}, {2, -1}, {3, -1}}},
        {"referrer freed first", 3, {{1, 0}, {2, 0}}, {1, 0}, {{2, -1}}},
        {"middle referrer freed", 4, {{1, 0}, {2, 0}, {3, 0}}, {2}, {{1, 0}, {3, 0}}},
        {"moved link", 3, {{2, 0}, {2, 1}}, {0}, {{1, -1}, {2, 1}}},
        {"moved back", 3, {{2, 0}, {2, 1}, {2, 0}}, {1}, {{0, -1}, {2, 0}}},
        {"self link", 2, {{0, 0}, {1, 0}}, {0}, {{1, -1}}},
        {"pair", 2, {{0, 1}, {1, 0}}, {1}, {{0, -1}}},
        {"chain from its head", 4, {{1, 0}, {2, 1}, {3, 2}}, {0, 1}, {{2, -1}, {3, 2}}},
        {"chain from its tail", 4, {{1, 0}, {2, 1}, {3, 2}}, {3, 2}, {{0, -1}, {1, 0}}},
    };
    // Freed slots are set to null in the listed order, so the checks never read a freed pointer;
    // ASSERT_NE stops a case whose expected survivor was freed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Object *> objs;
        for (int i = 0; i < c.count; ++i) objs.push_back(spawn(TYPE_PLAIN, i));
        for (auto [from, to] : c.links) objs[size_t(from)]->link = objs[size_t(to)];
        for (int f : c.freed) {
            object_delete(objs[size_t(f)]);
            objs[size_t(f)] = nullptr;
        }
        for (auto [from, to] : c.expected) {
            ASSERT_NE(objs[size_t(from)], nullptr);
            EXPECT_EQ(objs[size_t(from)]->link, to < 0 ? nullptr : objs[size_t(to)]) << "from " << from;
        }
        // Clears every object between cases, because the fixture resets nothing inside the loop.
        object_delete_all();
    }
}

// A level that frees many linked objects at once: every link is cleared as its target goes, and a
// freed object leaves nothing behind in the referrers of the objects it pointed at.
TEST_F(ObjectTest, ManyLinkedObjectsFreedAtOnce) {
    // Each object i first links to i-1, then every even object moves its link to hub. Odd objects
    // keep their links to even ones, so freeing them must remove only their own entries.
    constexpr int N = 2000;
    std::vector<Object *> objs;
    for (int i = 0; i < N; ++i) {
        objs.push_back(spawn(TYPE_PLAIN, i));
        if (i) objs.back()->link = objs[size_t(i - 1)];
    }
    Object *hub = spawn(TYPE_EARLY, N);
    for (int i = 0; i < N; i += 2) objs[size_t(i)]->link = hub;
    // The even indexes 0, 2, ..., 1998 give N / 2 = 1000 referrers of hub.
    EXPECT_EQ(hub->referrers.count(), N / 2);
    for (int i = 1; i < N; i += 2) object_delete(objs[size_t(i)]);  // each the target of the next
    for (int i = 2; i < N; i += 2) EXPECT_EQ(objs[size_t(i)]->link, hub) << i;
    // objs[0] was referred to only by objs[1], and freeing objs[1] removed that entry.
    EXPECT_EQ(objs[0]->referrers.count(), 0);
    // Freeing hub must clear all 1000 links to it at once.
    object_delete(hub);
    for (int i = 0; i < N; i += 2) EXPECT_EQ(objs[size_t(i)]->link, nullptr) << i;
    object_delete_all();
}

// A copy of an object (a stand-in on the stack) links where the original did and is no one's
// target; both unhook themselves when they go.
TEST_F(ObjectTest, ACopiedObjectKeepsItsOwnLinks) {
    Object *target = spawn(TYPE_PLAIN, 1);
    Object *owner = spawn(TYPE_PLAIN, 2);
    owner->link = target;
    {
        // A copy is not registered as anyone's target, so target's referrers are not duplicated
        // onto it.
        Object copy = *target;
        EXPECT_EQ(copy.referrers.count(), 0);
        // Copying owner copies the link and registers the copy as a second referrer of target, so
        // the count goes from 1 to 2.
        Object copy_of_owner = *owner;
        EXPECT_EQ(copy_of_owner.link, target);
        EXPECT_EQ(target->referrers.count(), 2);
    }
    // The copies unregister when the block ends, leaving only owner.
    EXPECT_EQ(target->referrers.count(), 1);
    object_delete(target);
    EXPECT_EQ(owner->link, nullptr);
}

// keeper links to later, which the delete-all in tag 2's tick frees; later never ticks, and after
// the pass every list is empty, including the object that was running.
TEST_F(ObjectTest, DeleteAllDuringATickKeepsOnlyTheRunningObjectUntilItsTickEnds) {
    Object *keeper = spawn(TYPE_PLAIN, 1);
    spawn(TYPE_DELETE_ALL, 2);
    Object *later = spawn(TYPE_LATE, 3);
    keeper->link = later;
    object_update_all();
    EXPECT_EQ(trace, "1 2 ");
    for (int list = 0; list < LIST_COUNT; ++list) EXPECT_EQ(object_list_head(list), nullptr) << list;
}

// A null object and list indexes outside the range on both sides are accepted, and the lookups
// return null.
TEST_F(ObjectTest, DeleteNullAndListOutsideRange) {
    object_delete(nullptr);
    EXPECT_EQ(object_list_head(-1), nullptr);
    EXPECT_EQ(object_list_head(LIST_COUNT), nullptr);
}

// The spawn position is also stored as home_x and home_y; a new object has one health, faces left,
// is on the ground, and has no link and no frame.
TEST_F(ObjectTest, SpawnFillsTheRecord) {
    Object *obj = object_spawn(TYPE_PLAIN, 40, -8, 3);
    EXPECT_EQ(obj->type, TYPE_PLAIN);
    EXPECT_EQ(obj->list, uint32_t(LIST_ITEM));
    EXPECT_EQ(obj->home_x, 40);
    EXPECT_EQ(obj->home_y, -8);
    EXPECT_EQ(obj->health, 1u);
    EXPECT_EQ(obj->state_flags, OBJECT_FACING_LEFT);
    EXPECT_EQ(obj->contact_flags, CONTACT_GROUND);
    EXPECT_EQ(obj->link, nullptr);
    EXPECT_EQ(obj->frame, nullptr);
}

// Under these cheats an enemy and a checkpoint become OBJ_DISABLED but stay in their types' lists,
// and the enemy still raises level_enemy_count. One update empties both lists without lowering the
// count.
TEST_F(ObjectTest, NoEnemiesModeDisablesEnemiesButStillCountsThem) {
    object_set_type_table(nullptr);  // the real table: type 0 deletes itself
    settings.cheats = CHEAT_NO_ENEMIES | CHEAT_NO_CHECKPOINTS;
    Object *enemy = object_spawn(OBJ_FLAMER, 0, 0, 0);
    Object *checkpoint = object_spawn(OBJ_CHECKPOINT, 0, 0, 0);
    EXPECT_EQ(enemy->type, uint32_t(OBJ_DISABLED));
    EXPECT_EQ(enemy->list, uint32_t(LIST_ENEMY));
    EXPECT_EQ(checkpoint->type, uint32_t(OBJ_DISABLED));
    EXPECT_EQ(checkpoint->list, uint32_t(LIST_ITEM));
    EXPECT_EQ(level_enemy_count, 1u);
    object_update_all();
    EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr);
    EXPECT_EQ(object_list_head(LIST_ITEM), nullptr);
    EXPECT_EQ(level_enemy_count, 1u);
}

// Reads object_type_table directly: each listed type maps to its list, OBJ_POWER_DISPLAY has no
// tick, and OBJ_DISABLED ticks object_tick_delete.
TEST_F(ObjectTest, TypeTableRowsJoinTheirLists) {
    struct Case {
        unsigned type;
        int list;
    };
    const Case cases[] = {
        {OBJ_DISABLED, LIST_ITEM},        {OBJ_PLAYER, LIST_PLAYER},    {OBJ_POWER_DISPLAY, LIST_POWER_DISPLAY},
        {OBJ_BOMB, LIST_ENEMY},           {OBJ_MREVIL, LIST_FINAL_BOSS}, {OBJ_DRIVER, LIST_BOSS},
        {OBJ_SHIP_HULL, LIST_EFFECT},     {OBJ_MISSILE, LIST_MISSILE},  {OBJ_MISSILE_OUT, LIST_FRONT},
        {OBJ_DOOR_8, LIST_SOLID},         {OBJ_SWITCH_8, LIST_ITEM},    {OBJ_LIQUID_HAZARD, LIST_LIQUID},
        {OBJ_WARNING, LIST_DECOR},        {OBJ_SHIELD, LIST_SHIELD},    {OBJ_PLATFORM_RADAR, LIST_PROBE},
        {OBJ_SPARKLE, LIST_PARTICLE},     {OBJ_FIREBALL, LIST_PROJECTILE}, {OBJ_FLOOR_BUZZSAW, LIST_HAZARD},
    };
    for (const Case &c : cases) EXPECT_EQ(object_type_table[c.type].list, uint32_t(c.list)) << c.type;
    EXPECT_EQ(object_type_table[OBJ_POWER_DISPLAY].tick, nullptr);
    EXPECT_EQ(object_type_table[OBJ_DISABLED].tick, object_tick_delete);
}

// frames[0] lasts one update and then goes to frames[1], which loops on itself with ANIM_FOREVER;
// frames[2] lasts two updates and has no successor.
TEST_F(ObjectTest, AnimationStepping) {
    AnimFrame frames[3] = {};
    for (AnimFrame &f : frames) f.sound = -1;
    frames[0].duration = 1;
    frames[0].next = &frames[1];
    frames[1].duration = ANIM_FOREVER;
    frames[1].next = &frames[1];
    frames[2].duration = 2;
    frames[2].next = nullptr;

    Object *obj = spawn(TYPE_PLAIN, 1, 100, 100);
    object_set_anim(obj, &frames[0]);
    EXPECT_EQ(obj->frame, &frames[0]);
    object_update_all();
    EXPECT_EQ(obj->frame, &frames[1]) << "duration 1 advances at the next update";
    for (int i = 0; i < 5; ++i) object_update_all();
    EXPECT_EQ(obj->frame, &frames[1]) << "forever never advances";

    // The call is compared with the animation last requested rather than the frame now shown, so
    // asking for frames[0] again keeps frames[1].
    object_set_anim(obj, &frames[0]);
    EXPECT_EQ(obj->frame, &frames[1]) << "the animation already requested is not restarted";
    object_set_anim(obj, &frames[2]);
    EXPECT_EQ(obj->frame, &frames[2]) << "a different animation starts at its first frame";
    // Starting an animation loads frame_ticks from the duration of its first frame.
    EXPECT_EQ(obj->frame_ticks, 2);
    object_update_all();
    EXPECT_EQ(obj->frame, &frames[2]);
    // The second update uses up both ticks; with a null next, the frame becomes null.
    object_update_all();
    EXPECT_EQ(obj->frame, nullptr) << "an animation without successor ends";

    // A null animation clears both the current frame and the requested animation.
    object_set_anim(obj, nullptr);
    EXPECT_EQ(obj->frame, nullptr);
    EXPECT_EQ(obj->anim, nullptr);
    // A null object is accepted.
    object_set_anim(nullptr, &frames[0]);
}

// The 256-pixel margin is inclusive: x = -256 is near and -257 is far, and the right edge is 384 +
// 256 = 640 near and 641 far. A far object still ticks ("7 "), but its frame does not advance.
TEST_F(ObjectTest, FarObjectsKeepTheirFrameButStillTick) {
    AnimFrame frames[2] = {};
    frames[0].duration = 1;
    frames[0].next = &frames[1];
    frames[0].sound = -1;
    frames[1].duration = ANIM_FOREVER;
    frames[1].next = &frames[1];
    frames[1].sound = -1;
    struct Case {
        int x, y;
        bool far;
    };
    // The view is 384 x 240 at (0, 0); the margin is 256 pixels, inclusive.
    const Case cases[] = {
        {-256, 0, false}, {-257, 0, true}, {384 + 256, 0, false}, {384 + 257, 0, true},
        {0, -256, false}, {0, -257, true}, {0, 240 + 256, false}, {0, 240 + 257, true},
    };
    for (const Case &c : cases) {
        Object *obj = spawn(TYPE_PLAIN, 7, c.x, c.y);
        object_set_anim(obj, &frames[0]);
        EXPECT_EQ(object_is_far(obj), c.far ? 1 : 0) << c.x << "," << c.y;
        trace.clear();
        object_update_all();
        EXPECT_EQ(obj->frame, c.far ? &frames[0] : &frames[1]) << c.x << "," << c.y;
        EXPECT_EQ(trace, "7 ");
        object_delete(obj);
    }
}

// hurt_timer counts down 2 -> 1 -> 0 and stays at 0 on the third update instead of wrapping.
TEST_F(ObjectTest, HurtTimerCountsDown) {
    Object *obj = spawn(TYPE_PLAIN, 1);
    obj->hurt_timer = 2;
    object_update_all();
    EXPECT_EQ(obj->hurt_timer, 1);
    object_update_all();
    object_update_all();
    EXPECT_EQ(obj->hurt_timer, 0);
}

// Fixed values pin both the seed and the generator. Results lie in 0..n inclusive, and n = 0
// returns 0 yet still moves the state.
TEST(GameRandom, SequenceFromTheSeed) {
    game_random_seed();
    EXPECT_EQ(game_random(65535), 32520u);
    EXPECT_EQ(game_random(65535), 25344u);
    EXPECT_EQ(game_random(65535), 25178u);
    EXPECT_EQ(game_random(9), 5u);
    const uint64_t before = game_rng_state;
    EXPECT_EQ(game_random(0), 0u);
    EXPECT_NE(game_rng_state, before) << "n = 0 still advances";
    game_random_seed();
    EXPECT_EQ(game_random(65535), 32520u) << "the seed restarts the sequence";
    for (int i = 0; i < 1000; ++i) EXPECT_LE(game_random(12), 12u);
}

// Each step equals floor((value + dither) / 256): 384 + 128 = 512 gives 2, -256 + 255 = -1 gives
// -1, and 255 + 1 = 256 gives 1. INT_MAX + 255 gives 8388608, one more than INT_MAX >> 8, so the
// sum does not wrap.
TEST(GameStep, DitheredPixelSteps) {
    struct Case {
        int value;
        uint8_t dither;
        int step;
    };
    const Case cases[] = {
        {384, 0, 1}, {384, 128, 2}, {256, 255, 1}, {255, 0, 0}, {255, 1, 1},
        {-1, 0, -1}, {-256, 255, -1}, {-255, 255, 0}, {0, 255, 0},
        {2147483647, 255, 8388608},
    };
    for (const Case &c : cases) {
        game_dither = c.dither;
        EXPECT_EQ(game_step_frac(c.value), c.step) << c.value << " dither " << int(c.dither);
    }
    game_dither = 0;
    // Each game_dither_of case matches reversing the bits of the low byte: 0x1C6 keeps 0xC6 =
    // 11000110, which reverses to 01100011 = 0x63.
    EXPECT_EQ(game_dither_of(0), 0);
    EXPECT_EQ(game_dither_of(1), 0x80);
    EXPECT_EQ(game_dither_of(0x80), 0x01);
    EXPECT_EQ(game_dither_of(0x1C6), 0x63);
}

}  // namespace
