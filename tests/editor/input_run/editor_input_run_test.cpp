// The editor through the shipped game's state loop and SDL's own event queue, as a designer meets it:
// a press that picks from a palette or closes a dialog, held some ticks over the map and released,
// leaves the level as it was; in one-switch mode the switch edits only by its taps (place, flip,
// erase) and a hold steers the cursor without touching a cell.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/edit_map.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "tests/editor/level_grid.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"
#include "vektest.h"

namespace {
using namespace accesstest;

// One scripted input at a tick of the editor state (counted from its first frame).
struct Step {
    int tick;
    std::function<void()> act;
};

struct Script {
    std::vector<Step> steps;
    int last_tick = 0;
    size_t next = 0;
    std::function<void()> watch;  // runs every frame of the editor state
};
Script script;

constexpr int HOLD = 6;  // a 100 ms press at 60 ticks a second

int frame() {
    begin_frame();
    if (state_current == STATE_EDITOR) {
        while (script.next < script.steps.size() && script.steps[script.next].tick == run.state_tick)
            script.steps[script.next++].act();
        if (script.watch) script.watch();
        if (run.state_tick >= script.last_tick) app_quit_requested = 1;
    }
    if (run.tick > 3000) app_quit_requested = 1;
    return end_frame();
}

void ctrl_key(SDL_Scancode code) {
    push_key(SDL_SCANCODE_LCTRL, true);
    tap_key(code);
    push_key(SDL_SCANCODE_LCTRL, false);
}

void type_text(const char *text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window_id();
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
}

// A click of `length` ticks at (x, y) from tick t: the pointer moves there first.
void click(std::vector<Step> &steps, int t, int x, int y, int length = 2) {
    steps.push_back({t, [x, y] { push_mouse_to(x, y); }});
    steps.push_back({t + 1, [] { push_mouse_button(SDL_BUTTON_LEFT, true); }});
    steps.push_back({t + 1 + length, [] { push_mouse_button(SDL_BUTTON_LEFT, false); }});
}

using editortest::grid;
using editortest::same;

// A 12 x 8 level file with a solid tile in its first cell, to tell a loaded level from a new one.
std::string marked_level() {
    std::string bytes = {'\x1A', 'V', 'e', 'k', '\x01', '\x00', '\x00', '\x0C', '\x00', '\x08', 0, 0, 0, 0, 0};
    for (int i = 0; i < 12 * 8; i++) bytes += std::string{i == 0 ? '\x01' : '\x00', '\x00', '\x00'};
    return bytes;
}

class EditorInputRun : public testing::Test {
protected:
    void TearDown() override {
        input_set_focus_query(nullptr);
        app_quit_requested = 0;
        settings_defaults();
    }
    // Opens the shipped game and runs the editor, as the title hands over to it, until the script's
    // last tick; the program's shut-down at the end closes the game again.
    void run_editor() {
        run = {};
        app_quit_requested = 0;
        ASSERT_TRUE(walktest::open_shipped_game(0));
        input_set_focus_query(window_has_mouse);
        const int status = walktest::run_states(STATE_EDITOR, frame, walktest::loading_frame);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(script.next, script.steps.size()) << "the run ended before its script";
    }
};

// The folder the file browser opens first, in the home of this run.
std::string documents() {
    char *docs = path_browse_start_dir();
    const std::string path = docs ? docs : "";
    std::free(docs);
    return path;
}

// What a case leaves behind at its end, read while the editor state still runs.
struct Outcome {
    std::vector<LevelCell> at_close;  // the level when the dialog closed
    std::vector<LevelCell> at_end;
    uint32_t undo_at_close = 0, undo_at_end = 0;
    int dialog_at_end = -1;
    unsigned first_tile = 0;  // cell (0, 0), which the marked level file fills
    uint32_t tile = 0, object_pos = 0;
    bool popup_at_end = true;
    bool closed = false;
};

struct CloseCase {
    const char *name;
    // Opens the dialog and returns the tick of the press that closes it, at (x, y) over the map.
    int (*open)(std::vector<Step> &steps, const std::string &docs);
    int x, y;
    uint32_t tile = 1, object_pos = 1;  // the selection afterwards
};

int W() { return screen_width; }
int H() { return screen_height; }
int CX() { return screen_center_x; }
int CY() { return screen_center_y; }

// The selection box opens the palette of the current kind on release.
int open_tiles(std::vector<Step> &steps, const std::string &) {
    click(steps, 20, W() - 24, H() - 80);
    return 40;
}
int open_objects(std::vector<Step> &steps, const std::string &docs) {
    steps.push_back({10, [] { tap_key(SDL_SCANCODE_O); }});
    return open_tiles(steps, docs);
}
// Level info, help and the file browser from their shortcuts.
int open_info(std::vector<Step> &steps, const std::string &) {
    steps.push_back({20, [] { ctrl_key(SDL_SCANCODE_I); }});
    return 40;
}
int open_help(std::vector<Step> &steps, const std::string &) {
    steps.push_back({20, [] { tap_key(SDL_SCANCODE_F1); }});
    return 40;
}
// A file that is not there: OK shows the load popup, which the press then closes.
int open_popup(std::vector<Step> &steps, const std::string &) {
    steps.push_back({20, [] { ctrl_key(SDL_SCANCODE_L); }});
    click(steps, 30, 100, 40);
    steps.push_back({40, [] { type_text("missing.vek"); }});
    click(steps, 50, CX() - 48, H() - 16);
    return 70;
}
// The browser lists the one level file first; a click selects it and a second one opens it at once.
int open_load_file(std::vector<Step> &steps, const std::string &docs) {
    vektest::write_file(docs + "/marked.vek", marked_level());
    steps.push_back({20, [] { ctrl_key(SDL_SCANCODE_L); }});
    click(steps, 30, 100, 60);
    return 40;
}
// One click puts the file's name into the field; OK then loads it on its release.
int open_load_ok(std::vector<Step> &steps, const std::string &docs) {
    vektest::write_file(docs + "/marked.vek", marked_level());
    steps.push_back({20, [] { ctrl_key(SDL_SCANCODE_L); }});
    click(steps, 30, 100, 60);
    return 50;
}
int open_save_file(std::vector<Step> &steps, const std::string &docs) {
    vektest::write_file(docs + "/marked.vek", marked_level());
    steps.push_back({20, [] { ctrl_key(SDL_SCANCODE_S); }});
    click(steps, 30, 100, 60);
    return 40;
}

TEST_F(EditorInputRun, APressThatPicksOrClosesADialogLeavesTheMapAlone) {
    const CloseCase cases[] = {
        {"tile palette", open_tiles, CX() - 20, CY() - 40, 2, 1},  // tile 2, over map cell (5, 2)
        {"object palette, the heart", open_objects, CX() - 40, CY() - 40},  // over map cell (4, 2)
        {"level info OK", open_info, CX() - 48, H() - 22},
        {"level info cancel", open_info, CX() + 48, H() - 22},
        {"help page close", open_help, CX() - 136, CY() - 88},
        {"popup", open_popup, CX() - 60, CY() - 40},
        {"file browser load", open_load_file, 100, 60},
        {"file browser save", open_save_file, 100, 60},
        {"file browser OK", open_load_ok, CX() - 48, H() - 22},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        launchertest::ShippedHome home;  // a home of its own, which the run's shut-down closes
        const std::string docs = documents();
        script = {};
        const int press = c.open(script.steps, docs);
        // The press of HOLD ticks, then a still pointer.
        script.steps.push_back({press - 2, [&c] { push_mouse_to(c.x, c.y); }});
        script.steps.push_back({press, [] { push_mouse_button(SDL_BUTTON_LEFT, true); }});
        script.steps.push_back({press + HOLD, [] { push_mouse_button(SDL_BUTTON_LEFT, false); }});
        script.last_tick = press + HOLD + 10;
        Outcome out;
        bool was_open = false;
        script.watch = [&] {
            const bool open = editor.dialog != DIALOG_NONE || editor.popup.shown;
            if (was_open && !open && !out.closed) {
                out.closed = true;
                out.at_close = grid();
                out.undo_at_close = editor_undo_ring().count;
            }
            was_open = open;
            if (run.state_tick == script.last_tick) {
                out.at_end = grid();
                out.undo_at_end = editor_undo_ring().count;
                out.dialog_at_end = editor.dialog;
                out.popup_at_end = editor.popup.shown != 0;
                out.first_tile = editor_cell(0, 0)->tile;
                out.tile = editor.tile;
                out.object_pos = editor.object_pos;
            }
        };
        run_editor();
        EXPECT_TRUE(out.closed) << "the dialog opened and closed";
        EXPECT_EQ(out.dialog_at_end, DIALOG_NONE);
        EXPECT_FALSE(out.popup_at_end);
        EXPECT_TRUE(same(out.at_close, out.at_end)) << "the press painted the map";
        EXPECT_EQ(out.undo_at_end, out.undo_at_close);
        EXPECT_EQ(out.tile, c.tile);
        EXPECT_EQ(out.object_pos, c.object_pos);
        // The file browser's second click loaded the marked level, or saved the open one over it.
        if (c.open == open_load_file || c.open == open_load_ok) {
            EXPECT_EQ(out.first_tile, 1u);
        }
        if (c.open == open_save_file) {
            EXPECT_NE(vektest::read_file(docs + "/marked.vek"), marked_level()) << "the empty level was saved";
        }
    }
}

TEST_F(EditorInputRun, OneSwitchTapsPlaceFlipAndEraseAndAHoldOnlySteers) {
    launchertest::ShippedHome home;
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    constexpr int TAP = 2;
    const int x = 4 * 32 + 10, y = 2 * 32 + 10;  // map cell (4, 2)
    auto &steps = script.steps;
    steps.push_back({10, [] { tap_key(SDL_SCANCODE_O); }});
    steps.push_back({12, [x, y] { push_mouse_to(x, y); }});
    // Taps 40 ticks apart, so that no five-tap series builds up.
    const int taps[] = {20, 60, 100};
    for (const int t : taps) {
        steps.push_back({t, [] { push_key(SDL_SCANCODE_SPACE, true); }});
        steps.push_back({t + TAP, [] { push_key(SDL_SCANCODE_SPACE, false); }});
    }
    constexpr int HOLD_FROM = 140, HOLD_TICKS = 40;
    steps.push_back({HOLD_FROM, [] { push_key(SDL_SCANCODE_SPACE, true); }});
    steps.push_back({HOLD_FROM + HOLD_TICKS, [] { push_key(SDL_SCANCODE_SPACE, false); }});
    script.last_tick = HOLD_FROM + HOLD_TICKS + 10;

    struct Seen {
        unsigned object, flag, undo;
    };
    std::vector<Seen> after_tap;
    std::vector<LevelCell> before_hold, after_hold;
    int x_before_hold = 0, x_after_hold = 0, y_after_hold = 0;
    uint32_t undo_before_hold = 0, undo_after_hold = 0;
    script.watch = [&] {
        const int t = run.state_tick;
        for (const int tap : taps)
            if (t == tap + 10)
                after_tap.push_back({editor_cell(4, 2)->object, editor_cell(4, 2)->flag, editor_undo_ring().count});
        if (t == HOLD_FROM - 1) {
            before_hold = grid();
            undo_before_hold = editor_undo_ring().count;
            x_before_hold = input_state.mouse_x;
        }
        // The last tick of the hold: the headless driver's warp after the release leaves the pointer
        // without a window, so the position is read while the switch still steers.
        if (t == HOLD_FROM + HOLD_TICKS) {
            x_after_hold = input_state.mouse_x;
            y_after_hold = input_state.mouse_y;
        }
        if (t == script.last_tick) {
            after_hold = grid();
            undo_after_hold = editor_undo_ring().count;
        }
    };
    run_editor();

    ASSERT_EQ(after_tap.size(), 3u);
    EXPECT_EQ(after_tap[0].object, 15u) << "the first tap places the heart";
    EXPECT_EQ(after_tap[0].flag, 0u);
    EXPECT_EQ(after_tap[0].undo, 1u);
    EXPECT_EQ(after_tap[1].object, 15u) << "the second flips it";
    EXPECT_EQ(after_tap[1].flag, 1u);
    EXPECT_EQ(after_tap[1].undo, 2u);
    EXPECT_EQ(after_tap[2].object, 0u) << "the third erases it";
    EXPECT_EQ(after_tap[2].undo, 3u);
    // The hold steers right, 2 pixels a tick once the tap time is over, and changes no cell.
    EXPECT_GT(x_after_hold, x_before_hold + 32) << "the cursor crossed into the next cell";
    EXPECT_EQ(y_after_hold, y);
    EXPECT_TRUE(same(before_hold, after_hold));
    EXPECT_EQ(undo_after_hold, undo_before_hold);
}

// A heart placed, flipped and painted over with the next object by mouse clicks, then Ctrl+Z and
// Ctrl+Y: undo brings the heart back flipped, redo the next object facing right.
TEST_F(EditorInputRun, UndoAndRedoOfAnObjectPaintedOverAFlippedOneRestoreItsFacing) {
    launchertest::ShippedHome home;
    const int x = 4 * 32 + 10, y = 2 * 32 + 10;  // map cell (4, 2)
    auto &steps = script.steps;
    steps.push_back({10, [] { tap_key(SDL_SCANCODE_O); }});
    click(steps, 20, x, y);
    click(steps, 40, x, y);
    steps.push_back({60, [] { ctrl_key(SDL_SCANCODE_UP); }});
    click(steps, 70, x, y);
    steps.push_back({90, [] { ctrl_key(SDL_SCANCODE_Z); }});
    steps.push_back({110, [] { ctrl_key(SDL_SCANCODE_Y); }});
    script.last_tick = 130;
    // The cell some ticks after each step.
    const int looks[] = {35, 55, 85, 105, 125};
    std::vector<LevelCell> seen;
    script.watch = [&] {
        for (const int t : looks)
            if (run.state_tick == t) seen.push_back(*editor_cell(4, 2));
    };
    run_editor();

    const LevelCell want[] = {{0, 15, 0}, {0, 15, 1}, {0, 16, 0}, {0, 15, 1}, {0, 16, 0}};
    const char *names[] = {"the heart placed", "flipped", "the next object over it", "undo", "redo"};
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i].tile, want[i].tile) << names[i];
        EXPECT_EQ(seen[i].object, want[i].object) << names[i];
        EXPECT_EQ(seen[i].flag, want[i].flag) << names[i];
    }
}

// Quick chords as xdotool makes them, split by the frame: the modifier goes down in one pump, and the
// key or button goes down and up with the modifier's release in the next, so that nothing of the
// chord is held when the update runs. Each acts as the slow chord does.
TEST_F(EditorInputRun, QuickChordsSplitByTheFrameActAsSlowOnes) {
    launchertest::ShippedHome home;
    auto &steps = script.steps;
    const auto chord = [&steps](int t, SDL_Scancode mod, std::function<void()> act) {
        steps.push_back({t, [mod] { push_key(mod, true); }});
        steps.push_back({t + 1, [mod, act] {
                             act();
                             push_key(mod, false);
                         }});
    };
    const auto key = [](SDL_Scancode code) { return [code] { tap_key(code); }; };
    const auto button = [] {
        push_mouse_button(SDL_BUTTON_LEFT, true);
        push_mouse_button(SDL_BUTTON_LEFT, false);
    };
    constexpr int X = 2 * 32 + 16, Y = 2 * 32 + 16;  // map cell (2, 2)
    steps.push_back({10, [] { push_mouse_to(X, Y); }});
    chord(20, SDL_SCANCODE_LCTRL, key(SDL_SCANCODE_DOWN));  // tile 1 to 0
    chord(25, SDL_SCANCODE_LCTRL, key(SDL_SCANCODE_DOWN));  // to 15
    steps.push_back({40, key(SDL_SCANCODE_SPACE)});         // 15 drawn at (2, 2)
    chord(50, SDL_SCANCODE_LCTRL, key(SDL_SCANCODE_DOWN));  // 14
    chord(60, SDL_SCANCODE_LCTRL, key(SDL_SCANCODE_SPACE));  // picks 15 up
    chord(70, SDL_SCANCODE_LCTRL, key(SDL_SCANCODE_DOWN));   // 14
    chord(80, SDL_SCANCODE_LSHIFT, key(SDL_SCANCODE_SPACE));  // nothing
    chord(90, SDL_SCANCODE_LCTRL, key(SDL_SCANCODE_DELETE));  // nothing
    chord(100, SDL_SCANCODE_LSHIFT, key(SDL_SCANCODE_RIGHT));  // ten cells: the view scrolls to its end
    steps.push_back({110, [] { push_mouse_to(32 + 16, 32 + 16); }});  // view cell (1, 1)
    chord(120, SDL_SCANCODE_LSHIFT, button);  // the start cell
    chord(130, SDL_SCANCODE_LCTRL, button);   // picks the empty tile up
    script.last_tick = 145;

    struct Seen {
        uint32_t tile = 99, undo = 99, scroll_x = 99;
        int mouse_y = -99;
        unsigned cell = 99;  // the tile of (2, 2)
    };
    std::map<int, Seen> seen;
    uint32_t spawn_x = 0, spawn_y = 0;
    unsigned start_cell = 99;  // the tile of (4, 1)
    script.watch = [&] {
        const int t = run.state_tick;
        if (t == 35 || t == 65 || t == 85 || t == 95 || t == 108 || t == script.last_tick)
            seen[t] = {editor.tile, editor_undo_ring().count, editor.scroll_x, input_state.mouse_y,
                       editor_cell(2, 2)->tile};
        if (t == script.last_tick) {
            spawn_x = editor_level.spawn_x;
            spawn_y = editor_level.spawn_y;
            start_cell = editor_cell(4, 1)->tile;
        }
    };
    run_editor();

    EXPECT_EQ(seen[35].tile, 15u) << "Ctrl+Down twice";
    EXPECT_EQ(seen[35].mouse_y, Y) << "Ctrl+Down moved the cursor";
    EXPECT_EQ(seen[35].undo, 0u);
    EXPECT_EQ(seen[65].tile, 15u) << "Ctrl+Space picks the cell's tile up";
    EXPECT_EQ(seen[65].cell, 15u);
    EXPECT_EQ(seen[65].undo, 1u) << "Ctrl+Space drew";
    EXPECT_EQ(seen[85].cell, 15u) << "Shift+Space drew";
    EXPECT_EQ(seen[85].undo, 1u);
    EXPECT_EQ(seen[95].cell, 15u) << "Ctrl+Delete erased";
    EXPECT_EQ(seen[95].undo, 1u);
    EXPECT_EQ(seen[108].scroll_x, 3u) << "Shift+Right moves ten cells, past the view's edge";
    EXPECT_EQ(spawn_x, 4u) << "Shift+click sets the start cell";
    EXPECT_EQ(spawn_y, 1u);
    EXPECT_EQ(start_cell, 0u) << "Shift+click drew";
    EXPECT_EQ(seen[script.last_tick].tile, 0u) << "Ctrl+click picks the empty tile up";
    EXPECT_EQ(seen[script.last_tick].undo, 1u) << "a click drew";
}

// --- one-switch taps on the dialogs' buttons ---

// Where a one-switch user leaves the pointer before a tap, at the game's logical size.
enum Spot {
    HELP_BUTTON,
    HELP_CLOSE,
    INFO_BUTTON,
    INFO_OK,
    INFO_CANCEL,
    LOAD_BUTTON,
    SAVE_BUTTON,
    FIRST_ROW,
    NAME_FIELD,
    BROWSER_OK,
    BROWSER_CANCEL,
    SELECT_BOX,
    PALETTE_TILE_2
};

void spot_xy(Spot spot, int *x, int *y) {
    // The dialogs' buttons lie over the map view, which the tap must leave alone: help's close over
    // map cell (1, 0), OK over (4, 6) and cancel over (7, 6), the tile 2 over (5, 2).
    const struct {
        int x, y;
    } at[] = {{W() - 60, H() - 32},
              {CX() - 136, CY() - 90},
              {W() - 24, 12},
              {CX() - 48, H() - 20},
              {CX() + 48, H() - 20},
              {W() - 60, 30},
              {W() - 24, 30},
              {100, 60},
              {100, 40},
              {CX() - 48, H() - 20},
              {CX() + 48, H() - 20},
              {W() - 24, H() - 80},
              {CX() - 20, CY() - 40}};
    *x = at[spot].x;
    *y = at[spot].y;
}

// A tap of the one switch (Space, the jump key) with the pointer moved to the spot shortly before.
void switch_tap(std::vector<Step> &steps, int t, Spot spot) {
    steps.push_back({t - 5, [spot] {
                         int x, y;
                         spot_xy(spot, &x, &y);
                         push_mouse_to(x, y);
                     }});
    steps.push_back({t, [] { push_key(SDL_SCANCODE_SPACE, true); }});
    steps.push_back({t + 2, [] { push_key(SDL_SCANCODE_SPACE, false); }});
}

// Taps 40 ticks apart, so that no five-tap series builds up.
constexpr int TAP_GAP = 40;

struct TapCase {
    const char *name;
    std::vector<Spot> taps;       // from tick 20 on, one every TAP_GAP ticks
    const char *typed = nullptr;  // typed 10 ticks after the second tap (the name field has the focus)
    // Makes the files the case needs in the documents folder; null: none.
    void (*arrange)(const std::string &docs) = nullptr;
    // The popup the last-but-one tap raises and the last one closes; -1: the last tap closes a dialog
    // and raises nothing.
    int popup = -1;
    bool loads_marked = false;  // the level afterwards is the marked file's
    bool root_only = false;     // only root gets past a folder's permissions
};

void write_marked(const std::string &docs) { vektest::write_file(docs + "/marked.vek", marked_level()); }
void write_protected(const std::string &docs) {
    write_marked(docs);
    chmod((docs + "/marked.vek").c_str(), 0444);
}
void write_in_protected_folder(const std::string &docs) {
    write_marked(docs);
    chmod(docs.c_str(), 0555);
}

ino_t inode_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// In one-switch mode a tap on a dialog's button acts on the button alone: closing the help, the level
// info or the file browser by a tap leaves the map cell under the button as it was, and a failed save
// or load started by a tap on OK shows its popup, drawn and spoken, until a later tap closes it.
TEST_F(EditorInputRun, OneSwitchTapsOnADialogsButtonsNeverEditTheMapAndAFailureIsShown) {
    const TapCase cases[] = {
        {"help, closed by its close button", {HELP_BUTTON, HELP_CLOSE}},
        {"level info OK", {INFO_BUTTON, INFO_OK}},
        {"level info cancel", {INFO_BUTTON, INFO_CANCEL}},
        {"file browser OK, saving over a file", {SAVE_BUTTON, FIRST_ROW, BROWSER_OK}, nullptr, write_marked},
        {"file browser OK, loading a file", {LOAD_BUTTON, FIRST_ROW, BROWSER_OK}, nullptr, write_marked, -1, true},
        {"file browser cancel", {LOAD_BUTTON, BROWSER_CANCEL}},
        {"tile palette", {SELECT_BOX, PALETTE_TILE_2}},
        {"saving over a write-protected file",
         {SAVE_BUTTON, FIRST_ROW, BROWSER_OK, BROWSER_OK},
         nullptr,
         write_protected,
         TEXT_EDITOR_ERROR_SAVE_LEVEL},
        {"saving under an empty name",
         {SAVE_BUTTON, BROWSER_OK, BROWSER_OK},
         nullptr,
         nullptr,
         TEXT_EDITOR_ERROR_SAVE_LEVEL},
        {"saving as a:b.vek",
         {SAVE_BUTTON, NAME_FIELD, BROWSER_OK, BROWSER_OK},
         "a:b.vek",
         nullptr,
         TEXT_EDITOR_ERROR_SAVE_LEVEL},
        {"loading a missing file",
         {LOAD_BUTTON, NAME_FIELD, BROWSER_OK, BROWSER_OK},
         "missing.vek",
         nullptr,
         TEXT_EDITOR_ERROR_LOAD_LEVEL},
        {"saving into a folder its owner made read-only",
         {SAVE_BUTTON, FIRST_ROW, BROWSER_OK, BROWSER_OK},
         nullptr,
         write_in_protected_folder,
         TEXT_EDITOR_ERROR_SAVE_LEVEL,
         false,
         true},
    };
    for (const TapCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root_only && geteuid() != 0) {
            std::printf("[  SKIPPED ] %s: only root gets past a folder's permissions\n", c.name);
            continue;
        }
        launchertest::ShippedHome home;
        settings.one_switch_flags |= ONE_SWITCH_ENABLED;
        const std::string docs = documents();
        if (c.arrange) c.arrange(docs);
        const ino_t inode = inode_of(docs + "/marked.vek");
        script = {};
        const int n = static_cast<int>(c.taps.size());
        for (int i = 0; i < n; i++) switch_tap(script.steps, 20 + TAP_GAP * i, c.taps[i]);
        if (c.typed) script.steps.push_back({20 + TAP_GAP + 10, [&c] { type_text(c.typed); }});
        // The tap that closes the dialog, or with a popup the one that fails, and the one after it.
        const int closing = 20 + TAP_GAP * (c.popup >= 0 ? n - 2 : n - 1);
        const int later = 20 + TAP_GAP * (n - 1);
        std::stable_sort(script.steps.begin(), script.steps.end(),
                         [](const Step &a, const Step &b) { return a.tick < b.tick; });
        script.last_tick = later + 30;

        std::vector<LevelCell> before, at_end;
        uint32_t undo_before = 0, undo_at_end = 0;
        int dialog_at_end = -1;
        bool popup_at_end = true, popup_held = true, popup_seen = false, popup_darkened = false;
        script.watch = [&] {
            const int t = run.state_tick;
            if (t == closing - 1) {
                before = grid();
                undo_before = editor_undo_ring().count;
            }
            if (c.popup >= 0 && t > closing + 5 && t < later) {
                popup_held = popup_held && editor.popup.shown;
                // The frame drawn last: the panel behind the popup at half brightness.
                const uint32_t panel = screen_framebuffer[2 * screen_width + screen_width - 2] & 0xFFFFFFu;
                popup_darkened = popup_darkened || panel == 0x303030u;
            }
            if (t == script.last_tick) {
                at_end = grid();
                undo_at_end = editor_undo_ring().count;
                dialog_at_end = editor.dialog;
                popup_at_end = editor.popup.shown != 0;
            }
        };
        run_editor();
        chmod(docs.c_str(), 0700);

        EXPECT_EQ(dialog_at_end, DIALOG_NONE);
        EXPECT_FALSE(popup_at_end) << "the later tap closes the popup";
        if (c.loads_marked) {
            ASSERT_FALSE(at_end.empty());
            EXPECT_EQ(at_end[0].tile, 1u) << "the marked level was loaded";
            EXPECT_TRUE(same(std::vector<LevelCell>(at_end.begin() + 1, at_end.end()),
                             std::vector<LevelCell>(at_end.size() - 1, LevelCell{})))
                << "the tap on OK painted the loaded level";
        } else {
            EXPECT_FALSE(before.empty());
            EXPECT_TRUE(same(before, at_end)) << "a tap painted the map";
        }
        EXPECT_EQ(undo_at_end, c.loads_marked ? 0u : undo_before);
        if (c.popup >= 0) {
            EXPECT_TRUE(popup_held) << "the popup stayed until the later tap";
            for (const Said &said : run.said)
                popup_seen = popup_seen || said.text.find(text_table[c.popup]) != std::string::npos;
            EXPECT_TRUE(popup_seen) << "the reader was handed the popup's text, which its drawing gives";
            EXPECT_TRUE(popup_darkened) << "the popup was drawn over the darkened editor";
        }
        if (c.arrange == write_protected || c.arrange == write_in_protected_folder) {
            EXPECT_EQ(vektest::read_file(docs + "/marked.vek"), marked_level()) << "the file is unchanged";
            EXPECT_EQ(inode_of(docs + "/marked.vek"), inode) << "and not replaced";
        }
        if (c.arrange == write_marked && !c.loads_marked) {
            EXPECT_NE(vektest::read_file(docs + "/marked.vek"), marked_level()) << "the empty level was saved";
        }
        if (c.typed) {
            EXPECT_FALSE(vektest::file_exists(docs + "/" + c.typed));
        }
    }
}

}  // namespace
