// The level being edited: its grid of cells, the ring of undo entries with undo and redo, a new level,
// the resize of the level info dialog, loading and saving ".vek" files, and the hand-over of the level
// to the game for a test play.
#pragma once

#include <cstdint>

#include "game/world/level.h"

// The edited level. It exists while `columns` is non-null; cell (c, r) is columns[c][r].
struct EditorLevel {
    uint32_t width;    // 12 to 65535, and at most LEVEL_MAX_CELLS cells in all
    uint32_t height;   // 8 to 65535
    uint32_t spawn_x;  // column of the player's start cell (a loaded file may put it outside)
    uint32_t spawn_y;
    uint32_t theme;    // 0 to 7
    LevelCell **columns;
};

extern EditorLevel editor_level;

enum UndoKind : uint8_t { UNDO_TILE = 0, UNDO_OBJECT = 1, UNDO_FLAG = 2 };

struct UndoEntry {
    uint8_t kind;
    uint8_t old_value;
    uint8_t new_value;
    uint16_t column;
    uint16_t row;
    // An object's entry also carries the cell's flag as it was and became: placing an object turns a
    // flipped cell back, and undo and redo bring the facing back with the code. Equal when the flag
    // stayed.
    uint8_t old_flag;
    uint8_t new_flag;
};

constexpr int UNDO_RING_SIZE = 1024;

struct UndoRing {
    UndoEntry entries[UNDO_RING_SIZE];
    uint32_t head;        // index of the newest entry; 0 when cleared
    uint32_t count;       // entries that can be undone
    uint32_t redo_count;  // entries that can be redone
};

// Read-only view of the history (the undo and redo buttons, tests).
[[nodiscard]] const UndoRing &editor_undo_ring();
void editor_undo_clear();
// Records one change of one byte; the tools call it only when the byte really changes. With
// UNDO_OBJECT, `old_flag` and `new_flag` are the cell's flag before and after the same step.
void editor_undo_push(unsigned kind, unsigned old_value, unsigned new_value, unsigned column, unsigned row,
                      unsigned old_flag = 0, unsigned new_flag = 0);
// Each does nothing when its count is 0.
void editor_undo();
void editor_redo();

// Replaces the document with an empty 12 x 8 level and resets the selection and the view.
void editor_level_new();
// Frees the grid; editor_get_level answers null afterwards.
void editor_level_free();

// The cell at (column, row) of the document; the caller keeps inside the map.
[[nodiscard]] LevelCell *editor_cell(uint32_t column, uint32_t row);

// Sets the theme and adds (positive) or removes (negative) rows and columns at the four sides; the
// content, the spawn and the view move with it. Clears the undo history.
void editor_level_resize(unsigned theme, int top, int bottom, int left, int right);
// The level info dialog's OK: applies its theme and margins, closes the dialog, lays out the toolbar.
void editor_info_apply();

// Outcome of a load or save.
enum EditorIoResult : int {
    EDITOR_IO_OK = 0,
    EDITOR_IO_OPEN,     // the file cannot be opened
    EDITOR_IO_SHORT,    // the file ends before its last cell
    EDITOR_IO_MAGIC,
    EDITOR_IO_VERSION,
    EDITOR_IO_NARROW,   // fewer than 12 columns
    EDITOR_IO_LOW,      // fewer than 8 rows
    EDITOR_IO_THEME,
    EDITOR_IO_FLAG,
    EDITOR_IO_TILE,     // a tile above 15
    EDITOR_IO_OBJECT,   // an object code above 68
    EDITOR_IO_WRITE,    // the file may not be written, or a write, the final flush or the replacement failed
    EDITOR_IO_MEMORY,   // no memory for the buffer that carries the cells; the level stays
    EDITOR_IO_LARGE,    // more cells than a level may have (LEVEL_MAX_CELLS)
};

// Loads an absolute native path (the native mount must be up). The file is read into a document of
// its own, which replaces the open level only when the whole file is good: a failure keeps the level,
// its history and the view.
[[nodiscard]] int editor_level_load_file(const char *path);
// Saves to an absolute native path (the native mount must be up) straight from the grid. The bytes go
// to a new file in the file's folder, which then replaces it (file_save_native_whole), so a failed
// save leaves the old file whole; a file the user protected is not written, and a link keeps its
// place while the file it points to is written.
[[nodiscard]] int editor_level_save_file(const char *path);
// The file browser's OK: loads or saves the browser's folder joined with its name, shows the popup on
// a failure, unmounts the drives, closes the dialog and lays out the toolbar.
void editor_level_load_save();

// The edited level while its grid exists, else null; no side effect. The game asks it (through the
// hook app/ installs) whether a test play runs.
EditorLevel *editor_get_level();
// The file form of the edited level, for the test play's map. Returns 0 without a level.
int editor_level_to_data(LevelData *out);
// The play button: clears the checkpoint and fades to the in-game state, which plays the edited level.
void editor_play();
