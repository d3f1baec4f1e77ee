// Every route in data/routes played through the in-game state with the shipped data: the level ends
// the way the route's "end" line says (the goal touched, or the boss beaten) with the object-state
// hash stored beside it, so a change of any behaviour on a level's way shows here. A failure names
// the step and the hash the run reached: check the level still plays, then store the new hash with
// routerun --write-hash.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game/flow/replay.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/campaign/campaign_fixture.h"

namespace {

class RouteRun : public campaigntest::ShippedCampaign, public testing::WithParamInterface<std::string> {};

TEST_P(RouteRun, EndsItsLevelAsItSaysWithItsHash) {
    route::Route r;
    ASSERT_TRUE(campaigntest::load_route(GetParam(), &r));
    EXPECT_EQ(r.scene, GetParam()) << "a route is named after its level";
    ASSERT_TRUE(r.end == route::END_GOAL || r.end == route::END_BOSS) << "no \"end goal\" or \"end boss\" line";
    ASSERT_TRUE(r.has_hash) << "no \"hash\" line";
    ASSERT_LT(route::scene_index(r.scene), scene_count()) << "not a level of the scene list";

    const route::Outcome out = route::play(r);
    EXPECT_STREQ(route::END_NAMES[out.end], route::END_NAMES[r.end]) << "at step " << out.step;
    EXPECT_EQ(route::hash_text(out.hash), route::hash_text(r.hash)) << "at step " << out.step;
    EXPECT_LE(out.step, route::total_steps(r) + route::GRACE_STEPS);
}

// Every checkpoint a level places is on its way: its route's player takes each of them (the player's
// respawn point moves onto it), so none sits out of reach or off the path a player walks.
TEST_P(RouteRun, TakesEveryCheckpointOfItsLevel) {
    route::Route r;
    ASSERT_TRUE(campaigntest::load_route(GetParam(), &r));
    std::set<std::pair<int, int>> placed, taken;
    route::play(r, [&](int step) {
        const Object *p = route::player();
        if (step == 0)
            for (int list = 0; list < LIST_COUNT; ++list)
                for (const Object *o = object_list_head(list); o; o = o->next)
                    if (o->type == OBJ_CHECKPOINT) placed.insert({o->x, o->y});
        if (p && placed.count({p->home_x, p->home_y})) taken.insert({p->home_x, p->home_y});
    });
    for (const auto &[x, y] : placed)
        EXPECT_TRUE(taken.count({x, y})) << "the checkpoint at cell " << x / LEVEL_CELL_PIXELS << ","
                                         << y / LEVEL_CELL_PIXELS << " is never taken";
}

INSTANTIATE_TEST_SUITE_P(Shipped, RouteRun, testing::ValuesIn(campaigntest::route_names()),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

// The player of the routes itself, on a small case: an edge of a key is a press only on the step it
// goes down, and steps past the route hold no key.
TEST(RouteFormat, ReadsTheInputListAndItsEndAndHashLines) {
    route::Route r;
    std::string error;
    ASSERT_TRUE(route::parse("# a comment\nscene park_gate\ndifficulty 2\n10 r\n5 rj # jump\n3 -\nend boss\n"
                             "hash 00ff00ff00ff00ff\n",
                             &r, &error))
        << error;
    EXPECT_EQ(r.scene, "park_gate");
    EXPECT_EQ(r.difficulty, 2);
    ASSERT_EQ(r.segments.size(), 3u);
    EXPECT_EQ(r.segments[1].bits, REPLAY_RIGHT | REPLAY_JUMP);
    EXPECT_EQ(r.end, route::END_BOSS);
    EXPECT_EQ(r.hash, 0x00ff00ff00ff00ffull);
    EXPECT_EQ(route::total_steps(r), 18);
    EXPECT_EQ(route::bits_at(r, 9), REPLAY_RIGHT);
    EXPECT_EQ(route::bits_at(r, 10), REPLAY_RIGHT | REPLAY_JUMP);
    EXPECT_EQ(route::bits_at(r, 18), 0);

    const struct {
        const char *text;
        const char *why;
    } bad[] = {
        {"difficulty 1\n10 r\n", "no scene line"},
        {"scene a\n10 x\n", "a key outside u d l r j"},
        {"scene a\n0 r\n", "a run of no steps"},
        {"scene a\n10 r j\n", "keys split into two words"},
        {"scene a\ndifficulty 3\n", "difficulty above 2"},
        {"scene a\nend exit\n", "an end other than goal or boss"},
        {"scene a\nhash 12zz\n", "a hash that is not hex"},
    };
    for (const auto &c : bad) EXPECT_FALSE(route::parse(c.text, &r, &error)) << c.why;

    const std::string rewritten = route::with_hash("scene a\nhash 1\n10 r\nhash 2\n", 0xabc);
    EXPECT_EQ(rewritten, "scene a\nhash 0000000000000abc\n10 r\n");
    EXPECT_EQ(route::with_hash("scene a\n", 1), "scene a\nhash 0000000000000001\n");
}

TEST(RouteFormat, APressIsTheStepAKeyGoesDown) {
    route::Route r;
    ASSERT_TRUE(route::parse("scene a\n2 j\n1 rj\n1 -\n1 j\n", &r, nullptr));
    input_state = {};
    uint8_t previous = 0;
    const int pressed[] = {1, 0, 0, 0, 1};
    for (int step = 0; step < 5; ++step) {
        const uint8_t bits = route::bits_at(r, step);
        route::set_actions(bits, previous);
        previous = bits;
        EXPECT_EQ(input_state.pressed[ACTION_JUMP], pressed[step]) << "step " << step;
        EXPECT_EQ(input_state.held[ACTION_JUMP], (bits & REPLAY_JUMP) ? 1 : 0) << "step " << step;
    }
    input_state = {};
}

}  // namespace

