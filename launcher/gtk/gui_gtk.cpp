// The launcher's widget layer over GTK 3, built as the module the game loads only when the launcher
// opens. Each GuiWidget is a GtkWidget; the few things GTK does not keep itself (a radio group's
// members, a list's texts, a button's callback) hang on the widget as object data. Everything here is
// internal but the one table the module exports.
#include "launcher/gui_table.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// W and G only reinterpret the opaque GuiWidget handle as the GtkWidget it is, and back. Nothing
// is checked, so every handle given to this file must come from one of its own constructors.
GtkWidget *W(GuiWidget *w) { return reinterpret_cast<GtkWidget *>(w); }
GuiWidget *G(GtkWidget *w) { return reinterpret_cast<GuiWidget *>(w); }

// open is set by a successful gtk_init_check and lets gui_flush run. loop is created by the first
// gui_run and reused by every later run. closed_by_user says whether the last run ended through a
// close request rather than a button.
struct GuiState {
    bool open = false;
    GMainLoop *loop = nullptr;
    bool closed_by_user = false;
};
// One state is shared by every function here. gui_close returns it to its defaults.
GuiState gui;

// The members are kept in the order gui_radio_toggle made them, so a member's position here is the
// value gui_radio_value reports. The group hangs on its box as "gui-radio" data and free_radio
// deletes it when the box is finalised.
struct RadioGroup {
    std::vector<GtkWidget *> members;
};

void gui_flush();

void free_radio(gpointer data) { delete static_cast<RadioGroup *>(data); }

// The loop is quit only when it exists and is running. A GUI_CLOSE result outside gui_run, or a
// second close request, therefore does nothing.
void end_loop() {
    if (gui.loop && g_main_loop_is_running(gui.loop)) g_main_loop_quit(gui.loop);
}

// This reads back the callback that gui_button stored on the button. A null action does nothing.
// Only a GUI_CLOSE result ends gui_run; any other result leaves the dialog running.
void on_button(GtkButton *button, gpointer) {
    const auto fn = reinterpret_cast<GuiCallback>(g_object_get_data(G_OBJECT(button), "gui-action"));
    if (fn && fn() == GUI_CLOSE) end_loop();
}

// Returning TRUE stops GTK's default destroy, so the window and its widgets outlive gui_run for
// the caller to read. The flag tells that caller the user dismissed the window.
gboolean on_delete(GtkWidget *, GdkEvent *, gpointer) {
    gui.closed_by_user = true;
    end_loop();
    return TRUE;  // the caller destroys the dialog
}

// This is a heap copy of one gui_after request, handed to a GLib timeout. run_deferred takes it
// over and deletes it after the call.
struct Deferred {
    void (*fn)(void *);
    void *context;
};

// G_SOURCE_REMOVE makes each gui_after fire exactly once.
gboolean run_deferred(gpointer data) {
    auto *d = static_cast<Deferred *>(data);
    d->fn(d->context);
    delete d;
    return G_SOURCE_REMOVE;
}

// Values are 1-based, so value 1 is row index 0. A value of 0 or past the end finds no row and
// gives null. The row's child is the label that gui_list_append inserted.
GtkWidget *list_row_label(GtkWidget *list, int value) {
    GtkListBoxRow *row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), value - 1);
    return row ? gtk_bin_get_child(GTK_BIN(row)) : nullptr;
}

// A second call while open returns true without initialising again. gtk_disable_setlocale only
// works before GTK is initialised. The static flag makes it run once per process, because
// gui_close resets gui but not this flag. A failed init leaves open false, so a later call tries
// again.
bool gui_open() {
    if (gui.open) return true;
    static bool locale_kept = false;
    if (!locale_kept) {
        // Numbers in the settings file stay in the C locale.
        gtk_disable_setlocale();
        locale_kept = true;
    }
    if (!gtk_init_check(nullptr, nullptr)) return false;
    gui.open = true;
    return true;
}

// Pending events are handled before the state is dropped, so widgets destroyed just before finish
// going away. Resetting gui makes open false, so the next gui_open initialises again.
void gui_close() {
    gui_flush();
    if (gui.loop) g_main_loop_unref(gui.loop);
    gui = {};
}

// The window is not shown until gui_run. Its delete-event handler turns a close request into the
// end of the loop instead of the window's destruction.
GuiWidget *gui_dialog(const char *title, GuiWidget *child) {
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    if (child) gtk_container_add(GTK_CONTAINER(window), W(child));
    return G(window);
}

// This blocks in the main loop until a GUI_CLOSE button or a close request calls end_loop. The
// flag is cleared first, so a run ended by a button reports false. The dialog is left alive and
// the caller must gui_destroy it.
void gui_run(GuiWidget *dialog, bool *closed_by_user) {
    gui.closed_by_user = false;
    if (!gui.loop) gui.loop = g_main_loop_new(nullptr, FALSE);
    gtk_widget_show_all(W(dialog));
    gtk_window_present(GTK_WINDOW(W(dialog)));
    g_main_loop_run(gui.loop);
    if (closed_by_user) *closed_by_user = gui.closed_by_user;
}

// A null widget is ignored.
void gui_destroy(GuiWidget *widget) {
    if (widget) gtk_widget_destroy(W(widget));
}

GuiWidget *gui_vbox() { return G(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)); }
GuiWidget *gui_hbox() { return G(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)); }

// margin is the border around all the children and gap is the space between two of them. Only
// children appended after this call join the size group, because gui_append looks it up then. With
// g_object_unref as its destructor, the group lives as long as the box. For example, same_width
// alone gives GTK_SIZE_GROUP_HORIZONTAL, so every child takes the width of the widest.
void gui_box_set(GuiWidget *box, bool same_width, bool same_height, int margin, int gap) {
    GtkWidget *b = W(box);
    gtk_container_set_border_width(GTK_CONTAINER(b), static_cast<guint>(margin));
    gtk_box_set_spacing(GTK_BOX(b), gap);
    const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(b)) == GTK_ORIENTATION_VERTICAL;
    if (same_width || same_height) {
        GtkSizeGroupMode mode = same_width && same_height ? GTK_SIZE_GROUP_BOTH
                                : same_width               ? GTK_SIZE_GROUP_HORIZONTAL
                                                           : GTK_SIZE_GROUP_VERTICAL;
        GtkSizeGroup *group = gtk_size_group_new(mode);
        g_object_set_data_full(G_OBJECT(b), "gui-size-group", group, g_object_unref);
    }
    // In a column every child already spans the width; in a row every child spans the height.
    g_object_set_data(G_OBJECT(b), "gui-fill", GINT_TO_POINTER(vertical ? same_width : same_height));
}

// In a box the child is packed with fill on. expand lets it take a share of the spare space along
// the box's direction. Any other container gets a plain add, and a single-child one such as a
// frame or dialog holds only one child.
void gui_append(GuiWidget *container, GuiWidget *child, bool expand) {
    GtkWidget *c = W(container);
    GtkWidget *w = W(child);
    if (GTK_IS_BOX(c)) {
        auto *group = static_cast<GtkSizeGroup *>(g_object_get_data(G_OBJECT(c), "gui-size-group"));
        if (group) gtk_size_group_add_widget(group, w);
        gtk_box_pack_start(GTK_BOX(c), w, expand, TRUE, 0);
    } else {
        gtk_container_add(GTK_CONTAINER(c), w);
    }
}

GuiWidget *gui_tabs() { return G(gtk_notebook_new()); }

// The notebook owns the new label that serves as the tab's title.
void gui_tabs_append(GuiWidget *tabs, GuiWidget *page, const char *title) {
    gtk_notebook_append_page(GTK_NOTEBOOK(W(tabs)), W(page), gtk_label_new(title));
}

// index is 0-based, unlike the 1-based values of dropdowns and lists.
void gui_tabs_show(GuiWidget *tabs, int index) { gtk_notebook_set_current_page(GTK_NOTEBOOK(W(tabs)), index); }

GuiWidget *gui_frame(const char *title) {
    GtkWidget *frame = gtk_frame_new(title);
    // This puts a 2-pixel border around the frame's child.
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    return G(frame);
}

GuiWidget *gui_label(const char *text) {
    GtkWidget *label = gtk_label_new(text);
    // An xalign of 0 sets the text against the left edge.
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return G(label);
}

GuiWidget *gui_label_wrapped(const char *text, int width_chars) {
    GtkWidget *label = W(gui_label(text));
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // Lines wrap once they reach width_chars characters.
    gtk_label_set_max_width_chars(GTK_LABEL(label), width_chars);
    return G(label);
}

GuiWidget *gui_separator() { return G(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL)); }

// The source is packed at 3 bytes per pixel, with rows width*3 bytes apart. The pixbuf's rowstride
// may be padded, so each row is copied on its own. For example, with width 5 the source rows are
// 15 bytes apart, while the pixbuf's rows may be 16 apart.
GuiWidget *gui_image_rgb(int width, int height, const uint8_t *rgb) {
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // If the pixbuf cannot be allocated, an empty image is returned instead of null.
    if (!pixbuf) return G(gtk_image_new());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; y++) {
        std::memcpy(pixels + static_cast<size_t>(y) * stride, rgb + static_cast<size_t>(y) * width * 3,
                    static_cast<size_t>(width) * 3);
    }
    GtkWidget *image = gtk_image_new_from_pixbuf(pixbuf);
    // The image holds its own reference to the pixbuf, so this only releases ours.
    g_object_unref(pixbuf);
    return G(image);
}

GuiWidget *gui_button(const char *text, GuiCallback action) {
    GtkWidget *button = gtk_button_new_with_label(text);
    // The action is kept as object data rather than signal user data, and on_button reads it back
    // on each click.
    g_object_set_data(G_OBJECT(button), "gui-action", reinterpret_cast<gpointer>(action));
    g_signal_connect(button, "clicked", G_CALLBACK(on_button), nullptr);
    return G(button);
}

void gui_button_make_default(GuiWidget *button) {
    // A widget must be marked able to be the default before it can grab the default. The button
    // then answers Enter in its window and also takes keyboard focus.
    gtk_widget_set_can_default(W(button), TRUE);
    gtk_widget_grab_default(W(button));
    gtk_widget_grab_focus(W(button));
}

GuiWidget *gui_toggle(const char *text, bool on) {
    GtkWidget *toggle = gtk_check_button_new_with_label(text);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), on);
    return G(toggle);
}

bool gui_toggle_get(GuiWidget *toggle) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(W(toggle))); }
void gui_toggle_set(GuiWidget *toggle, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W(toggle)), on); }

// A radio group is a vertical box that carries the RadioGroup. gui_radio_toggle only makes the
// toggles, and the caller must still append them.
GuiWidget *gui_radio() {
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_set_data_full(G_OBJECT(box), "gui-radio", new RadioGroup, free_radio);
    return G(box);
}

// The first toggle starts a new GTK group and each later one joins the first's group, so
// activating one clears the others. group must be a handle from gui_radio.
GuiWidget *gui_radio_toggle(GuiWidget *group, const char *text) {
    auto *radio = static_cast<RadioGroup *>(g_object_get_data(G_OBJECT(W(group)), "gui-radio"));
    GtkWidget *first = radio->members.empty() ? nullptr : radio->members.front();
    GtkWidget *toggle = first ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(first), text)
                              : gtk_radio_button_new_with_label(nullptr, text);
    radio->members.push_back(toggle);
    return G(toggle);
}

// This returns the 0-based index of the active member, or -1 when the group has no members or none
// is active.
int gui_radio_value(GuiWidget *group) {
    auto *radio = static_cast<RadioGroup *>(g_object_get_data(G_OBJECT(W(group)), "gui-radio"));
    for (size_t i = 0; i < radio->members.size(); i++) {
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio->members[i]))) return static_cast<int>(i);
    }
    return -1;
}

GuiWidget *gui_dropdown() { return G(gtk_combo_box_text_new()); }

void gui_dropdown_append(GuiWidget *dropdown, const char *text) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(W(dropdown)), text);
}

// Values are 1-based. GTK's -1 for nothing chosen comes out as 0, and setting 0 passes -1, which
// clears the choice.
int gui_dropdown_get(GuiWidget *dropdown) { return gtk_combo_box_get_active(GTK_COMBO_BOX(W(dropdown))) + 1; }
void gui_dropdown_set(GuiWidget *dropdown, int value) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(W(dropdown)), value - 1);
}

// The handle returned is the scrolled window, not the list box. The box is stored as "gui-list"
// data for inner_list to find. 240 by 120 is only a minimum size request.
GuiWidget *gui_list() {
    GtkWidget *list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_SINGLE);
    GtkWidget *scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(scroll, 240, 120);
    gtk_container_add(GTK_CONTAINER(scroll), list);
    g_object_set_data(G_OBJECT(scroll), "gui-list", list);
    return G(scroll);
}

// This only works on handles from gui_list; any other handle has no "gui-list" data.
GtkWidget *inner_list(GuiWidget *list) {
    return static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(W(list)), "gui-list"));
}

void gui_list_append(GuiWidget *list, const char *text) {
    GtkWidget *label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // The label is shown here because a row added after gui_run's show_all would otherwise stay
    // hidden. Inserting at -1 appends the row at the end.
    gtk_widget_show(label);
    gtk_list_box_insert(GTK_LIST_BOX(inner_list(list)), label, -1);
}

// Values are 1-based and an out-of-range value is ignored. Each row after the removed one moves
// down by one, so values taken earlier go stale.
void gui_list_remove(GuiWidget *list, int value) {
    GtkListBoxRow *row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(inner_list(list)), value - 1);
    if (row) gtk_widget_destroy(GTK_WIDGET(row));
}

int gui_list_count(GuiWidget *list) {
    // The list box's children are its rows. Only the GList that holds them is freed, not the rows.
    GList *rows = gtk_container_get_children(GTK_CONTAINER(inner_list(list)));
    const int n = static_cast<int>(g_list_length(rows));
    g_list_free(rows);
    return n;
}

// This returns the selected row counted from 1, or 0 when nothing is selected.
int gui_list_selected(GuiWidget *list) {
    GtkListBoxRow *row = gtk_list_box_get_selected_row(GTK_LIST_BOX(inner_list(list)));
    return row ? gtk_list_box_row_get_index(row) + 1 : 0;
}

// A value of 0 or below clears the selection. So does a value past the end, because the row lookup
// gives null.
void gui_list_select(GuiWidget *list, int value) {
    GtkListBox *box = GTK_LIST_BOX(inner_list(list));
    gtk_list_box_select_row(box, value > 0 ? gtk_list_box_get_row_at_index(box, value - 1) : nullptr);
}

// The text belongs to the row's label and is null for an out-of-range value.
const char *gui_list_item(GuiWidget *list, int value) {
    GtkWidget *label = list_row_label(inner_list(list), value);
    return label ? gtk_label_get_text(GTK_LABEL(label)) : nullptr;
}

GuiWidget *gui_spin(int minimum, int maximum, int value) {
    GtkWidget *spin = gtk_spin_button_new_with_range(minimum, maximum, 1);
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 0);
    // The step is 1 with no decimals, and numeric mode refuses anything but digits while typing.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
    return G(spin);
}

int gui_spin_get(GuiWidget *spin) {
    // This commits text that has been typed but not yet confirmed, so the value read matches what
    // is shown.
    gtk_spin_button_update(GTK_SPIN_BUTTON(W(spin)));
    return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(W(spin)));
}

void gui_spin_set(GuiWidget *spin, int value) { gtk_spin_button_set_value(GTK_SPIN_BUTTON(W(spin)), value); }

GuiWidget *gui_text(const char *value) {
    GtkWidget *entry = gtk_entry_new();
    // A null value becomes empty text.
    gtk_entry_set_text(GTK_ENTRY(entry), value ? value : "");
    return G(entry);
}

// The string belongs to the entry and stays valid only until its text changes.
const char *gui_text_get(GuiWidget *text) { return gtk_entry_get_text(GTK_ENTRY(W(text))); }
void gui_text_set(GuiWidget *text, const char *value) { gtk_entry_set_text(GTK_ENTRY(W(text)), value); }

// gtk_dialog_run turns its own nested loop, so this works from a button callback inside gui_run.
// pattern is both the filter's shown name and its glob. The result is newly allocated and must be
// released with gui_free_string; it is null on cancel.
char *gui_choose_file(GuiWidget *parent, const char *title, const char *pattern) {
    GtkWidget *chooser = gtk_file_chooser_dialog_new(title, parent ? GTK_WINDOW(W(parent)) : nullptr,
                                                     GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                                     "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_position(GTK_WINDOW(chooser), GTK_WIN_POS_CENTER);
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, pattern);
    gtk_file_filter_add_pattern(filter, pattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    char *chosen = nullptr;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar *path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        // Only a file that exists: the open chooser can hand back a typed name of none.
        if (path && g_file_test(path, G_FILE_TEST_IS_REGULAR)) chosen = g_strdup(path);
        g_free(path);
    }
    gtk_widget_destroy(chooser);
    // This lets the destroyed chooser leave the screen before the caller goes on.
    gui_flush();
    return chosen;
}

// This pairs with the g_strdup in gui_choose_file.
void gui_free_string(char *text) { g_free(text); }

// gtk_window_close sends the same delete-event as the window's close button. on_delete therefore
// runs: closed_by_user becomes true, the loop ends and the window stays alive.
void gui_request_close(GuiWidget *dialog) { gtk_window_close(GTK_WINDOW(W(dialog))); }

void gui_set_min_size(GuiWidget *widget, int width, int height) {
    // This is a minimum size request, and -1 in either axis removes it.
    gtk_widget_set_size_request(W(widget), width, height);
}

bool gui_shown_size(GuiWidget *widget, int *width, int *height) {
    GtkWidget *w = W(widget);
    // An allocation only means something while the widget is mapped. Otherwise the outputs are
    // left untouched and false is returned.
    if (!gtk_widget_get_mapped(w)) return false;
    *width = gtk_widget_get_allocated_width(w);
    *height = gtk_widget_get_allocated_height(w);
    return true;
}

// The centre is the toplevel's screen origin, plus the widget's offset in the toplevel, plus half
// its size. For example, origin (100, 50), offset (10, 20) and size 200 by 80 give (210, 90).
bool gui_screen_centre(GuiWidget *widget, int *x, int *y) {
    GtkWidget *w = W(widget);
    GtkWidget *top = gtk_widget_get_toplevel(w);
    GdkWindow *window = top ? gtk_widget_get_window(top) : nullptr;
    if (!window || !gtk_widget_get_mapped(w)) return false;
    int wx = 0, wy = 0, ox = 0, oy = 0;
    if (!gtk_widget_translate_coordinates(w, top, 0, 0, &wx, &wy)) return false;
    gdk_window_get_origin(window, &ox, &oy);
    *x = ox + wx + gtk_widget_get_allocated_width(w) / 2;
    *y = oy + wy + gtk_widget_get_allocated_height(w) / 2;
    return true;
}

void gui_after(int ms, void (*fn)(void *), void *context) {
    // fn runs about ms milliseconds later, but only while something turns the main loop, such as
    // gui_run or gui_flush.
    g_timeout_add(static_cast<guint>(ms), run_deferred, new Deferred{fn, context});
}

// This handles every pending event without blocking. It does nothing before gtk_init_check has
// succeeded, because GTK is not set up until then.
void gui_flush() {
    if (!gui.open) return;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// size lets the loader reject a module built against another GuiTable. C++ designated initialisers
// must follow declaration order, so any new entry goes where GuiTable declares it.
constexpr GuiTable table = {
    .size = sizeof(GuiTable),
    .open = gui_open,
    .close = gui_close,
    .dialog = gui_dialog,
    .run = gui_run,
    .destroy = gui_destroy,
    .vbox = gui_vbox,
    .hbox = gui_hbox,
    .box_set = gui_box_set,
    .append = gui_append,
    .tabs = gui_tabs,
    .tabs_append = gui_tabs_append,
    .frame = gui_frame,
    .label = gui_label,
    .label_wrapped = gui_label_wrapped,
    .separator = gui_separator,
    .image_rgb = gui_image_rgb,
    .button = gui_button,
    .button_make_default = gui_button_make_default,
    .toggle = gui_toggle,
    .toggle_get = gui_toggle_get,
    .toggle_set = gui_toggle_set,
    .radio = gui_radio,
    .radio_toggle = gui_radio_toggle,
    .radio_value = gui_radio_value,
    .dropdown = gui_dropdown,
    .dropdown_append = gui_dropdown_append,
    .dropdown_get = gui_dropdown_get,
    .dropdown_set = gui_dropdown_set,
    .list = gui_list,
    .list_append = gui_list_append,
    .list_remove = gui_list_remove,
    .list_count = gui_list_count,
    .list_selected = gui_list_selected,
    .list_select = gui_list_select,
    .list_item = gui_list_item,
    .spin = gui_spin,
    .spin_get = gui_spin_get,
    .spin_set = gui_spin_set,
    .text = gui_text,
    .text_get = gui_text_get,
    .text_set = gui_text_set,
    .choose_file = gui_choose_file,
    .free_string = gui_free_string,
    .screen_centre = gui_screen_centre,
    .request_close = gui_request_close,
    .set_min_size = gui_set_min_size,
    .shown_size = gui_shown_size,
    .tabs_show = gui_tabs_show,
    .after = gui_after,
    .flush = gui_flush,
};

}  // namespace

// This is the module's only exported symbol. extern "C" keeps its name unmangled for lookup by
// plain name. The table is static, so the pointer stays valid as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const GuiTable *vek_gui_table() { return &table; }
