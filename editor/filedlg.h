// The editor's file browser for loading and saving levels anywhere on the machine: a name field, the
// current folder's sub-folders and ".vek" files, the places to start from, the parent button, OK and
// cancel. The open dialog (DIALOG_LOAD or DIALOG_SAVE) says which of the two OK does.
#pragma once

#include <cstdint>

struct DirListing;

enum FileDlgFocus : int { FOCUS_NONE = 0, FOCUS_NAME = 1, FOCUS_FILES = 2, FOCUS_PLACES = 3 };

// One scrolling list: its entries, the rows shown, the first shown entry and the selection (-1 none).
struct FileDlgList {
    int count;
    int rows;
    int top;
    int sel;
};

struct FileDlgState {
    int focus;             // FileDlgFocus
    char *dir;             // current folder, an absolute native path; null until the first opening
    DirListing *listing;   // the current folder: its sub-folders, and its files filtered to ".vek"
    DirListing *drives;    // the places after the documents folder ("/" and the home folder)
    FileDlgList files;     // the folders first, then the files
    FileDlgList places;    // place 0 is the documents folder, place k > 0 is drive k - 1
    char *name;            // the name field, UTF-8, owned; null counts as empty
    int name_len;          // in characters
    int caret;             // in characters
    int name_scroll;       // pixels
    uint8_t blink;         // caret blink counter, one step a tick
};

// Read-only view of the browser (the drawing and the tests).
[[nodiscard]] const FileDlgState &filedlg_state();
// The name of file-list entry `index` (folders first) and whether it is a folder; null outside.
[[nodiscard]] const char *filedlg_entry(int index, bool *is_folder);
// The name of place `index`: the documents text, then each drive's last path component.
[[nodiscard]] const char *filedlg_place_name(int index);
// What the places column shows for place `index` (valid until the next call): its name, or when that
// is wider than the column, as much of it as fits followed by "...". The reader speaks the whole name.
[[nodiscard]] const char *filedlg_place_label(int index);

void filedlg_open();
// Lists the current folder again: selection none, top 0, places selection none, parent button.
void filedlg_list_dir();
// Goes to `path` (copied), lists it and empties the name field.
void filedlg_change_dir(const char *path);
// The name field := a copy of `name` with the caret and the scroll at its start.
void filedlg_set_name(const char *name);
