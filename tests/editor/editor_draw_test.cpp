// The editor's drawing and its buttons: one button's press, move off, move back and release, disabled
// and overlapping buttons, the auto-repeat ticks while held, every layout's rectangles against the
// button and region tables at both logical sizes, what the screen reader is handed for each dialog and
// pointer position, golden frames of the map view (objects across its edges), the level info
// dialog, a help page and the popup, and the group labels, tooltips, help rows and popup of every
// shipped language inside their boxes and the screen, and the file browser's places in their column.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/draw.h"
#include "editor/edit_map.h"
#include "editor/editor.h"
#include "editor/filedlg.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/tuning.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/reader.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "tests/editor/editor_fixture.h"
#include "vektest.h"

namespace {

uint64_t frame_hash() {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < screen_width * screen_height; i++)
        for (int b = 0; b < 3; b++) {
            h ^= (screen_framebuffer[i] >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

uint32_t pixel(int x, int y) { return screen_framebuffer[y * screen_width + x] & 0xFFFFFF; }

// VEK_SAVE_FRAMES=1 writes the frame into the working folder, to look at it.
void maybe_save(const std::string &name) {
    if (std::getenv("VEK_SAVE_FRAMES"))
        (void)image_write_png_native((name + ".png").c_str(), screen_framebuffer, screen_width, screen_height, false);
}

int calls = 0;
void count_call() { calls++; }

struct Size {
    int w, h;
};
constexpr Size SIZES[] = {{384, 240}, {320, 240}};

class EditorDrawTest : public edtest::EditorFixture {
protected:
    static void SetUpTestSuite() {
        mount_data(0);
        font_reset();
        font_load();
    }
    static void TearDownTestSuite() {
        font_reset();
        unmount_data();
    }
    void SetUp() override { start(384, 240); }
    void TearDown() override {
        editor_stop();
        reader_free_pending();
        input_state = {};
    }
    static void start(int w, int h) {
        editor_start(w, h);
        calls = 0;
    }
    static void restart(int w, int h) {
        editor_stop();
        start(w, h);
    }
    static void pointer(int x, int y, bool held, bool click = false) {
        input_state.mouse_x = x;
        input_state.mouse_y = y;
        input_state.mouse_flags = static_cast<uint8_t>(MOUSE_INSIDE | (held ? MOUSE_LEFT : 0) | (click ? MOUSE_CLICK : 0));
    }
    static void tick() {
        editor_tick();
        input_state.mouse_flags &= static_cast<uint8_t>(~MOUSE_CLICK);
    }
    static const EditorButton &button(int id) { return editor_buttons.button[id]; }
    // Runs `body` in each shipped language at both logical sizes, the editor started afresh for each;
    // `where` names the two. The first language is loaded again afterwards.
    static void in_every_language_and_size(const std::function<void(const std::string &where)> &body) {
        for (int language = 0; language < language_count(); language++) {
            settings.language = language;
            language_load();
            for (const Size &size : SIZES) {
                restart(size.w, size.h);
                body(std::string(language_name(language)) + " " + std::to_string(screen_width));
            }
        }
        settings.language = 0;
        language_load();
        editor_buttons_setup();
    }
    static std::string spoken() {
        reader_free_pending();
        editor_draw();
        const char *t = reader_pending_text();
        return t ? t : "";
    }
};

// --- one button's states ---

// The help button's callback counted; each step moves the pointer, holds or releases, and checks the
// button's state, the pressed button and the clicks so far.
TEST_F(EditorDrawTest, ButtonPressMoveOffMoveBackAndRelease) {
    editor_buttons.button[BTN_HELP].callback = count_call;
    const EditorButton &b = button(BTN_HELP);
    const int on_x = b.x1 + 5, on_y = b.y1 + 5, off_x = b.x1 - 30, off_y = b.y1 + 5;
    struct Step {
        const char *what;
        bool on, held, click;
        uint32_t state;
        bool pressed;
        int calls;
    };
    const Step steps[] = {
        {"hover", true, false, false, BUTTON_NORMAL, false, 0},
        {"press", true, true, true, BUTTON_PRESSED, true, 0},
        {"hold", true, true, false, BUTTON_PRESSED, true, 0},
        {"move off", false, true, false, BUTTON_NORMAL, true, 0},
        {"move back", true, true, false, BUTTON_PRESSED, true, 0},
        {"release over it", true, false, false, BUTTON_NORMAL, false, 1},
        {"press again", true, true, true, BUTTON_PRESSED, true, 1},
        {"move off", false, true, false, BUTTON_NORMAL, true, 1},
        {"release off it", false, false, false, BUTTON_NORMAL, false, 1},
        {"come back without a press", true, false, false, BUTTON_NORMAL, false, 1},
    };
    for (const Step &s : steps) {
        pointer(s.on ? on_x : off_x, s.on ? on_y : off_y, s.held, s.click);
        tick();
        EXPECT_EQ(b.state, s.state) << s.what;
        EXPECT_EQ(editor_buttons.pressed == &b, s.pressed) << s.what;
        EXPECT_EQ(calls, s.calls) << s.what;
        EXPECT_EQ(editor.dialog, DIALOG_NONE) << s.what;
    }
}

TEST_F(EditorDrawTest, DisabledButtonIsNotHoveredAndAClickGoesToWhatLiesBeneath) {
    ASSERT_EQ(editor_undo_ring().count, 0u);
    tick();
    const EditorButton &undo = button(BTN_UNDO);
    ASSERT_EQ(undo.state, BUTTON_DISABLED);
    pointer(undo.x1 + 4, undo.y1 + 4, true, true);
    tick();
    EXPECT_EQ(editor_buttons.hovered, nullptr);
    EXPECT_EQ(editor_buttons.pressed, nullptr);
    EXPECT_EQ(undo.state, BUTTON_DISABLED);
    EXPECT_EQ(spoken(), "") << "no tooltip for a disabled button";
    // An edit makes it usable: state 0 again, hovered, and its tooltip is spoken.
    editor_undo_push(UNDO_TILE, 0, 1, 0, 0);
    pointer(undo.x1 + 4, undo.y1 + 4, false);
    tick();
    EXPECT_EQ(undo.state, BUTTON_NORMAL);
    EXPECT_EQ(editor_buttons.hovered, &undo);
    EXPECT_EQ(spoken(), text_table[TEXT_EDITOR_UNDO]);
}

TEST_F(EditorDrawTest, OverlappingButtonsTheLowerNumberWins) {
    editor_button_place(BTN_INFO, 100, 100, 140, 130);
    editor_button_place(BTN_NEW, 120, 110, 160, 140);
    EXPECT_EQ(editor_button_at(125, 115), &editor_buttons.button[BTN_NEW]);
    EXPECT_EQ(editor_button_at(105, 105), &editor_buttons.button[BTN_INFO]);
    EXPECT_EQ(editor_button_at(155, 135), &editor_buttons.button[BTN_NEW]);
    editor_button_enable(BTN_NEW, false);
    EXPECT_EQ(editor_button_at(125, 115), &editor_buttons.button[BTN_INFO]) << "a disabled button lets the next through";
    EXPECT_EQ(editor_button_at(BUTTON_HIDDEN, BUTTON_HIDDEN), nullptr) << "hidden buttons are never hit";
}

// Held on scroll-down: one row the tick after the press, then one row every 5 ticks; the release
// scrolls no more.
TEST_F(EditorDrawTest, AutoRepeatScrollsTheTickAfterThePressThenEveryFiveTicks) {
    editor_level_resize(0, 0, 40, 0, 0);
    tick();
    const EditorButton &down = button(BTN_SCROLL_DOWN);
    std::vector<int> steps;
    uint32_t last = editor.scroll_y;
    for (int t = 1; t <= 17; t++) {
        pointer(down.x1 + 4, down.y1 + 4, true, t == 1);
        tick();
        if (editor.scroll_y != last) steps.push_back(t);
        last = editor.scroll_y;
    }
    EXPECT_EQ(steps, (std::vector<int>{2, 7, 12, 17}));
    pointer(down.x1 + 4, down.y1 + 4, false);
    tick();
    tick();
    EXPECT_EQ(editor.scroll_y, 4u) << "no step on release";
    EXPECT_EQ(down.state, BUTTON_NORMAL);
}

// --- layouts ---

struct Rect {
    int id, x1, y1, x2, y2;
};

void expect_buttons(const std::vector<Rect> &table, const char *layout) {
    for (const Rect &r : table) {
        const EditorButton &b = editor_buttons.button[r.id];
        EXPECT_EQ((std::vector<int>{b.x1, b.y1, b.x2, b.y2}), (std::vector<int>{r.x1, r.y1, r.x2, r.y2}))
            << layout << " button " << r.id << " at " << screen_width << "x" << screen_height;
    }
}

void expect_regions(const std::vector<Rect> &table, const char *layout) {
    for (const Rect &r : table) {
        const HoverRegion &g = editor_hover_regions[r.id];
        EXPECT_EQ((std::vector<int>{g.x1, g.y1, g.x2, g.y2}), (std::vector<int>{r.x1, r.y1, r.x2, r.y2}))
            << layout << " region " << r.id << " at " << screen_width << "x" << screen_height;
    }
}

// Every other button and region is hidden in a layout.
void expect_only(const std::vector<Rect> &buttons, const std::vector<Rect> &regions, const char *layout) {
    std::vector<bool> shown(EDITOR_BUTTON_COUNT, false), shown_r(EDITOR_REGION_COUNT, false);
    for (const Rect &r : buttons) shown[size_t(r.id)] = true;
    for (const Rect &r : regions) shown_r[size_t(r.id)] = true;
    for (int i = 0; i < EDITOR_BUTTON_COUNT; i++)
        if (!shown[size_t(i)]) {
            EXPECT_EQ(editor_buttons.button[i].x1, BUTTON_HIDDEN) << layout << " button " << i;
        }
    for (int i = 0; i < EDITOR_REGION_COUNT; i++)
        if (!shown_r[size_t(i)]) {
            EXPECT_EQ(editor_hover_regions[i].x1, BUTTON_HIDDEN) << layout << " region " << i;
        }
}

TEST_F(EditorDrawTest, LayoutsPlaceEveryButtonAndRegionOfTheirDialogAtBothSizes) {
    for (const Size &size : SIZES) {
        restart(size.w, size.h);
        editor_level_resize(0, 0, 20, 0, 30);  // 42 x 28: the markers move with the view
        editor.scroll_x = 10;
        editor.scroll_y = 5;
        const int W = screen_width, H = screen_height, CX = screen_center_x, CY = screen_center_y;
        const int w = 32 * int(editor.view_cols), h = 32 * int(editor.view_rows);
        editor_toolbar_layout();
        const int m = 32 + (w - 88) * 10 / (42 - int(editor.view_cols));
        const int n = 32 + (h - 88) * 5 / (28 - int(editor.view_rows));
        const std::vector<Rect> map = {
            {0, W - 76, 4, W - 45, 19},      {1, W - 40, 4, W - 9, 19},        {2, W - 76, 24, W - 45, 39},
            {3, W - 40, 24, W - 9, 39},      {4, W - 76, 44, W - 9, 59},       {5, W - 76, H - 96, W - 45, H - 81},
            {6, W - 76, H - 80, W - 45, H - 65}, {7, W - 40, H - 96, W - 9, H - 65}, {8, W - 76, H - 60, W - 45, H - 45},
            {9, W - 40, H - 60, W - 9, H - 45}, {10, W - 76, H - 40, W - 45, H - 25}, {11, W - 40, H - 40, W - 9, H - 25},
            {12, w, 0, w + 15, 31},          {13, w, h - 32, w + 15, h - 1},   {14, 0, h, 31, h + 15},
            {15, w - 32, h, w - 1, h + 15},  {16, m, h, m + 23, h + 15},       {17, w, n, w + 15, n + 23},
            {18, 32, h + 4, m - 1, h + 11},  {19, m + 24, h + 4, w - 33, h + 11}, {20, w + 4, 32, w + 11, n - 1},
            {21, w + 4, n + 24, w + 11, h - 33},
        };
        expect_buttons(map, "map");
        expect_only(map, {}, "map");

        editor_info_layout();
        const std::vector<Rect> info = {
            {22, CX - 88, H - 24, CX - 9, H - 9},   {23, CX + 8, H - 24, CX + 87, H - 9},
            {24, CX - 40, 96, CX - 17, 111},        {25, CX - 112, 96, CX - 89, 111},
            {26, CX + 104, 96, CX + 127, 111},      {27, CX + 32, 96, CX + 55, 111},
            {28, CX - 40, 120, CX - 17, 135},       {29, CX - 112, 120, CX - 89, 135},
            {30, CX + 104, 120, CX + 127, 135},     {31, CX + 32, 120, CX + 55, 135},
        };
        std::vector<Rect> info_regions = {
            {8, CX - 112, 96, CX - 17, 111}, {9, CX + 32, 96, CX + 127, 111},
            {10, CX - 112, 120, CX - 17, 135}, {11, CX + 32, 120, CX + 127, 135},
        };
        for (int k = 0; k < 8; k++) info_regions.push_back({k, CX - 142 + 36 * k, 32, CX - 111 + 36 * k, 63});
        expect_buttons(info, "info");
        expect_regions(info_regions, "info");
        expect_only(info, info_regions, "info");

        editor_help_layout();
        const std::vector<Rect> help = {
            {45, CX - 96, CY + 80, CX - 65, CY + 95},
            {46, CX + 64, CY + 80, CX + 95, CY + 95},
            {47, CX - 152, CY - 96, CX - 121, CY - 81},
        };
        std::vector<Rect> help_regions;
        for (int i = 0; i < 9; i++) {
            help_regions.push_back({28 + i, CX - 152, CY - 72 + 16 * i, CX - 53, CY - 57 + 16 * i});
            help_regions.push_back({37 + i, CX - 48, CY - 72 + 16 * i, CX + 151, CY - 57 + 16 * i});
        }
        expect_buttons(help, "help");
        expect_regions(help_regions, "help");
        expect_only(help, help_regions, "help");

        editor_layout_start(nullptr);
        editor_palette_buttons_place();
        std::vector<Rect> groups;
        for (int k = 0; k < 5; k++) groups.push_back({48 + k, CX - 160, CY - 48 + 20 * k, CX - 65, CY - 33 + 20 * k});
        expect_buttons(groups, "palette");
        expect_only(groups, {}, "palette");

        editor_layout_start(nullptr);
        editor_filedlg_buttons_place(true);
        editor_filedlg_markers_place(100, 120);
        const std::vector<Rect> files = {
            {32, CX - 88, H - 24, CX - 9, H - 9}, {33, CX + 8, H - 24, CX + 87, H - 9},
            {34, W - 96, 56, W - 81, 87},         {35, W - 96, H - 87, W - 81, H - 56},
            {36, W - 96, 100, W - 81, 123},       {37, W - 24, 56, W - 9, 87},
            {38, W - 24, H - 87, W - 9, H - 56},  {39, W - 24, 120, W - 9, 143},
            {40, W - 92, 88, W - 85, 99},         {41, W - 92, 124, W - 85, H - 88},
            {42, W - 20, 88, W - 13, 119},        {43, W - 20, 144, W - 13, H - 88},
            {44, 8, 8, 39, 23},
        };
        std::vector<Rect> rows;
        for (int k = 0; k < 8 && 56 + 16 * k < H - 56; k++) {
            rows.push_back({12 + k, 8, 56 + 16 * k, W - 96, 71 + 16 * k});
            rows.push_back({20 + k, W - 80, 56 + 16 * k, W - 24, 71 + 16 * k});
        }
        expect_buttons(files, "files");
        expect_regions(rows, "files");
        expect_only(files, rows, "files");
        EXPECT_EQ(editor_buttons.button[32].tooltip, text_table[TEXT_FILE_SELECT_SAVE]);
    }
}

TEST_F(EditorDrawTest, ButtonTableGivesSpritesTooltipsAndRepeatFlags) {
    struct Row {
        int id;
        const char *normal, *pressed, *disabled;
        int tooltip;
        bool repeat;
    };
    const Row rows[] = {
        {BTN_NEW, "button_new", "button_new_press", nullptr, TEXT_EDITOR_NEW, false},
        {BTN_PLAY, "button_play", "button_play_press", nullptr, TEXT_EDITOR_PLAY, false},
        {BTN_SELECT, nullptr, nullptr, nullptr, TEXT_EDITOR_SELECT, false},
        {BTN_UNDO, "button_undo", "button_undo_press", "button_undo_off", TEXT_EDITOR_UNDO, false},
        {BTN_QUIT, "button_quit", "button_quit_press", nullptr, TEXT_EDITOR_QUIT, false},
        {BTN_SCROLL_DOWN, "scroll_down", "scroll_down_press", "scroll_down_off", -1, true},
        {BTN_MARKER_X, "scroll_marker_x", "scroll_marker_x_press", nullptr, -1, false},
        {BTN_PAGE_LEFT, nullptr, nullptr, nullptr, -1, true},
        {BTN_INFO_OK, "dialog_ok", "dialog_ok_press", nullptr, TEXT_LEVEL_INFO_APPLY, false},
        {BTN_TOP_ADD, "ibutton_inc", "ibutton_inc_press", "ibutton_inc_off", -1, true},
        {BTN_RIGHT_REMOVE, "ibutton_dec", "ibutton_dec_press", "ibutton_dec_off", -1, true},
        {BTN_FILES_CANCEL, "dialog_cancel", "dialog_cancel_press", nullptr, TEXT_FILE_SELECT_CANCEL, false},
        {BTN_PLACES_PAGE_DOWN, nullptr, nullptr, nullptr, -1, true},
        {BTN_PARENT_DIR, "fbutton_up", "fbutton_up_press", "fbutton_up_off", -1, false},
        {BTN_HELP_NEXT, "scroll_right", "scroll_right_press", "scroll_right_off", -1, false},
        {BTN_HELP_CLOSE, "button_quit", "button_quit_press", nullptr, -1, false},
        {BTN_GROUP_FIRST + 4, "objtype", "objtype_press", nullptr, TEXT_OBJECT_GROUPS_SWITCHES, false},
    };
    auto same = [](const char *a, const char *b) { return (!a && !b) || (a && b && std::string(a) == b); };
    for (const Row &r : rows) {
        EXPECT_TRUE(same(editor_button_sprite_name(r.id, 0), r.normal)) << r.id;
        EXPECT_TRUE(same(editor_button_sprite_name(r.id, 1), r.pressed)) << r.id;
        EXPECT_TRUE(same(editor_button_sprite_name(r.id, 2), r.disabled)) << r.id;
        EXPECT_EQ(editor_button_tooltip_id(r.id), r.tooltip) << r.id;
        EXPECT_EQ((button(r.id).flags & BUTTON_REPEAT) != 0, r.repeat) << r.id;
        EXPECT_EQ(button(r.id).tooltip, r.tooltip >= 0 ? text_table[r.tooltip] : nullptr) << r.id;
        if (r.normal) {
            EXPECT_GT(button(r.id).sprites[0]->width, 0) << r.normal << " is shipped";
        }
    }
    int with_repeat = 0;
    for (const EditorButton &b : editor_buttons.button) with_repeat += (b.flags & BUTTON_REPEAT) != 0;
    EXPECT_EQ(with_repeat, 24) << "8 scroll arrows and pages, 8 margins, 8 in the browser";
}

// --- what the screen reader is handed ---

TEST_F(EditorDrawTest, ReaderTextForEachDialogPointerAndHoveredButton) {
    const int CX = screen_center_x, CY = screen_center_y, W = screen_width, H = screen_height;
    struct Case {
        const char *what;
        int dialog;
        int x, y;
        int hovered;  // the button the update must find under the pointer, -1 none
        std::string text;
    };
    const std::string sewer = text_table[TEXT_LEVEL_THEMES_SEWER];
    const std::string top = std::string("Top: 3");
    const Case cases[] = {
        {"map: the new button", DIALOG_NONE, W - 70, 10, BTN_NEW, text_table[TEXT_EDITOR_NEW]},
        {"map: the selection box", DIALOG_NONE, W - 30, H - 90, BTN_SELECT, text_table[TEXT_EDITOR_SELECT]},
        {"map: a scroll arrow has no tooltip", DIALOG_NONE, 20, 32 * 7 + 4, -1, ""},
        {"map: over the map", DIALOG_NONE, 40, 40, -1, ""},
        {"info: third thumbnail", DIALOG_INFO, CX - 142 + 72 + 5, 40, -1, sewer},
        {"info: between two thumbnails", DIALOG_INFO, CX - 142 + 33, 40, -1, ""},
        {"info: top margin's count", DIALOG_INFO, CX - 64, 104, -1, top},
        {"info: top margin's add button speaks the region", DIALOG_INFO, CX - 30, 100, BTN_TOP_ADD, top},
        {"info: OK", DIALOG_INFO, CX - 48, H - 16, BTN_INFO_OK, text_table[TEXT_LEVEL_INFO_APPLY]},
        {"help: a description", DIALOG_HELP, CX, CY - 72 + 16 + 4, -1, text_table[TEXT_EDITOR_HELP_FAST_2]},
        {"help: an empty row of page 0", DIALOG_HELP, CX, CY - 72 + 16 * 8 + 4, -1,
         text_table[TEXT_EDITOR_HELP_SELECT_2B]},
        {"help: the close button", DIALOG_HELP, CX - 140, CY - 90, BTN_HELP_CLOSE, ""},
    };
    for (const Case &c : cases) {
        restart(384, 240);
        editor.dialog = c.dialog;
        if (c.dialog == DIALOG_INFO) {
            editor.info = {2, 12, 11, 3, 0, 0, 0};
            editor_info_layout();
        } else if (c.dialog == DIALOG_HELP) {
            editor_help_layout();
        }
        pointer(c.x, c.y, false);
        if (c.dialog == DIALOG_NONE) tick();
        else editor_buttons_update();
        editor_draw();  // the drawing fills in the regions' numbers and texts for the next frame
        EXPECT_EQ(editor_buttons.hovered, c.hovered >= 0 ? &editor_buttons.button[c.hovered] : nullptr) << c.what;
        EXPECT_EQ(spoken(), c.text) << c.what;
    }
    // The popup wins over everything under the pointer.
    restart(384, 240);
    pointer(W - 70, 10, false);
    tick();
    editor_popup_show(text_table[TEXT_EDITOR_ERROR_LOAD_LEVEL]);
    EXPECT_EQ(spoken(), editor.popup.text);
}

// --- frames ---

// A level scrolled to (10, 4) with big objects two cells left of the view, in the column right of it
// and below it, tiles, and the start cell in view.
void build_scene() {
    editor_level_resize(1, 0, 12, 0, 28);  // 40 x 20, park
    editor.scroll_x = 10;
    editor.scroll_y = 4;
    editor_cell(8, 6)->object = 63;                              // the ship two columns left of the view
    editor_cell(9, 9)->object = 21;                              // a big tree one column left
    editor_cell(10 + editor.view_cols, 5)->object = 59;          // the bulldozer right of the view
    editor_cell(12, 4 + editor.view_rows)->object = 27;          // the crusher below the view
    editor_cell(12, 7)->object = 1;
    editor_cell(13, 7)->object = 1;
    editor_cell(13, 7)->flag = 1;                                // a flamer each way
    for (uint32_t c = 10; c < 20; c++) editor_cell(c, 9)->tile = TILE_SOLID;
    editor_cell(14, 8)->tile = 2;
    editor_cell(15, 8)->tile = 13;
    editor_level.spawn_x = 11;
    editor_level.spawn_y = 8;
    editor.palette_kind = PALETTE_OBJECTS;
    editor.object_pos = uint32_t(editor_object_position(29));
}

TEST_F(EditorDrawTest, MapViewFrameShowsObjectsAcrossItsEdgesAtBothSizes) {
    const uint64_t golden[] = {8565263803677197143ull, 11490824938226010103ull};
    for (int s = 0; s < 2; s++) {
        restart(SIZES[s].w, SIZES[s].h);
        build_scene();
        pointer(screen_width - 70, 10, false);
        tick();
        editor_draw();
        maybe_save("editor_map_" + std::to_string(screen_width));
        const int w = 32 * int(editor.view_cols), h = 32 * int(editor.view_rows);
        const uint32_t blank = pixel(32 * 3 + 20, 32 * 0 + 20);
        // The ship two columns left of the view reaches into its first column.
        int ship = 0;
        for (int y = 40; y < 120; y++) ship += pixel(6, y) != blank && pixel(6, y) != 0x7888A0;
        EXPECT_GT(ship, 20) << "the ship's right part shows in the first column";
        // The panel and the bottom bar hide what reaches past the view.
        for (int y = 0; y < h; y++) ASSERT_EQ(pixel(w + 17, y), EDITOR_BACKGROUND) << "the bulldozer is cut off at " << y;
        EXPECT_EQ(pixel(50, h + 2), EDITOR_BACKGROUND) << "the crusher below the view is cut off";
        // The start marker's yellow bracket at the corner of cell (1, 4) of the view.
        EXPECT_EQ(pixel(32 * 1 + 2, 32 * 4 + 2), 0xFFE040u);
        // Coordinates on an empty cell: the first digit of column 13 at (32 * 3 + 2, 2).
        EXPECT_EQ(pixel(32 * 3 + 2 + 2, 2), 0x7888A0u) << "the top of the digit 1";
        // The page area left of the horizontal marker is light.
        const EditorButton &page = editor_buttons.button[BTN_PAGE_LEFT];
        EXPECT_EQ(pixel(page.x1 + 1, page.y1 + 1), EDITOR_FRAME_LIGHT);
        // The tooltip of the hovered new button is drawn bottom-centred at (W - 42, H - 4).
        int ink = 0;
        for (int x = screen_width - 80; x < screen_width - 4; x++) ink += pixel(x, screen_height - 10) != EDITOR_BACKGROUND;
        EXPECT_GT(ink, 5);
        EXPECT_EQ(frame_hash(), golden[s]) << screen_width << "x" << screen_height;
    }
}

TEST_F(EditorDrawTest, InfoHelpAndPopupFramesAtBothSizes) {
    const uint64_t golden[2][3] = {{14762660085521070569ull, 17045267261149927269ull, 14964753710305727093ull},
                                   {631591859749381609ull, 8940790779093323877ull, 10228043362879722809ull}};
    for (int s = 0; s < 2; s++) {
        restart(SIZES[s].w, SIZES[s].h);
        const int CX = screen_center_x, CY = screen_center_y;
        editor.dialog = DIALOG_INFO;
        editor.info = {5, 15, 6, -2, 0, 3, 0};
        editor_info_layout();
        pointer(CX - 48, screen_height - 16, false);
        editor_buttons_update();
        editor_draw();
        maybe_save("editor_info_" + std::to_string(screen_width));
        const int P = CX + 36 * 5;
        EXPECT_EQ(pixel(P - 144, 30), settings.box_colors[1] & 0xFFFFFF) << "the ring round the chosen theme";
        EXPECT_EQ(pixel(P - 130, 66), settings.box_colors[2] & 0xFFFFFF);
        EXPECT_EQ(pixel(CX - 142 - 1, 31), EDITOR_CORNER_DARK) << "the first thumbnail's sunken frame";
        EXPECT_EQ(frame_hash(), golden[s][0]) << "info " << screen_width;

        editor.dialog = DIALOG_HELP;
        editor.help_page = 1;
        editor_help_layout();
        pointer(0, 0, false);
        editor_buttons_update();
        editor_draw();
        maybe_save("editor_help_" + std::to_string(screen_width));
        EXPECT_EQ(pixel(CX - 152, CY - 72), EDITOR_CORNER_DARK);
        EXPECT_EQ(pixel(CX + 151, CY - 57), EDITOR_FIELD);
        EXPECT_EQ(editor_hover_regions[REGION_HELP_KEY_FIRST + 7].message, std::string("")) << "page 1 has 7 rows";
        EXPECT_EQ(frame_hash(), golden[s][1]) << "help " << screen_width;

        editor.dialog = DIALOG_NONE;
        editor_toolbar_layout();
        tick();
        editor_popup_show(text_table[TEXT_EDITOR_ERROR_SAVE_LEVEL]);
        editor_draw();
        maybe_save("editor_popup_" + std::to_string(screen_width));
        int x1, y1, x2, y2;
        editor_popup_box(&x1, &y1, &x2, &y2);
        EXPECT_EQ(pixel(x1 - 1, CY), 0u) << "the black outline";
        EXPECT_EQ(pixel(x1, CY), EDITOR_FRAME_LIGHT);
        EXPECT_EQ(pixel(x2, CY), EDITOR_FRAME_DARK);
        EXPECT_EQ(pixel(x1 + 2, y1 + 2), EDITOR_BACKGROUND) << "the box itself is not darkened";
        EXPECT_EQ(pixel(screen_width - 2, 2), 0x303030u) << "the panel behind is at half brightness";
        EXPECT_EQ(y2 - y1, 32 + 16) << "two lines of text and 8 pixels above and below";
        EXPECT_EQ(frame_hash(), golden[s][2]) << "popup " << screen_width;
    }
}

TEST_F(EditorDrawTest, MarginsReadPlusThreeMinusTwoAndZero) {
    editor.dialog = DIALOG_INFO;
    editor.info = {0, 12, 8, 3, -2, 0, 0};
    editor_info_layout();
    editor_draw();
    EXPECT_EQ(editor_hover_regions[REGION_TOP].number, 3);
    EXPECT_EQ(editor_hover_regions[REGION_BOTTOM].number, -2);
    // The counts' ink: "+3" is wider than "0", "-2" sits in the bottom frame.
    auto ink = [](int x1, int x2, int y) {
        int n = 0;
        for (int x = x1; x <= x2; x++)
            for (int yy = y - 6; yy <= y + 6; yy++) n += pixel(x, yy) != EDITOR_BACKGROUND;
        return n;
    };
    const int CX = screen_center_x;
    EXPECT_GT(ink(CX - 86, CX - 43, 104), ink(CX - 86, CX - 43, 128)) << "+3 against 0";
    EXPECT_GT(ink(CX + 58, CX + 101, 104), 0) << "-2";
}

// The start marker shows only while its cell is in view and inside the map.
TEST_F(EditorDrawTest, StartMarkerShowsOnlyWhileItsCellIsInViewAndOnTheMap) {
    editor_level_resize(0, 0, 12, 0, 20);  // 32 x 20
    struct Case {
        uint32_t spawn_x, spawn_y, scroll_x, scroll_y;
        bool shown;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},     {8, 6, 0, 0, true},    {9, 6, 0, 0, false},  {8, 7, 0, 0, false},
        {3, 3, 4, 0, false},    {5, 3, 4, 2, true},    {31, 19, 23, 13, true}, {40, 3, 0, 0, false},
        {3, 70000, 0, 0, false},
    };
    for (const Case &c : cases) {
        editor_level.spawn_x = c.spawn_x;
        editor_level.spawn_y = c.spawn_y;
        editor.scroll_x = c.scroll_x;
        editor.scroll_y = c.scroll_y;
        editor_draw();
        int yellow = 0;
        for (int y = 0; y < 32 * int(editor.view_rows); y++)
            for (int x = 0; x < 32 * int(editor.view_cols); x++) yellow += pixel(x, y) == 0xFFE040u;
        EXPECT_EQ(yellow > 0, c.shown) << c.spawn_x << "," << c.spawn_y << " scrolled " << c.scroll_x << "," << c.scroll_y;
    }
}

TEST_F(EditorDrawTest, EmptyCellShowsItsCoordinatesAndATileCoversThem) {
    editor.scroll_x = 2;
    editor.scroll_y = 1;
    editor_cell(3, 1)->tile = TILE_SOLID;
    editor_draw();
    // View cell (0, 0) is map cell (2, 1): the digit 2 at (2, 2), the digit 1 at (2, 9).
    EXPECT_EQ(pixel(2 + 1, 2), 0x7888A0u) << "the top of the 2";
    EXPECT_EQ(pixel(2 + 2, 9), 0x7888A0u) << "the top of the 1";
    EXPECT_NE(pixel(32 + 2 + 1, 2), 0x7888A0u) << "the solid tile at (3, 1) hides its numbers";
    // A column number of two digits: 10 at view column 8 with 5 pixels between the digits.
    editor_level_resize(0, 0, 0, 0, 10);
    editor.scroll_x = 2;
    editor_cell(10, 1)->tile = 0;
    editor_draw();
    EXPECT_EQ(pixel(32 * 8 + 2 + 2, 2), 0x7888A0u) << "the 1 of 10";
    EXPECT_EQ(pixel(32 * 8 + 2 + 5 + 1, 2), 0x7888A0u) << "the 0 of 10";
}

// A window change runs the open dialog's layout again for the new size.
TEST_F(EditorDrawTest, WindowChangeRunsTheOpenDialogsLayoutAgain) {
    editor.dialog = DIALOG_INFO;
    editor_info_layout();
    ASSERT_EQ(button(BTN_INFO_OK).x1, 192 - 88);
    video_set_logical_size(320, 240, 1);
    menu_relayout();
    EXPECT_EQ(button(BTN_INFO_OK).x1, 160 - 88);
    EXPECT_EQ(editor_hover_regions[REGION_THEME_FIRST].x1, 160 - 142);
    editor.dialog = DIALOG_HELP;
    editor_help_layout();
    video_set_logical_size(384, 240, 1);
    menu_relayout();
    EXPECT_EQ(button(BTN_HELP_CLOSE).x1, 192 - 152);
    EXPECT_EQ(button(BTN_INFO_OK).x1, BUTTON_HIDDEN);
}

}  // namespace

namespace {

// The tile palette and the enemies' object palette, a cell hovered in each: the sunken frames round
// the cells, the hovered cell's name and the title over a frame pinned at both sizes.
TEST_F(EditorDrawTest, TileAndObjectPaletteFramesAtBothSizes) {
    const uint64_t golden[2][2] = {{7167020262596484525ull, 6969418824165510846ull},
                                   {16668364225087724205ull, 11141260758929472830ull}};
    for (int s = 0; s < 2; s++) {
        restart(SIZES[s].w, SIZES[s].h);
        for (int kind = 0; kind < 2; kind++) {
            editor.palette_kind = kind == 0 ? PALETTE_TILES : PALETTE_OBJECTS;
            editor_palette_open();
            if (kind == 1) editor_palette_group3();
            int count = 0;
            const PaletteCell *cells = editor_palette_cells(&count);
            ASSERT_GT(count, 1);
            pointer(cells[1].x + 16, cells[1].y + 16, false);
            tick();
            ASSERT_EQ(editor_palette_hovered(), 1);
            const std::string said = spoken();
            editor_draw();
            maybe_save(std::string(kind == 0 ? "editor_tiles_" : "editor_objects_") + std::to_string(screen_width));
            for (int i = 0; i < count; i++) {
                // The frame shows where the cell's sprite leaves its corners free.
                const Sprite *sp = cells[i].sprite;
                if (sp && (sp->width > 30 || sp->height > 30)) continue;
                EXPECT_EQ(pixel(cells[i].x, cells[i].y), EDITOR_CORNER_DARK) << "cell " << i << "'s sunken frame";
                EXPECT_EQ(pixel(cells[i].x + 31, cells[i].y + 31), EDITOR_FIELD) << "cell " << i;
            }
            const char *name = text_table[(kind == 0 ? TEXT_COLLISION_NAME_00 : TEXT_OBJECT_NAME_00) + cells[1].value];
            ASSERT_NE(name, nullptr);
            EXPECT_NE(std::string(name), "");
            EXPECT_EQ(said, name) << "the hovered cell's name is read";
            EXPECT_EQ(frame_hash(), golden[s][kind]) << (kind == 0 ? "tiles " : "objects ") << screen_width;
        }
    }
}

}  // namespace

// --- texts that fit ---

struct Span {
    int x1, x2;  // pixel columns, both included
};
// The columns a text drawn at x with the horizontal part of `align` covers (its advance).
Span text_span(const char *text, int x, int align) {
    const int w = text_width(text);
    const int column = align % 3;
    const int left = column == 0 ? x : column == 1 ? x - w / 2 : x - w;
    return {left, left + w - 1};
}

// Every group label, tooltip and help row in each shipped language at both logical sizes: a label
// stays inside its button, a help row inside its sunken frame (not on the frame's own lines), and a
// tooltip and the popup on the screen. The rows and frames are the help's hover regions, which the
// drawing fills with the row texts.
TEST_F(EditorDrawTest, GroupLabelsTooltipsHelpRowsAndThePopupFitInBothLanguages) {
    in_every_language_and_size([](const std::string &where) {
        const int W = screen_width;
        const int CX = screen_center_x;

        editor.palette_kind = PALETTE_OBJECTS;
        editor_palette_open();
        for (int k = 0; k < EDITOR_GROUP_COUNT; k++) {
            const char *label = text_table[TEXT_OBJECT_GROUPS_ITEMS + k];
            const EditorButton &b = button(BTN_GROUP_FIRST + k);
            const Span s = text_span(label, CX - 112, ALIGN_CENTER);
            EXPECT_GE(s.x1, b.x1) << where << ": " << label;
            EXPECT_LE(s.x2, b.x2) << where << ": " << label;
        }

        for (int id = 0; id < EDITOR_BUTTON_COUNT; id++) {
            const char *tip = button(id).tooltip;
            if (!tip) continue;
            int x1, y1, x2, y2;
            editor_tooltip_box(tip, &x1, &y1, &x2, &y2);
            EXPECT_GE(x1, 0) << where << ": " << tip;
            EXPECT_LT(x2, W) << where << ": " << tip;
            EXPECT_EQ(x2 - x1 + 1, text_width(tip)) << where << ": " << tip;
        }

        editor.dialog = DIALOG_HELP;
        editor_help_layout();
        for (int page = 0; page < 3; page++) {
            editor.help_page = page;
            editor_draw();
            for (int i = 0; i < EDITOR_HELP_ROWS; i++) {
                const HoverRegion &key = editor_hover_regions[REGION_HELP_KEY_FIRST + i];
                const HoverRegion &text = editor_hover_regions[REGION_HELP_TEXT_FIRST + i];
                const struct {
                    const HoverRegion &frame;
                    int x, align;
                } rows[] = {{key, CX - 60, ALIGN_MIDDLE_RIGHT}, {text, CX - 40, ALIGN_MIDDLE_LEFT}};
                for (const auto &row : rows) {
                    if (!row.frame.message || !*row.frame.message) continue;
                    const Span s = text_span(row.frame.message, row.x, row.align);
                    EXPECT_GT(s.x1, row.frame.x1) << where << " page " << page + 1 << ": " << row.frame.message;
                    EXPECT_LT(s.x2, row.frame.x2) << where << " page " << page + 1 << ": " << row.frame.message;
                }
            }
        }

        editor.dialog = DIALOG_NONE;
        editor_toolbar_layout();
        for (const int message : {TEXT_EDITOR_ERROR_LOAD_LEVEL, TEXT_EDITOR_ERROR_SAVE_LEVEL}) {
            editor_popup_show(text_table[message]);
            int x1, y1, x2, y2;
            editor_popup_box(&x1, &y1, &x2, &y2);
            EXPECT_GE(x1 - 1, 0) << where << ": " << editor.popup.text;
            EXPECT_LT(x2 + 1, W) << where << ": " << editor.popup.text;
            editor_popup_close();
        }
    });
}

// The places column in each shipped language at both logical sizes, with a home whose name is long:
// every place's text ends before the strip that closes the column (W - 24), the documents text is
// shown whole, a folder name too wide for it ends in "..." after as much of it as fits, and the
// reader still speaks the whole name.
TEST_F(EditorDrawTest, PlacesNamesFitTheirColumnInBothLanguages) {
    vektest::TempDir tmp;
    const std::string home = tmp.file("a-rather-long-home-folder");
    std::filesystem::create_directories(home);
    const char *old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    in_every_language_and_size([](const std::string &where) {
        const int W = screen_width;
        filedlg_open_load();
        ASSERT_EQ(editor.dialog, DIALOG_LOAD);
        editor_draw();
        maybe_save("editor_places_" + where);
        const int count = filedlg_state().places.count;
        ASSERT_EQ(count, 3) << where;
        int cut = 0;
        for (int i = 0; i < count; i++) {
            const std::string name = filedlg_place_name(i);
            const std::string label = filedlg_place_label(i);
            const Span s = text_span(label.c_str(), W - 76, ALIGN_TOP_LEFT);
            EXPECT_GT(s.x1, W - 80) << where << ": " << label;
            EXPECT_LT(s.x2, W - 24) << where << ": " << label << " is cut off by the strip";
            if (text_width(name.c_str()) <= W - 24 - (W - 76)) {
                EXPECT_EQ(label, name) << where;
            } else {
                cut++;
                ASSERT_GT(label.size(), 3u) << where << ": " << name;
                const std::string kept = label.substr(0, label.size() - 3);
                EXPECT_EQ(label.substr(kept.size()), "...") << where << ": " << name;
                EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << where << ": " << label << " of " << name;
                EXPECT_GT(text_width((kept + name.substr(kept.size(), 1) + "...").c_str()), W - 24 - (W - 76))
                    << where << ": " << label << " keeps as much of " << name << " as fits";
            }
            const char *spoken = editor_hover_regions[REGION_PLACE_FIRST + i].message;
            ASSERT_NE(spoken, nullptr) << where;
            EXPECT_EQ(std::string(spoken), name) << where << ": spoken whole";
        }
        // The documents text is ours and is shown whole; only a home folder's own name can be too wide.
        EXPECT_EQ(std::string(filedlg_place_label(0)), filedlg_place_name(0)) << where;
        EXPECT_EQ(cut, 1) << where << ": only the long home is too wide";
        filedlg_cancel();
    });
    setenv("HOME", saved.c_str(), 1);
}
