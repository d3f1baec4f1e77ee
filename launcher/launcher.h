// The settings window shown before the game when the program starts without arguments: a language
// choice on the first start, then tabs of play buttons, settings, accessibility options and mods.
// Its choices are written to "savedata/options.ini" and handed back as an argument list that
// start-up parses like a command line.
#pragma once

#include <string>
#include <vector>

struct StrList;
struct GuiWidget;

// Which button ended the launcher.
enum LauncherMode : int { LAUNCHER_PLAY = 0, LAUNCHER_PLAY_MINI = 1, LAUNCHER_SAVES = 3, LAUNCHER_QUIT = 4 };

// What the window's controls hold when a button is pressed: `launcher_apply` reads only this, so it
// runs without a window.
struct LauncherValues {
    int reader_value = 0;  // the reader list's value: the reader type + 1, 0 when no item is chosen
    bool audio_mode = false;
    bool one_switch = false;
    int tap_delay = 0;
    int menu_delay = 0;
    int fivetap_delay = 0;
    std::string extra_args;
    bool fullscreen = false;
    bool software = false;
    bool nosound = false;
    bool nojoystick = false;
    std::vector<std::string> mods;  // the mod list's items, in list order
};

// Runs the whole launcher and returns the argument list (never null; owned by the caller). Ends the
// program for the quit button or a closed window. Without a display it says so on standard error
// and returns an empty list, so the game starts as it would have.
StrList *launcher_run();

// The controls' starting values, from the settings record.
LauncherValues launcher_values_from_settings();

// Reads `values` back into the settings record, saves the settings file, stores `mode` and returns
// the argument list (owned by the caller): the extra arguments, "--" unless they hold one, then
// every mod.
StrList *launcher_apply(int mode, const LauncherValues &values);

// The mode the last button stored; LAUNCHER_QUIT until one is pressed.
int launcher_mode();

// For tests: called once the main dialog is on screen, and the named controls of the open window
// ("playvek", "playminivek", "saves", "quit", "tabs", "mods", "mod_args", "lang_ok", "lang0", ...).
extern void (*launcher_shown_hook)(GuiWidget *dialog);
GuiWidget *launcher_widget(const char *name);
