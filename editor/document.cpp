// The editor's document: one level in memory, allocated per column so that a resize copies whole runs
// and a column-major walk reads each column in order; the fixed undo ring, which never allocates;
// loading and saving ".vek" files straight between the file and the grid; the hand-over for a test
// play.
#include "editor/document.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/paths.h"
#include "engine/core/vfs.h"

EditorLevel editor_level;

namespace {

UndoRing undo;

constexpr uint32_t NEW_WIDTH = 12;
constexpr uint32_t NEW_HEIGHT = 8;
constexpr uint32_t MAX_SIZE = 65535;
constexpr size_t BAND_BYTES = 1 << 20;

LevelCell **alloc_grid(uint32_t width, uint32_t height) {
    auto **columns = static_cast<LevelCell **>(std::calloc(width, sizeof(LevelCell *)));
    if (!columns) app_fatal_error(ERR_NOMEMORY);
    for (uint32_t c = 0; c < width; ++c) {
        columns[c] = static_cast<LevelCell *>(std::calloc(height, sizeof(LevelCell)));
        if (!columns[c]) app_fatal_error(ERR_NOMEMORY);
    }
    return columns;
}

void free_grid(LevelCell **columns, uint32_t width) {
    if (!columns) return;
    for (uint32_t c = 0; c < width; ++c) std::free(columns[c]);
    std::free(columns);
}

uint8_t *cell_byte(const UndoEntry &entry) {
    LevelCell *cell = editor_cell(entry.column, entry.row);
    switch (entry.kind) {
        case UNDO_TILE: return &cell->tile;
        case UNDO_OBJECT: return &cell->object;
        case UNDO_FLAG: return &cell->flag;
        default: app_fatal_error(ERR_UNKNOWN);
    }
}

// The flag an object's step changed with its code; a step that left the flag leaves it alone.
void restore_flag(const UndoEntry &entry, uint8_t flag) {
    if (entry.kind == UNDO_OBJECT && entry.old_flag != entry.new_flag)
        editor_cell(entry.column, entry.row)->flag = flag;
}

// What every replacement of the document resets besides the grid.
void reset_selection_and_view() {
    editor.palette_kind = PALETTE_TILES;
    editor.tile = 1;
    editor.object_pos = 1;
    editor_undo_clear();
    editor.scroll_x = 0;
    editor.scroll_y = 0;
}

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The file holds rows, the grid columns. A band of whole rows at a time goes through one buffer of
// at most about BAND_BYTES, so a load or a save costs the level's own grid and no copy of it.
uint32_t band_rows(uint32_t width, uint32_t height) {
    const size_t row_bytes = size_t{3} * width;
    size_t rows = BAND_BYTES / row_bytes;
    if (rows < 1) rows = 1;
    return static_cast<uint32_t>(rows < height ? rows : height);
}

// The check of one cell as read, in the order of its bytes' meaning: the flag, then the two codes
// the editor's tables are indexed by.
int check_cell(const uint8_t *q) {
    if (q[2] > 1) return EDITOR_IO_FLAG;
    if (q[0] >= TILE_TYPE_COUNT) return EDITOR_IO_TILE;
    if (q[1] >= LEVEL_OBJECT_CODE_COUNT) return EDITOR_IO_OBJECT;
    return EDITOR_IO_OK;
}

// Checks in the order the file is read. The header alone decides nothing about memory: the file's
// length must hold every cell the header claims before the grid is allocated, so a short file (or a
// device such as /dev/zero) claiming 65535 x 65535 cells allocates nothing.
int read_level(FileHandle *file, EditorLevel *out) {
    uint8_t h[LEVEL_HEADER_BYTES];
    const size_t n = file_read(file, h, sizeof h);
    if (n < 4) return EDITOR_IO_SHORT;
    if (std::memcmp(h, LEVEL_MAGIC, sizeof LEVEL_MAGIC) != 0) return EDITOR_IO_MAGIC;
    if (n < 6) return EDITOR_IO_SHORT;
    if (be16(&h[4]) != LEVEL_VERSION) return EDITOR_IO_VERSION;
    if (n < 10) return EDITOR_IO_SHORT;
    const uint32_t width = be16(&h[6]);
    const uint32_t height = be16(&h[8]);
    if (height < LEVEL_MIN_HEIGHT) return EDITOR_IO_LOW;
    if (width < LEVEL_MIN_WIDTH) return EDITOR_IO_NARROW;
    if (!level_size_allowed(width, height)) return EDITOR_IO_LARGE;
    if (n < LEVEL_HEADER_BYTES) return EDITOR_IO_SHORT;
    if (h[14] >= THEME_COUNT) return EDITOR_IO_THEME;
    const uint64_t needed = LEVEL_HEADER_BYTES + uint64_t{3} * width * height;
    const int64_t length = file_length(file);
    if (length < 0 || static_cast<uint64_t>(length) < needed) return EDITOR_IO_SHORT;

    const uint32_t rows = band_rows(width, height);
    auto *band = static_cast<uint8_t *>(std::malloc(size_t{3} * width * rows));
    if (!band) return EDITOR_IO_MEMORY;
    LevelCell **grid = alloc_grid(width, height);
    int result = EDITOR_IO_OK;
    for (uint32_t r0 = 0; r0 < height && result == EDITOR_IO_OK; r0 += rows) {
        const uint32_t count = height - r0 < rows ? height - r0 : rows;
        if (file_read_exact(file, band, size_t{3} * width * count) != 0) {
            result = EDITOR_IO_SHORT;
            break;
        }
        for (uint32_t r = 0; r < count && result == EDITOR_IO_OK; ++r)
            for (uint32_t c = 0; c < width; ++c) {
                const uint8_t *q = band + 3 * (size_t{r} * width + c);
                result = check_cell(q);
                if (result != EDITOR_IO_OK) break;
                grid[c][r0 + r] = LevelCell{q[0], q[1], q[2]};
            }
    }
    std::free(band);
    if (result != EDITOR_IO_OK) {
        free_grid(grid, width);
        return result;
    }
    out->width = width;
    out->height = height;
    // Taken as they are: a spawn outside the map loads, and the marker is simply not drawn.
    out->spawn_x = be16(&h[10]);
    out->spawn_y = be16(&h[12]);
    out->theme = h[14];
    out->columns = grid;
    return EDITOR_IO_OK;
}

struct SaveSource {
    const EditorLevel *level;
    uint8_t *band;
    uint32_t rows;
};

// The header, then the cells row by row, gathered from the columns a band at a time. A loaded spawn
// outside the map is written back as it came.
int write_level(FileHandle *file, void *context) {
    const SaveSource &src = *static_cast<const SaveSource *>(context);
    const EditorLevel &lv = *src.level;
    uint8_t h[LEVEL_HEADER_BYTES];
    level_encode_header(static_cast<uint16_t>(lv.width), static_cast<uint16_t>(lv.height),
                        static_cast<uint16_t>(lv.spawn_x), static_cast<uint16_t>(lv.spawn_y),
                        static_cast<uint8_t>(lv.theme), h);
    if (file_write(file, h, sizeof h) != 0) return -1;
    for (uint32_t r0 = 0; r0 < lv.height; r0 += src.rows) {
        const uint32_t count = lv.height - r0 < src.rows ? lv.height - r0 : src.rows;
        for (uint32_t c = 0; c < lv.width; ++c) {
            const LevelCell *column = lv.columns[c] + r0;
            for (uint32_t r = 0; r < count; ++r) {
                uint8_t *q = src.band + 3 * (size_t{r} * lv.width + c);
                q[0] = column[r].tile;
                q[1] = column[r].object;
                q[2] = column[r].flag;
            }
        }
        if (file_write(file, src.band, size_t{3} * lv.width * count) != 0) return -1;
    }
    return 0;
}

void close_file_dialog() {
    vfs_unmount_drives();
    editor.dialog = DIALOG_NONE;
    editor_toolbar_layout();
}

}  // namespace

const UndoRing &editor_undo_ring() { return undo; }

void editor_undo_clear() {
    undo.head = 0;
    undo.count = 0;
    undo.redo_count = 0;
}

void editor_undo_push(unsigned kind, unsigned old_value, unsigned new_value, unsigned column, unsigned row,
                      unsigned old_flag, unsigned new_flag) {
    undo.head = (undo.head + 1) % UNDO_RING_SIZE;
    undo.redo_count = 0;
    if (undo.count < UNDO_RING_SIZE) undo.count++;
    undo.entries[undo.head] = UndoEntry{static_cast<uint8_t>(kind), static_cast<uint8_t>(old_value),
                                        static_cast<uint8_t>(new_value), static_cast<uint16_t>(column),
                                        static_cast<uint16_t>(row), static_cast<uint8_t>(old_flag),
                                        static_cast<uint8_t>(new_flag)};
}

void editor_undo() {
    if (undo.count == 0) return;
    const UndoEntry &entry = undo.entries[undo.head];
    *cell_byte(entry) = entry.old_value;
    restore_flag(entry, entry.old_flag);
    undo.head = (undo.head + UNDO_RING_SIZE - 1) % UNDO_RING_SIZE;
    undo.count--;
    undo.redo_count++;
}

void editor_redo() {
    if (undo.redo_count == 0) return;
    undo.head = (undo.head + 1) % UNDO_RING_SIZE;
    const UndoEntry &entry = undo.entries[undo.head];
    *cell_byte(entry) = entry.new_value;
    restore_flag(entry, entry.new_flag);
    undo.count++;
    undo.redo_count--;
}

void editor_level_free() {
    free_grid(editor_level.columns, editor_level.width);
    editor_level = {};
}

void editor_level_new() {
    editor_level_free();
    reset_selection_and_view();
    editor_level.width = NEW_WIDTH;
    editor_level.height = NEW_HEIGHT;
    editor_level.columns = alloc_grid(NEW_WIDTH, NEW_HEIGHT);
}

LevelCell *editor_cell(uint32_t column, uint32_t row) { return &editor_level.columns[column][row]; }

void editor_level_resize(unsigned theme, int top, int bottom, int left, int right) {
    EditorLevel &lv = editor_level;
    lv.theme = theme;
    if (top != 0 || bottom != 0 || left != 0 || right != 0) {
        const int64_t new_w64 = int64_t{lv.width} + left + right;
        const int64_t new_h64 = int64_t{lv.height} + top + bottom;
        // The dialog keeps the size in range; a caller that does not gets no change of size.
        if (new_w64 >= LEVEL_MIN_WIDTH && new_w64 <= MAX_SIZE && new_h64 >= LEVEL_MIN_HEIGHT &&
            new_h64 <= MAX_SIZE && level_size_allowed(uint32_t(new_w64), uint32_t(new_h64))) {
            const auto new_w = static_cast<uint32_t>(new_w64);
            const auto new_h = static_cast<uint32_t>(new_h64);
            LevelCell **grid = alloc_grid(new_w, new_h);
            const int64_t first_col = left < 0 ? -left : 0;
            const int64_t last_col = right < 0 ? int64_t{lv.width} - 1 + right : int64_t{lv.width} - 1;
            const int64_t first_row = top < 0 ? -top : 0;
            const int64_t last_row = bottom < 0 ? int64_t{lv.height} - 1 + bottom : int64_t{lv.height} - 1;
            const int64_t dst_col = left > 0 ? left : 0;
            const int64_t dst_row = top > 0 ? top : 0;
            for (int64_t c = first_col; c <= last_col; ++c) {
                const int64_t rows = last_row - first_row + 1;
                if (rows > 0)
                    std::memcpy(&grid[c - first_col + dst_col][dst_row], &lv.columns[c][first_row],
                                size_t(rows) * sizeof(LevelCell));
            }
            editor.scroll_x += static_cast<uint32_t>(dst_col);
            if (editor.scroll_x > new_w - editor.view_cols) editor.scroll_x = new_w - editor.view_cols;
            editor.scroll_y += static_cast<uint32_t>(dst_row);
            if (editor.scroll_y > new_h - editor.view_rows) editor.scroll_y = new_h - editor.view_rows;
            free_grid(lv.columns, lv.width);
            lv.columns = grid;
            lv.width = new_w;
            lv.height = new_h;
            const int64_t sx = int64_t{lv.spawn_x} + left;
            const int64_t sy = int64_t{lv.spawn_y} + top;
            lv.spawn_x = static_cast<uint32_t>(sx < 0 ? 0 : sx > new_w - 1 ? new_w - 1 : sx);
            lv.spawn_y = static_cast<uint32_t>(sy < 0 ? 0 : sy > new_h - 1 ? new_h - 1 : sy);
        }
    }
    editor_undo_clear();
}

void editor_info_apply() {
    const EditorInfo &info = editor.info;
    editor_level_resize(info.theme, info.top, info.bottom, info.left, info.right);
    editor.dialog = DIALOG_NONE;
    editor_toolbar_layout();
}

int editor_level_load_file(const char *path) {
    FileHandle *file = path ? file_open_native(path, FILE_READ) : nullptr;
    if (!file) return EDITOR_IO_OPEN;
    EditorLevel loaded{};
    const int result = read_level(file, &loaded);
    file_close(file);
    if (result != EDITOR_IO_OK) return result;
    editor_level_free();
    editor_level = loaded;
    reset_selection_and_view();
    return EDITOR_IO_OK;
}

int editor_level_save_file(const char *path) {
    const EditorLevel &lv = editor_level;
    if (!path || !lv.columns) return EDITOR_IO_WRITE;
    // What the game and Load would refuse is not written either.
    if (!level_size_allowed(lv.width, lv.height)) return EDITOR_IO_LARGE;
    SaveSource src{&lv, nullptr, band_rows(lv.width, lv.height)};
    src.band = static_cast<uint8_t *>(std::malloc(size_t{3} * lv.width * src.rows));
    if (!src.band) return EDITOR_IO_MEMORY;
    const int result = file_save_native_whole(path, write_level, &src);
    std::free(src.band);
    return result == 0 ? EDITOR_IO_OK : EDITOR_IO_WRITE;
}

void editor_level_load_save() {
    char *path = path_join(filedlg_folder(), filedlg_name_text());
    if (!path) app_fatal_error(ERR_NOMEMORY);
    if (editor.dialog == DIALOG_LOAD) {
        if (editor_level_load_file(path) != EDITOR_IO_OK) editor_popup_show(text_table[TEXT_EDITOR_ERROR_LOAD_LEVEL]);
    } else if (editor.dialog == DIALOG_SAVE) {
        if (editor_level_save_file(path) != EDITOR_IO_OK) editor_popup_show(text_table[TEXT_EDITOR_ERROR_SAVE_LEVEL]);
    }
    std::free(path);
    close_file_dialog();
}

EditorLevel *editor_get_level() { return editor_level.columns ? &editor_level : nullptr; }

int editor_level_to_data(LevelData *out) {
    const EditorLevel &lv = editor_level;
    if (!lv.columns) return 0;
    out->width = static_cast<uint16_t>(lv.width);
    out->height = static_cast<uint16_t>(lv.height);
    out->spawn_x = static_cast<uint16_t>(lv.spawn_x);
    out->spawn_y = static_cast<uint16_t>(lv.spawn_y);
    out->theme = static_cast<uint8_t>(lv.theme);
    out->cells.resize(size_t{lv.width} * lv.height);
    for (uint32_t c = 0; c < lv.width; ++c)
        for (uint32_t r = 0; r < lv.height; ++r) out->cells[c + size_t{lv.width} * r] = lv.columns[c][r];
    return 1;
}

void editor_play() {
    level_clear_checkpoint();
    fade_to_state(STATE_INGAME);
}
