// The launcher's real window on a virtual X server, driven by real pointer clicks (xdotool): the
// language dialog, each button's list and settings file, closing the window, and the built vek started
// without arguments opening the launcher, whose play button starts the game. A program of its own,
// because the toolkit is set up once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "launcher/gui.h"
#include "launcher/launcher.h"
#include "tests/launcher/shipped_home.h"
#include "vektest.h"
#include "xserver.h"

namespace {

using launchertest::ShippedHome;
using vektest::XServer;

const XServer *server = nullptr;

std::vector<std::string> words_of(StrList *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count; i++) out.emplace_back(list->items[i]);
    strlist_free(list);
    return out;
}

// Moves the pointer onto the widget and clicks it, as a person would.
bool click(const char *name) {
    GuiWidget *widget = launcher_widget(name);
    if (!widget) return false;
    int x = 0, y = 0;
    for (int i = 0; i < 200 && !gui_screen_centre(widget, &x, &y); i++) {
        gui_flush();
        usleep(10000);
    }
    if (!gui_screen_centre(widget, &x, &y)) return false;
    gui_flush();
    return vektest::run_on_display(server->display(), {"xdotool", "mousemove", "--sync", std::to_string(x),
                                                       std::to_string(y), "click", "1"}) == 0;
}

// What each dialog does when it is on screen, set by the test.
struct Script {
    void (*language)() = nullptr;
    void (*main)(GuiWidget *dialog) = nullptr;
    int language_shown = 0;
    int main_shown = 0;
};
Script script;

void on_shown(GuiWidget *dialog) {
    if (launcher_widget("lang_ok")) {
        script.language_shown++;
        if (script.language)
            script.language();
        else
            gui_request_close(dialog);
    } else {
        script.main_shown++;
        if (script.main)
            script.main(dialog);
        else
            gui_request_close(dialog);
    }
}

class LauncherWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static XServer x;
        server = &x;
    }
    void SetUp() override {
        if (!server->running()) GTEST_SKIP() << "no display can be had: Xvfb is not installed";
        ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to click (tools/install-deps.sh)";
        setenv("DISPLAY", server->display().c_str(), 1);
        // The toolkit's module sits beside the game, not beside this test program.
        gui_set_module_path(VEK_OUTPUT_DIR "/vek_launcher.so");
        script = {};
        launcher_shown_hook = on_shown;
    }
    void TearDown() override { launcher_shown_hook = nullptr; }
};

TEST_F(LauncherWindow, LanguageChosenThenPlayReturnsTheListAndSavesTheChoice) {
    ShippedHome home;
    script.language = [] {
        EXPECT_TRUE(click("lang1"));
        EXPECT_TRUE(click("lang_ok"));
    };
    script.main = [](GuiWidget *) {
        gui_text_set(launcher_widget("mod_args"), "-w --");
        gui_list_append(launcher_widget("mods"), "/mods/extra.vekm");
        gui_toggle_set(launcher_widget("set_nosound"), true);
        EXPECT_TRUE(click("playvek"));
    };
    const std::vector<std::string> list = words_of(launcher_run());
    EXPECT_EQ(script.language_shown, 1);
    EXPECT_EQ(script.main_shown, 1);
    EXPECT_EQ(list, (std::vector<std::string>{"-w", "--", "/mods/extra.vekm"}));
    EXPECT_EQ(launcher_mode(), LAUNCHER_PLAY);
    EXPECT_EQ(settings.language, 1);
    EXPECT_STREQ(text_table[TEXT_LAUNCHER_PLAYVEK], "Speel Vek");
    const std::string file = home.options();
    EXPECT_NE(file.find("language=nederlands"), std::string::npos) << file;
    EXPECT_NE(file.find("nosound=yes"), std::string::npos) << file;
}

// Every language toggle is at least 128 pixels wide on the screen, however short its name, so the
// dialog is wide enough to find and hit.
TEST_F(LauncherWindow, LanguageTogglesAreAtLeast128PixelsWide) {
    ShippedHome home;
    static int widths[2];
    script.language = [] {
        for (int i = 0; i < 2; i++) {
            GuiWidget *toggle = launcher_widget(i == 0 ? "lang0" : "lang1");
            ASSERT_NE(toggle, nullptr);
            int w = 0, h = 0;
            for (int tries = 0; tries < 200 && !gui_shown_size(toggle, &w, &h); tries++) {
                gui_flush();
                usleep(10000);
            }
            widths[i] = w;
        }
        EXPECT_TRUE(click("lang0"));
        EXPECT_TRUE(click("lang_ok"));
    };
    script.main = [](GuiWidget *) { EXPECT_TRUE(click("saves")); };
    strlist_free(launcher_run());
    EXPECT_EQ(script.language_shown, 1);
    for (int w : widths) EXPECT_GE(w, 128);
}

TEST_F(LauncherWindow, ClosingTheLanguageDialogEndsWithoutTheMainDialog) {
    ShippedHome home;
    vektest::ExitThrows exits;
    int status = -1;
    try {
        strlist_free(launcher_run());
    } catch (const vektest::AppExit &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.language_shown, 1);
    EXPECT_EQ(script.main_shown, 0);
}

TEST_F(LauncherWindow, SavesButtonReturnsOnlyTheConfigOption) {
    ShippedHome home;
    home.write_options("[gameplay]\nlanguage=english\n");
    script.main = [](GuiWidget *) {
        gui_text_set(launcher_widget("mod_args"), "-f");
        gui_list_append(launcher_widget("mods"), "/mods/dropped.vekm");
        EXPECT_TRUE(click("saves"));
    };
    EXPECT_EQ(words_of(launcher_run()), (std::vector<std::string>{"-c"}));
    EXPECT_EQ(launcher_mode(), LAUNCHER_SAVES);
    EXPECT_EQ(script.language_shown, 0);
}

void press_quit_after_change(GuiWidget *) {
    gui_spin_set(launcher_widget("onesw_tap"), 77);
    EXPECT_TRUE(click("quit"));
}

void close_after_change(GuiWidget *dialog) {
    gui_spin_set(launcher_widget("onesw_tap"), 77);
    gui_request_close(dialog);
}

struct QuitCase {
    const char *name;
    bool press_quit;          // else the window is closed
    const char *tap_in_file;  // what the settings file says after
};

TEST_F(LauncherWindow, QuitSavesTheControlsClosingSavesWhatWasLoaded) {
    for (const QuitCase &c :
         {QuitCase{"quit button", true, "tap_delay=77"}, QuitCase{"window closed", false, "tap_delay=9"}}) {
        ShippedHome home;
        home.write_options("[gameplay]\nlanguage=english\n");
        script = {};
        script.main = c.press_quit ? press_quit_after_change : close_after_change;
        vektest::ExitThrows exits;
        int status = -1;
        try {
            strlist_free(launcher_run());
        } catch (const vektest::AppExit &e) {
            status = e.status;
        }
        EXPECT_EQ(status, 0) << c.name;
        const std::string file = home.options();
        EXPECT_NE(file.find(c.tap_in_file), std::string::npos) << c.name << "\n" << file;
    }
}

TEST_F(LauncherWindow, VekWithoutArgumentsOpensTheLauncherAndPlayStartsTheGame) {
    vektest::TempDir home;
    vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                        "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n");
    // Enter presses the play button, which has the focus; the launcher is the only X window, since the
    // game itself runs on the dummy video driver.
    std::thread keys([] {
        vektest::run_on_display(server->display(), {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                                    "--name", "^Vek$", "windowfocus", "--sync", "key", "Return"});
    });
    vektest::ChildOptions options;
    options.home = home.path();
    options.env["DISPLAY"] = server->display();
    options.timeout_seconds = 25;  // room for a loaded machine to reach the logo
    const vektest::ChildResult r = vektest::run_child({}, options);
    keys.join();
    EXPECT_TRUE(r.timed_out) << "the game ended early: status " << r.status << "\n" << r.err;
    EXPECT_NE(r.out.find("Tarvine Games"), std::string::npos) << "the logo screen did not speak\n" << r.out;
}

// The top-level windows on the display just now, by name (xwininfo: xdotool cannot read the name SDL
// gives its message box).
std::vector<std::pair<std::string, std::string>> top_windows(const std::string &display) {
    std::vector<std::pair<std::string, std::string>> windows;
    const std::string command = "DISPLAY=" + display + " xwininfo -root -children 2>/dev/null";
    if (FILE *out = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, out)) {
            const std::string text = line;
            const size_t id = text.find("0x");
            const size_t open = text.find('"');
            const size_t close = open == std::string::npos ? open : text.find("\":", open + 1);
            if (id == std::string::npos || close == std::string::npos) continue;
            windows.emplace_back(text.substr(id, text.find(' ', id) - id), text.substr(open + 1, close - open - 1));
        }
        pclose(out);
    }
    return windows;
}

// "Play Mini Vek" in a game folder whose minivek.vekm is missing or damaged: the game ends with the
// mod's error naming the file beside the game (the path once came out as freed memory). Where the X
// server has fonts to draw it, the error is a message box, which the player closes with Enter, and
// nothing goes to standard error; on a server with only its built-in font the box may not be drawn,
// and the message goes to standard error instead.
TEST_F(LauncherWindow, PlayMiniVekWithoutAWholeModNamesItsPath) {
    vektest::TempDir no_fonts;
    XServer bare("1024x768x24", no_fonts.path().c_str());
    ASSERT_TRUE(bare.running());
    for (const XServer *display : {server, static_cast<const XServer *>(&bare)}) {
        for (const bool present : {false, true}) {
            SCOPED_TRACE(std::string(present ? "damaged" : "missing") +
                         (display == server ? ", the server's fonts" : ", no font path"));
            vektest::TempDir folder;
            std::filesystem::copy_file(VEK_BINARY, folder.file("vek"));
            std::filesystem::create_symlink(VEK_OUTPUT_DIR "/tarvine.dat", folder.file("tarvine.dat"));
            std::filesystem::create_symlink(VEK_OUTPUT_DIR "/vek_launcher.so", folder.file("vek_launcher.so"));
            if (present) {
                std::string cut = vektest::read_file(VEK_OUTPUT_DIR "/minivek.vekm");
                ASSERT_GT(cut.size(), 1000u);
                cut.resize(cut.size() / 2);
                vektest::write_file(folder.file("minivek.vekm"), cut);
            }
            vektest::TempDir home;
            vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                                "[gameplay]\nlanguage=english\n");
            const std::string name = display->display();
            // Once the window has the focus, the first Tab reaches the play button and the second the
            // Mini Vek button below it.
            // On a busy machine xdotool has been seen to fail to reach the server at once ("Can't open
            // display"): it is tried again until the keys are sent or 20 s have gone.
            std::thread keys([&name] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (vektest::run_on_display(
                           name, {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vek$",
                                  "windowfocus", "--sync", "key", "Tab", "Tab", "Return"}) != 0 &&
                       std::chrono::steady_clock::now() < until)
                    usleep(200000);
            });
            // What is on the screen while the box is up, and the box closed as a player would.
            int boxes = 0;
            std::vector<std::string> beside_box;
            vektest::ChildOptions options;
            options.program = folder.file("vek");
            options.home = home.path();
            options.env["DISPLAY"] = name;
            options.timeout_seconds = 25;
            options.watch = [&](int, double) {
                std::string box;
                std::vector<std::string> others;
                for (const auto &[id, title] : top_windows(name)) {
                    if (title == "Error")
                        box = id;
                    else
                        others.push_back(title);
                }
                if (box.empty()) return true;
                boxes++;
                beside_box = others;
                vektest::run_on_display(name, {"xdotool", "windowfocus", "--sync", box, "key", "Return"});
                return true;
            };
            const vektest::ChildResult r = vektest::run_child({}, options);
            keys.join();
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, 1);
            const std::string expected = "[Error] Could not load mod \"" + folder.file("minivek.vekm") + "\".\n";
            if (boxes) {
                for (const std::string &title : beside_box)
                    EXPECT_NE(title, "Vek") << "the game and its launcher go first";
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
            }
            std::printf("%s: %s\n", display == server ? "the server's fonts" : "no font path",
                        boxes ? "message box" : "standard error");
        }
    }
}

// A game folder without the launcher's module, on a display: the game starts as it does without a
// display, with one line saying why there is no launcher window.
TEST_F(LauncherWindow, VekWithoutItsModuleStartsTheGameWithOneLine) {
    vektest::TempDir folder;
    std::filesystem::copy_file(VEK_BINARY, folder.file("vek"));
    std::filesystem::create_symlink(VEK_OUTPUT_DIR "/tarvine.dat", folder.file("tarvine.dat"));
    vektest::TempDir home;
    vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                        "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n");
    vektest::ChildOptions options;
    options.program = folder.file("vek");
    options.home = home.path();
    options.env["DISPLAY"] = server->display();
    vektest::quit_once_said(options, "Tarvine Games", 90);
    const vektest::ChildResult r = vektest::run_child({}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.out.find("Tarvine Games"), std::string::npos) << "the logo screen did not speak\n" << r.out;
    const size_t at = r.err.find("No launcher window (");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("No launcher window", at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vek_launcher.so", at), std::string::npos) << r.err;
}

}  // namespace
