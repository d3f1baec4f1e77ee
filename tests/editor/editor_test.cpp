// The level editor: the undo ring against a reference model, the resize table, saving and loading
// ".vek" files (round trip against the level tool, the load failures with their popup, a save that
// cannot replace the old file), and scripted ticks of the editor state: dragging, one-switch taps,
// the keyboard cursor's repeat, the kind toggle and a test play with the return to the editor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/root.h"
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
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/editor/editor_fixture.h"
#include "vektest.h"

// The file browser's folder and name, set through the browser itself.
namespace {
// Used before editor_level_load_save so that its OK path reads this folder and name from the
// browser, the same way a typed entry would reach it.
void set_browser(const std::string &folder, const std::string &name) {
    filedlg_change_dir(folder.c_str());
    filedlg_set_name(name.c_str());
}
}  // namespace

namespace {

using Grid = std::vector<LevelCell>;

// Copies the cells row by row, so cell (c, r) lands at index r * width + c; a 12 x 8 level gives
// 96 entries, which matches Grid(96, ...) below.
Grid grid_of_level() {
    Grid g;
    for (uint32_t r = 0; r < editor_level.height; r++)
        for (uint32_t c = 0; c < editor_level.width; c++) g.push_back(*editor_cell(c, r));
    return g;
}

// Compares only the tile, object and flag bytes of each cell; grids of different sizes never
// match, so a changed width or height shows up as a difference.
bool same(const Grid &a, const Grid &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].tile != b[i].tile || a[i].object != b[i].object || a[i].flag != b[i].flag) return false;
    return true;
}

// Tests run on the running-editor fixture from editor_fixture.h; the helpers below drive
// editor_tick the way the state loop does, one frame per call.
class EditorTest : public edtest::EditorRunning {
protected:
    // One tick as the state loop runs it: the editor's tick, then this tick's edges are gone.
    static void tick(uint8_t dir = 0, uint8_t cmd = 0, uint8_t cmd2 = 0) {
        // All three command fields are overwritten on every call, so a tick() with no arguments
        // also drops the commands of the previous tick; held states such as MOUSE_LEFT,
        // MOUSE_INSIDE and SWITCH_HOLDING are not cleared.
        input_state.edit_dir_bits = dir;
        input_state.edit_cmd_bits = cmd;
        input_state.edit_cmd_bits2 = cmd2;
        editor_tick();
        input_state.mouse_flags &= static_cast<uint8_t>(~(MOUSE_CLICK | MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN));
        input_state.switch_bits &= static_cast<uint8_t>(~SWITCH_TAP);
    }
    // Cells are 32 pixels square and the +10 keeps the pointer well inside one; for example, cell
    // (2, 2) maps to pixel (74, 74). This maps to the view's cell, which is the level cell only
    // while the view is unscrolled.
    static void point_at_cell(int column, int row) {
        input_state.mouse_x = 32 * column + 10;
        input_state.mouse_y = 32 * row + 10;
        input_state.mouse_flags |= MOUSE_INSIDE;
    }
};

// --- the document ---

TEST_F(EditorTest, NewLevelIsAnEmptyTwelveByEightWithTileAndObjectOneSelected) {
    *editor_cell(3, 3) = LevelCell{1, 15, 1};
    // The push records a change that has already been made, as kind, old byte, new byte, column
    // and row; editor_level_new must discard it along with everything else.
    editor_undo_push(UNDO_TILE, 0, 1, 3, 3);
    editor_level.spawn_x = 5;
    editor.tile = 7;
    editor_level_new();
    EXPECT_EQ(editor_level.width, 12u);
    EXPECT_EQ(editor_level.height, 8u);
    EXPECT_EQ(editor_level.spawn_x, 0u);
    EXPECT_EQ(editor_level.theme, 0u);
    // 12 x 8 = 96 cells, all tile 0, object 0 and flag 0.
    EXPECT_TRUE(same(grid_of_level(), Grid(96, LevelCell{0, 0, 0})));
    EXPECT_EQ(editor.tile, 1u);
    EXPECT_EQ(editor.object_pos, 1u);
    // Object position 1 in the selection order stands for object 15, which is why the order
    // position and the object number are checked separately.
    EXPECT_EQ(editor_selected_object(), 15u);
    EXPECT_EQ(editor_undo_ring().count, 0u);
    EXPECT_EQ(editor_undo_ring().redo_count, 0u);
}

// Random edits through the recording rule, then random undo, redo and more edits; the grid must
// always equal the reference model's state, which keeps at most 1024 steps of history.
TEST_F(EditorTest, RandomEditsUndoAndRedoFollowAReferenceModel) {
    // The fixed seed makes each run replay the same sequence, so a failing step number can be
    // reproduced.
    std::mt19937 rng(12345);
    // The reference model: history[pos] is the current grid, earlier entries are undo states and
    // later entries are redo states.
    std::vector<Grid> history{grid_of_level()};
    size_t pos = 0;
    auto edit = [&] {
        const uint32_t c = rng() % editor_level.width;
        const uint32_t r = rng() % editor_level.height;
        const unsigned kind = rng() % 3;
        LevelCell *cell = editor_cell(c, r);
        // The kind passed to the ring picks the byte: any value that is neither UNDO_TILE nor
        // UNDO_OBJECT writes the flag byte, so the third kind of the three must be the flag's.
        uint8_t *byte = kind == UNDO_TILE ? &cell->tile : kind == UNDO_OBJECT ? &cell->object : &cell->flag;
        // These ranges are the valid ones: the load cases below reject tile 16, object 69 and flag
        // 2.
        const uint8_t value = static_cast<uint8_t>(kind == UNDO_TILE ? rng() % 16 : kind == UNDO_OBJECT ? rng() % 69 : rng() % 2);
        // An edit that changes nothing is neither pushed nor added to the model, so the two only
        // ever see real changes.
        if (*byte == value) return;
        editor_undo_push(kind, *byte, value, c, r);
        *byte = value;
        // A new edit drops any redo states past pos, just as a push empties the ring's redo side.
        history.resize(pos + 1);
        history.push_back(grid_of_level());
        // The model keeps at most UNDO_RING_SIZE + 1 grids by dropping the oldest; after many
        // edits it holds 1025 grids with pos at 1024, i.e. 1024 undoable steps.
        if (history.size() > UNDO_RING_SIZE + 1) history.erase(history.begin());
        pos = history.size() - 1;
    };
    for (int i = 0; i < 1500; i++) edit();
    // 1500 draws are enough to push at least 1024 real changes, so the ring is full and its count
    // caps at 1024.
    ASSERT_EQ(editor_undo_ring().count, 1024u);
    for (int step = 0; step < 6000; step++) {
        // 40% undo, 40% redo and 20% new edits, so the ring keeps moving between empty, partly
        // full and full.
        const unsigned what = rng() % 10;
        if (what < 4) {
            editor_undo();
            // Undo on an empty ring and redo with nothing to redo must both be no-ops; the model
            // only moves pos when a step exists.
            if (pos > 0) pos--;
        } else if (what < 8) {
            editor_redo();
            if (pos + 1 < history.size()) pos++;
        } else {
            edit();
        }
        ASSERT_TRUE(same(grid_of_level(), history[pos])) << "step " << step;
        // The ring's count is the number of steps back to the oldest kept state, and redo_count is
        // the number of states ahead of the current one.
        ASSERT_EQ(editor_undo_ring().count, pos) << "step " << step;
        ASSERT_EQ(editor_undo_ring().redo_count, history.size() - 1 - pos) << "step " << step;
    }
}

TEST_F(EditorTest, FullRingUndoesAndRedoesExactly1024Edits) {
    // Edit i touches cell index i % 96, so every cell is bumped about ten times; cell (0, 0) is
    // hit by i = 0, 96, ..., 960, eleven times in all, leaving its object at 11.
    for (int i = 0; i < 1025; i++) {
        const uint32_t c = static_cast<uint32_t>(i) % 12, r = static_cast<uint32_t>(i / 12) % 8;
        LevelCell *cell = editor_cell(c, r);
        editor_undo_push(UNDO_OBJECT, cell->object, cell->object + 1u, c, r);
        cell->object++;
    }
    const Grid after = grid_of_level();
    EXPECT_EQ(editor_undo_ring().count, 1024u);
    // 1100 is more than 1024, so the final undos find an empty ring and must change nothing.
    for (int i = 0; i < 1100; i++) editor_undo();
    // The very first edit fell out of the ring.
    EXPECT_EQ(editor_cell(0, 0)->object, 1u);
    for (int i = 0; i < 1100; i++) editor_redo();
    EXPECT_TRUE(same(grid_of_level(), after));
}

TEST_F(EditorTest, AnEntryOfAnUnknownKindIsFatalErrorThirtyThree) {
    // Kind 7 is accepted by the push, and the failure only appears when undo applies the entry.
    editor_undo_push(7, 0, 1, 0, 0);
    // While the guard lives, the app's exit path throws vektest::AppExit, which the test can catch
    // instead of having the process end.
    vektest::ExitThrows guard;
    try {
        editor_undo();
        FAIL() << "no exit";
    } catch (const vektest::AppExit &e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_STREQ(app_fatal_message(), text_table[TEXT_ERROR_BASE + ERR_UNKNOWN]);
    }
    // The unknown entry is removed so that no later undo runs into it again.
    editor_undo_clear();
    // The fatal path shut everything down.
    TearDownTestSuite();
    SetUpTestSuite();
}

TEST_F(EditorTest, PopupTextTurnsBackslashesIntoLineBreaksAndAddsThePressKeyLine) {
    // The backslash is turned into a line break, and the press-key line is added after one more
    // line break.
    editor_popup_show("first\\second");
    ASSERT_TRUE(editor.popup.shown);
    EXPECT_EQ(std::string(editor.popup.text),
              std::string("first\nsecond\n") + text_table[TEXT_EDITOR_ERROR_PRESS_KEY]);
    // Modal: while it is shown the map ignores the tools, and Enter closes it.
    point_at_cell(1, 1);
    // EDIT_DRAW on (1, 1) while the popup is up must leave the tile at 0.
    tick(EDIT_DRAW);
    EXPECT_EQ(editor_cell(1, 1)->tile, 0u);
    input_state.menu_bits = MENU_ACCEPT;
    tick();
    // Cleared so that the following ticks do not see the accept again.
    input_state.menu_bits = 0;
    EXPECT_FALSE(editor.popup.shown);
    tick(EDIT_DRAW);
    // The same draw now places tile 1, the selection of a new level.
    EXPECT_EQ(editor_cell(1, 1)->tile, 1u);
}

// top, bottom, left and right add rows or columns on that side when positive and cut them when
// negative; a spawn pushed off the map is clamped into it. Example: "add top, cut left" on 20 x 10
// gives 17 x 12, cell (3, 0) moves to (0, 2), and spawn (1, 9) becomes (0, 11), column 1 - 3
// having been clamped to 0.
struct ResizeCase {
    const char *name;
    uint32_t width, height;
    int top, bottom, left, right;
    uint32_t spawn_x, spawn_y;
    uint32_t new_width, new_height;
    uint32_t old_c, old_r, new_c, new_r;  // a marked old cell and where it lands
    uint32_t new_spawn_x, new_spawn_y;
};

// "cut right and bottom" clamps spawn (19, 11) to the new last cell (11, 7), and "cut top" moves
// cell (1, 4) to (1, 0) and clamps spawn row 2 - 4 to 0.
const ResizeCase resize_cases[] = {
    {"add top, cut left", 20, 10, 2, 0, -3, 0, 1, 9, 17, 12, 3, 0, 0, 2, 0, 11},
    {"add every side", 12, 8, 1, 2, 3, 4, 11, 7, 19, 11, 0, 0, 3, 1, 14, 8},
    {"cut right and bottom", 20, 12, 0, -4, 0, -8, 19, 11, 12, 8, 5, 6, 5, 6, 11, 7},
    {"cut top moves the spawn up", 12, 12, 0 - 4, 0, 0, 0, 2, 2, 12, 8, 1, 4, 1, 0, 2, 0},
    {"theme only", 12, 8, 0, 0, 0, 0, 4, 4, 12, 8, 7, 7, 7, 7, 4, 4},
};

TEST_F(EditorTest, ResizeMovesTheContentTheSpawnAndTheView) {
    for (const ResizeCase &t : resize_cases) {
        SCOPED_TRACE(t.name);
        editor_level_new();
        // The arguments are theme, top, bottom, left and right; this grows the fresh 12 x 8 level
        // at its bottom and right to the case's starting size.
        editor_level_resize(0, 0, static_cast<int>(t.height) - 8, 0, static_cast<int>(t.width) - 12);
        editor_level.spawn_x = t.spawn_x;
        editor_level.spawn_y = t.spawn_y;
        editor_cell(t.old_c, t.old_r)->object = 29;
        // A history entry is pushed so that the check below can show that applying the dialog
        // clears it.
        editor_undo_push(UNDO_OBJECT, 0, 29, t.old_c, t.old_r);
        // The first field is the theme, checked as 5 below; the last four are the case's side
        // changes.
        editor.info = EditorInfo{5, 0, 0, t.top, t.bottom, t.left, t.right};
        editor.dialog = DIALOG_INFO;
        editor_info_apply();
        EXPECT_EQ(editor_level.width, t.new_width);
        EXPECT_EQ(editor_level.height, t.new_height);
        // Exactly one cell carries object 29, so the marked cell moved rather than being copied or
        // lost.
        EXPECT_EQ(editor_cell(t.new_c, t.new_r)->object, 29u);
        int marked = 0;
        for (const LevelCell &cell : grid_of_level()) marked += cell.object == 29;
        EXPECT_EQ(marked, 1);
        EXPECT_EQ(editor_level.spawn_x, t.new_spawn_x);
        EXPECT_EQ(editor_level.spawn_y, t.new_spawn_y);
        EXPECT_EQ(editor_level.theme, 5u);
        EXPECT_EQ(editor_undo_ring().count, 0u) << "every OK clears the history";
        EXPECT_EQ(editor.dialog, DIALOG_NONE);
    }
}

TEST_F(EditorTest, ResizeShiftsAndClampsTheView) {
    // The view is 9 columns by 7 rows, so the last scroll positions of a 40 x 20 level are 40 - 9
    // = 31 and 20 - 7 = 13.
    editor_level_resize(0, 0, 12, 0, 28);  // 40 x 20
    editor.scroll_x = 31;                   // the last position for 9 columns
    editor.scroll_y = 13;
    // Adding 5 on the left and 2 on top shifts the view to (36, 15); the new size of 25 x 22
    // allows at most 25 - 9 = 16 and 22 - 7 = 15, so x is clamped and y stays.
    editor_level_resize(0, 2, 0, 5, -20);   // 25 x 22: view moves by (5, 2), then at most 16 and 15
    EXPECT_EQ(editor.scroll_x, 16u);
    EXPECT_EQ(editor.scroll_y, 15u);
}

// --- files ---

std::vector<uint8_t> bytes_of(const std::string &path) {
    // Byte vectors make EXPECT_EQ compare whole files exactly.
    const std::string s = vektest::read_file(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void write_bytes(const std::string &path, const std::vector<uint8_t> &b) {
    vektest::write_file(path, std::string(b.begin(), b.end()));
}

TEST_F(EditorTest, ShippedLevelLoadsAndSavesBackByteForByte) {
    vektest::TempDir dir;
    // File calls go through the mounted drives; the load failures test shows that a load made
    // before mounting fails with EDITOR_IO_OPEN.
    vfs_mount_drives();
    const std::string shipped = std::string(VEK_OUTPUT_DIR) + "/levels/park_gate.vek";
    ASSERT_EQ(editor_level_load_file(shipped.c_str()), EDITOR_IO_OK);
    const std::string saved = dir.file("copy");
    ASSERT_EQ(editor_level_save_file(saved.c_str()), EDITOR_IO_OK);
    // Byte equality shows that load and save keep every header field and every cell.
    EXPECT_EQ(bytes_of(saved), bytes_of(shipped));
    EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"copy"}) << "no temporary file stays";
}

TEST_F(EditorTest, EditedLevelEqualsTheLevelToolsOutputAndReadsBack) {
    vektest::TempDir dir;
    const std::string source = dir.file("small.level");
    // In this map '.' is an empty cell, '#' is the solid floor, '@' is the start cell, and legend
    // letters place objects.
    vektest::write_file(source,
                        "theme cave\n"
                        "legend g empty goal\n"
                        "legend f empty flamer left\n"
                        "map\n"
                        "............\n"
                        "............\n"
                        "..........g.\n"
                        ".....f......\n"
                        "............\n"
                        "............\n"
                        ".@..........\n"
                        "############\n");
    const std::string made = dir.file("tool.vek");
    vektest::ChildOptions options;
    options.program = std::string(VEK_OUTPUT_DIR) + "/tools/levelc";
    options.home = dir.path();
    // The level tool runs as a child process with the temporary folder as its home and must exit
    // with status 0.
    ASSERT_EQ(vektest::run_child({source, made}, options).status, 0);

    // These hand edits mirror the text map cell by cell: row 7 of '#' becomes TILE_SOLID, the 'g'
    // at (10, 2) becomes object 29, the 'f' "left" at (5, 3) becomes object 1 with flag 1, and '@'
    // at (1, 6) becomes the spawn.
    editor_level.theme = THEME_CAVE;
    for (uint32_t c = 0; c < 12; c++) editor_cell(c, 7)->tile = TILE_SOLID;
    *editor_cell(10, 2) = LevelCell{0, 29, 0};
    *editor_cell(5, 3) = LevelCell{0, 1, 1};
    editor_level.spawn_x = 1;
    editor_level.spawn_y = 6;
    const Grid edited = grid_of_level();

    vfs_mount_drives();
    const std::string saved = dir.file("edited.vek");
    ASSERT_EQ(editor_level_save_file(saved.c_str()), EDITOR_IO_OK);
    // The editor's save must match the tool's output byte for byte.
    EXPECT_EQ(bytes_of(saved), bytes_of(made));
    editor_level_new();
    // A new level first, so that the load has to bring back every edited cell.
    ASSERT_EQ(editor_level_load_file(saved.c_str()), EDITOR_IO_OK);
    EXPECT_TRUE(same(grid_of_level(), edited));
    EXPECT_EQ(editor_level.spawn_x, 1u);
    EXPECT_EQ(editor_level.spawn_y, 6u);
    EXPECT_EQ(editor_level.theme, unsigned{THEME_CAVE});
}

// A valid 12 x 8 file with an object in its last cell.
std::vector<uint8_t> good_file() {
    // Its cells start at byte 15 and take three bytes each (tile, object, flag), so the file is 15
    // + 3 * 96 bytes long.
    LevelData data{12, 8, 1, 1, 2, std::vector<LevelCell>(96)};
    data.cells[95] = LevelCell{1, 29, 1};
    std::vector<uint8_t> bytes;
    EXPECT_EQ(level_encode(data, &bytes), LEVEL_OK);
    return bytes;
}

struct LoadCase {
    const char *name;
    void (*spoil)(std::vector<uint8_t> *b);
    int result;
};

// The header layout as these cases use it: byte 1 is in the magic, byte 5 is the version, bytes
// 6–7 are the width and 8–9 the height (high byte first), and byte 14 is the theme. "Huge header"
// makes the size 65535 x 255, which is only short; adding byte 8 makes it 65535 x 65535, which
// fails as too large even though it is short too, so the size limit is checked before the length.
// An empty file reports SHORT, not MAGIC.
const LoadCase load_cases[] = {
    {"last cell cut off", [](std::vector<uint8_t> *b) { b->pop_back(); }, EDITOR_IO_SHORT},
    {"header only", [](std::vector<uint8_t> *b) { b->resize(15); }, EDITOR_IO_SHORT},
    {"empty file", [](std::vector<uint8_t> *b) { b->clear(); }, EDITOR_IO_SHORT},
    {"bad magic", [](std::vector<uint8_t> *b) { (*b)[1] = 'W'; }, EDITOR_IO_MAGIC},
    {"bad version", [](std::vector<uint8_t> *b) { (*b)[5] = 1; }, EDITOR_IO_VERSION},
    {"11 columns", [](std::vector<uint8_t> *b) { (*b)[7] = 11; }, EDITOR_IO_NARROW},
    {"7 rows", [](std::vector<uint8_t> *b) { (*b)[9] = 7; }, EDITOR_IO_LOW},
    {"huge header, short file",
     [](std::vector<uint8_t> *b) { (*b)[6] = (*b)[7] = (*b)[9] = 0xFF; }, EDITOR_IO_SHORT},
    {"more cells than a level may have",
     [](std::vector<uint8_t> *b) { (*b)[6] = (*b)[7] = (*b)[8] = (*b)[9] = 0xFF; }, EDITOR_IO_LARGE},
    {"theme 8", [](std::vector<uint8_t> *b) { (*b)[14] = 8; }, EDITOR_IO_THEME},
    {"flag 2", [](std::vector<uint8_t> *b) { (*b)[15 + 3 * 40 + 2] = 2; }, EDITOR_IO_FLAG},
    {"tile 16", [](std::vector<uint8_t> *b) { (*b)[15 + 3 * 40] = 16; }, EDITOR_IO_TILE},
    {"object 69", [](std::vector<uint8_t> *b) { (*b)[15 + 3 * 40 + 1] = 69; }, EDITOR_IO_OBJECT},
    {"no such file", nullptr, EDITOR_IO_OPEN},
};

TEST_F(EditorTest, LoadFailuresKeepTheOpenLevelAndShowTheLoadPopup) {
    vektest::TempDir dir;
    const std::string expected_popup =
        std::string(text_table[TEXT_EDITOR_ERROR_LOAD_LEVEL]) + "\n" + text_table[TEXT_EDITOR_ERROR_PRESS_KEY];
    for (const LoadCase &t : load_cases) {
        SCOPED_TRACE(t.name);
        editor_level_new();
        // Theme 3, with two rows added at the bottom to give 12 x 10; both values are checked
        // after each failure to show the open level survived.
        editor_level_resize(3, 0, 2, 0, 0);
        *editor_cell(4, 4) = LevelCell{1, 15, 1};
        editor_undo_push(UNDO_TILE, 0, 1, 4, 4);
        editor.scroll_y = 3;
        const Grid before = grid_of_level();
        std::vector<uint8_t> bytes = good_file();
        if (t.spoil) {
            t.spoil(&bytes);
            write_bytes(dir.file("broken.vek"), bytes);
        }
        // Before vfs_mount_drives every case fails to open, whatever the file holds.
        EXPECT_EQ(editor_level_load_file(dir.file(t.spoil ? "broken.vek" : "missing.vek").c_str()), EDITOR_IO_OPEN)
            << "the native mount is not up";
        vfs_mount_drives();
        // Once the drives are mounted, each case reports its own error.
        EXPECT_EQ(editor_level_load_file(dir.file(t.spoil ? "broken.vek" : "missing.vek").c_str()), t.result);

        // Through the browser's OK: the popup, the level and its history stay, the dialog closes.
        set_browser(dir.path(), t.spoil ? "broken.vek" : "missing.vek");
        editor.dialog = DIALOG_LOAD;
        editor_level_load_save();
        ASSERT_TRUE(editor.popup.shown);
        EXPECT_EQ(std::string(editor.popup.text), expected_popup);
        EXPECT_EQ(editor.dialog, DIALOG_NONE);
        // broken.vek still exists from the earlier cases, so nullptr even in the missing-file case
        // shows the dialog's load left the drives unmounted.
        EXPECT_EQ(file_open_native(dir.file("broken.vek").c_str(), FILE_READ), nullptr) << "drives unmounted";
        EXPECT_TRUE(same(grid_of_level(), before));
        EXPECT_EQ(editor_level.height, 10u);
        EXPECT_EQ(editor_level.theme, 3u);
        EXPECT_EQ(editor_undo_ring().count, 1u);
        EXPECT_EQ(editor.scroll_y, 3u);
        // The popup is modal and a click dismisses it.
        input_state.mouse_flags = MOUSE_CLICK | MOUSE_INSIDE;
        tick();
        EXPECT_FALSE(editor.popup.shown);
        EXPECT_EQ(editor.popup.text, nullptr);
    }
}

// Spawn column 40 is outside the 12-column map; a load keeps it as it is, unlike a resize, which
// clamps the spawn.
TEST_F(EditorTest, GoodLoadReplacesTheLevelAndKeepsAnOutsideSpawn) {
    vektest::TempDir dir;
    std::vector<uint8_t> bytes = good_file();
    bytes[10] = 0;
    bytes[11] = 40;  // spawn column 40 of 12
    write_bytes(dir.file("a.vek"), bytes);
    editor_undo_push(UNDO_TILE, 0, 1, 0, 0);
    editor.tile = 9;
    editor.scroll_x = 2;
    vfs_mount_drives();
    ASSERT_EQ(editor_level_load_file(dir.file("a.vek").c_str()), EDITOR_IO_OK);
    EXPECT_EQ(editor_level.spawn_x, 40u);
    EXPECT_EQ(editor_level.theme, 2u);
    EXPECT_EQ(editor_cell(11, 7)->object, 29u);
    EXPECT_EQ(editor_cell(11, 7)->flag, 1u);
    // A good load drops the history and resets the selection and the view, as a new level does.
    EXPECT_EQ(editor_undo_ring().count, 0u);
    EXPECT_EQ(editor.tile, 1u);
    EXPECT_EQ(editor.scroll_x, 0u);
    // Saved back as it came.
    ASSERT_EQ(editor_level_save_file(dir.file("b.vek").c_str()), EDITOR_IO_OK);
    // Saving it again reproduces the edited bytes, outside spawn included.
    EXPECT_EQ(bytes_of(dir.file("b.vek")), bytes);
}

TEST_F(EditorTest, SaveKeepsTheExactNameAndAFailedSaveLeavesTheOldFileWhole) {
    vektest::TempDir dir;
    namespace fs = std::filesystem;
    vfs_mount_drives();
    const std::string old_bytes = "the old level";
    vektest::write_file(dir.file("level"), old_bytes);
    // Its owner made it read-only: the old file stays, with its permissions, and the save popup
    // shows. This binds root too.
    fs::permissions(dir.file("level"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    set_browser(dir.path(), "level");
    editor.dialog = DIALOG_SAVE;
    // The write fails on the read-only file, so the dialog's OK shows the save popup and closes
    // the dialog.
    editor_level_load_save();
    ASSERT_TRUE(editor.popup.shown);
    EXPECT_EQ(std::string(editor.popup.text),
              std::string(text_table[TEXT_EDITOR_ERROR_SAVE_LEVEL]) + "\n" + text_table[TEXT_EDITOR_ERROR_PRESS_KEY]);
    EXPECT_EQ(vektest::read_file(dir.file("level")), old_bytes);
    EXPECT_EQ(fs::status(dir.file("level")).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(editor.dialog, DIALOG_NONE);
    // Closed here so that the later popup check starts from a hidden popup.
    editor_popup_close();

    // The name is a folder: nothing is written and the folder stays.
    vfs_mount_drives();
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(editor_level_save_file(dir.file("folder").c_str()), EDITOR_IO_WRITE);
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    // Only the folder and the old file are there, so the failed save left no other file behind.
    EXPECT_EQ(vektest::folder_names(dir.path()), (std::vector<std::string>{"folder", "level"}));

    // A save that works replaces the old file under exactly the typed name, no ending added, and a
    // file someone left under the old temporary name is not touched.
    fs::permissions(dir.file("level"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    vektest::write_file(dir.file("level.tmp"), "not ours");
    filedlg_set_name("level");
    editor.dialog = DIALOG_SAVE;
    editor_level_load_save();
    EXPECT_FALSE(editor.popup.shown);
    // 15 header bytes plus 3 bytes for each of 96 cells makes 303, the size of the open 12 x 8
    // level.
    EXPECT_EQ(bytes_of(dir.file("level")).size(), 15u + 3u * 96u);
    EXPECT_EQ(vektest::read_file(dir.file("level.tmp")), "not ours");
    EXPECT_EQ(fs::status(dir.file("level")).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "saving over a file keeps its permissions";
    EXPECT_EQ(vektest::folder_names(dir.path()), (std::vector<std::string>{"folder", "level", "level.tmp"}));

    // A new level takes the umask, as every new file of the user's.
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        // umask returns the old mask, which is put back right after the save and before the
        // ASSERT, so a failure cannot leave the mask changed for later tests.
        const mode_t saved = umask(mask);
        vfs_mount_drives();
        const std::string fresh = dir.file("fresh" + std::to_string(mask));
        const int result = editor_level_save_file(fresh.c_str());
        umask(saved);
        ASSERT_EQ(result, EDITOR_IO_OK);
        // New files get 0666 minus the mask: 0644 under 022 and 0600 under 077.
        EXPECT_EQ(static_cast<unsigned>(fs::status(fresh).permissions()), 0666u & ~unsigned(mask));
    }
}

// --- the editor state ---

TEST_F(EditorTest, DragOverTenCellsRecordsTenEntriesAndHoldingStillRecordsNone) {
    point_at_cell(0, 0);
    input_state.mouse_flags |= MOUSE_LEFT | MOUSE_CLICK;
    // The press on (0, 0) records one entry; the three ticks that follow on the same cell change
    // nothing and record nothing.
    tick(EDIT_DRAW | EDIT_CLICK);
    for (int i = 0; i < 3; i++) tick(EDIT_DRAW);
    EXPECT_EQ(editor_undo_ring().count, 1u);
    for (int i = 1; i < 10; i++) {
        // i = 1 to 9 visits (1, 1) through (8, 1) and then (0, 2): nine new cells, ten entries in
        // all.
        point_at_cell(i % 9, i / 9 + 1);
        tick(EDIT_DRAW);
    }
    EXPECT_EQ(editor_undo_ring().count, 10u);
    EXPECT_EQ(editor_cell(0, 0)->tile, 1u);
    EXPECT_EQ(editor_cell(0, 2)->tile, 1u);
    // Ctrl+Z through the shortcut takes the last one back.
    tick(0, 0, EDIT_UNDO);
    EXPECT_EQ(editor_cell(0, 2)->tile, 0u);
    tick(0, 0, EDIT_REDO);
    EXPECT_EQ(editor_cell(0, 2)->tile, 1u);
}

// An object painted over a flipped one: undo brings the old one back facing as it did, redo the new one
// facing right; each step of the way the cell holds exactly the bytes it held then.
TEST_F(EditorTest, UndoAndRedoRestoreTheFacingOfAnObjectPaintedOver) {
    editor.palette_kind = PALETTE_OBJECTS;
    *editor_cell(3, 3) = LevelCell{4, 0, 0};  // a tile under it, which no step touches
    point_at_cell(3, 3);
    // Each step selects an order position and taps the pointed cell: placing the object already
    // there flips it, and placing a different one replaces it.
    const auto place = [](uint32_t pos) {
        return [pos] {
            editor.object_pos = pos;
            tick(EDIT_DRAW | EDIT_CLICK);
        };
    };
    struct Step {
        const char *name;
        std::function<void()> act;
        LevelCell cell;
        uint32_t undo, redo;
    };
    // Painting object 16 over the flipped object 15 changes both the object and the flag but adds
    // only one entry, and undoing it restores both. The tile 4 under it stays in every step.
    const Step steps[] = {
        {"place the heart", place(1), {4, 15, 0}, 1, 0},
        {"flip it", place(1), {4, 15, 1}, 2, 0},
        {"paint the next object over it", place(2), {4, 16, 0}, 3, 0},
        {"undo", [] { tick(0, 0, EDIT_UNDO); }, {4, 15, 1}, 2, 1},
        {"redo", [] { tick(0, 0, EDIT_REDO); }, {4, 16, 0}, 3, 0},
        {"undo again", [] { tick(0, 0, EDIT_UNDO); }, {4, 15, 1}, 2, 1},
        {"undo the flip", [] { tick(0, 0, EDIT_UNDO); }, {4, 15, 0}, 1, 2},
        {"undo the placement", [] { tick(0, 0, EDIT_UNDO); }, {4, 0, 0}, 0, 3},
        {"redo all three", [] { for (int i = 0; i < 3; i++) editor_redo(); }, {4, 16, 0}, 3, 0},
        {"erase it", [] { tick(EDIT_ERASE); }, {4, 0, 0}, 4, 0},
        {"undo the erase", [] { tick(0, 0, EDIT_UNDO); }, {4, 16, 0}, 3, 1},
    };
    for (const Step &step : steps) {
        step.act();
        const LevelCell &cell = *editor_cell(3, 3);
        EXPECT_EQ(cell.tile, step.cell.tile) << step.name;
        EXPECT_EQ(cell.object, step.cell.object) << step.name;
        EXPECT_EQ(cell.flag, step.cell.flag) << step.name;
        EXPECT_EQ(editor_undo_ring().count, step.undo) << step.name;
        EXPECT_EQ(editor_undo_ring().redo_count, step.redo) << step.name;
    }
}

TEST_F(EditorTest, ObjectToolsPlaceFlipEraseAndPick) {
    editor.palette_kind = PALETTE_OBJECTS;
    *editor_cell(2, 2) = LevelCell{0, 9, 1};  // a flipped spring
    point_at_cell(2, 2);
    // Object position 1 (object 15) replaces the spring, and the flipped flag is cleared as part
    // of the same placement.
    tick(EDIT_DRAW | EDIT_CLICK);
    EXPECT_EQ(editor_cell(2, 2)->object, 15u);
    EXPECT_EQ(editor_cell(2, 2)->flag, 0u);
    tick(EDIT_DRAW | EDIT_CLICK);
    EXPECT_EQ(editor_cell(2, 2)->flag, 1u);
    EXPECT_EQ(editor_undo_ring().count, 2u);
    // head indexes the newest entry, which must be the flip's.
    EXPECT_EQ(editor_undo_ring().entries[editor_undo_ring().head].kind, UNDO_FLAG);
    // Undo both: the spring is back, flipped as it was (the placement's flag clear goes with it).
    editor_undo();
    editor_undo();
    EXPECT_EQ(editor_cell(2, 2)->object, 9u);
    EXPECT_EQ(editor_cell(2, 2)->flag, 1u);
    // Eyedropper: a spring selects its position; an empty cell selects position 0.
    tick(0, EDIT_COPY);
    EXPECT_EQ(editor_selected_object(), 9u);
    point_at_cell(3, 3);
    tick(0, EDIT_COPY);
    EXPECT_EQ(editor.object_pos, 0u);
    // With nothing selected a click flips an empty cell without a record.
    const uint32_t count = editor_undo_ring().count;
    tick(EDIT_DRAW | EDIT_CLICK);
    EXPECT_EQ(editor_cell(3, 3)->flag, 1u);
    EXPECT_EQ(editor_undo_ring().count, count);
    // Erase keeps the flag; the start cell moves.
    point_at_cell(2, 2);
    tick(EDIT_ERASE);
    EXPECT_EQ(editor_cell(2, 2)->object, 0u);
    // EDIT_START makes the pointed cell the spawn.
    tick(0, EDIT_START);
    EXPECT_EQ(editor_level.spawn_x, 2u);
    EXPECT_EQ(editor_level.spawn_y, 2u);
    // The final fight's trigger has a position of its own.
    editor_cell(4, 4)->object = 64;
    point_at_cell(4, 4);
    tick(0, EDIT_COPY);
    EXPECT_EQ(editor_selected_object(), 64u);
}

TEST_F(EditorTest, OneSwitchTapsOnOneCellPlaceFlipAndEraseAnObject) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    editor.palette_kind = PALETTE_OBJECTS;
    // Pixel (101, 37) lies in cell (3, 1); MOUSE_INSIDE is not set, so only the one-switch path
    // acts.
    input_state.mouse_x = 32 * 3 + 5;
    input_state.mouse_y = 32 * 1 + 5;
    // The four taps place object 15, flip it, erase it (the flag stays 1), and then place it
    // again, which clears the flag.
    const uint8_t expected_objects[] = {15, 15, 0, 15};
    const uint8_t expected_flags[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        input_state.switch_bits |= SWITCH_TAP;
        tick();
        EXPECT_EQ(editor_cell(3, 1)->object, expected_objects[i]);
        EXPECT_EQ(editor_cell(3, 1)->flag, expected_flags[i]);
        // tick() clears SWITCH_TAP, so these ticks carry no tap.
        for (int t = 0; t < 3; t++) tick();  // nothing more happens between taps
        EXPECT_EQ(editor_cell(3, 1)->object, expected_objects[i]);
    }
    // Tiles toggle between placed and erased.
    editor.palette_kind = PALETTE_TILES;
    input_state.switch_bits |= SWITCH_TAP;
    tick();
    EXPECT_EQ(editor_cell(3, 1)->tile, 1u);
    input_state.switch_bits |= SWITCH_TAP;
    tick();
    EXPECT_EQ(editor_cell(3, 1)->tile, 0u);
}

TEST_F(EditorTest, OneSwitchHoldMovesTheCursorAndTurnsAtEachRelease) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    input_state.mouse_x = 100;
    input_state.mouse_y = 100;
    const struct {
        int dx, dy;
    } turns[] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}, {2, 0}};
    for (const auto &turn : turns) {
        const int x = input_state.mouse_x, y = input_state.mouse_y;
        input_state.switch_bits |= SWITCH_HOLDING;
        tick();
        tick();
        input_state.switch_bits &= static_cast<uint8_t>(~SWITCH_HOLDING);
        tick();
        // Two held ticks move twice the turn's step, e.g. +4 pixels in x on the first turn.
        EXPECT_EQ(input_state.mouse_x - x, 2 * turn.dx);
        EXPECT_EQ(input_state.mouse_y - y, 2 * turn.dy);
        EXPECT_EQ(editor_cursor_phase() % 2, 0u);
    }
    // The cursor stops at the screen's edge.
    input_state.mouse_x = 1;
    input_state.switch_bits = static_cast<uint8_t>((input_state.switch_bits & 0x1F) | (4 << 5));
    input_state.switch_bits |= SWITCH_HOLDING;
    tick();
    tick();
    // Starting at x = 1, the cursor ends at 0 and does not pass the screen's edge.
    EXPECT_EQ(input_state.mouse_x, 0);
}

TEST_F(EditorTest, ArrowKeyMovesOneCellAtOnceThenEveryFiveTicksAndScrollsAtTheEdge) {
    // The level is made 12 x 20 so the view can scroll; y = 103 lies in view row 3 (96 to 127).
    editor_level_resize(0, 0, 12, 0, 0);  // 12 x 20
    editor.scroll_y = 3;
    input_state.mouse_x = 70;
    input_state.mouse_y = 3 * 32 + 7;  // view row 3
    input_state.mouse_flags = MOUSE_INSIDE;
    std::vector<int> moves;  // the ticks at which the cursor or the view moved
    int last_y = input_state.mouse_y, last_scroll = 3;
    // The key is held for 31 ticks: it moves at once on tick 1 and then every five ticks, giving
    // 6, 11, 16, 21 and 26.
    for (int t = 1; t <= 31; t++) {
        tick(EDIT_UP);
        if (input_state.mouse_y != last_y || static_cast<int>(editor.scroll_y) != last_scroll) moves.push_back(t);
        last_y = input_state.mouse_y;
        last_scroll = static_cast<int>(editor.scroll_y);
    }
    // Three rows up to the top row, then three scroll steps to row 0, then nothing.
    EXPECT_EQ(moves, (std::vector<int>{1, 6, 11, 16, 21, 26}));
    EXPECT_EQ(input_state.mouse_y, 16);
    // x = 70 lies in column 2, whose centre is 2 * 32 + 16 = 80.
    EXPECT_EQ(input_state.mouse_x, 80) << "the other coordinate snaps to its cell's centre";
    EXPECT_EQ(editor.scroll_y, 0u);

    // Shift moves ten cells; below the map area a step up lands in the last view row.
    for (int i = 0; i < 5; i++) tick();
    // y = 230 is below the seven map rows, which end at 7 * 32 = 224.
    input_state.mouse_y = 230;
    tick(EDIT_UP);
    EXPECT_EQ(input_state.mouse_y, 6 * 32 + 16);
    for (int i = 0; i < 5; i++) tick();
    // Shift moves ten cells down; the cursor is already on the last view row, so it stays at 208
    // and the view scrolls from 0 to 10, within the 20 - 7 = 13 limit.
    tick(EDIT_DOWN | EDIT_FAST);
    EXPECT_EQ(input_state.mouse_y, 6 * 32 + 16);
    EXPECT_EQ(editor.scroll_y, 10u);
}

TEST_F(EditorTest, SelectionStepsWrapAndOneButtonTogglesTheKind) {
    editor.tile = 0;
    // 16 tiles: stepping back from 0 wraps to 15, and the wheel up steps forward from 15 back to
    // 0.
    tick(0, EDIT_PREV_ITEM);
    EXPECT_EQ(editor.tile, 15u);
    input_state.mouse_flags = MOUSE_WHEEL_UP;
    tick();
    EXPECT_EQ(editor.tile, 0u);
    // A joystick button sets both kind flags: each press switches.
    tick(0, 0, EDIT_TILEMAP | EDIT_OBJECTS);
    EXPECT_EQ(editor.palette_kind, PALETTE_OBJECTS);
    editor.object_pos = EDITOR_OBJECT_ORDER_COUNT - 1;
    tick(0, EDIT_NEXT_ITEM);
    EXPECT_EQ(editor.object_pos, 0u);
    tick(0, EDIT_PREV_ITEM);
    // Stepping back from 0 wraps to 68, one below the order's count of 69.
    EXPECT_EQ(editor.object_pos, 68u);
    tick(0, 0, EDIT_TILEMAP | EDIT_OBJECTS);
    EXPECT_EQ(editor.palette_kind, PALETTE_TILES);
}

TEST_F(EditorTest, APressThatBeganOnAButtonNeverEditsTheMap) {
    editor_level_resize(0, 0, 12, 0, 0);
    // Press the scroll-down button (right of the view's last row) and drag onto the map.
    input_state.mouse_x = 9 * 32 + 4;
    input_state.mouse_y = 7 * 32 - 8;
    input_state.mouse_flags = MOUSE_INSIDE | MOUSE_LEFT | MOUSE_CLICK;
    tick(EDIT_DRAW | EDIT_CLICK);
    ASSERT_EQ(editor_buttons.pressed, &editor_buttons.button[BTN_SCROLL_DOWN]);
    point_at_cell(2, 2);
    // The button stays held while the pointer is dragged onto the map.
    input_state.mouse_flags |= MOUSE_LEFT;
    tick(EDIT_DRAW);
    EXPECT_EQ(editor_cell(2, 2)->tile, 0u);
    EXPECT_EQ(editor_undo_ring().count, 0u);
    EXPECT_EQ(editor.scroll_y, 1u) << "the auto-repeat button scrolled once, the tick after the press";
}

TEST_F(EditorTest, MapViewShowsTilesObjectsTheStartCellAndTheDarkenedPopup) {
    // Only the low 24 bits are compared, so the tests compare colours without depending on the top
    // byte.
    auto pixel = [](int x, int y) { return screen_framebuffer[y * screen_width + x] & 0xFFFFFF; };
    editor_cell(1, 0)->tile = TILE_SOLID;
    editor_cell(2, 0)->object = 29;
    editor_level.spawn_x = 3;
    editor.scroll_x = 0;
    editor_draw();
    const uint32_t empty = pixel(5 * 32 + 16, 16);
    const uint32_t solid = pixel(1 * 32 + 16, 16);
    EXPECT_NE(solid, empty) << "a tile";
    EXPECT_NE(pixel(2 * 32 + 16, 16), empty) << "an object";
    // A corner of the object's cell keeps the empty background.
    EXPECT_EQ(pixel(2 * 32 + 4, 4), empty) << "an object on an empty cell leaves the cell's edge";
    EXPECT_NE(pixel(3 * 32 + 2, 2), pixel(5 * 32 + 2, 2)) << "the start cell's marker";
    // Scrolled one column on, every cell moves one place left.
    editor_level_resize(0, 0, 0, 0, 4);
    editor.scroll_x = 1;
    editor_draw();
    EXPECT_EQ(pixel(0 * 32 + 16, 16), solid);
    const uint32_t lit = pixel(8 * 32 + 16, 100);
    editor_popup_show("x");
    editor_draw();
    // Only the lowest colour byte is compared, which must drop when the popup darkens the map
    // behind it.
    EXPECT_LT(pixel(8 * 32 + 16, 100) & 0xFF, lit & 0xFF) << "darkened behind the popup";
}

TEST_F(EditorTest, QuitAndPlayShortcutsFade) {
    tick(0, 0, EDIT_QUIT);
    EXPECT_EQ(fade_mode, FADE_OUT);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    // Resets the fade, so the second shortcut's fade starts from a clean state.
    fade_reset();
    tick(0, 0, EDIT_PLAY);
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
}

// The whole road of a test play through the hooks app/ installs: the game builds its map from the
// edited level, and coming back keeps the level, the undo history, the selection and the view.
TEST_F(EditorTest, TestPlayAndReturnKeepTheLevelTheHistoryAndTheScroll) {
    // The editor's state entry must point at these four functions, because the rest of the test
    // calls them directly in the order the state loop would.
    ASSERT_EQ(state_table[STATE_EDITOR].init, editor_init);
    ASSERT_EQ(state_table[STATE_EDITOR].tick, editor_tick);
    ASSERT_EQ(state_table[STATE_EDITOR].draw, editor_draw);
    ASSERT_EQ(state_table[STATE_EDITOR].deinit, editor_deinit);
    app_install_hooks();
    editor_level_resize(THEME_PARK, 0, 4, 0, 20);  // 32 x 12
    for (uint32_t c = 0; c < 32; c++) editor_cell(c, 11)->tile = TILE_SOLID;
    point_at_cell(1, 1);
    tick(EDIT_DRAW);
    editor.palette_kind = PALETTE_OBJECTS;
    editor.object_pos = 7;
    editor.scroll_x = 12;
    editor.scroll_y = 2;
    editor_level.spawn_x = 14;
    editor_level.spawn_y = 10;
    const Grid before = grid_of_level();

    // EDIT_PLAY only requests the fade; the state change is done by hand below.
    tick(0, 0, EDIT_PLAY);
    ASSERT_EQ(fade_pending_state, STATE_INGAME);
    // state_next tells editor_deinit where the app is going; leaving for the game keeps the level
    // as the test-play level.
    state_next = STATE_INGAME;
    editor_deinit();
    ASSERT_EQ(level_test_play_level(), &editor_level);

    object_clear_lists();
    level_clear_checkpoint();
    // The game builds its map from the test-play level: 32 x 12, park theme, with a solid bottom
    // row.
    level_load();
    uint16_t w = 0, h = 0;
    level_get_map_size(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(level_get_theme(), THEME_PARK);
    // Pixel (160, 355) lies in cell (5, 11), on the solid floor.
    EXPECT_EQ(level_collision_at(5 * 32, 11 * 32 + 3), TILE_SOLID);
    int x = 0, y = 0;
    level_get_respawn(&x, &y);
    // The respawn point is the centre of the spawn cell: 14 * 32 + 16 = 464 and 10 * 32 + 16 =
    // 336.
    EXPECT_EQ(x, 14 * 32 + 16);
    EXPECT_EQ(y, 10 * 32 + 16);
    object_delete_all();
    level_free();

    // Coming back from the game, editor_init resumes the level instead of starting a new one.
    state_previous = STATE_INGAME;
    editor_init();
    EXPECT_TRUE(same(grid_of_level(), before));
    EXPECT_EQ(editor_undo_ring().count, 1u);
    EXPECT_EQ(editor.scroll_x, 12u);
    EXPECT_EQ(editor.scroll_y, 2u);
    EXPECT_EQ(editor.palette_kind, PALETTE_OBJECTS);
    EXPECT_EQ(editor.object_pos, 7u);
    // The history survived the round trip: undo still takes back the tile drawn before the play.
    tick(0, 0, EDIT_UNDO);
    EXPECT_EQ(editor_cell(1, 1)->tile, 0u);

    // Leaving for the title forgets the level; the next entry starts a new one.
    state_next = STATE_TITLE;
    editor_deinit();
    // Leaving for the title drops the test-play level, so the next entry starts a fresh 12 x 8
    // level with an empty history.
    EXPECT_EQ(level_test_play_level(), nullptr);
    state_previous = STATE_TITLE;
    editor_init();
    EXPECT_EQ(editor_level.width, 12u);
    EXPECT_EQ(editor_undo_ring().count, 0u);
}

}  // namespace
