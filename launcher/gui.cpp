// The game's side of the launcher's widget layer: loads the toolkit's module the first time the
// launcher opens and passes every call through the module's table. Nothing here links the toolkit.
#include "launcher/gui.h"

#include <cstdlib>
#include <string>

#include "engine/platform/module.h"

namespace {

// A non-empty path_override replaces the path beside the program. module and table stay set for
// the rest of the process once loaded. A non-null table is what marks a successful load.
struct GuiLoader {
    std::string path_override;
    PlatformModule *module = nullptr;
    const GuiTable *table = nullptr;
};
GuiLoader loader;

// Without any display to connect to, the toolkit would only fail to open after costing its load.
bool display_named() {
    // Any one of these variables being non-empty is enough. gui_open checks them only until the
    // table is loaded.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND"}) {
        const char *value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// why is filled only when this returns false. A module that opened but failed the table check
// stays open and is reused by the next call, which repeats only the symbol and size check.
bool load_module(std::string *why) {
    if (loader.table) return true;
    std::string path = loader.path_override;
    if (path.empty()) {
        const std::string dir = platform_program_dir();
        // Only the module beside the game is ours; a bare name would be searched for elsewhere.
        if (dir.empty()) {
            if (why) *why = std::string(GUI_MODULE_FILE) + ": the program's own folder is not known";
            return false;
        }
        path = dir + GUI_MODULE_FILE;
    }
    std::string error;
    // The module is opened only once, and error receives the platform's reason on failure.
    if (!loader.module) loader.module = platform_module_open(path.c_str(), &error);
    if (!loader.module) {
        if (why) *why = error;
        return false;
    }
    const auto get = reinterpret_cast<GuiTableFn>(platform_module_symbol(loader.module, GUI_TABLE_SYMBOL));
    const GuiTable *table = get ? get() : nullptr;
    // A table from a build with a different GuiTable has a different size. Calling through it
    // could reach entries it does not have, so it is refused.
    if (!table || table->size != sizeof(GuiTable)) {
        if (why) *why = path + ": not a launcher module of this build";
        return false;
    }
    loader.table = table;
    return true;
}

// loader.table is null until load_module succeeds. Every pass-through below except gui_close and
// gui_flush must only be used after gui_open returns GUI_OPENED.
const GuiTable &T() { return *loader.table; }

}  // namespace

// GUI_NO_DISPLAY covers both no display variable being set and the toolkit failing to open.
// GUI_NO_MODULE leaves its reason in why. The toolkit's own open returns early when already open.
GuiOpenResult gui_open(std::string *why) {
    if (!loader.table && !display_named()) return GUI_NO_DISPLAY;
    if (!load_module(why)) return GUI_NO_MODULE;
    return T().open() ? GUI_OPENED : GUI_NO_DISPLAY;
}

void gui_close() {
    // This does nothing if the module never loaded. The module itself is never unloaded here.
    if (loader.table) T().close();
}

// A null path clears the override. It only matters before the first successful load, since
// load_module returns early once the table is set.
void gui_set_module_path(const char *path) { loader.path_override = path ? path : ""; }
// This becomes true once the module has opened, even when its table check then failed.
bool gui_module_loaded() { return loader.module != nullptr; }

// Each of these calls passes straight through to the module's function of the same name.
GuiWidget *gui_dialog(const char *title, GuiWidget *child) { return T().dialog(title, child); }
void gui_run(GuiWidget *dialog, bool *closed_by_user) { T().run(dialog, closed_by_user); }
void gui_destroy(GuiWidget *widget) { T().destroy(widget); }
GuiWidget *gui_vbox() { return T().vbox(); }
GuiWidget *gui_hbox() { return T().hbox(); }
void gui_box_set(GuiWidget *box, bool same_width, bool same_height, int margin, int gap) {
    T().box_set(box, same_width, same_height, margin, gap);
}
void gui_append(GuiWidget *container, GuiWidget *child, bool expand) { T().append(container, child, expand); }
GuiWidget *gui_tabs() { return T().tabs(); }
void gui_tabs_append(GuiWidget *tabs, GuiWidget *page, const char *title) { T().tabs_append(tabs, page, title); }
GuiWidget *gui_frame(const char *title) { return T().frame(title); }
GuiWidget *gui_label(const char *text) { return T().label(text); }
GuiWidget *gui_label_wrapped(const char *text, int width_chars) { return T().label_wrapped(text, width_chars); }
GuiWidget *gui_separator() { return T().separator(); }
GuiWidget *gui_image_rgb(int width, int height, const uint8_t *rgb) { return T().image_rgb(width, height, rgb); }
GuiWidget *gui_button(const char *text, GuiCallback action) { return T().button(text, action); }
void gui_button_make_default(GuiWidget *button) { T().button_make_default(button); }
GuiWidget *gui_toggle(const char *text, bool on) { return T().toggle(text, on); }
bool gui_toggle_get(GuiWidget *toggle) { return T().toggle_get(toggle); }
void gui_toggle_set(GuiWidget *toggle, bool on) { T().toggle_set(toggle, on); }
GuiWidget *gui_radio() { return T().radio(); }
GuiWidget *gui_radio_toggle(GuiWidget *group, const char *text) { return T().radio_toggle(group, text); }
int gui_radio_value(GuiWidget *group) { return T().radio_value(group); }
GuiWidget *gui_dropdown() { return T().dropdown(); }
void gui_dropdown_append(GuiWidget *dropdown, const char *text) { T().dropdown_append(dropdown, text); }
int gui_dropdown_get(GuiWidget *dropdown) { return T().dropdown_get(dropdown); }
void gui_dropdown_set(GuiWidget *dropdown, int value) { T().dropdown_set(dropdown, value); }
GuiWidget *gui_list() { return T().list(); }
void gui_list_append(GuiWidget *list, const char *text) { T().list_append(list, text); }
void gui_list_remove(GuiWidget *list, int value) { T().list_remove(list, value); }
int gui_list_count(GuiWidget *list) { return T().list_count(list); }
int gui_list_selected(GuiWidget *list) { return T().list_selected(list); }
void gui_list_select(GuiWidget *list, int value) { T().list_select(list, value); }
const char *gui_list_item(GuiWidget *list, int value) { return T().list_item(list, value); }
GuiWidget *gui_spin(int minimum, int maximum, int value) { return T().spin(minimum, maximum, value); }
int gui_spin_get(GuiWidget *spin) { return T().spin_get(spin); }
void gui_spin_set(GuiWidget *spin, int value) { T().spin_set(spin, value); }
GuiWidget *gui_text(const char *value) { return T().text(value); }
const char *gui_text_get(GuiWidget *text) { return T().text_get(text); }
void gui_text_set(GuiWidget *text, const char *value) { T().text_set(text, value); }
char *gui_choose_file(GuiWidget *parent, const char *title, const char *pattern) {
    return T().choose_file(parent, title, pattern);
}
void gui_free_string(char *text) { T().free_string(text); }
bool gui_screen_centre(GuiWidget *widget, int *x, int *y) { return T().screen_centre(widget, x, y); }
void gui_request_close(GuiWidget *dialog) { T().request_close(dialog); }
void gui_set_min_size(GuiWidget *widget, int width, int height) { T().set_min_size(widget, width, height); }
bool gui_shown_size(GuiWidget *widget, int *width, int *height) { return T().shown_size(widget, width, height); }
void gui_tabs_show(GuiWidget *tabs, int index) { T().tabs_show(tabs, index); }
void gui_after(int ms, void (*fn)(void *), void *context) { T().after(ms, fn, context); }
// Like gui_close, this checks for the table first, so it may be called before the launcher has
// ever opened.
void gui_flush() {
    if (loader.table) T().flush();
}
