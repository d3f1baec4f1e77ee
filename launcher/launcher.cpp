// The launcher owns its window's controls from the dialog's creation to its destruction, the mode the
// pressed button stored and the argument list it built. It runs once, before SDL and the game start.
#include "launcher/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "launcher/gui.h"

// Null unless a test sets it; announce() schedules it with gui_after(0, ...) so it runs from
// inside gui_run once the loop is going, and it does this for both the language dialog and the
// main dialog.
void (*launcher_shown_hook)(GuiWidget *dialog) = nullptr;

namespace {

// With these values and an empty suffix, play_tab's "Ver. %d.%02d%s" gives "Ver. 1.30"; a minor
// version of 5 would show as "Ver. 1.05".
constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 30;
constexpr const char *VERSION_SUFFIX = "";
constexpr const char *WINDOW_TITLE = "Vek";
constexpr const char *PICTURE_PATH = "graphics/launcher/image.png";
// Loaded from the base directory only when the player pressed the mini game's button
// (LAUNCHER_PLAY_MINI).
constexpr const char *MINI_MOD = "minivek.vekm";
constexpr int SPIN_MIN = 1;
constexpr int SPIN_MAX = 300;
// The drop-down's items are the texts TEXT_LAUNCHER_READER_DISABLED + 0 to + 3, so those text ids
// must stay consecutive; item values 1 to 4 stand for reader types 0 to 3.
constexpr int READER_CHOICES = 4;  // off, speech, clipboard, window title
constexpr int LANGUAGE_TOGGLE_MIN_WIDTH = 128;

// Widget handles of the open main dialog. They are valid only between gui_dialog and gui_destroy,
// and main_dialog resets them all to null afterwards, so read_controls may run only from a
// callback of that dialog.
struct Controls {
    GuiWidget *dialog = nullptr;
    GuiWidget *reader = nullptr;
    GuiWidget *audio_mode = nullptr;
    GuiWidget *one_switch = nullptr;
    GuiWidget *tap = nullptr;
    GuiWidget *menu = nullptr;
    GuiWidget *fivetap = nullptr;
    GuiWidget *fullscreen = nullptr;
    GuiWidget *software = nullptr;
    GuiWidget *nosound = nullptr;
    GuiWidget *nojoystick = nullptr;
    GuiWidget *mods = nullptr;
    GuiWidget *args = nullptr;
    GuiWidget *lang_radio = nullptr;
};

// `named` lets launcher_widget find controls by name and is cleared after each dialog. `mode`
// starts as LAUNCHER_QUIT, so a closed window counts as quitting. `list` is the argument list the
// last press built; launcher_run later hands it to the caller and clears this member.
struct LauncherState {
    Controls controls;
    std::vector<std::pair<std::string, GuiWidget *>> named;
    int mode = LAUNCHER_QUIT;
    StrList *list = nullptr;
};
LauncherState launcher;

// Turns a missing table entry into "" so that no gui call is ever handed a null label.
const char *text(int id) {
    const char *t = text_table[id];
    return t ? t : "";
}

// Returns the widget it records, so it can wrap a creation call in place. Duplicate names are
// kept, but launcher_widget returns the first.
GuiWidget *named(const char *name, GuiWidget *widget) {
    launcher.named.emplace_back(name, widget);
    return widget;
}

bool has_flag(uint8_t field, uint8_t bit) { return (field & bit) != 0; }
// For example, field 0b0101 with bit 0b0100 and on false gives 0b0001. The cast is needed because
// ~bit and the | promote to int.
void put_flag(uint8_t &field, uint8_t bit, bool on) { field = static_cast<uint8_t>(on ? field | bit : field & ~bit); }

// Copies every mod item into a std::string, because gui_list_item's pointer is only valid until
// the list changes. The loop runs from 1 to the count inclusive because list values are 1-based.
LauncherValues read_controls() {
    const Controls &c = launcher.controls;
    LauncherValues v;
    v.reader_value = gui_dropdown_get(c.reader);
    v.audio_mode = gui_toggle_get(c.audio_mode);
    v.one_switch = gui_toggle_get(c.one_switch);
    v.tap_delay = gui_spin_get(c.tap);
    v.menu_delay = gui_spin_get(c.menu);
    v.fivetap_delay = gui_spin_get(c.fivetap);
    v.extra_args = gui_text_get(c.args);
    v.fullscreen = gui_toggle_get(c.fullscreen);
    v.software = gui_toggle_get(c.software);
    v.nosound = gui_toggle_get(c.nosound);
    v.nojoystick = gui_toggle_get(c.nojoystick);
    for (int i = 1; i <= gui_list_count(c.mods); i++) v.mods.emplace_back(gui_list_item(c.mods, i));
    return v;
}

// Shared by all four main buttons: it replaces any list built by an earlier press with a fresh one
// from the current control values, then returns GUI_CLOSE so gui_run ends.
int press(int mode) {
    strlist_free(launcher.list);
    launcher.list = launcher_apply(mode, read_controls());
    return GUI_CLOSE;
}

int launcher_play() { return press(LAUNCHER_PLAY); }
int launcher_play_mini() { return press(LAUNCHER_PLAY_MINI); }
int launcher_show_config() { return press(LAUNCHER_SAVES); }
int launcher_quit() { return press(LAUNCHER_QUIT); }

// Cancelling the chooser leaves the list as it was. The same file can be added more than once,
// because no duplicate check is made.
int launcher_mod_add() {
    char *path = gui_choose_file(launcher.controls.dialog, text(TEXT_LAUNCHER_MOD_ADD), "*.vekm");
    if (path) gui_list_append(launcher.controls.mods, path);
    gui_free_string(path);
    return GUI_DEFAULT;
}

// A value of 0 means no item is selected, so nothing is removed.
int launcher_mod_remove() {
    const int selected = gui_list_selected(launcher.controls.mods);
    if (selected != 0) gui_list_remove(launcher.controls.mods, selected);
    return GUI_DEFAULT;
}

// A value of -1 means no toggle is on; then settings.language stays negative and launcher_run
// quits. Otherwise the old language's texts are unloaded before the index changes, and the chosen
// one is loaded so the main dialog shows it.
int launcher_language_ok() {
    const int chosen = gui_radio_value(launcher.controls.lang_radio);
    if (chosen >= 0) {
        language_unload();
        settings.language = chosen;
        language_load();
    }
    return GUI_CLOSE;
}

// A column whose children all take the width of the widest one. For example, column(2, 2) leaves 2
// pixels around the children and 2 pixels between them.
GuiWidget *column(int margin, int gap = 0) {
    GuiWidget *box = gui_vbox();
    gui_box_set(box, true, false, margin, gap);
    return box;
}

void announce(GuiWidget *dialog) {
    // A lambda with no captures converts to the plain function pointer gui_after takes. It reads
    // the hook when it fires, not when it is scheduled.
    if (launcher_shown_hook) gui_after(0, [](void *d) { launcher_shown_hook(static_cast<GuiWidget *>(d)); }, dialog);
}

// Gives the toggles the names "lang0", "lang1" and so on, so tests can click them. After the
// dialog is destroyed, the radio handle and the names are cleared so launcher_widget returns no
// dead handles, and gui_flush lets the window vanish before the main dialog opens.
void language_dialog() {
    GuiWidget *radio = gui_radio();
    launcher.controls.lang_radio = radio;
    GuiWidget *choices = column(4);
    for (int i = 0; i < language_count(); i++) {
        char name[16];
        std::snprintf(name, sizeof name, "lang%d", i);
        GuiWidget *toggle = named(name, gui_radio_toggle(radio, language_name(i)));
        // Short names would otherwise give a dialog too narrow to find and hit.
        gui_set_min_size(toggle, LANGUAGE_TOGGLE_MIN_WIDTH, 1);
        gui_append(choices, toggle);
    }
    // The group holds the column of toggles; the toggles were tied to the group by
    // gui_radio_toggle, not by this append.
    gui_append(radio, choices);
    GuiWidget *box = column(2, 2);
    gui_append(box, radio);
    GuiWidget *ok = named("lang_ok", gui_button("OK", launcher_language_ok));
    gui_append(box, ok);
    GuiWidget *dialog = gui_dialog(WINDOW_TITLE, box);
    gui_button_make_default(ok);
    announce(dialog);
    gui_run(dialog, nullptr);
    gui_destroy(dialog);
    launcher.controls.lang_radio = nullptr;
    launcher.named.clear();
    gui_flush();
}

// A missing or unreadable picture gives an empty label, so the left column still has a child. Each
// pixel's byte 2 is red, byte 1 is green and byte 0 is blue, and the top byte is dropped:
// 0xFF336699 becomes 0x33, 0x66, 0x99. The buffer is freed at once because gui_image_rgb copies
// the pixels.
GuiWidget *picture() {
    Sprite *image = image_load_png(PICTURE_PATH);
    if (!image) return gui_label("");
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    auto *rgb = static_cast<uint8_t *>(std::malloc(count * 3 + 1));
    if (!rgb) app_fatal_error(ERR_NOMEMORY);
    for (size_t i = 0; i < count; i++) {
        const uint32_t p = image->pixels[i];
        rgb[i * 3] = static_cast<uint8_t>(p >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(p);
    }
    GuiWidget *widget = gui_image_rgb(image->width, image->height, rgb);
    std::free(rgb);
    image_free(image);
    return widget;
}

GuiWidget *play_tab() {
    GuiWidget *tab = gui_hbox();
    gui_box_set(tab, false, false, 2, 4);
    GuiWidget *left = gui_vbox();
    gui_append(left, picture());
    char version[32];
    std::snprintf(version, sizeof version, "Ver. %d.%02d%s", VERSION_MAJOR, VERSION_MINOR, VERSION_SUFFIX);
    gui_append(left, gui_label(version));
    gui_append(tab, left);

    // The four buttons are appended with expand set, so they share the column's spare height.
    GuiWidget *buttons = column(2, 4);
    GuiWidget *play = named("playvek", gui_button(text(TEXT_LAUNCHER_PLAYVEK), launcher_play));
    gui_append(buttons, play, true);
    gui_append(buttons, named("playminivek", gui_button(text(TEXT_LAUNCHER_PLAYMINIVEK), launcher_play_mini)), true);
    gui_append(buttons, named("saves", gui_button(text(TEXT_LAUNCHER_SAVES), launcher_show_config)), true);
    gui_append(buttons, named("quit", gui_button(text(TEXT_LAUNCHER_QUIT), launcher_quit)), true);
    gui_append(tab, buttons, true);
    return tab;
}

GuiWidget *settings_tab(const LauncherValues &v) {
    Controls &c = launcher.controls;
    GuiWidget *tab = column(2, 2);
    c.fullscreen = gui_toggle(text(TEXT_LAUNCHER_SET_FULLSCREEN), v.fullscreen);
    gui_append(tab, named("set_fullscreen", c.fullscreen));
    gui_append(tab, gui_separator());
    c.software = gui_toggle(text(TEXT_LAUNCHER_SET_SOFTWARE), v.software);
    gui_append(tab, named("set_software", c.software));
    c.nosound = gui_toggle(text(TEXT_LAUNCHER_SET_NOSOUND), v.nosound);
    gui_append(tab, named("set_nosound", c.nosound));
    c.nojoystick = gui_toggle(text(TEXT_LAUNCHER_SET_NOJOYSTICK), v.nojoystick);
    gui_append(tab, named("set_nojoystick", c.nojoystick));
    return tab;
}

// Stores the new spin's handle through `spin`, which is how the caller's Controls member gets it.
// The value is bounded to SPIN_MIN..SPIN_MAX, that is 1 to 300.
GuiWidget *spin_row(GuiWidget **spin, const char *name, int value, int caption) {
    GuiWidget *row = gui_hbox();
    gui_box_set(row, false, true, 0, 4);
    *spin = named(name, gui_spin(SPIN_MIN, SPIN_MAX, value));
    gui_append(row, *spin);
    gui_append(row, gui_label(text(caption)));
    return row;
}

GuiWidget *accessibility_tab(const LauncherValues &v) {
    Controls &c = launcher.controls;
    GuiWidget *tab = column(2, 2);

    GuiWidget *reader = gui_frame(text(TEXT_LAUNCHER_READER));
    GuiWidget *reader_box = column(2, 2);
    c.reader = named("reader", gui_dropdown());
    for (int i = 0; i < READER_CHOICES; i++) gui_dropdown_append(c.reader, text(TEXT_LAUNCHER_READER_DISABLED + i));
    // A reader_value of 0 (a stored type the list does not offer) leaves no item chosen.
    gui_dropdown_set(c.reader, v.reader_value);
    gui_append(reader_box, c.reader);
    c.audio_mode = named("audiovideo", gui_toggle(text(TEXT_LAUNCHER_AUDIOVIDEO), v.audio_mode));
    gui_append(reader_box, c.audio_mode);
    gui_append(reader, reader_box);
    gui_append(tab, reader);

    GuiWidget *onesw = gui_frame(text(TEXT_LAUNCHER_ONESW));
    GuiWidget *onesw_box = column(2, 2);
    c.one_switch = named("onesw_enable", gui_toggle(text(TEXT_LAUNCHER_ONESW_ENABLE), v.one_switch));
    gui_append(onesw_box, c.one_switch);
    gui_append(onesw_box, spin_row(&c.tap, "onesw_tap", v.tap_delay, TEXT_LAUNCHER_ONESW_TAP));
    gui_append(onesw_box, spin_row(&c.menu, "onesw_menu", v.menu_delay, TEXT_LAUNCHER_ONESW_MENU));
    gui_append(onesw_box, spin_row(&c.fivetap, "onesw_fivetap", v.fivetap_delay, TEXT_LAUNCHER_ONESW_FIVETAP));
    gui_append(onesw_box, gui_label_wrapped(text(TEXT_LAUNCHER_ONESW_COMMENT), 48));
    gui_append(onesw, onesw_box);
    gui_append(tab, onesw);
    return tab;
}

// Unlike the other tabs, this one takes nothing from the settings: each run starts with an empty
// mod list and empty extra arguments.
GuiWidget *modding_tab() {
    Controls &c = launcher.controls;
    GuiWidget *tab = column(2, 2);
    GuiWidget *list_frame = gui_frame(text(TEXT_LAUNCHER_MOD_LIST));
    GuiWidget *list_row = gui_hbox();
    gui_box_set(list_row, false, false, 4, 4);
    c.mods = named("mods", gui_list());
    gui_append(list_row, c.mods, true);
    GuiWidget *buttons = column(0, 2);
    gui_append(buttons, named("mod_add", gui_button(text(TEXT_LAUNCHER_MOD_ADD), launcher_mod_add)));
    gui_append(buttons, named("mod_remove", gui_button(text(TEXT_LAUNCHER_MOD_REMOVE), launcher_mod_remove)));
    gui_append(list_row, buttons);
    gui_append(list_frame, list_row);
    gui_append(tab, list_frame, true);

    GuiWidget *args_frame = gui_frame(text(TEXT_LAUNCHER_MOD_ARGS));
    GuiWidget *args_box = column(2);
    c.args = named("mod_args", gui_text(""));
    gui_append(args_box, c.args);
    gui_append(args_frame, args_box);
    gui_append(tab, args_frame);
    return tab;
}

// The tabs are appended in the order Play, Modding, Settings, Accessibility, so gui_tabs_show
// takes the indices 0 to 3 in that order. launcher_widget("playvek") works here because play_tab
// already registered that name.
void main_dialog() {
    const LauncherValues start = launcher_values_from_settings();
    GuiWidget *tabs = named("tabs", gui_tabs());
    GuiWidget *play = play_tab();
    gui_tabs_append(tabs, play, text(TEXT_LAUNCHER_PLAY));
    gui_tabs_append(tabs, modding_tab(), text(TEXT_LAUNCHER_MODDING));
    gui_tabs_append(tabs, settings_tab(start), text(TEXT_LAUNCHER_SETTINGS));
    gui_tabs_append(tabs, accessibility_tab(start), text(TEXT_LAUNCHER_ACCESSIBILITY));
    launcher.controls.dialog = gui_dialog(WINDOW_TITLE, tabs);
    // Enter plays: the play button starts with the focus.
    gui_button_make_default(launcher_widget("playvek"));
    announce(launcher.controls.dialog);
    gui_run(launcher.controls.dialog, nullptr);
    gui_destroy(launcher.controls.dialog);
    // Clears the dead handles and names so nothing reads them once the dialog is gone.
    launcher.controls = {};
    launcher.named.clear();
}

}  // namespace

// For example, reader_type 2 gives a reader_value of 3, while types -1 or 4 give 0.
LauncherValues launcher_values_from_settings() {
    const Settings &s = settings;
    LauncherValues v;
    // A reader type the list does not offer (standard output) shows no item.
    v.reader_value = s.reader_type >= 0 && s.reader_type < READER_CHOICES ? s.reader_type + 1 : 0;
    v.audio_mode = has_flag(s.flags, FLAG_AUDIO_MODE);
    v.one_switch = has_flag(s.one_switch_flags, ONE_SWITCH_ENABLED);
    v.tap_delay = s.tap_delay;
    v.menu_delay = s.menu_delay;
    v.fivetap_delay = s.fivetap_delay;
    v.fullscreen = has_flag(s.video_flags, VIDEO_FULLSCREEN);
    v.software = has_flag(s.overrides, OPT_SOFTWARE);
    v.nosound = has_flag(s.overrides, OPT_NO_SOUND);
    v.nojoystick = has_flag(s.overrides, OPT_NO_JOYSTICK);
    return v;
}

// The settings are written before the extra arguments are split. Unmatched quotes only drop those
// arguments, while the other choices are still saved. Extra arguments "-f" with mod m1 give ["-f",
// "--", "m1"]; when the arguments already hold "--", the mods go after everything in them.
StrList *launcher_apply(int mode, const LauncherValues &v) {
    Settings &s = settings;
    // No item chosen keeps the stored type, so a reader type the list cannot show survives.
    if (v.reader_value > 0) s.reader_type = v.reader_value - 1;
    put_flag(s.flags, FLAG_AUDIO_MODE, v.audio_mode);
    put_flag(s.one_switch_flags, ONE_SWITCH_ENABLED, v.one_switch);
    s.tap_delay = v.tap_delay;
    s.menu_delay = v.menu_delay;
    s.fivetap_delay = v.fivetap_delay;

    StrList *list = strlist_split(v.extra_args.c_str());
    if (!list) {
        std::fprintf(stderr, "Ignoring the extra options: a double quote is not closed or stands inside a word\n");
        list = strlist_new();
    }

    put_flag(s.video_flags, VIDEO_FULLSCREEN, v.fullscreen);
    put_flag(s.overrides, OPT_SOFTWARE, v.software);
    put_flag(s.overrides, OPT_NO_SOUND, v.nosound);
    put_flag(s.overrides, OPT_NO_JOYSTICK, v.nojoystick);
    settings_save();

    bool has_end = false;
    for (int i = 0; i < list->count; i++) has_end = has_end || std::strcmp(list->items[i], "--") == 0;
    if (!has_end) strlist_append(list, "--");
    for (const std::string &mod : v.mods) strlist_append(list, mod.c_str());
    // Stored only after the list is complete, so launcher_mode reports the last button whose list
    // was built.
    launcher.mode = mode;
    return list;
}

int launcher_mode() { return launcher.mode; }

// A linear search by name. It returns null for an unknown name and after a dialog has closed,
// because `named` is cleared then.
GuiWidget *launcher_widget(const char *name) {
    for (const auto &[n, w] : launcher.named) {
        if (n == name) return w;
    }
    return nullptr;
}

// The language list and the settings are loaded before the language itself. The mode is reset to
// LAUNCHER_QUIT here, so only a button pressed in this run counts. When the toolkit cannot open,
// an empty list is returned before any settings are saved.
StrList *launcher_run() {
    language_list_load();
    settings_load();
    settings_load_launcher();
    language_load();
    launcher.mode = LAUNCHER_QUIT;
    std::string why;
    switch (gui_open(&why)) {
        case GUI_OPENED:
            break;
        case GUI_NO_DISPLAY:
            std::fprintf(stderr, "No display for the launcher window; starting the game\n");
            return strlist_new();
        case GUI_NO_MODULE:
            // Like a missing display: the game starts as it would have, and the player learns why.
            std::fprintf(stderr, "No launcher window (%s); starting the game\n", why.c_str());
            return strlist_new();
    }

    // A negative language means none was ever chosen. If the language dialog still leaves it
    // negative (its window was closed), the toolkit is closed and the program quits.
    if (settings.language < 0) {
        language_dialog();
        if (settings.language < 0) {
            gui_close();
            app_quit();
        }
    }
    main_dialog();
    gui_close();
    // Saves again, which keeps a language chosen in the first dialog even when no main button ran
    // launcher_apply.
    settings_save();

    StrList *list = launcher.list;
    launcher.list = nullptr;
    // The mini game keeps the built list and adds its mod. Saves discards the list for a lone
    // "-c". Quit, including a window closed with no button, frees the list and ends the program.
    switch (launcher.mode) {
        case LAUNCHER_PLAY_MINI:
            vfs_add_mod_in_base_dir(MINI_MOD);
            break;
        case LAUNCHER_SAVES:
            strlist_free(list);
            list = strlist_new();
            strlist_append(list, "-c");
            break;
        case LAUNCHER_PLAY:
            break;
        default:
            strlist_free(list);
            app_quit();
    }
    // Keeps the promise that the result is never null.
    return list ? list : strlist_new();
}
