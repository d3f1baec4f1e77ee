// The editor's files where they meet the machine: a load or a save costs the level's own grid and no
// copy of it (children with a bounded address space), a device or a file whose header claims more
// than it holds allocates nothing, a grid that cannot be had is fatal error 1 and never an abort,
// saves through links and over protected files, a temporary name swapped for a link while a save
// works, a typed "../" refused by Save as by Load, and the browser's links to folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "editor/filedlg.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/paths.h"
#include "engine/core/vfs.h"
#include "engine/platform/replace.h"
#include "game/world/level.h"
#include "tests/editor/editor_fixture.h"
#include "vektest.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t MB = size_t{1} << 20;

class EditorFiles : public edtest::EditorRunning {
protected:
    // The browser's OK on `folder` and `name`, as the player gives it, in the open dialog `dialog`.
    static void browser_ok(int dialog, const std::string &folder, const std::string &name) {
        editor.dialog = dialog;
        filedlg_open();
        filedlg_change_dir(folder.c_str());
        filedlg_set_name(name.c_str());
        editor_level_load_save();
    }
    // A level of w x h with one marked cell at (w - 1, h - 1) and a spawn of (3, 2).
    static void make_level(uint32_t w, uint32_t h) {
        editor_level_new();
        editor_level_resize(THEME_CAVE, 0, static_cast<int>(h) - 8, 0, static_cast<int>(w) - 12);
        *editor_cell(w - 1, h - 1) = LevelCell{TILE_SOLID, 29, 1};
        editor_level.spawn_x = 3;
        editor_level.spawn_y = 2;
    }
    // Inside a child of run_with_headroom: no room to grow, and every hole of the heap taken but
    // `blocks` of 64 KiB (the blocks taken are never given back: the child ends).
    static void take_the_free_room(int blocks) {
        auto &held = *new std::vector<void *>;
        held.reserve(1 << 16);
        vektest::limit_headroom(0);
        while (held.size() < held.capacity())
            if (void *p = std::malloc(64 * 1024)) held.push_back(p);
            else break;
        for (int i = 0; i < blocks && !held.empty(); i++) {
            std::free(held.back());
            held.pop_back();
        }
    }
    // A file of w x h cells whose cells are all zero, made sparse: only its header takes room.
    static bool sparse_level(const std::string &path, uint32_t w, uint32_t h) {
        const uint8_t header[LEVEL_HEADER_BYTES] = {0x1A, 0x56, 0x65, 0x6B, 1, 0, uint8_t(w >> 8), uint8_t(w),
                                                    uint8_t(h >> 8), uint8_t(h), 0, 1, 0, 1, 2};
        vektest::write_file(path, std::string(reinterpret_cast<const char *>(header), sizeof header));
        std::error_code ec;
        fs::resize_file(path, LEVEL_HEADER_BYTES + uint64_t{3} * w * h, ec);
        return !ec;
    }
    static bool popup_says(TextId id) {
        return editor.popup.shown &&
               std::string(editor.popup.text) == std::string(text_table[id]) + "\n" + text_table[TEXT_EDITOR_ERROR_PRESS_KEY];
    }
    // The open level is the marked one of make_level, unchanged.
    static bool marked_level_kept(uint32_t w, uint32_t h) {
        return editor_level.width == w && editor_level.height == h && editor_cell(w - 1, h - 1)->object == 29 &&
               editor_level.spawn_x == 3;
    }
};

// A device that never ends, and a 15-byte file claiming 65535 x 65535 cells, are refused before
// anything is allocated: the load popup shows at once, well inside 32 MB, and the level stays.
TEST_F(EditorFiles, ADeviceOrAFileShorterThanItsHeaderAllocatesNothing) {
    vektest::TempDir dir;
    const uint8_t huge[LEVEL_HEADER_BYTES] = {0x1A, 0x56, 0x65, 0x6B, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    vektest::write_file(dir.file("huge.vek"), std::string(reinterpret_cast<const char *>(huge), sizeof huge));
    const struct {
        std::string folder, name;
    } cases[] = {{"/dev", "zero"}, {dir.path(), "huge.vek"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int result = vektest::run_with_headroom(32 * MB, [&] {
            make_level(20, 10);
            browser_ok(DIALOG_LOAD, c.folder, c.name);
            return popup_says(TEXT_EDITOR_ERROR_LOAD_LEVEL) && marked_level_kept(20, 10) ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << "1: no popup or the level lost, -1: a crash";
    }
}

// A save onto something that is not a plain file is refused, not renamed over it (root could
// otherwise replace /dev/full with a plain file): the save popup shows and the thing stays. A named
// pipe of the test's own stands in for the device, so that a fault here harms nothing outside.
TEST_F(EditorFiles, ASaveOntoADeviceShowsThePopupAndLeavesTheDevice) {
    vektest::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.vek").c_str(), 0666), 0);
    make_level(20, 10);
    browser_ok(DIALOG_SAVE, dir.path(), "pipe.vek");
    EXPECT_TRUE(popup_says(TEXT_EDITOR_ERROR_SAVE_LEVEL));
    EXPECT_TRUE(fs::is_fifo(dir.file("pipe.vek")));
    EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"pipe.vek"});
    EXPECT_TRUE(marked_level_kept(20, 10));
}

// A named pipe is no level: its load shows the popup at once, rather than wait in the open for
// something to write into it, and the open level stays.
TEST_F(EditorFiles, ALoadOfANamedPipeShowsThePopupAtOnce) {
    vektest::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.vek").c_str(), 0666), 0);
    const int result = vektest::run_with_headroom(256 * MB, [&] {
        alarm(10);  // a load that waits for a writer ends the child here
        make_level(20, 10);
        browser_ok(DIALOG_LOAD, dir.path(), "pipe.vek");
        return popup_says(TEXT_EDITOR_ERROR_LOAD_LEVEL) && marked_level_kept(20, 10) ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: no popup or the level lost, -1: the load waited for a writer";
    EXPECT_TRUE(fs::is_fifo(dir.file("pipe.vek")));
}

// A load reads the cells straight into the grid: the level's own size and a little more. The level
// (as large as a level may be) is large beside the free room the test process's heap already holds,
// which the limit cannot see.
TEST_F(EditorFiles, ALoadNeedsTheLevelsOwnSizeAndNoCopy) {
    vektest::TempDir dir;
    constexpr uint32_t W = 4096, H = 4096;
    ASSERT_TRUE(sparse_level(dir.file("big.vek"), W, H));
    const size_t grid = size_t{3} * W * H;
    const int result = vektest::run_with_headroom(grid + 16 * MB, [&] {
        browser_ok(DIALOG_LOAD, dir.path(), "big.vek");
        if (editor.popup.shown) return 1;
        return editor_level.width == W && editor_level.height == H && editor_level.theme == 2 &&
                       editor_cell(W - 1, H - 1)->tile == 0
                   ? 0
                   : 2;
    });
    EXPECT_EQ(result, 0) << "1: the load popup, 2: a wrong level, -1: a crash";
}

// A whole level of the most cells a level may have (4096 x 4096, 48 MiB), loaded with the heap's
// free room taken but 3 MB and no more to grow, asks for more memory than there is: fatal error 1, the
// program's own ending, never an abort. One
// row more is past what a level may have, and a whole file of 65535 x 65535 cells (12 GB) lies past
// the largest file as well: neither is read, so the load popup shows and the level stays.
TEST_F(EditorFiles, AGridThatCannotBeHadIsFatalErrorOne) {
    if (!vektest::address_space_is_measurable()) GTEST_SKIP() << "no address-space limit in this build";
    vektest::TempDir dir;
    ASSERT_TRUE(sparse_level(dir.file("all.vek"), 4096, 4096));
    const int result = vektest::run_with_headroom(32 * MB, [&] {
        take_the_free_room(48);  // room for the band of rows, not the grid
        vektest::ExitThrows guard;
        try {
            browser_ok(DIALOG_LOAD, dir.path(), "all.vek");
        } catch (const vektest::AppExit &e) {
            return e.status == 1 && std::string(app_fatal_message()) == text_table[TEXT_ERROR_BASE + ERR_NOMEMORY] ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0) << "1: no fatal error, 2: another one, -1: a crash";

    ASSERT_TRUE(sparse_level(dir.file("row_past.vek"), 4096, 4097));
    const bool huge = sparse_level(dir.file("past.vek"), 65535, 65535);
    for (const char *name : {"row_past.vek", "past.vek"}) {
        if (!huge && std::string(name) == "past.vek") continue;  // no sparse file of 12 GB here
        SCOPED_TRACE(name);
        const int past = vektest::run_with_headroom(32 * MB, [&] {
            make_level(20, 10);
            browser_ok(DIALOG_LOAD, dir.path(), name);
            return popup_says(TEXT_EDITOR_ERROR_LOAD_LEVEL) && marked_level_kept(20, 10) ? 0 : 1;
        });
        EXPECT_EQ(past, 0) << "1: no popup or the level lost, -1: a crash";
    }
}

// The largest level the level dialog makes saves and loads back whole (one the editor saved once
// failed to load); a grid past what a level may have, made by other means, is not written at all.
TEST_F(EditorFiles, TheLargestLevelSavesAndLoadsBackAndOnePastItIsNotWritten) {
    vektest::TempDir dir;
    make_level(4096, 4096);
    browser_ok(DIALOG_SAVE, dir.path(), "largest.vek");
    ASSERT_FALSE(editor.popup.shown);
    make_level(20, 10);
    browser_ok(DIALOG_LOAD, dir.path(), "largest.vek");
    ASSERT_FALSE(editor.popup.shown);
    EXPECT_TRUE(marked_level_kept(4096, 4096));

    // The grid is swapped for one a row larger, as no dialog makes it.
    editor_level_free();
    editor_level = EditorLevel{4096, 4097, 0, 0, 0, nullptr};
    editor_level.columns = static_cast<LevelCell **>(std::calloc(4096, sizeof(LevelCell *)));
    for (uint32_t c = 0; c < 4096; c++) editor_level.columns[c] = static_cast<LevelCell *>(std::calloc(4097, sizeof(LevelCell)));
    EXPECT_EQ(editor_level_save_file(dir.file("past.vek").c_str()), EDITOR_IO_LARGE);
    EXPECT_FALSE(vektest::file_exists(dir.file("past.vek")));
}

// A save goes from the grid to the file: a 4000 x 3000 level saves within 8 MB beyond its grid, and
// with no room even for the buffer of a few rows the save popup shows and the level stays.
TEST_F(EditorFiles, ASaveNeedsNoCopyOfTheLevelAndWithoutMemoryShowsThePopup) {
    vektest::TempDir dir;
    constexpr uint32_t W = 3000, H = 2000;
    const int saved = vektest::run_with_headroom(size_t{3} * W * H + 8 * MB, [&] {
        make_level(W, H);
        browser_ok(DIALOG_SAVE, dir.path(), "big.vek");
        return editor.popup.shown ? 1 : 0;
    });
    ASSERT_EQ(saved, 0) << "1: the save popup, -1: a crash";
    const std::string bytes = vektest::read_file(dir.file("big.vek"));
    ASSERT_EQ(bytes.size(), LEVEL_HEADER_BYTES + size_t{3} * W * H);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x01\x1d\x01", 3)) << "the last cell, last";
    EXPECT_EQ(bytes.substr(6, 9), std::string("\x0b\xb8\x07\xd0\x00\x03\x00\x02\x05", 9));

    if (!vektest::address_space_is_measurable()) return;
    const int starved = vektest::run_with_headroom(size_t{3} * W * H + 8 * MB, [&] {
        make_level(W, H);
        // Small allocations still work, a buffer of a megabyte does not.
        take_the_free_room(8);
        browser_ok(DIALOG_SAVE, dir.path(), "starved.vek");
        return popup_says(TEXT_EDITOR_ERROR_SAVE_LEVEL) && marked_level_kept(W, H) ? 0 : 1;
    });
    EXPECT_EQ(starved, 0) << "1: no popup or the level lost, -1: a crash";
    EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"big.vek"});
}

// Someone who may rename files in a shared level folder swaps the save's new file, once it has a name
// beside the level, for a link to another file before the rename: no byte reaches the linked file,
// the save shows its popup, the old level stays whole and the open level unchanged. Without the swap
// the same save goes through.
TEST_F(EditorFiles, ATemporaryNameSwappedForALinkWritesNothingThroughIt) {
    vektest::TempDir dir;
    make_level(20, 10);
    vektest::write_file(dir.file("level.vek"), "the old level");
    vektest::write_file(dir.file("notes.txt"), "someone's notes");
    static std::string planted;
    replace_set_named_hook([](const ReplaceJob &job) {
        planted = job.folder + "/" + job.temp_name;
        fs::remove(planted);
        fs::create_symlink("notes.txt", planted);
    });
    browser_ok(DIALOG_SAVE, dir.path(), "level.vek");
    replace_set_named_hook(nullptr);
    EXPECT_TRUE(popup_says(TEXT_EDITOR_ERROR_SAVE_LEVEL));
    EXPECT_EQ(vektest::read_file(dir.file("notes.txt")), "someone's notes");
    EXPECT_EQ(vektest::read_file(dir.file("level.vek")), "the old level");
    EXPECT_TRUE(marked_level_kept(20, 10));
    EXPECT_TRUE(fs::is_symlink(planted)) << "what was put there is not the editor's to remove";
    fs::remove(planted);
    editor_popup_close();

    browser_ok(DIALOG_SAVE, dir.path(), "level.vek");
    EXPECT_FALSE(editor.popup.shown);
    EXPECT_EQ(vektest::read_file(dir.file("level.vek")).size(), LEVEL_HEADER_BYTES + size_t{3} * 20 * 10);
    EXPECT_EQ(vektest::folder_names(dir.path()), (std::vector<std::string>{"level.vek", "notes.txt"}));
}

// A name typed with "../" saves nowhere else: the save shows its popup and writes nothing in the
// folder above the one on screen, as a load of the same name shows its own popup while that file is
// there.
TEST_F(EditorFiles, ATypedParentFolderSavesNowhereAsItLoadsNothing) {
    vektest::TempDir dir;
    fs::create_directories(dir.file("levels"));
    make_level(20, 10);
    browser_ok(DIALOG_SAVE, dir.file("levels"), "../escape.vek");
    EXPECT_TRUE(popup_says(TEXT_EDITOR_ERROR_SAVE_LEVEL));
    EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"levels"});
    EXPECT_TRUE(fs::is_empty(dir.file("levels")));
    editor_popup_close();

    browser_ok(DIALOG_SAVE, dir.path(), "escape.vek");
    ASSERT_FALSE(editor.popup.shown);
    editor_level_new();
    browser_ok(DIALOG_LOAD, dir.file("levels"), "../escape.vek");
    EXPECT_TRUE(popup_says(TEXT_EDITOR_ERROR_LOAD_LEVEL));
    EXPECT_EQ(editor_level.width, 12u) << "nothing loaded";
    editor_popup_close();
    browser_ok(DIALOG_LOAD, dir.path(), "escape.vek");
    EXPECT_FALSE(editor.popup.shown);
    EXPECT_TRUE(marked_level_kept(20, 10));
}

// A designer's levels live elsewhere and are linked in: the browser lists the linked folder as a
// folder and enters it, a link to a level as a level, and a link that leads nowhere not at all; a
// save through a link writes the file it points to and the link stays.
TEST_F(EditorFiles, LinksToFoldersAreFoldersAndASaveThroughALinkKeepsIt) {
    vektest::TempDir dir;
    make_level(20, 10);
    const std::string levels = dir.file("elsewhere/levels");
    fs::create_directories(levels);
    vfs_mount_drives();
    ASSERT_EQ(editor_level_save_file((levels + "/one.vek").c_str()), EDITOR_IO_OK);
    fs::create_directories(dir.file("work"));
    fs::create_directory_symlink(levels, dir.file("work/linked"));
    fs::create_symlink(levels + "/one.vek", dir.file("work/mine.vek"));
    fs::create_symlink(dir.file("nowhere.vek"), dir.file("work/gone.vek"));
    fs::create_directory_symlink(dir.file("nowhere"), dir.file("work/gone"));

    editor.dialog = DIALOG_LOAD;
    filedlg_open();
    filedlg_change_dir(dir.file("work").c_str());
    std::vector<std::string> folders, files;
    bool is_folder = false;
    for (int i = 0; const char *name = filedlg_entry(i, &is_folder); i++) (is_folder ? folders : files).push_back(name);
    EXPECT_EQ(folders, std::vector<std::string>{"linked"});
    EXPECT_EQ(files, std::vector<std::string>{"mine.vek"});
    filedlg_change_dir(dir.file("work/linked").c_str());
    ASSERT_NE(filedlg_entry(0, &is_folder), nullptr);
    EXPECT_STREQ(filedlg_entry(0, &is_folder), "one.vek");
    EXPECT_FALSE(is_folder);

    editor_level_new();
    browser_ok(DIALOG_LOAD, dir.file("work/linked"), "one.vek");
    EXPECT_FALSE(editor.popup.shown);
    EXPECT_TRUE(marked_level_kept(20, 10)) << "loaded through the linked folder";

    editor_level.theme = THEME_HARBOR;
    browser_ok(DIALOG_SAVE, dir.file("work"), "mine.vek");
    EXPECT_FALSE(editor.popup.shown);
    EXPECT_TRUE(fs::is_symlink(dir.file("work/mine.vek")));
    EXPECT_EQ(vektest::read_file(levels + "/one.vek")[14], char(THEME_HARBOR));
    EXPECT_EQ(vektest::folder_names(levels), std::vector<std::string>{"one.vek"});
    EXPECT_EQ(vektest::folder_names(dir.file("work")),
              (std::vector<std::string>{"gone", "gone.vek", "linked", "mine.vek"}));

    // The machine's own links: on a merged /usr, /bin and /lib are links to folders.
    editor.dialog = DIALOG_LOAD;
    filedlg_open();
    filedlg_change_dir("/");
    folders.clear();
    for (int i = 0; const char *name = filedlg_entry(i, &is_folder); i++)
        if (is_folder) folders.push_back(name);
    for (const char *root_link : {"bin", "lib"}) {
        const std::string path = std::string("/") + root_link;
        if (fs::is_symlink(path) && fs::is_directory(path)) {
            EXPECT_NE(std::find(folders.begin(), folders.end(), root_link), folders.end()) << root_link;
        }
    }
}

}  // namespace
