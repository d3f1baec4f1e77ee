// The file browser: its state (current folder, the two lists, the name field), opening and closing
// with the native mount, the tick (focus, list keys, the wheel, the scroll bars, clicks, the name
// field's UTF-8 editing and its caret) and its drawing. A folder that cannot be listed shows as empty;
// names only ever reach the file system through the native mount, never a shell.
#include "editor/filedlg.h"

#include <cstdlib>
#include <cstring>

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/draw.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/paths.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

namespace {

// Height in pixels of one list row; a row's index is found by dividing its offset from LIST_TOP by
// this.
constexpr int ROW_HEIGHT = 16;
constexpr int LIST_TOP = 56;
constexpr int FIELD_TOP = 32;
constexpr int FIELD_BOTTOM = 47;
constexpr int TEXT_LEFT = 12;
// Entries moved by the page keys, unlike the page buttons, which move the view by
// FILES_PAGE_LINES.
constexpr int PAGE_STEP = 10;
constexpr int FILES_PAGE_LINES = 3;
// Entries scrolled per wheel notch: three in the files list, one in the places list.
constexpr int WHEEL_FILES = 3;
constexpr int WHEEL_PLACES = 1;
constexpr char ELLIPSIS[] = "...";

// The single browser state; as a namespace-scope object it starts zeroed, so the folder and the
// name are null and both lists empty until the first opening.
FileDlgState fd;

// The places column's text runs from W - 76 up to the strip that starts at W - 24.
int places_text_left() { return screen_width - 76; }
int places_text_right() { return screen_width - 25; }

// Null becomes an empty string and a failed allocation is fatal, so the result is never null.
char *copy_or_die(const char *text) {
    char *copy = strdup(text ? text : "");
    if (!copy) app_fatal_error(ERR_NOMEMORY);
    return copy;
}

// Rows shown are the entry count capped by what fits; with a screen height of 480, (480 - 112) /
// 16 gives 23, so a folder of 5 entries shows 5 rows and one of 40 shows 23.
int visible_rows(int count) {
    const int fit = (screen_height - 112) / ROW_HEIGHT;
    return count < fit ? count : fit;
}

// The browser serves both dialogs, so either one counts as open.
bool browser_open() { return editor.dialog == DIALOG_LOAD || editor.dialog == DIALOG_SAVE; }

// Text input runs exactly while the name field has the focus, so no input method stays on after it.
void set_focus(int focus) {
    fd.focus = focus;
    if (focus == FOCUS_NAME) {
        // Checked first so that a focus already on the name field does not start text input again.
        if (!input_text_active()) input_text_start();
    } else if (input_text_active()) {
        input_text_stop();
    }
}

// The caret and the scroll go back to zero with the text, so neither can point past an empty name.
void clear_name() {
    std::free(fd.name);
    fd.name = nullptr;
    fd.name_len = fd.caret = fd.name_scroll = 0;
}

// Undoes the drive mount made by filedlg_open and lays the editor's own toolbar out again.
void close_browser() {
    vfs_unmount_drives();
    editor.dialog = DIALOG_NONE;
    editor_toolbar_layout();
}

// Clamps the first shown entry to 0 through count - rows; with 30 entries, 23 rows and top 5, a
// step of 3 gives 8, cut to 7. A delta of 0 only re-clamps, which the layout uses after the row
// count changes.
void scroll_by(FileDlgList *list, int delta) {
    const int max_top = list->count - list->rows;
    int top = list->top + delta;
    if (top > max_top) top = max_top;
    if (top < 0) top = 0;
    list->top = top;
}

// Scrolls as little as needed: with 10 rows, top 0 and selection 12, the top becomes 3 so the
// selection is the last shown row. No selection leaves the view alone.
void scroll_to_selection(FileDlgList *list) {
    if (list->sel < 0) return;
    if (list->sel < list->top) list->top = list->sel;
    else if (list->sel >= list->top + list->rows) list->top = list->sel - list->rows + 1;
}

// Null while the name field or nothing has the focus, so the list handlers do nothing then.
FileDlgList *focused_list() {
    if (fd.focus == FOCUS_FILES) return &fd.files;
    if (fd.focus == FOCUS_PLACES) return &fd.places;
    return nullptr;
}

// A list that gains the focus with no valid selection gets its first entry selected and scrolled
// into view; an empty list keeps its selection as it is.
void focus_list(int focus) {
    set_focus(focus);
    FileDlgList *list = focused_list();
    if (list && (list->sel < 0 || list->sel >= list->count) && list->count > 0) {
        list->sel = 0;
        list->top = 0;
    }
}

// Both tables are indexed by the current focus (0 to 3): forward runs none or places to the name
// field, name to files, files to places; backward runs name to places, files to name and places to
// files. Forward wins when both bits are set.
void cycle_focus(uint8_t nav) {
    if (nav & LIST_NEXT) {
        static constexpr int NEXT[] = {FOCUS_NAME, FOCUS_FILES, FOCUS_PLACES, FOCUS_NAME};
        focus_list(NEXT[fd.focus]);
    } else if (nav & LIST_PREV) {
        static constexpr int PREV[] = {FOCUS_NAME, FOCUS_PLACES, FOCUS_NAME, FOCUS_FILES};
        focus_list(PREV[fd.focus]);
    }
}

// Up arrives apart from the other navigation bits. Without a valid selection any key picks entry
// 0; otherwise End beats Home, and of the steps Down beats Page Down, Up and Page Up. With 25
// entries and selection 20, Page Down gives 30, clamped to 24.
void list_keys(bool up, uint8_t nav) {
    FileDlgList *list = focused_list();
    const bool any = up || (nav & (LIST_DOWN | LIST_PAGE_UP | LIST_PAGE_DOWN | LIST_HOME | LIST_END));
    if (!list || !any || list->count == 0) return;
    if (list->sel < 0 || list->sel >= list->count) {
        list->sel = 0;  // without a selection a list key picks the first entry
    } else if (nav & LIST_END) {
        list->sel = list->count - 1;
    } else if (nav & LIST_HOME) {
        list->sel = 0;
    } else {
        int step = 0;
        if (nav & LIST_DOWN) step = 1;
        else if (nav & LIST_PAGE_DOWN) step = PAGE_STEP;
        else if (up) step = -1;
        else if (nav & LIST_PAGE_UP) step = -PAGE_STEP;
        int sel = list->sel + step;
        if (sel > list->count - 1) sel = list->count - 1;
        if (sel < 0) sel = 0;
        list->sel = sel;
    }
    scroll_to_selection(list);
}

// Half-open test against the rows actually shown, so a click below the last row hits nothing.
bool in_rows(const FileDlgList &list, int y) { return y >= LIST_TOP && y < LIST_TOP + ROW_HEIGHT * list.rows; }
// The files box's x range, from its left edge up to the gap before the places column.
bool over_files_x(int x) { return x >= 8 && x < screen_width - 95; }
bool over_places_x(int x) { return x >= screen_width - 80 && x < screen_width - 23; }

void wheel() {
    const InputState &in = input_state;
    // Up scrolls toward the start of a list, down toward its end; with no wheel bit nothing
    // happens.
    const int dir = (in.mouse_flags & MOUSE_WHEEL_UP) ? -1 : (in.mouse_flags & MOUSE_WHEEL_DOWN) ? 1 : 0;
    if (dir == 0) return;
    auto over = [&](const FileDlgList &list) {
        return in.mouse_y >= LIST_TOP && in.mouse_y <= LIST_TOP + ROW_HEIGHT * list.rows;
    };
    if (over_files_x(in.mouse_x) && over(fd.files)) scroll_by(&fd.files, dir * WHEEL_FILES);
    else if (over_places_x(in.mouse_x) && over(fd.places)) scroll_by(&fd.places, dir * WHEEL_PLACES);
}

// The marker's top: it follows the first visible entry on the free track between the arrows.
int marker_top(const FileDlgList &list) {
    // With every entry visible the marker rests at the start of the track.
    if (list.count <= list.rows) return 88;
    // The marker moves in proportion to the top: with a screen height of 298 the track is 100
    // pixels, so 20 entries, 10 rows and top 5 put it at 88 + 100 * 5 / 10 = 138.
    return 88 + static_cast<int>(static_cast<unsigned>(screen_height - 198) * static_cast<unsigned>(list.top) /
                                 static_cast<unsigned>(list.count - list.rows));
}

// With everything visible a list's marker goes and its arrows and page areas are disabled.
void scroll_bar_states(const FileDlgList &list, int up, int down, int marker, int page_up, int page_down) {
    // The tick places the markers just before this, so hiding here overrides that placement for a
    // list that does not scroll.
    const bool scrolls = list.count > list.rows;
    if (!scrolls) editor_button_place(marker, BUTTON_HIDDEN, BUTTON_HIDDEN, BUTTON_HIDDEN, BUTTON_HIDDEN);
    editor_button_enable(up, scrolls && list.top > 0);
    editor_button_enable(down, scrolls && list.top < list.count - list.rows);
    editor_button_enable(page_up, scrolls);
    editor_button_enable(page_down, scrolls);
}

// A folder is entered through its joined path; a file has its name put in the field and the load
// or save runs at once. An index outside the listing does nothing.
void open_file_entry(int index) {
    bool folder = false;
    const char *name = filedlg_entry(index, &folder);
    if (!name) return;
    if (folder) {
        char *path = path_join(fd.dir, name);
        if (!path) app_fatal_error(ERR_NOMEMORY);
        filedlg_change_dir(path);
        std::free(path);
    } else {
        filedlg_set_name(name);
        editor_level_load_save();
    }
}

// Place 0 goes to the browse start folder, place k to drive k - 1; any other index is ignored.
// filedlg_change_dir copies the path, so the start folder can be freed straight after.
void open_place(int index) {
    if (index == 0) {
        char *start = path_browse_start_dir();
        filedlg_change_dir(start);
        std::free(start);
    } else if (fd.drives && index - 1 < fd.drives->dir_count) {
        filedlg_change_dir(fd.drives->dirs[index - 1]);
    }
}

void click() {
    const InputState &in = input_state;
    const int x = in.mouse_x;
    const int y = in.mouse_y;
    if (over_files_x(x) && in_rows(fd.files, y)) {
        // Row under the cursor plus the scroll: with top 4 and y = 90, (90 - 56) / 16 = 2 gives
        // entry 6. Rows are capped by the count, so the index names a real entry.
        const int index = fd.files.top + (y - LIST_TOP) / ROW_HEIGHT;
        // A click on the already selected row of the focused list opens it; any other click only
        // selects it and copies its name into the field.
        if (index == fd.files.sel && fd.focus == FOCUS_FILES) {
            open_file_entry(index);
        } else {
            fd.files.sel = index;
            filedlg_set_name(filedlg_entry(index, nullptr));
        }
        // Opening a file may already have closed the browser; the tick drops the focus again
        // afterwards.
        set_focus(FOCUS_FILES);
    } else if (over_places_x(x) && in_rows(fd.places, y)) {
        const int index = fd.places.top + (y - LIST_TOP) / ROW_HEIGHT;
        // A second click on the selected place goes there; a first click only selects it.
        if (index == fd.places.sel && fd.focus == FOCUS_PLACES) open_place(index);
        else fd.places.sel = index;
        set_focus(FOCUS_PLACES);
    } else if (x > 7 && x < screen_width - 7 && y >= FIELD_TOP && y <= FIELD_BOTTOM) {
        // The click's x is turned into text coordinates by adding the scroll; the caret goes to
        // the number of characters that fit before that point.
        fd.caret = text_fit(fd.name, x + fd.name_scroll - TEXT_LEFT);
        // Restarts the blink counter that the drawing tests.
        fd.blink = 0;
        set_focus(FOCUS_NAME);
    } else {
        // A click outside the lists and the field takes the focus away and stops text input.
        set_focus(FOCUS_NONE);
    }
}

// Takes ownership of a malloc'd string and recounts its characters; the caret is the caller's to
// adjust.
void replace_name(char *text) {
    std::free(fd.name);
    fd.name = text;
    fd.name_len = utf8_length(text);
}

// Characters are whole UTF-8 sequences: the caret and the deletions step over one sequence at a time.
void edit_name() {
    const InputState &in = input_state;
    const char *name = fd.name ? fd.name : "";
    if (in.text && in.text[0]) {
        // Typed text goes in at the caret's byte offset: name "ab", caret 1, typed "xy" gives head
        // 1, tail 1, a 5-byte buffer holding "axyb", and the caret at 3.
        const size_t head = static_cast<size_t>(utf8_skip(name, fd.caret) - name);
        const size_t typed = std::strlen(in.text);
        const size_t tail = std::strlen(name) - head;
        char *text = static_cast<char *>(std::malloc(head + typed + tail + 1));
        if (!text) app_fatal_error(ERR_NOMEMORY);
        std::memcpy(text, name, head);
        std::memcpy(text + head, in.text, typed);
        // Copies the tail with its terminator.
        std::memcpy(text + head + typed, name + head, tail + 1);
        fd.caret += utf8_length(in.text);
        replace_name(text);
        // Typed text takes the whole tick, so edit keys in the same tick are not handled.
        return;
    }
    const uint8_t keys = in.edit_keys;
    // Only the first key found in this order acts in a tick.
    if (keys & TEXTKEY_LEFT) {
        if (fd.caret > 0) fd.caret--;
    } else if (keys & TEXTKEY_RIGHT) {
        if (fd.caret < fd.name_len) fd.caret++;
    } else if (keys & TEXTKEY_HOME) {
        fd.caret = 0;
    } else if (keys & TEXTKEY_END) {
        fd.caret = fd.name_len;
    } else if ((keys & TEXTKEY_BACKSPACE) || (keys & TEXTKEY_DELETE)) {
        const bool back = (keys & TEXTKEY_BACKSPACE) != 0;
        // Backspace at the start or Delete at the end has nothing to remove.
        if (back ? fd.caret == 0 : fd.caret >= fd.name_len) return;
        // Backspace removes the character before the caret, Delete the one at it: "abc" with caret
        // 2 and Backspace cuts out "b", leaving "ac" and the caret at 1.
        const int first = back ? fd.caret - 1 : fd.caret;
        const char *from = utf8_skip(name, first);
        const char *to = utf8_skip(name, first + 1);
        const size_t head = static_cast<size_t>(from - name);
        const size_t tail = std::strlen(to);
        char *text = static_cast<char *>(std::malloc(head + tail + 1));
        if (!text) app_fatal_error(ERR_NOMEMORY);
        std::memcpy(text, name, head);
        std::memcpy(text + head, to, tail + 1);
        if (back) fd.caret--;
        replace_name(text);
    }
}

// t is the pixel width of the text before the caret. A caret left of the text start scrolls back
// to sit there; one past the right margin scrolls by the overshoot: with a width of 320, t of 330
// and scroll 0, the caret at 342 passes 308, so the scroll becomes 34.
void keep_caret_visible() {
    const int t = text_width_n(fd.name, fd.caret);
    const int caret_x = t + TEXT_LEFT - fd.name_scroll;
    if (caret_x <= TEXT_LEFT - 1) fd.name_scroll = t;
    else if (caret_x > screen_width - 12) fd.name_scroll += caret_x - (screen_width - 12);
}

// Page areas are disabled while their list does not scroll, and then they are left unfilled.
void fill_page_area(int id) {
    if (editor_buttons.button[id].state != BUTTON_DISABLED) editor_draw_page_area(id);
}

// The row's name is the whole message; with "{PARAM}" as the parameter a name that holds "{param}"
// keeps it (in capitals) rather than getting a number put in its place.
void set_row_message(int region, const char *name) {
    editor_hover_regions[region].message = name;
    editor_hover_regions[region].param = "{PARAM}";
}

}  // namespace

// The state stays private to this file; others only read it.
const FileDlgState &filedlg_state() { return fd; }

// Folders come first, then files: with 3 folders and 5 files, index 4 is files[1]. A missing
// listing or an index out of range gives null, and is_folder stays false.
const char *filedlg_entry(int index, bool *is_folder) {
    if (is_folder) *is_folder = false;
    if (!fd.listing || index < 0) return nullptr;
    if (index < fd.listing->dir_count) {
        if (is_folder) *is_folder = true;
        return fd.listing->dirs[index];
    }
    index -= fd.listing->dir_count;
    return index < fd.listing->file_count ? fd.listing->files[index] : nullptr;
}

const char *filedlg_place_name(int index) {
    if (index == 0) return text_table[TEXT_FILE_SELECT_MYDOC];
    if (!fd.drives || index < 1 || index - 1 >= fd.drives->dir_count) return nullptr;
    const char *drive = fd.drives->dirs[index - 1];
    // A drive path is shown whole; any other place by its last component.
    return path_is_drive(drive) ? drive : path_basename(drive);
}

const char *filedlg_place_label(int index) {
    // One static buffer, so each call overwrites the label returned before.
    static char label[256];
    const char *name = filedlg_place_name(index);
    if (!name) return nullptr;
    // The right edge is inclusive: 76 - 25 + 1 gives 52 pixels of room.
    const int room = places_text_right() - places_text_left() + 1;
    if (text_width(name) <= room) return name;
    // A cut name says that it is cut, rather than showing a shorter word ("Document") as the place.
    const int fits = text_fit(name, room - text_width(ELLIPSIS));
    const size_t bytes = static_cast<size_t>(utf8_skip(name, fits) - name);
    // Caps the kept bytes so they, the three dots and the terminator fit the 256-byte buffer: at
    // most 252 bytes of the name.
    const size_t kept = bytes < sizeof label - sizeof ELLIPSIS ? bytes : sizeof label - sizeof ELLIPSIS;
    std::memcpy(label, name, kept);
    std::memcpy(label + kept, ELLIPSIS, sizeof ELLIPSIS);
    return label;
}

const char *filedlg_folder() { return fd.dir; }
const char *filedlg_name_text() { return fd.name; }

void filedlg_open_load() {
    // The dialog is set before opening because the layout picks the save or load buttons from it.
    editor.dialog = DIALOG_LOAD;
    filedlg_open();
}

void filedlg_open_save() {
    editor.dialog = DIALOG_SAVE;
    filedlg_open();
}

void filedlg_open() {
    // The drives are mounted before any folder is listed through them.
    vfs_mount_drives();
    // The first opening starts in the documents folder; later ones list where the browser was.
    if (!fd.dir) {
        char *start = path_browse_start_dir();
        filedlg_change_dir(start);
        std::free(start);
    } else {
        filedlg_list_dir();
    }
    filedlg_layout();
    // The drive list is read afresh at each opening, replacing the previous one.
    listing_free(fd.drives);
    fd.drives = listing_drives();
    fd.places.top = 0;
    set_focus(FOCUS_NONE);
    // One place more than drives, for the documents folder at index 0.
    fd.places.count = fd.drives->dir_count + 1;
    fd.places.rows = visible_rows(fd.places.count);
}

void filedlg_layout() {
    // Passes itself to editor_layout_start as the layout to run.
    editor_layout_start(filedlg_layout);
    editor_filedlg_buttons_place(editor.dialog == DIALOG_SAVE);
    // A new window size shows another number of rows; the lists themselves stay.
    fd.files.rows = visible_rows(fd.files.count);
    fd.places.rows = visible_rows(fd.places.count);
    // Re-clamps each top to the new row count.
    scroll_by(&fd.files, 0);
    scroll_by(&fd.places, 0);
    // Before the first opening there is no folder to test.
    if (fd.dir) editor_button_enable(BTN_PARENT_DIR, !path_is_drive(fd.dir));
}

void filedlg_list_dir() {
    listing_free(fd.listing);
    // Only ".vek" files are kept from the folder's listing; its sub-folders stay.
    fd.listing = listing_filter_ext(listing_read_dir(fd.dir), ".vek");
    fd.files.top = 0;
    fd.files.sel = -1;
    // The files list counts folders and files together, in the order filedlg_entry gives them.
    fd.files.count = fd.listing->dir_count + fd.listing->file_count;
    fd.files.rows = visible_rows(fd.files.count);
    // A new folder also clears the places selection.
    fd.places.sel = -1;
    editor_button_enable(BTN_PARENT_DIR, !path_is_drive(fd.dir));
}

void filedlg_change_dir(const char *path) {
    // Copied before the old folder is freed, so the path may be the current folder itself.
    char *copy = copy_or_die(path);
    std::free(fd.dir);
    fd.dir = copy;
    filedlg_list_dir();
    clear_name();
}

void filedlg_parent_dir() {
    char *parent = path_parent(fd.dir);
    // A failed parent lookup is treated as out of memory.
    if (!parent) app_fatal_error(ERR_NOMEMORY);
    filedlg_change_dir(parent);
    std::free(parent);
}

void filedlg_set_name(const char *name) {
    // Copied before the old name is freed, so `name` may be the field's own text.
    char *copy = copy_or_die(name);
    std::free(fd.name);
    fd.name = copy;
    fd.name_len = utf8_length(copy);
    fd.caret = 0;
    fd.name_scroll = 0;
}

void filedlg_cancel() { close_browser(); }

void filedlg_files_up() { scroll_by(&fd.files, -1); }
void filedlg_files_down() { scroll_by(&fd.files, 1); }
// The page buttons move the view by three entries and leave the selection where it is.
void filedlg_files_page_up() { scroll_by(&fd.files, -FILES_PAGE_LINES); }
void filedlg_files_page_down() { scroll_by(&fd.files, FILES_PAGE_LINES); }
void filedlg_places_up() { scroll_by(&fd.places, -1); }
void filedlg_places_down() { scroll_by(&fd.places, 1); }
void filedlg_places_up2() { scroll_by(&fd.places, -1); }
void filedlg_places_down2() { scroll_by(&fd.places, 1); }

void filedlg_tick() {
    const InputState &in = input_state;
    // Runs first, so an OK or cancel button can close the browser before the rest of the tick.
    editor_buttons_update();
    if (in.menu_bits & MENU_CANCEL && browser_open()) close_browser();
    // Once OK, cancel or Escape has closed the browser, the map's buttons are laid out again and the
    // lists' buttons must not come back among them.
    if (!browser_open()) {
        set_focus(FOCUS_NONE);
        return;
    }
    // Focus changes first, so the list keys of the same tick act on the newly focused list.
    cycle_focus(in.list_nav_bits);
    list_keys((in.edit_cmd_bits2 & LIST_UP) != 0, in.list_nav_bits);
    wheel();
    editor_filedlg_markers_place(marker_top(fd.files), marker_top(fd.places));
    scroll_bar_states(fd.files, BTN_FILES_UP, BTN_FILES_DOWN, BTN_FILES_MARKER, BTN_FILES_PAGE_UP, BTN_FILES_PAGE_DOWN);
    scroll_bar_states(fd.places, BTN_PLACES_UP, BTN_PLACES_DOWN, BTN_PLACES_MARKER, BTN_PLACES_PAGE_UP,
                      BTN_PLACES_PAGE_DOWN);
    // A click over a button belongs to the button and is not taken as a list or field click.
    if ((in.mouse_flags & MOUSE_CLICK) && !editor_buttons.hovered) click();
    if (fd.focus == FOCUS_NAME) edit_name();
    // Runs even without the focus, keeping the scroll valid after a name set by a list click.
    keep_caret_visible();
    // An 8-bit counter that wraps; the drawing's 0x08 test shows the caret for 8 ticks out of each
    // 16.
    fd.blink++;
    // A file opened by a second click closed the browser.
    if (!browser_open()) set_focus(FOCUS_NONE);
}

// With the folder gone, the next opening starts again from the browse start folder.
void filedlg_forget() {
    std::free(fd.dir);
    fd.dir = nullptr;
    clear_name();
}

void filedlg_free_listings() {
    listing_free(fd.listing);
    listing_free(fd.drives);
    // The lists are zeroed too, so no row is drawn or hit from a freed listing.
    fd.listing = fd.drives = nullptr;
    fd.files = {};
    fd.places = {};
    set_focus(FOCUS_NONE);
}

void filedlg_draw() {
    const int W = screen_width;
    const int H = screen_height;
    const int CX = screen_center_x;
    const bool load = editor.dialog == DIALOG_LOAD;

    // Each text is drawn before the background strips, which then cover what runs past its box.
    draw_fill_rect(8, FIELD_TOP, W - 8, FIELD_BOTTOM, EDITOR_FIELD);
    text_draw(fd.name, TEXT_LEFT - fd.name_scroll, FIELD_TOP, fd.focus == FOCUS_NAME ? 0 : 1, ALIGN_TOP_LEFT);

    draw_fill_rect(8, LIST_TOP, W - 96, H - 56, EDITOR_FIELD);
    // Every row's hover message is cleared first, so a row no longer shown keeps no old name.
    for (int k = 0; k < EDITOR_LIST_ROWS; k++) editor_hover_regions[REGION_FILE_FIRST + k].message = nullptr;
    const Sprite *folder = editor_sprites.folder;
    // Folder names start after the folder sprite; without a sprite they line up with the files.
    const int folder_x = folder && folder->width > 0 ? folder->width + 16 : TEXT_LEFT;
    for (int i = 0; i < fd.files.rows; i++) {
        const int index = fd.files.top + i;
        bool is_folder = false;
        const char *name = filedlg_entry(index, &is_folder);
        if (!name) continue;
        const int y = LIST_TOP + ROW_HEIGHT * i;
        const bool lit = index == fd.files.sel && fd.focus == FOCUS_FILES;
        if (lit) draw_fill_rect(8, y, W - 96, y + ROW_HEIGHT - 1, EDITOR_HIGHLIGHT);
        if (is_folder) draw_sprite(folder, TEXT_LEFT, y, 0);
        text_draw(name, is_folder ? folder_x : TEXT_LEFT, y, lit ? 0 : 1, ALIGN_TOP_LEFT);
        // Only the first EDITOR_LIST_ROWS rows have hover regions.
        if (i < EDITOR_LIST_ROWS) set_row_message(REGION_FILE_FIRST + i, name);
    }

    draw_fill_rect(W - 80, LIST_TOP, W - 24, H - 56, EDITOR_FIELD);
    for (int k = 0; k < EDITOR_LIST_ROWS; k++) editor_hover_regions[REGION_PLACE_FIRST + k].message = nullptr;
    for (int i = 0; i < fd.places.rows; i++) {
        const int index = fd.places.top + i;
        const char *name = filedlg_place_name(index);
        if (!name) continue;
        const int y = LIST_TOP + ROW_HEIGHT * i;
        const bool lit = index == fd.places.sel && fd.focus == FOCUS_PLACES;
        if (lit) draw_fill_rect(W - 80, y, W - 24, y + ROW_HEIGHT - 1, EDITOR_HIGHLIGHT);
        // The column shows the cut label, while the hover region gets the full name.
        text_draw(filedlg_place_label(index), places_text_left(), y, lit ? 0 : 1, ALIGN_TOP_LEFT);
        if (i < EDITOR_LIST_ROWS) set_row_message(REGION_PLACE_FIRST + i, name);
    }

    // Long names run on under these strips, which cut them off at the edges of their boxes.
    draw_fill_rect(0, FIELD_TOP, 8, FIELD_BOTTOM, EDITOR_BACKGROUND);
    draw_fill_rect(W - 8, FIELD_TOP, W, FIELD_BOTTOM, EDITOR_BACKGROUND);
    draw_fill_rect(W - 96, LIST_TOP, W - 80, H - 56, EDITOR_BACKGROUND);
    draw_fill_rect(W - 24, LIST_TOP, W, H - 56, EDITOR_BACKGROUND);

    editor_sunken_frame(8, 31, W - 8, 48);
    editor_sunken_frame(8, 55, W - 96, H - 55);
    editor_sunken_frame(W - 80, 55, W - 24, H - 55);

    text_draw(fd.dir, CX, H - 40, 0, ALIGN_CENTER);

    // Covers every page area id from the files' first through the places' last.
    for (int id = BTN_FILES_PAGE_UP; id <= BTN_PLACES_PAGE_DOWN; id++) fill_page_area(id);
    editor_draw_buttons();

    text_draw(text_table[load ? TEXT_FILE_SELECT_LOAD : TEXT_FILE_SELECT_SAVE], CX - 48, H - 16,
              editor_label_layer(BTN_FILES_OK), ALIGN_CENTER);
    text_draw(text_table[TEXT_FILE_SELECT_CANCEL], CX + 48, H - 16, editor_label_layer(BTN_FILES_CANCEL), ALIGN_CENTER);
    text_draw(text_table[load ? TEXT_FILE_SELECT_LOAD_TITLE : TEXT_FILE_SELECT_SAVE_TITLE], CX, 16, 0, ALIGN_CENTER);

    const InputState &in = input_state;
    // The I-beam cursor shows over the name field.
    if (in.mouse_x > 8 && in.mouse_x < W - 8 && in.mouse_y >= FIELD_TOP && in.mouse_y <= FIELD_BOTTOM)
        input_set_cursor(CURSOR_IBEAM);

    if (fd.focus == FOCUS_NAME) {
        const int caret_x = TEXT_LEFT - fd.name_scroll + text_width_n(fd.name, fd.caret);
        // Tells the input method where the caret stands.
        input_text_rect(caret_x, FIELD_BOTTOM);
        if (fd.blink & 0x08) draw_vline(caret_x, FIELD_TOP, FIELD_BOTTOM, EDITOR_CARET);
    }
}
