// The editor through the shipped game's state loop and SDL's own event queue, as a designer meets it:
// a press that picks from a palette or closes a dialog, held some ticks over the map and released,
// leaves the level as it was; in one-switch mode the switch edits only by its taps (place, flip,
// erase) and a hold steers the cursor without touching a cell.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/edit_map.h"
#include "editor/editor.h"
#include "engine/core/app.h"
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

}  // namespace
