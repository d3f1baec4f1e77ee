// The editor's dialogs, driven through the editor's tick with scripted mouse and keys: the palette
// geometry and picks, the level info dialog's margins and disabled buttons, the help pages, the
// popup's box, and the file browser over a temporary folder tree (listing, focus and list keys, the
// name field's UTF-8 editing, one click fills the name and a second opens, failures show the popup).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/edit_map.h"
#include "editor/editor.h"
#include "editor/filedlg.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "tests/editor/editor_fixture.h"
#include "vektest.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 384;
constexpr int H = 240;
constexpr int CX = 192;
constexpr int CY = 120;

class DialogTest : public edtest::EditorFixture {
protected:
    void SetUp() override {
        const char *home = std::getenv("HOME");
        old_home_ = home ? home : "";
        home_ = tmp_.file("home");
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        editor_start(W, H);
    }
    void TearDown() override {
        editor_stop();
        vfs_unmount_drives();
        clear_input();
        if (input_text_active()) input_text_stop();
        setenv("HOME", old_home_.c_str(), 1);
    }

    // One tick of the editor; this tick's edges are gone afterwards.
    static void tick() {
        editor_tick();
        input_state.mouse_flags &= static_cast<uint8_t>(~(MOUSE_CLICK | MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN));
        input_state.menu_bits = 0;
        input_state.list_nav_bits = 0;
        input_state.edit_cmd_bits2 = 0;
        input_state.edit_keys = 0;
        std::free(input_state.text);
        input_state.text = nullptr;
    }
    static void idle(int ticks) {
        for (int i = 0; i < ticks; i++) tick();
    }
    static void point(int x, int y) {
        input_state.mouse_x = x;
        input_state.mouse_y = y;
        input_state.mouse_flags |= MOUSE_INSIDE;
    }
    // Press and release at (x, y): the press is the click; a button acts on the release (an
    // auto-repeat one in the tick after the press); then the repeat countdown runs out.
    static void click(int x, int y) {
        point(x, y);
        input_state.mouse_flags |= MOUSE_CLICK | MOUSE_LEFT;
        tick();
        tick();
        input_state.mouse_flags &= static_cast<uint8_t>(~MOUSE_LEFT);
        tick();
        idle(EDITOR_REPEAT_TICKS);
    }
    static void click_button(int id) {
        const EditorButton &b = editor_buttons.button[id];
        ASSERT_NE(b.x1, BUTTON_HIDDEN) << "button " << id << " is not shown";
        click((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    }
    static void keys(uint8_t nav, bool up = false) {
        input_state.list_nav_bits = nav;
        if (up) input_state.edit_cmd_bits2 = LIST_UP;
        tick();
    }
    static void type(const char *text) {
        input_state.text = strdup(text);
        tick();
    }
    static void text_key(uint8_t key) {
        input_state.edit_keys = key;
        tick();
    }
    static void escape() {
        input_state.menu_bits = MENU_CANCEL;
        tick();
    }
    static std::string name_field() { return filedlg_name_text() ? filedlg_name_text() : ""; }
    static std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (int i = 0; i < filedlg_state().files.count; i++) out.push_back(filedlg_entry(i, nullptr));
        return out;
    }
    static void click_file_row(int row) { click(50, 56 + 16 * row + 5); }
    static void click_place_row(int row) { click(W - 60, 56 + 16 * row + 5); }

    vektest::TempDir tmp_;
    std::string home_;
    std::string old_home_;
};

void touch(const std::string &path, const std::string &content = "x") { vektest::write_file(path, content); }

// --- palettes ---

struct PaletteCase {
    const char *name;
    int kind;
    int group;  // object group button 48 + group, or -1
    int count;
    int first_x, first_y, last_x, last_y;
    std::vector<int> first_row;
};

TEST_F(DialogTest, PaletteGeometryCentresEachBlockOfCells) {
    const PaletteCase cases[] = {
        {"tiles", PALETTE_TILES, -1, 16, 76, 64, 236, 144, {0, 1, 2, 3, 5, 4}},
        {"items", PALETTE_OBJECTS, 0, 14, 136, 64, 276, 144, {15, 16, 26, 32, 65}},
        {"scenery", PALETTE_OBJECTS, 1, 10, 156, 64, 236, 144, {11, 12, 13, 14}},
        {"enemies", PALETTE_OBJECTS, 2, 14, 156, 44, 256, 164, {1, 2, 3, 4}},
        {"hazards", PALETTE_OBJECTS, 3, 14, 156, 44, 236, 164, {33, 28, 53, 36}},
        {"switches", PALETTE_OBJECTS, 4, 16, 156, 44, 276, 164, {37, 38, 39, 40}},
    };
    for (const PaletteCase &t : cases) {
        SCOPED_TRACE(t.name);
        editor.palette_kind = t.kind;
        click_button(BTN_SELECT);
        ASSERT_EQ(editor.dialog, t.kind == PALETTE_TILES ? DIALOG_TILES : DIALOG_OBJECTS);
        for (int k = 0; k < 5; k++) {
            const EditorButton &b = editor_buttons.button[48 + k];
            if (t.kind == PALETTE_TILES) {
                EXPECT_EQ(b.x1, BUTTON_HIDDEN) << "the tile palette has no buttons";
            } else {
                EXPECT_EQ(b.x1, CX - 160);
                EXPECT_EQ(b.y1, CY - 48 + 20 * k);
                EXPECT_EQ(b.x2, CX - 65);
                EXPECT_EQ(b.y2, CY - 33 + 20 * k);
            }
        }
        if (t.group > 0) click_button(48 + t.group);
        ASSERT_EQ(editor.dialog, t.kind == PALETTE_TILES ? DIALOG_TILES : DIALOG_OBJECTS) << "still open";
        int count = 0;
        const PaletteCell *cells = editor_palette_cells(&count);
        ASSERT_EQ(count, t.count);
        EXPECT_EQ(cells[0].x, t.first_x);
        EXPECT_EQ(cells[0].y, t.first_y);
        EXPECT_EQ(cells[count - 1].x, t.last_x);
        EXPECT_EQ(cells[count - 1].y, t.last_y);
        for (size_t j = 0; j < t.first_row.size(); j++) EXPECT_EQ(cells[j].value, t.first_row[j]) << "cell " << j;
        // The block is centred: as far from the centre line on the left as on the right.
        const int cx = t.kind == PALETTE_TILES ? CX : CX + 40;
        int left = 1000, right = -1000, top = 1000, bottom = -1000;
        for (int i = 0; i < count; i++) {
            left = std::min(left, int{cells[i].x});
            right = std::max(right, cells[i].x + 31);
            top = std::min(top, int{cells[i].y});
            bottom = std::max(bottom, cells[i].y + 31);
            EXPECT_EQ(cells[i].sprite == nullptr, cells[i].value == 0) << "cell " << i;
        }
        EXPECT_EQ(cx - left, right + 1 - cx);
        EXPECT_EQ(CY - top, bottom + 1 - CY);
        escape();
        EXPECT_EQ(editor.dialog, DIALOG_NONE);
    }
}

TEST_F(DialogTest, PalettePicksTheClickedCellAndCancelKeepsTheSelection) {
    // The first tile cell is tile 0, the eraser.
    editor.palette_kind = PALETTE_TILES;
    editor.tile = 7;
    click_button(BTN_SELECT);
    int count = 0;
    const PaletteCell *cells = editor_palette_cells(&count);
    point(cells[4].x + 3, cells[4].y + 30);
    tick();
    EXPECT_EQ(editor_palette_hovered(), 4);
    point(cells[0].x + 31, cells[0].y + 31);
    input_state.mouse_flags |= MOUSE_CLICK;
    tick();
    EXPECT_EQ(editor.tile, 0u);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_NE(editor_buttons.button[BTN_SELECT].x1, BUTTON_HIDDEN) << "the toolbar is back";

    // A click between two cells picks nothing; Escape leaves the tile as it was.
    editor.tile = 9;
    click_button(BTN_SELECT);
    click(cells[0].x + 35, cells[0].y + 10);
    EXPECT_EQ(editor.dialog, DIALOG_TILES);
    escape();
    EXPECT_EQ(editor.tile, 9u);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);

    // Escape and a click on a cell in one tick: the palette closes and the click still picks from the
    // palette that was open, a tile of the tile palette and an object of the object palette, and the
    // selection of the other kind stays.
    const struct {
        int kind;
        uint32_t tile, object_pos;  // afterwards
    } picks[] = {{PALETTE_TILES, 2, 5}, {PALETTE_OBJECTS, 9, 3}};
    for (const auto &pick : picks) {
        editor.palette_kind = pick.kind;
        editor.tile = 9;
        editor.object_pos = 5;
        click_button(BTN_SELECT);
        cells = editor_palette_cells(&count);
        point(cells[2].x + 10, cells[2].y + 10);
        input_state.menu_bits = MENU_CANCEL;
        input_state.mouse_flags |= MOUSE_CLICK;
        tick();
        input_state.menu_bits = 0;
        EXPECT_EQ(editor.dialog, DIALOG_NONE) << pick.kind;
        EXPECT_EQ(editor.tile, pick.tile) << pick.kind;
        EXPECT_EQ(editor.object_pos, pick.object_pos) << pick.kind << ": the items' third cell, 26, is position 3";
    }

    // A hazard picks its position, and next steps on through the hazards in palette order.
    editor.palette_kind = PALETTE_OBJECTS;
    click_button(BTN_SELECT);
    click_button(48 + 3);
    cells = editor_palette_cells(&count);
    ASSERT_EQ(cells[2].value, 53);
    click(cells[2].x + 10, cells[2].y + 10);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_EQ(editor_selected_object(), 53u);
    input_state.edit_cmd_bits = EDIT_NEXT_ITEM;
    editor_tick();
    input_state.edit_cmd_bits = 0;
    EXPECT_EQ(editor_selected_object(), 36u);

    // Code 64, the enemies' last cell, is selectable and stays inside the order table.
    click_button(BTN_SELECT);
    click_button(48 + 2);
    cells = editor_palette_cells(&count);
    ASSERT_EQ(cells[count - 1].value, 64);
    click(cells[count - 1].x + 10, cells[count - 1].y + 10);
    EXPECT_EQ(editor_selected_object(), 64u);
    EXPECT_LT(editor.object_pos, static_cast<uint32_t>(EDITOR_OBJECT_ORDER_COUNT));
}

// --- level info ---

struct InfoCase {
    const char *name;
    uint32_t width, height;
    std::vector<std::pair<int, int>> clicks;  // button, times
    int top, bottom, left, right;
    uint32_t new_width, new_height;
    std::vector<int> disabled;  // of the margin buttons 24-31
};

TEST_F(DialogTest, InfoMarginsFollowTheClicksWithinTheSizeLimits) {
    const InfoCase cases[] = {
        {"nothing", 12, 8, {}, 0, 0, 0, 0, 12, 8, {25, 27, 29, 31}},
        {"four rows off a 12x8 top", 12, 8, {{25, 4}}, 0, 0, 0, 0, 12, 8, {25, 27, 29, 31}},
        {"three columns on the left", 12, 8, {{28, 3}}, 0, 0, 3, 0, 15, 8, {25, 27}},
        {"top +2, left -3 on 20x10", 20, 10, {{24, 2}, {29, 3}}, 2, 0, -3, 0, 17, 12, {}},
        {"down to the floor and on", 20, 10, {{27, 1}, {25, 3}}, -1, -1, 0, 0, 20, 8, {25, 27}},
        {"right and back", 12, 8, {{30, 2}, {31, 1}}, 0, 0, 0, 1, 13, 8, {25, 27}},
    };
    for (const InfoCase &t : cases) {
        SCOPED_TRACE(t.name);
        editor_level_new();
        editor_level_resize(0, 0, static_cast<int>(t.height) - 8, 0, static_cast<int>(t.width) - 12);
        click_button(BTN_INFO);
        ASSERT_EQ(editor.dialog, DIALOG_INFO);
        tick();
        for (const auto &[button, times] : t.clicks)
            for (int i = 0; i < times; i++) click_button(button);
        EXPECT_EQ(editor.info.top, t.top);
        EXPECT_EQ(editor.info.bottom, t.bottom);
        EXPECT_EQ(editor.info.left, t.left);
        EXPECT_EQ(editor.info.right, t.right);
        EXPECT_EQ(editor.info.width, t.new_width);
        EXPECT_EQ(editor.info.height, t.new_height);
        for (int id = 24; id <= 31; id++) {
            const bool off = std::find(t.disabled.begin(), t.disabled.end(), id) != t.disabled.end();
            EXPECT_EQ(editor_buttons.button[id].state == BUTTON_DISABLED, off) << "button " << id;
        }
        click_button(23);
        EXPECT_EQ(editor.dialog, DIALOG_NONE);
        EXPECT_EQ(editor_level.width, t.width) << "cancel changes nothing";
        EXPECT_EQ(editor_level.height, t.height);
    }
}

TEST_F(DialogTest, InfoAddStopsAtTheLargestSizeAndOkAppliesThemeAndMargins) {
    click_button(BTN_INFO);
    editor.info.height = 65534;
    click_button(24);
    click_button(26);
    EXPECT_EQ(editor.info.height, 65535u);
    EXPECT_EQ(editor.info.top, 1);
    EXPECT_EQ(editor.info.bottom, 0);
    EXPECT_EQ(editor_buttons.button[24].state, BUTTON_DISABLED);
    EXPECT_EQ(editor_buttons.button[26].state, BUTTON_DISABLED);
    EXPECT_NE(editor_buttons.button[25].state, BUTTON_DISABLED);
    // Back below the limit: the add buttons are usable again.
    click_button(25);
    EXPECT_EQ(editor_buttons.button[24].state, BUTTON_NORMAL);
    click_button(23);

    // A click on thumbnail 3 picks that theme, one in the gap after it nothing; OK applies.
    editor_undo_push(UNDO_TILE, 0, 1, 0, 0);
    *editor_cell(0, 0) = LevelCell{1, 0, 0};
    click_button(BTN_INFO);
    click(CX - 142 + 36 * 3 + 31, 40);
    EXPECT_EQ(editor.info.theme, 3u);
    click(CX - 142 + 36 * 4 + 32, 40);
    EXPECT_EQ(editor.info.theme, 3u);
    click(CX - 142 + 36 * 7, 63);
    EXPECT_EQ(editor.info.theme, 7u);
    click_button(28);
    click_button(24);
    click_button(22);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_EQ(editor_level.theme, 7u);
    EXPECT_EQ(editor_level.width, 13u);
    EXPECT_EQ(editor_level.height, 9u);
    EXPECT_EQ(editor_cell(1, 1)->tile, 1u) << "the content moved with the margins";
    EXPECT_EQ(editor_undo_ring().count, 0u);
}

// The dialog offers no size with more cells than a level may have: at 4096 x 4096 every add button
// is off and a click on one changes nothing; a row less lets one column more in.
TEST_F(DialogTest, InfoAddStopsAtTheMostCellsALevelMayHave) {
    click_button(BTN_INFO);
    editor.info.width = 4096;
    editor.info.height = 4095;
    click_button(24);
    EXPECT_EQ(editor.info.height, 4096u);
    for (int add : {24, 26, 28, 30}) {
        click_button(add);
        EXPECT_EQ(editor_buttons.button[add].state, BUTTON_DISABLED) << "button " << add;
    }
    EXPECT_EQ(editor.info.width, 4096u);
    EXPECT_EQ(editor.info.height, 4096u);
    click_button(25);
    click_button(28);
    EXPECT_EQ(editor.info.width, 4097u);
    EXPECT_EQ(editor.info.height, 4095u);
    EXPECT_EQ(uint64_t{editor.info.width} * editor.info.height, uint64_t{LEVEL_MAX_CELLS} - 1);
    click_button(23);
}

// --- help and popup ---

TEST_F(DialogTest, HelpPagesStayWithinTheThreeAndTheLastPageIsKept) {
    click_button(BTN_HELP);
    ASSERT_EQ(editor.dialog, DIALOG_HELP);
    tick();
    EXPECT_EQ(editor.help_page, 0);
    EXPECT_EQ(editor_buttons.button[45].state, BUTTON_DISABLED);
    click_button(46);
    input_state.menu_bits = MENU_RIGHT;
    tick();
    input_state.menu_bits = MENU_RIGHT;
    tick();
    EXPECT_EQ(editor.help_page, 2);
    EXPECT_EQ(editor_buttons.button[46].state, BUTTON_DISABLED);
    EXPECT_EQ(editor_buttons.button[45].state, BUTTON_NORMAL);
    input_state.menu_bits = MENU_LEFT;
    tick();
    EXPECT_EQ(editor.help_page, 1);
    click_button(47);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    click_button(BTN_HELP);
    EXPECT_EQ(editor.help_page, 1);
    escape();
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
}

TEST_F(DialogTest, PopupBoxGrowsSixteenPixelsALine) {
    editor_popup_show("one line");
    const int w1 = text_width(editor.popup.text);
    EXPECT_EQ(editor.popup.x1, CX - w1 / 2 - 16);
    EXPECT_EQ(editor.popup.x2, CX + w1 / 2 + 16);
    EXPECT_EQ(editor.popup.y1, CY - 16 - 8);
    EXPECT_EQ(editor.popup.y2, CY + 16 + 8);
    editor_popup_show("first\\second");
    EXPECT_EQ(editor.popup.y1, CY - 24 - 8);
    EXPECT_EQ(editor.popup.y2, CY + 24 + 8);
    editor_popup_close();
}

// --- file browser ---

TEST_F(DialogTest, BrowserListsFoldersThenLevelFilesAndClimbsToTheRoot) {
    const std::string root = tmp_.file("tree");
    for (const char *d : {"beta", "Alpha", "gamma.vek", "beta/inner"}) fs::create_directories(root + "/" + d);
    for (const char *f : {"b.vek", "A.VEK", "c.Vek", "notes.txt", "x.vekr", "vek", "a:b.vek"}) touch(root + "/" + f);

    click_button(BTN_LOAD);
    ASSERT_EQ(editor.dialog, DIALOG_LOAD);
    // The first opening shows the documents folder, created in the home.
    EXPECT_EQ(std::string(filedlg_folder()), home_ + "/Documents");
    EXPECT_TRUE(fs::is_directory(home_ + "/Documents"));
    EXPECT_NE(editor_buttons.button[44].state, BUTTON_DISABLED);
    // The places: the documents folder, "/" and the home by its last component.
    EXPECT_EQ(filedlg_state().places.count, 3);
    EXPECT_STREQ(filedlg_place_name(0), text_table[TEXT_FILE_SELECT_MYDOC]);
    EXPECT_STREQ(filedlg_place_name(1), "/");
    EXPECT_STREQ(filedlg_place_name(2), "home");

    filedlg_change_dir(root.c_str());
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alpha", "beta", "gamma.vek", "A.VEK", "a:b.vek", "b.vek", "c.Vek"}));
    EXPECT_EQ(filedlg_state().listing->dir_count, 3);
    EXPECT_EQ(filedlg_state().files.rows, 7);

    // Parent by parent up to the root, where the button is disabled and stays so.
    filedlg_change_dir((root + "/beta/inner").c_str());
    int steps = 0;
    while (std::string(filedlg_folder()) != "/" && steps < 64) {
        EXPECT_NE(editor_buttons.button[44].state, BUTTON_DISABLED) << filedlg_folder();
        click_button(44);
        steps++;
    }
    EXPECT_EQ(std::string(filedlg_folder()), "/");
    EXPECT_EQ(editor_buttons.button[44].state, BUTTON_DISABLED);
    EXPECT_GE(filedlg_state().files.count, 1) << "the root lists";

    // A place opens with a second click: the home.
    click_place_row(2);
    EXPECT_EQ(std::string(filedlg_folder()), "/");
    click_place_row(2);
    EXPECT_EQ(std::string(filedlg_folder()), home_);
    EXPECT_EQ(filedlg_state().places.sel, -1) << "a new listing clears the places selection";
    escape();
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_EQ(file_open_native((root + "/b.vek").c_str(), FILE_READ), nullptr) << "the drives are unmounted";
    // The folder is kept for the next opening.
    click_button(BTN_SAVE);
    EXPECT_EQ(editor.dialog, DIALOG_SAVE);
    EXPECT_EQ(std::string(filedlg_folder()), home_);
}

TEST_F(DialogTest, BrowserFocusAndListKeysWithEmptyAndFullLists) {
    const std::string empty = tmp_.file("empty");
    fs::create_directories(empty);
    click_button(BTN_LOAD);
    filedlg_change_dir(empty.c_str());
    ASSERT_EQ(filedlg_state().files.count, 0);
    // Tab walks name, files, places, name; shift-tab the other way; keys in an empty list do nothing.
    const int forward[] = {FOCUS_NAME, FOCUS_FILES, FOCUS_PLACES, FOCUS_NAME};
    for (int f : forward) {
        keys(LIST_NEXT);
        EXPECT_EQ(filedlg_state().focus, f);
        EXPECT_EQ(input_text_active() != 0, f == FOCUS_NAME) << "text input runs with the name's focus";
        if (f == FOCUS_FILES) {
            for (uint8_t k : {LIST_DOWN, LIST_PAGE_DOWN, LIST_PAGE_UP, LIST_HOME, LIST_END}) keys(k);
            keys(0, true);
            EXPECT_EQ(filedlg_state().files.sel, -1);
            EXPECT_EQ(filedlg_state().files.top, 0);
        }
    }
    const int backward[] = {FOCUS_PLACES, FOCUS_FILES, FOCUS_NAME};
    for (int f : backward) {
        keys(LIST_PREV);
        EXPECT_EQ(filedlg_state().focus, f);
    }
    // The wheel and the arrow buttons over an empty list.
    point(50, 60);
    input_state.mouse_flags |= MOUSE_WHEEL_DOWN;
    tick();
    EXPECT_EQ(filedlg_state().files.top, 0);
    EXPECT_EQ(editor_buttons.button[34].state, BUTTON_DISABLED);
    EXPECT_EQ(editor_buttons.button[35].state, BUTTON_DISABLED);
    EXPECT_EQ(editor_buttons.button[36].x1, BUTTON_HIDDEN) << "no marker with everything visible";
    // A click in the empty list selects nothing.
    click_file_row(0);
    EXPECT_EQ(filedlg_state().files.sel, -1);

    // 20 level files and 3 replays: 20 files listed, 8 rows shown.
    const std::string full = tmp_.file("full");
    fs::create_directories(full);
    for (int i = 0; i < 20; i++) touch(full + "/level" + std::to_string(10 + i) + ".vek");
    for (int i = 0; i < 3; i++) touch(full + "/run" + std::to_string(i) + ".vekr");
    filedlg_change_dir(full.c_str());
    tick();
    ASSERT_EQ(filedlg_state().files.count, 20);
    EXPECT_EQ(filedlg_state().files.rows, 8);
    EXPECT_EQ(editor_buttons.button[34].state, BUTTON_DISABLED) << "up at the top";
    EXPECT_NE(editor_buttons.button[35].state, BUTTON_DISABLED);
    EXPECT_EQ(editor_buttons.button[36].y1, 88);
    // Focus the files from the name field: the first entry is selected.
    keys(LIST_PREV);
    ASSERT_EQ(filedlg_state().focus, FOCUS_NAME);
    keys(LIST_NEXT);
    ASSERT_EQ(filedlg_state().focus, FOCUS_FILES);
    EXPECT_EQ(filedlg_state().files.sel, 0);
    struct Step {
        uint8_t nav;
        bool up;
        int sel, top;
    };
    const Step steps[] = {
        {LIST_DOWN, false, 1, 0}, {LIST_PAGE_DOWN, false, 11, 4}, {LIST_PAGE_DOWN, false, 19, 12},
        {LIST_DOWN, false, 19, 12}, {0, true, 18, 12}, {LIST_HOME, false, 0, 0}, {LIST_PAGE_UP, false, 0, 0},
        {LIST_END, false, 19, 12},
    };
    for (const Step &s : steps) {
        keys(s.nav, s.up);
        EXPECT_EQ(filedlg_state().files.sel, s.sel);
        EXPECT_EQ(filedlg_state().files.top, s.top);
    }
    EXPECT_EQ(editor_buttons.button[35].state, BUTTON_DISABLED) << "down at the bottom";
    EXPECT_EQ(editor_buttons.button[36].y1, 88 + (H - 198)) << "the marker at the end of its track";
    // The arrow button scrolls one entry; the page area above the marker three.
    click_button(34);
    EXPECT_EQ(filedlg_state().files.top, 11);
    click_button(40);
    EXPECT_EQ(filedlg_state().files.top, 8);
    point(50, 60);
    input_state.mouse_flags |= MOUSE_WHEEL_UP;
    tick();
    EXPECT_EQ(filedlg_state().files.top, 5);
    // A click just below the last visible row selects nothing and takes the focus away.
    click(50, 56 + 16 * 8);
    EXPECT_EQ(filedlg_state().files.sel, 19);
    EXPECT_EQ(filedlg_state().focus, FOCUS_NONE);
}

TEST_F(DialogTest, NameFieldEditsWholeUtf8Characters) {
    click_button(BTN_SAVE);
    filedlg_set_name("añb");
    EXPECT_EQ(filedlg_state().name_len, 3);
    // A click on the field puts the caret under the cursor and starts text input.
    const int after_first = 12 + text_width_n("añb", 1);
    click(after_first + 1, 40);
    EXPECT_EQ(filedlg_state().focus, FOCUS_NAME);
    EXPECT_TRUE(input_text_active());
    EXPECT_EQ(filedlg_state().caret, 1);
    type("é✓");
    EXPECT_EQ(name_field(), "aé✓ñb");
    EXPECT_EQ(filedlg_state().name_len, 5);
    EXPECT_EQ(filedlg_state().caret, 3);
    struct Edit {
        uint8_t key;
        const char *name;
        int caret;
    };
    const Edit edits[] = {
        {TEXTKEY_BACKSPACE, "aéñb", 2}, {TEXTKEY_DELETE, "aéb", 2}, {TEXTKEY_RIGHT, "aéb", 3},
        {TEXTKEY_RIGHT, "aéb", 3}, {TEXTKEY_DELETE, "aéb", 3}, {TEXTKEY_HOME, "aéb", 0},
        {TEXTKEY_BACKSPACE, "aéb", 0}, {TEXTKEY_LEFT, "aéb", 0}, {TEXTKEY_DELETE, "éb", 0},
        {TEXTKEY_END, "éb", 2}, {TEXTKEY_LEFT, "éb", 1}, {TEXTKEY_BACKSPACE, "b", 0},
    };
    for (const Edit &e : edits) {
        text_key(e.key);
        EXPECT_EQ(name_field(), e.name);
        EXPECT_EQ(filedlg_state().caret, e.caret);
        EXPECT_EQ(filedlg_state().name_len, utf8_length(e.name));
    }
    // A long name scrolls so that the caret stays inside the field, and back at its start.
    type(std::string(120, 'm').c_str());
    const int t = text_width_n(filedlg_name_text(), filedlg_state().caret);
    EXPECT_GT(filedlg_state().name_scroll, 0);
    EXPECT_EQ(t + 12 - filedlg_state().name_scroll, W - 12);
    text_key(TEXTKEY_HOME);
    EXPECT_EQ(filedlg_state().name_scroll, 0);
    // Text input stops as the field loses the focus, and when the browser closes.
    click(50, 200);
    EXPECT_FALSE(input_text_active());
    click(40, 40);
    EXPECT_TRUE(input_text_active());
    click_button(33);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_FALSE(input_text_active());
    click_button(BTN_SAVE);
    click(40, 40);
    escape();
    EXPECT_FALSE(input_text_active());
}

TEST_F(DialogTest, OneClickFillsTheNameAndASecondOpens) {
    const std::string root = tmp_.file("levels");
    fs::create_directories(root + "/sub");
    // A 20 x 9 level to load.
    vfs_mount_drives();
    editor_level_resize(4, 1, 0, 0, 8);
    ASSERT_EQ(editor_level_save_file((root + "/big.vek").c_str()), EDITOR_IO_OK);
    vfs_unmount_drives();
    editor_level_new();
    touch(root + "/old.vek", "not a level");

    click_button(BTN_LOAD);
    filedlg_change_dir(root.c_str());
    ASSERT_EQ(entries(), (std::vector<std::string>{"sub", "big.vek", "old.vek"}));
    // A folder: once fills the name, twice enters it with the name emptied.
    click_file_row(0);
    EXPECT_EQ(name_field(), "sub");
    EXPECT_EQ(filedlg_state().files.sel, 0);
    EXPECT_EQ(filedlg_state().focus, FOCUS_FILES);
    click_file_row(0);
    EXPECT_EQ(std::string(filedlg_folder()), root + "/sub");
    EXPECT_EQ(filedlg_name_text(), nullptr);
    EXPECT_EQ(filedlg_state().focus, FOCUS_FILES);
    EXPECT_EQ(filedlg_state().files.sel, -1);
    click_button(44);
    ASSERT_EQ(std::string(filedlg_folder()), root);

    // A file: once fills the name with the caret at its start, twice loads it and closes.
    click_file_row(1);
    EXPECT_EQ(name_field(), "big.vek");
    EXPECT_EQ(filedlg_state().caret, 0);
    EXPECT_EQ(editor.dialog, DIALOG_LOAD);
    EXPECT_EQ(editor_level.width, 12u);
    click_file_row(1);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_FALSE(editor.popup.shown);
    EXPECT_EQ(editor_level.width, 20u);
    EXPECT_EQ(editor_level.height, 9u);
    EXPECT_EQ(editor_level.theme, 4u);

    // Saving: a second click on a file overwrites it at once.
    click_button(BTN_SAVE);
    EXPECT_EQ(std::string(filedlg_folder()), root) << "the browser reopens where it was";
    EXPECT_EQ(name_field(), "big.vek") << "the name of the last use stays";
    click_file_row(2);
    click_file_row(2);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_FALSE(editor.popup.shown);
    EXPECT_EQ(vektest::read_file(root + "/old.vek"), vektest::read_file(root + "/big.vek"));

    // OK with a typed name saves under exactly that name.
    click_button(BTN_SAVE);
    click(40, 40);
    text_key(TEXTKEY_END);
    for (int i = 0; i < 7; i++) text_key(TEXTKEY_BACKSPACE);
    EXPECT_EQ(name_field(), "");
    type("new");
    click_button(32);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    EXPECT_TRUE(fs::is_regular_file(root + "/new"));
}

TEST_F(DialogTest, FailuresShowThePopupAndKeepTheEditorRunning) {
    const std::string root = tmp_.file("bad");
    fs::create_directories(root + "/gone");
    touch(root + "/a:b.vek", "whatever");
    touch(root + "/cut.vek", std::string("\x1aVek\x01\x00", 6));
    *editor_cell(2, 2) = LevelCell{1, 0, 0};

    click_button(BTN_LOAD);
    filedlg_change_dir(root.c_str());
    ASSERT_EQ(entries(), (std::vector<std::string>{"gone", "a:b.vek", "cut.vek"}));
    // A name the native mount refuses: the load popup, and the level stays.
    click_file_row(1);
    click_file_row(1);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    ASSERT_TRUE(editor.popup.shown);
    EXPECT_EQ(std::string(editor.popup.text),
              std::string(text_table[TEXT_EDITOR_ERROR_LOAD_LEVEL]) + "\n" + text_table[TEXT_EDITOR_ERROR_PRESS_KEY]);
    EXPECT_EQ(editor_cell(2, 2)->tile, 1u);
    click(10, 10);
    EXPECT_FALSE(editor.popup.shown);

    // A cut-off file through OK.
    click_button(BTN_LOAD);
    click_file_row(2);
    click_button(32);
    EXPECT_TRUE(editor.popup.shown);
    editor_popup_close();

    // A folder that can no longer be read lists as empty.
    click_button(BTN_LOAD);
    click_file_row(0);
    fs::remove(root + "/gone");
    click_file_row(0);
    EXPECT_EQ(editor.dialog, DIALOG_LOAD);
    EXPECT_EQ(filedlg_state().files.count, 0);
    // Saving into it fails with the save popup.
    click_button(44);
    click_button(33);
    click_button(BTN_SAVE);
    filedlg_change_dir((root + "/gone").c_str());
    filedlg_set_name("x.vek");
    click_button(32);
    ASSERT_TRUE(editor.popup.shown);
    EXPECT_EQ(std::string(editor.popup.text),
              std::string(text_table[TEXT_EDITOR_ERROR_SAVE_LEVEL]) + "\n" + text_table[TEXT_EDITOR_ERROR_PRESS_KEY]);
    editor_popup_close();
}

TEST_F(DialogTest, BrowserDrawsTheFocusedRowTheCaretAndCutsLongNames) {
    auto pixel = [](int x, int y) { return screen_framebuffer[y * screen_width + x] & 0xFFFFFF; };
    const std::string root = tmp_.file("draw");
    fs::create_directories(root + "/a");
    fs::create_directories(root + "/b");
    touch(root + "/" + std::string(120, 'w') + ".vek");
    click_button(BTN_SAVE);
    filedlg_change_dir(root.c_str());
    click_file_row(1);
    editor_draw();
    EXPECT_EQ(pixel(9, 56 + 16 + 1), 0xc0c0c0u) << "the selected row of the focused list";
    EXPECT_EQ(pixel(9, 56 + 1), 0xa0a0a0u) << "another row";
    // The long name runs under the strip between the two lists, which hides it.
    EXPECT_EQ(pixel(W - 82, 56 + 32 + 8), 0x606060u);
    EXPECT_EQ(pixel(W - 4, 40), 0x606060u) << "the strip right of the name field";
    // The caret blinks at the caret's place in the field, 8 ticks on and 8 off.
    click(12 + text_width_n("b", 1) + 1, 40);
    ASSERT_EQ(filedlg_state().focus, FOCUS_NAME);
    ASSERT_EQ(filedlg_state().caret, 1);
    const int caret_x = 12 + text_width_n("b", 1);
    for (int i = 0; i < 16; i++) {
        editor_draw();
        const bool on = (filedlg_state().blink & 0x08) != 0;
        EXPECT_EQ(pixel(caret_x, 40) == 0xffffffu, on) << "blink " << int{filedlg_state().blink};
        tick();
    }
    EXPECT_EQ(input_cursor_shape(), CURSOR_IBEAM) << "the pointer is over the name field";
}

}  // namespace
