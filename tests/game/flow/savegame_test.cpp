// The savegame: the file's exact bytes both ways, damaged files, failed writes, unlocking over a
// scene list, the modes that must not write, the save name (also a mod's own), and the checkpoint
// the level loader takes from it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t NONE = SAVE_NO_CHECKPOINT;

struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
};

char *next_line(void *context) {
    auto *l = static_cast<Lines *>(context);
    if (l->next >= l->lines.size()) return nullptr;
    return strdup(l->lines[l->next++].c_str());
}

void use_scenes(std::vector<std::string> lines) {
    Lines l{std::move(lines)};
    scene_list_parse({next_line, &l});
}

// The fatal error code a call ends with, or 0 when it returns.
template <typename F>
int fatal_code(F call) {
    vektest::ExitThrows guard;
    try {
        call();
    } catch (const vektest::AppExit &) {
        int code = -1;
        if (std::sscanf(app_fatal_message(), "(error code %d", &code) != 1) return -1;
        return code;
    }
    return 0;
}

bool same(const Progress &a, const Progress &b) {
    return a.highest == b.highest && a.current == b.current && a.checkpoint_x == b.checkpoint_x &&
           a.checkpoint_y == b.checkpoint_y;
}

std::string show(const Progress &p) {
    char text[64];
    std::snprintf(text, sizeof text, "{%u, %u, %04X, %04X}", p.highest, p.current, p.checkpoint_x, p.checkpoint_y);
    return text;
}

void put(Progress p) { save_write(&p); }

Progress record() {
    Progress p{};
    save_get_progress(&p);
    return p;
}

class Savegame : public ::testing::Test {
protected:
    void SetUp() override {
        // The fatal codes are read from the built-in messages: no language, and none to fall back to.
        language_unload();
        language_list_free();
        tree.start();
        save_set_name("test");
        ASSERT_EQ(fatal_code(save_load), 0);
    }
    void TearDown() override {
        scene_list_free();
        settings_defaults();
        save_clear_name();
        level_set_checkpoint_source(nullptr);
    }
    std::string file() const { return tree.pref() + "test.sav"; }
    Bytes read() const {
        const std::string s = vektest::read_file(file());
        return Bytes(s.begin(), s.end());
    }
    void write(const Bytes &b) const { vektest::write_file(file(), std::string(b.begin(), b.end())); }
    vektest::DataTree tree;
};

// Worked out by hand from the layout: magic, version 01 00, check A = b10 ^ b8 ^ b12, check B =
// b11 ^ b9 ^ b13, highest, current, then the checkpoint's column and row big-endian.
const Bytes WITH_CHECKPOINT = {0x1A, 0x76, 0x45, 0x4B, 0x01, 0x00, 0x41, 0x47,
                               0x05, 0x03, 0x01, 0x23, 0x45, 0x67};
const Bytes NO_CHECKPOINT = {0x1A, 0x76, 0x45, 0x4B, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};

TEST_F(Savegame, TheFileRoundTripsByteForByte) {
    struct Case {
        const char *name;
        Progress progress;
        Bytes bytes;
    };
    const Case cases[] = {
        {"a checkpoint", {5, 3, 0x0123, 0x4567}, WITH_CHECKPOINT},
        {"no checkpoint", {1, 1, NONE, NONE}, NO_CHECKPOINT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fatal_code([&] { save_write(&c.progress); }), 0);
        EXPECT_EQ(read(), c.bytes);
        EXPECT_FALSE(vektest::file_exists(file() + ".tmp")) << "the temporary file was renamed";

        put(Progress{0, 0, NONE, NONE});
        write(c.bytes);
        save_load();
        EXPECT_TRUE(same(record(), c.progress)) << show(record());
    }
}

TEST_F(Savegame, DamagedFilesLoadAsAFreshStartWithoutAnError) {
    struct Case {
        std::string name;
        Bytes bytes;
        bool present;
    };
    std::vector<Case> cases = {
        {"no file", {}, false},
        {"an empty file", {}, true},
        {"13 bytes", Bytes(WITH_CHECKPOINT.begin(), WITH_CHECKPOINT.end() - 1), true},
    };
    const auto changed = [](size_t at, uint8_t value) {
        Bytes b = WITH_CHECKPOINT;
        b[at] = value;
        return b;
    };
    cases.push_back({"bad magic", changed(3, 0x6B), true});
    cases.push_back({"version 01 01", changed(5, 0x01), true});
    cases.push_back({"version 02 00", changed(4, 0x02), true});
    cases.push_back({"version 00 00", changed(4, 0x00), true});
    for (size_t at = 6; at < SAVE_FILE_SIZE; at++)
        cases.push_back({"byte " + std::to_string(at) + " flipped", changed(at, WITH_CHECKPOINT[at] ^ 0x10), true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(WITH_CHECKPOINT);
        save_load();
        ASSERT_TRUE(same(record(), {5, 3, 0x0123, 0x4567}));
        std::filesystem::remove(file());
        if (c.present) write(c.bytes);
        EXPECT_EQ(fatal_code(save_load), 0);
        EXPECT_TRUE(same(record(), {0, 0, NONE, NONE})) << show(record());
        // The next write replaces the damaged file.
        save_set_scene(0);
        EXPECT_EQ(read(), (Bytes{0x1A, 0x76, 0x45, 0x4B, 0x01, 0x00, 0x00, 0x00, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

// Nothing the player saved is lost when a write fails: the old file keeps every byte, no temporary
// file is left behind, and the game goes on with the new record in memory.
TEST_F(Savegame, AFailedWriteLeavesTheOldFileWhole) {
    struct Case {
        const char *name;
        bool needs_non_root;
        void (*break_it)(const std::string &folder);
        void (*mend_it)(const std::string &folder);
    };
    static rlimit saved_limit;
    const Case cases[] = {
        {"a folder that cannot be written", true, [](const std::string &f) { chmod(f.c_str(), 0555); },
         [](const std::string &f) { chmod(f.c_str(), 0755); }},
        {"a full disk (no byte may be written)", false,
         [](const std::string &) {
             std::signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &saved_limit);
             rlimit none = saved_limit;
             none.rlim_cur = 0;
             setrlimit(RLIMIT_FSIZE, &none);
         },
         [](const std::string &) {
             setrlimit(RLIMIT_FSIZE, &saved_limit);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
        {"the savegame made read-only by its owner", false,
         [](const std::string &f) { chmod((f + "/test.sav").c_str(), 0444); },
         [](const std::string &f) { chmod((f + "/test.sav").c_str(), 0644); }},
    };
    const std::string folder = tree.pref().substr(0, tree.pref().size() - 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_non_root && geteuid() == 0) {
            std::printf("skipped \"%s\": permissions do not bind root\n", c.name);
            continue;
        }
        write(WITH_CHECKPOINT);
        save_load();
        const std::vector<std::string> names = vektest::folder_names(folder);
        c.break_it(folder);
        const int code = fatal_code([] { put(Progress{9, 9, NONE, NONE}); });
        c.mend_it(folder);
        EXPECT_EQ(code, 0) << "a failed write is not an error";
        EXPECT_EQ(read(), WITH_CHECKPOINT);
        EXPECT_TRUE(same(record(), {9, 9, NONE, NONE}));
        EXPECT_EQ(vektest::folder_names(folder), names) << "no temporary file stays";
    }
}

// A savegame kept elsewhere (a synced folder) and linked into the save folder is the player's
// progress: it is read through the link and written back into the file it points to. A link that
// reads as no file (to nothing, into a missing folder, to a named pipe, to a folder) loads as a fresh
// start, and the writes that follow leave it and what it points to as they were.
TEST_F(Savegame, ALinkedSavegameIsReadAndWrittenThroughTheLink) {
    namespace fs = std::filesystem;
    const std::string kept = tree.home() + "/synced/test.sav";
    vektest::write_file(kept, std::string(WITH_CHECKPOINT.begin(), WITH_CHECKPOINT.end()));
    fs::create_symlink(kept, file());
    save_load();
    EXPECT_TRUE(same(record(), {5, 3, 0x0123, 0x4567})) << show(record());
    save_set_scene(4);
    EXPECT_TRUE(fs::is_symlink(file()));
    const std::string bytes = vektest::read_file(kept);
    ASSERT_EQ(bytes.size(), SAVE_FILE_SIZE);
    EXPECT_EQ(uint8_t(bytes[8]), 5u) << "highest";
    EXPECT_EQ(uint8_t(bytes[9]), 4u) << "current";

    for (const vektest::UnreadableLink &c : vektest::unreadable_links()) {
        SCOPED_TRACE(c.what);
        const std::string target = tree.home() + "/synced/" + c.name;
        c.arrange(target);
        fs::remove(file());
        fs::create_symlink(target, file());
        save_load();
        EXPECT_TRUE(same(record(), {0, 0, NONE, NONE})) << show(record());
        save_set_scene(2);
        EXPECT_EQ(fs::read_symlink(file()), target);
        EXPECT_TRUE(c.unchanged(target));
    }
}

// A savegame the player may write but not read loads as a fresh start, but what it holds was never
// seen: the writes that follow keep it, and once it can be read its progress is there. As root it is
// tried without the capabilities that let root read it.
TEST_F(Savegame, ASavegameThatCannotBeReadIsKept) {
    write(WITH_CHECKPOINT);
    chmod(file().c_str(), 0200);
    const std::string folder = tree.pref().substr(0, tree.pref().size() - 1);
    const std::vector<std::string> names = vektest::folder_names(folder);
    const int child = vektest::run_as_player([] {
        save_load();
        if (!same(record(), {0, 0, NONE, NONE})) return 1;
        save_set_scene(0);
        save_next_scene();
        return 0;
    });
    chmod(file().c_str(), 0600);
    EXPECT_EQ(child, 0) << "1: the unreadable file was read";
    EXPECT_EQ(read(), WITH_CHECKPOINT);
    save_load();
    EXPECT_TRUE(same(record(), {5, 3, 0x0123, 0x4567})) << show(record());
    EXPECT_EQ(vektest::folder_names(folder), names);
}

// A savegame its reader did not read (one past the largest file the game reads: its progress was
// never seen) loads as a fresh start and is kept by the writes that follow.
TEST_F(Savegame, ASavegameItsReaderRefusedIsKept) {
    write(WITH_CHECKPOINT);
    std::filesystem::resize_file(file(), FILE_SIZE_MAX + 1);
    save_load();
    EXPECT_TRUE(same(record(), {0, 0, NONE, NONE})) << show(record());
    save_set_scene(0);
    save_next_scene();
    EXPECT_EQ(std::filesystem::file_size(file()), FILE_SIZE_MAX + 1);
    std::ifstream in(file(), std::ios::binary);
    char head[SAVE_FILE_SIZE] = {};
    in.read(head, sizeof head);
    EXPECT_EQ(Bytes(head, head + sizeof head), WITH_CHECKPOINT);
    std::filesystem::remove(file());
}

TEST_F(Savegame, StartingScenesUnlocksUpToTheNextPlayableOne) {
    use_scenes({"level a \"A\"", "cutscene b \"B\"", "level c \"C\"", "cutscene d \"D\"", "cutscene e \"E\"",
                "level f \"F\"", "bonus g \"G\"", "cutscene h \"H\"", "end"});
    enum Call { SET_SCENE, NEXT_SCENE };
    struct Case {
        const char *name;
        Progress before;
        Call call;
        unsigned scene;
        Progress after;
    };
    const Case cases[] = {
        {"the first level", {0, 0, NONE, NONE}, SET_SCENE, 0, {0, 0, NONE, NONE}},
        {"a cutscene unlocks the level after it", {0, 0, NONE, NONE}, SET_SCENE, 1, {2, 1, NONE, NONE}},
        {"two cutscenes in a row", {2, 2, NONE, NONE}, SET_SCENE, 3, {5, 3, NONE, NONE}},
        {"no level after it: up to the last entry", {6, 6, NONE, NONE}, SET_SCENE, 7, {8, 7, NONE, NONE}},
        {"highest never drops", {6, 6, NONE, NONE}, SET_SCENE, 2, {6, 2, NONE, NONE}},
        {"the same scene keeps its checkpoint", {5, 2, 3, 4}, SET_SCENE, 2, {5, 2, 3, 4}},
        {"another scene clears it", {5, 2, 3, 4}, SET_SCENE, 5, {5, 5, NONE, NONE}},
        {"the goal: the next entry, a cutscene", {0, 0, 7, 1}, NEXT_SCENE, 0, {2, 1, NONE, NONE}},
        {"the goal: the next entry, a bonus level", {5, 5, NONE, NONE}, NEXT_SCENE, 0, {6, 6, NONE, NONE}},
        {"the goal of the last level: the end", {8, 7, NONE, NONE}, NEXT_SCENE, 0, {8, 8, NONE, NONE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        save_write(&c.before);
        if (c.call == SET_SCENE) {
            save_set_scene(c.scene);
        } else {
            save_next_scene();
        }
        EXPECT_TRUE(same(record(), c.after)) << show(record());
        uint8_t expected[SAVE_FILE_SIZE];
        save_encode(c.after, expected);
        EXPECT_EQ(read(), Bytes(expected, expected + SAVE_FILE_SIZE));
    }
    put(Progress{1, 4, NONE, NONE});
    EXPECT_EQ(record().highest, 4) << "highest is at least current after every write";
}

TEST_F(Savegame, ModesThatMustNotWriteLeaveTheFileAlone) {
    use_scenes({"level a \"A\"", "level b \"B\"", "level c \"C\"", "end"});
    struct Case {
        const char *name;
        uint8_t mode;
        uint8_t cheats;
        bool reads_fresh;  // the progress reads as a fresh start
    };
    const Case cases[] = {
        {"replaying", MODE_REPLAY, 0, true},
        {"the level-select cheat", 0, CHEAT_LEVEL_SELECT, false},
        {"recording (the load switches level select on)", MODE_RECORD, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(WITH_CHECKPOINT);
        settings_defaults();
        save_set_name("test");
        settings.mode = c.mode;
        settings.cheats = c.cheats;
        if (!(c.mode & MODE_REPLAY)) {
            save_load();
            EXPECT_TRUE(same(record(), {3, 0, NONE, NONE})) << "every scene, no file read: " << show(record());
        }
        if (c.reads_fresh) {
            EXPECT_TRUE(same(record(), {0, 0, NONE, NONE})) << show(record());
        }
        save_set_scene(2);
        save_next_scene();
        put(Progress{1, 1, 2, 2});
        save_write(nullptr);
        EXPECT_EQ(read(), WITH_CHECKPOINT);
        EXPECT_FALSE(vektest::file_exists(file() + ".tmp"));
    }
    settings_defaults();
}

TEST_F(Savegame, TheSaveNameAndItsAbsence) {
    struct Case {
        const char *name;
        std::string savename;
        const char *path;
    };
    const Case cases[] = {
        {"the shipped name", "vek", "savedata/vek.sav"},
        {"lower-cased", "Mini_Vek2", "savedata/mini_vek2.sav"},
        {"31 characters", std::string(31, 'a'), nullptr},
        {"32 characters", std::string(32, 'a'), ""},
        {"a minus sign", "mini-vek", ""},
        {"a dot", "vek.old", ""},
        {"a path", "../vek", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        save_set_name(c.savename.c_str());
        const std::string expected = c.path ? c.path : "savedata/" + c.savename + ".sav";
        EXPECT_EQ(std::string(save_get_path()), expected);
        EXPECT_EQ(fatal_code(save_load), expected.empty() ? ERR_BADSAVEGAME : 0);
    }
    save_set_name("test");
    save_clear_name();
    EXPECT_STREQ(save_get_path(), "");
    EXPECT_EQ(fatal_code([] { save_write(nullptr); }), ERR_BADSAVEGAME);
    EXPECT_EQ(fatal_code([] { save_set_scene(0); }), ERR_BADSAVEGAME);
    settings.mode = MODE_REPLAY;
    EXPECT_EQ(fatal_code([] { save_write(nullptr); }), 0) << "while replaying nothing at all happens";
    settings.mode = 0;
}

// A mod with its own campaign clears the save name; its tuning patch names its own savegame, so the
// main one is never touched.
TEST(SavegameMods, AModWithItsOwnSaveNameKeepsTheMainSavegame) {
    vektest::DataTree tree;
    tree.write("system/tweaks.ini", "[system]\nsavename = vek\n");
    tree.start();
    ASSERT_STREQ(save_get_path(), "savedata/vek.sav");
    const std::string mod = tree.root() + "/mini";
    std::filesystem::create_directories(mod + "/system");
    vektest::write_file(mod + "/system/scenes", "level one \"Mini\"\nlevel two \"Mini Two\"\nend\n");
    vektest::write_file(mod + "/system/tweaks.ini.patch", "[system]\nsavename = minivek\n");
    vfs_add_mod(mod.c_str());
    vfs_mount_mods();
    EXPECT_STREQ(save_get_path(), "savedata/minivek.sav");
    save_load();
    save_set_scene(1);
    EXPECT_TRUE(vektest::file_exists(tree.pref() + "minivek.sav"));
    EXPECT_FALSE(vektest::file_exists(tree.pref() + "vek.sav"));
    save_clear_name();
    level_set_checkpoint_source(nullptr);
    settings_defaults();
}

// The level loader takes the savegame's checkpoint at a campaign load; one outside the map is
// ignored and the level starts at its spawn.
TEST_F(Savegame, TheLevelLoadStartsAtTheSavedCheckpoint) {
    struct Case {
        const char *name;
        uint16_t column, row;
        int x, y;
    };
    const Case cases[] = {
        {"no checkpoint: the spawn", NONE, NONE, 2 * 32 + 16, 7 * 32 + 16},
        {"checkpoint (5, 3)", 5, 3, 176, 112},
        {"checkpoint (500, 500) outside the map", 500, 500, 2 * 32 + 16, 7 * 32 + 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(Progress{0, 0, c.column, c.row});
        write(read());
        save_load();
        LevelData data{};
        data.width = 20;
        data.height = 10;
        data.spawn_x = 2;
        data.spawn_y = 7;
        data.theme = THEME_SEWER;
        data.cells.assign(200, LevelCell{});
        level_clear_checkpoint();
        object_clear_lists();
        level_build(data, LEVEL_FROM_FILE, "levels/test.vek");
        const Object *player = object_list_head(LIST_PLAYER);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->x, c.x);
        EXPECT_EQ(player->y, c.y);
        object_delete_all();
        level_free();
    }
}

}  // namespace
