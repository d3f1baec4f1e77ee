// What the launcher's toolkit module hands the game: one table of the widget calls of gui.h, so that
// the game binary itself never links the toolkit. The module exports only GUI_TABLE_SYMBOL.
#pragma once

#include <cstdint>

struct GuiWidget;

// What a button callback returns: keep the dialog open, or close it and end the main loop.
enum GuiAction : int { GUI_CLOSE = -3, GUI_DEFAULT = -2 };
using GuiCallback = int (*)();

// The module's file, beside the game's executable.
constexpr const char *GUI_MODULE_FILE = "vek_launcher.so";
constexpr const char *GUI_TABLE_SYMBOL = "vek_gui_table";

// Each member does what the gui.h call of the same name says.
struct GuiTable {
    // sizeof(GuiTable) as the module was built: a module from another build is not used.
    uint32_t size;
    bool (*open)();
    void (*close)();
    GuiWidget *(*dialog)(const char *title, GuiWidget *child);
    void (*run)(GuiWidget *dialog, bool *closed_by_user);
    void (*destroy)(GuiWidget *widget);
    GuiWidget *(*vbox)();
    GuiWidget *(*hbox)();
    void (*box_set)(GuiWidget *box, bool same_width, bool same_height, int margin, int gap);
    void (*append)(GuiWidget *container, GuiWidget *child, bool expand);
    GuiWidget *(*tabs)();
    void (*tabs_append)(GuiWidget *tabs, GuiWidget *page, const char *title);
    GuiWidget *(*frame)(const char *title);
    GuiWidget *(*label)(const char *text);
    GuiWidget *(*label_wrapped)(const char *text, int width_chars);
    GuiWidget *(*separator)();
    GuiWidget *(*image_rgb)(int width, int height, const uint8_t *rgb);
    GuiWidget *(*button)(const char *text, GuiCallback action);
    void (*button_make_default)(GuiWidget *button);
    GuiWidget *(*toggle)(const char *text, bool on);
    bool (*toggle_get)(GuiWidget *toggle);
    void (*toggle_set)(GuiWidget *toggle, bool on);
    GuiWidget *(*radio)();
    GuiWidget *(*radio_toggle)(GuiWidget *group, const char *text);
    int (*radio_value)(GuiWidget *group);
    GuiWidget *(*dropdown)();
    void (*dropdown_append)(GuiWidget *dropdown, const char *text);
    int (*dropdown_get)(GuiWidget *dropdown);
    void (*dropdown_set)(GuiWidget *dropdown, int value);
    GuiWidget *(*list)();
    void (*list_append)(GuiWidget *list, const char *text);
    void (*list_remove)(GuiWidget *list, int value);
    int (*list_count)(GuiWidget *list);
    int (*list_selected)(GuiWidget *list);
    void (*list_select)(GuiWidget *list, int value);
    const char *(*list_item)(GuiWidget *list, int value);
    GuiWidget *(*spin)(int minimum, int maximum, int value);
    int (*spin_get)(GuiWidget *spin);
    void (*spin_set)(GuiWidget *spin, int value);
    GuiWidget *(*text)(const char *value);
    const char *(*text_get)(GuiWidget *text);
    void (*text_set)(GuiWidget *text, const char *value);
    char *(*choose_file)(GuiWidget *parent, const char *title, const char *pattern);
    void (*free_string)(char *text);
    bool (*screen_centre)(GuiWidget *widget, int *x, int *y);
    void (*request_close)(GuiWidget *dialog);
    void (*set_min_size)(GuiWidget *widget, int width, int height);
    bool (*shown_size)(GuiWidget *widget, int *width, int *height);
    void (*tabs_show)(GuiWidget *tabs, int index);
    void (*after)(int ms, void (*fn)(void *), void *context);
    void (*flush)();
};

// The module's one export.
using GuiTableFn = const GuiTable *(*)();
