// The scene list: parsing good lists and each fatal error, cutscene titles, scene start, and the
// shipped scene list with the levels it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "vektest.h"

namespace {

// Feeds a fixed list of strings to the scene parser one line at a time; next is the index of the
// next string to hand out.
struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
};

// The line callback given to scene_list_parse with a Lines as context: each call returns a fresh
// strdup copy of the next string, and nullptr once all are used, which ends the list.
char *next_line(void *context) {
    auto *l = static_cast<Lines *>(context);
    if (l->next >= l->lines.size()) return nullptr;
    return strdup(l->lines[l->next++].c_str());
}

// The parse's fatal code, or 0.
int parse(std::vector<std::string> lines) {
    Lines l{std::move(lines)};
    // The guard is held over the parse so that a fatal error ends as the vektest::AppExit caught
    // below instead of ending the test program.
    vektest::ExitThrows guard;
    try {
        scene_list_parse({next_line, &l});
    } catch (const vektest::AppExit &) {
        int code = -1;
        // No language is loaded in the tests, so the message is the built-in "(error code N)".
        if (std::sscanf(app_fatal_message(), "(error code %d", &code) != 1) return -1;
        return code;
    }
    return 0;
}

// The title reader installed in SetUp: only paths starting with the 16 characters
// "cutscenes/intro." give a title, so an unquoted "cutscene intro" gets "The Beginning" while
// "cutscene missing" falls back to its own name.
char *title_from_text(const char *path) {
    if (std::strncmp(path, "cutscenes/intro.", 16) == 0) return strdup("The Beginning");
    return nullptr;
}

// Turns a possibly null C string into a comparable std::string, because building a std::string
// from nullptr is undefined.
std::string text(const char *s) { return s ? s : "(null)"; }

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        // Language 0 lets cutscene titles be looked up; NoLanguageMeansNoCutsceneTitles sets -1 to
        // turn them off.
        settings.language = 0;
        scene_set_title_reader(title_from_text);
        fade_reset();
    }
    void TearDown() override {
        scene_set_title_reader(nullptr);
        scene_list_free();
        fade_reset();
    }
};

TEST_F(Scenes, GoodLists) {
    // Comments, empty lines and lines of spaces make no entries, so the count stays 0.
    ASSERT_EQ(parse({"# only comments", "", "   ", "# more"}), 0);
    EXPECT_EQ(scene_count(), 0u);

    ASSERT_EQ(parse({"level One \"First Steps\"", "bonus extra \"Bonus\"", "cutscene intro",
                     "cutscene outro \"Fixed\"", "cutscene missing", "level two \"Second\" # note",
                     "end of the road"}),
              0);
    // One entry per line; "end of the road" still parses as an end entry. Level numbers count
    // level entries only: "one" is 1 and "two" is 2, while the bonus and the cutscenes get 0.
    ASSERT_EQ(scene_count(), 7u);
    struct Row {
        unsigned kind;
        const char *name, *title;
        unsigned number;
    };
    const Row rows[] = {
        {SCENE_LEVEL, "one", "First Steps", 1}, {SCENE_BONUS, "extra", "Bonus", 0},
        {SCENE_CUTSCENE, "intro", "The Beginning", 0}, {SCENE_CUTSCENE, "outro", "Fixed", 0},
        {SCENE_CUTSCENE, "missing", "missing", 0}, {SCENE_LEVEL, "two", "Second", 2},
        {SCENE_END, nullptr, nullptr, 0},
    };
    for (unsigned i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene_kind_at(i), rows[i].kind);
        EXPECT_EQ(scene_level_number_at(i), rows[i].number);
        EXPECT_EQ(text(scene_name_at(i)), text(rows[i].name));
        EXPECT_EQ(text(scene_title_at(i)), text(rows[i].title));
    }
    // Past the last entry the kind reads as 0 and the name as null.
    EXPECT_EQ(scene_kind_at(7), 0u);
    EXPECT_EQ(scene_name_at(99), nullptr);
}

TEST_F(Scenes, NoLanguageMeansNoCutsceneTitles) {
    settings.language = -1;
    ASSERT_EQ(parse({"cutscene intro", "cutscene outro \"Fixed\""}), 0);
    EXPECT_EQ(scene_title_at(0), nullptr);
    EXPECT_EQ(scene_title_at(1), nullptr);
}

TEST_F(Scenes, BadLists) {
    // 255 entries are the most a list may hold. The 256th fails with ERR_NUMSCENES even when its
    // text, "nonsense", would otherwise fail with ERR_LOADSCENES.
    std::vector<std::string> full(255, "end");
    std::vector<std::string> over = full;
    over.push_back("end");
    std::vector<std::string> over_bad = full;
    over_bad.push_back("nonsense");
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        int code;
    };
    const Case cases[] = {
        {"255 entries", full, 0},
        {"a 256th entry", over, ERR_NUMSCENES},
        {"a 256th line is counted before it is read", over_bad, ERR_NUMSCENES},
        {"capital keyword", {"Level a \"A\""}, ERR_LOADSCENES},
        {"added letter", {"levels a \"A\""}, ERR_LOADSCENES},
        {"level with two words", {"level a"}, ERR_LOADSCENES},
        {"level with four words", {"level a \"A\" x"}, ERR_LOADSCENES},
        {"bonus with two words", {"bonus a"}, ERR_LOADSCENES},
        {"cutscene with one word", {"cutscene"}, ERR_LOADSCENES},
        {"cutscene with four words", {"cutscene a \"A\" x"}, ERR_LOADSCENES},
        {"bad name", {"level a-b \"A\""}, ERR_LOADSCENES},
        {"name of 33 characters", {"level " + std::string(33, 'a') + " \"A\""}, ERR_LOADSCENES},
        {"quoting error", {"level a \"A"}, ERR_LOADSCENES},
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.lines), c.code) << c.name;
}

TEST_F(Scenes, StartPicksTheState) {
    ASSERT_EQ(parse({"level a \"A\"", "cutscene b \"B\"", "bonus c \"C\"", "end"}), 0);
    struct Case {
        unsigned index;
        int state;
    };
    // Index 3 is the end entry and index 4 lies past the list; both lead to the title.
    const Case cases[] = {{0, STATE_INGAME}, {1, STATE_CUTSCENE}, {2, STATE_INGAME}, {3, STATE_TITLE}, {4, STATE_TITLE}};
    for (const Case &c : cases) {
        fade_reset();
        // The checkpoint and replay mode are set before each start, so the test can see
        // scene_start clear the respawn to -1 for level and bonus scenes only, and drop replay
        // mode for every kind.
        level_set_checkpoint(100, 100);
        settings.mode = MODE_REPLAY;
        EXPECT_EQ(scene_start(c.index), 1);
        EXPECT_EQ(fade_pending_state, c.state) << c.index;
        EXPECT_EQ(settings.mode & MODE_REPLAY, 0);
        EXPECT_EQ(scene_get_current(), c.index);
        int x, y;
        level_get_respawn(&x, &y);
        EXPECT_EQ(x, c.state == STATE_INGAME ? -1 : 100) << c.index;
    }
    fade_reset();
    // From index 4 the next scene is 5, beyond the four entries, so kind and name read as past the
    // end.
    EXPECT_EQ(scene_next(), 1);
    EXPECT_EQ(scene_get_current(), 5u);
    EXPECT_EQ(scene_kind(), 0u);
    EXPECT_EQ(scene_name(), nullptr);
    // A fade-out carries a choice already made: it leaves everything as it was.
    EXPECT_EQ(scene_start(0), 0);
    EXPECT_EQ(scene_get_current(), 5u);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    // A screen still fading in gives way: a press made as it appears is kept.
    fade_reset();
    fade_in_start();
    EXPECT_EQ(scene_start(1), 1);
    EXPECT_EQ(fade_mode, FADE_OUT);
    EXPECT_EQ(fade_pending_state, STATE_CUTSCENE);
    settings.mode = 0;
}

// Reads the shipped file one line per call and returns nullptr at the end of the stream.
char *line_from_stream(void *context) {
    std::string line;
    if (!std::getline(*static_cast<std::ifstream *>(context), line)) return nullptr;
    return strdup(line.c_str());
}

TEST(ShippedData, SceneListAndEveryLevelLoad) {
    std::ifstream file(std::string(VEK_OUTPUT_DIR) + "/system/scenes");
    ASSERT_TRUE(file) << "system/scenes is not built";
    {
        vektest::ExitThrows guard;
        scene_list_parse({line_from_stream, &file});
    }
    ASSERT_GT(scene_count(), 0u);
    bool ends = false;
    for (unsigned i = 0; i < scene_count(); ++i) {
        const unsigned kind = scene_kind_at(i);
        if (kind == SCENE_END) ends = true;
        // Only level and bonus entries name a file under levels/.
        if (kind != SCENE_LEVEL && kind != SCENE_BONUS) continue;
        const std::string path = std::string(VEK_OUTPUT_DIR) + "/levels/" + scene_name_at(i) + ".vek";
        const std::string bytes = vektest::read_file(path);
        LevelData level{};
        ASSERT_EQ(level_parse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &level), LEVEL_OK) << path;
        bool goal = false;
        for (const LevelCell &cell : level.cells) {
            EXPECT_LT(cell.tile, TILE_TYPE_COUNT) << path;
            const int type = level_object_type(cell.object);
            // A level ends at its goal, a vehicle boss, the ship stage or the final fight.
            goal = goal || type == OBJ_GOAL || (type >= int(OBJ_BOSS_SPAWN_1) && type <= int(OBJ_BOSS_SPAWN_6)) ||
                   type == OBJ_SHIP;
        }
        EXPECT_TRUE(goal) << path << " has no goal and no boss";
        // The cell directly below the spawn in the row-major grid; for example a spawn at (2, 7)
        // in a width-20 level gives 2 + 20 * 8 = 162. The assert stops the lookup when the spawn
        // sits on the bottom row.
        const size_t below = size_t(level.spawn_x) + size_t(level.width) * (level.spawn_y + 1u);
        ASSERT_LT(below, level.cells.size()) << path;
        EXPECT_EQ(level.cells[below].tile, TILE_SOLID) << path << ": the spawn cell needs a floor";
    }
    EXPECT_TRUE(ends) << "the campaign has no end entry";
    // No fixture runs here, so the parsed list is freed by hand.
    scene_list_free();
}

}  // namespace
