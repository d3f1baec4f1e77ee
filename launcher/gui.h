// A small widget layer over GTK 3 with exactly what the launcher window needs: a fixed-size dialog,
// tabs, boxes, frames, a radio group, toggles, labels, an RGB picture, buttons, a drop-down list, a
// list with append and remove, spin fields, a one-line text field, an open-file chooser and the main
// loop. Typed calls stand where a toolkit of string attributes would take names and values.
//
// The toolkit lives in a module of its own (gui_table.h) that gui_open loads: a start that never
// opens the launcher never loads GTK.
//
// Widgets are opaque handles. A container takes ownership of what is appended to it; destroying a
// dialog destroys everything inside it.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/gui_table.h"

enum GuiOpenResult : int {
    GUI_OPENED = 0,
    GUI_NO_DISPLAY,  // no display to open a window on; the module was not loaded
    GUI_NO_MODULE,   // the toolkit's module is missing or unusable
};

// Loads the toolkit's module (once) and opens the toolkit. Anything but GUI_OPENED: nothing else may
// be called then; `why` (may be null) gets the reason when the module could not be used.
GuiOpenResult gui_open(std::string *why = nullptr);
// Handles what is still pending (a destroyed window vanishes from the screen) and closes the toolkit.
void gui_close();

// A top-level dialog with a fixed frame and the given title, holding `child`.
GuiWidget *gui_dialog(const char *title, GuiWidget *child);
// Shows the dialog centred and runs the main loop until a callback returns GUI_CLOSE or the window is
// closed; `closed_by_user` is set when the window's close button ended it.
void gui_run(GuiWidget *dialog, bool *closed_by_user);
void gui_destroy(GuiWidget *widget);

// Boxes lay their children out in a row or a column. `same_width` / `same_height` give every child
// the size of the largest (in one direction); `margin` is the space around the children and `gap`
// the space between them, in pixels.
GuiWidget *gui_vbox();
GuiWidget *gui_hbox();
void gui_box_set(GuiWidget *box, bool same_width, bool same_height, int margin, int gap);
// Appends `child` to a box, frame, radio group or tab control; `expand` lets it take spare room.
void gui_append(GuiWidget *container, GuiWidget *child, bool expand = false);

GuiWidget *gui_tabs();
void gui_tabs_append(GuiWidget *tabs, GuiWidget *page, const char *title);

GuiWidget *gui_frame(const char *title);
GuiWidget *gui_label(const char *text);
// A label that wraps its text at about `width_chars` characters.
GuiWidget *gui_label_wrapped(const char *text, int width_chars);
GuiWidget *gui_separator();
// A picture from `width` x `height` pixels of three bytes each (red, green, blue); the pixels are
// copied.
GuiWidget *gui_image_rgb(int width, int height, const uint8_t *rgb);

GuiWidget *gui_button(const char *text, GuiCallback action);
// Makes the button the dialog's default: it has the focus, so Enter presses it.
void gui_button_make_default(GuiWidget *button);

GuiWidget *gui_toggle(const char *text, bool on);
bool gui_toggle_get(GuiWidget *toggle);
void gui_toggle_set(GuiWidget *toggle, bool on);

// A radio group: toggles made with gui_radio_toggle join the group of `group`; the first is on.
GuiWidget *gui_radio();
GuiWidget *gui_radio_toggle(GuiWidget *group, const char *text);
// The index of the toggle that is on, in the order they were made; -1 for none.
int gui_radio_value(GuiWidget *group);

// A drop-down list; its value is the 1-based index of the chosen item, 0 for none.
GuiWidget *gui_dropdown();
void gui_dropdown_append(GuiWidget *dropdown, const char *text);
int gui_dropdown_get(GuiWidget *dropdown);
void gui_dropdown_set(GuiWidget *dropdown, int value);

// A list of text items with one selection; its value is the 1-based index of the selected item, 0
// for none.
GuiWidget *gui_list();
void gui_list_append(GuiWidget *list, const char *text);
void gui_list_remove(GuiWidget *list, int value);
int gui_list_count(GuiWidget *list);
int gui_list_selected(GuiWidget *list);
void gui_list_select(GuiWidget *list, int value);
// The text of item `value` (1-based); valid until the list changes.
const char *gui_list_item(GuiWidget *list, int value);

GuiWidget *gui_spin(int minimum, int maximum, int value);
int gui_spin_get(GuiWidget *spin);
void gui_spin_set(GuiWidget *spin, int value);

GuiWidget *gui_text(const char *value);
// Valid until the field changes.
const char *gui_text_get(GuiWidget *text);
void gui_text_set(GuiWidget *text, const char *value);

// An open-file chooser over files matching `pattern`; runs modally. Returns the chosen path of an
// existing file (the caller frees it with gui_free_string) or null when cancelled.
char *gui_choose_file(GuiWidget *parent, const char *title, const char *pattern);
void gui_free_string(char *text);

// The smallest size the widget may take, in pixels.
void gui_set_min_size(GuiWidget *widget, int width, int height);
// The size the widget was given on the screen; false while it is not shown.
bool gui_shown_size(GuiWidget *widget, int *width, int *height);
// Where a widget's centre is on the screen, for tests that click it.
bool gui_screen_centre(GuiWidget *widget, int *x, int *y);
// Asks the dialog to close as its window's close button does.
void gui_request_close(GuiWidget *dialog);
// Selects tab `index` of a tab control.
void gui_tabs_show(GuiWidget *tabs, int index);
// Runs `fn` once after `ms` milliseconds inside the main loop (tests drive the window with it).
void gui_after(int ms, void (*fn)(void *), void *context);
// Handles every pending event without blocking.
void gui_flush();

// Test seams: the module file to load in place of the one beside the executable (null restores
// it), and whether the module has been loaded in this process.
void gui_set_module_path(const char *path);
bool gui_module_loaded();
