// The launcher's toolkit is a module loaded only when the launcher window opens: without a display it
// is never loaded, a missing module starts the game as a missing display does (an empty list and one
// line on standard error), and the built vek started with arguments or without a display never maps
// GTK or the module (the dynamic loader's own record of what it loaded).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/strlist.h"
#include "launcher/gui.h"
#include "launcher/launcher.h"
#include "shipped_home.h"
#include "vektest.h"

namespace {

using launchertest::ShippedHome;

constexpr const char *MODULE_PATH = VEK_OUTPUT_DIR "/vek_launcher.so";

// Sets or removes environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    EnvGuard(std::initializer_list<std::pair<const char *, const char *>> values) {
        for (const auto &[name, value] : values) {
            const char *old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
    }
    ~EnvGuard() {
        for (const auto &[name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        gui_set_module_path(nullptr);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

size_t line_count(const std::string &text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

struct OpenCase {
    const char *name;
    const char *display;  // null: no display named at all
    const char *module;
    const char *line;     // what the one line on standard error says
};

TEST(LauncherModule, NoDisplayOrNoModuleStartsTheGameWithOneLineAndNoToolkit) {
    const OpenCase cases[] = {
        {"no display", nullptr, MODULE_PATH, "No display for the launcher window; starting the game\n"},
        {"missing module", ":97", "/nonexistent/vek_launcher.so", "No launcher window (/nonexistent/vek_launcher.so"},
        {"not a module", ":97", VEK_OUTPUT_DIR "/tarvine.dat", "No launcher window ("},
    };
    for (const OpenCase &c : cases) {
        ShippedHome home;
        home.write_options("[gameplay]\nlanguage=english\n");
        EnvGuard env{{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", nullptr}, {"GDK_BACKEND", nullptr}};
        gui_set_module_path(c.module);
        testing::internal::CaptureStderr();
        StrList *list = launcher_run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(list->count, 0) << c.name;
        strlist_free(list);
        EXPECT_EQ(line_count(err), 1u) << c.name << ": " << err;
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << c.name << ": " << err;
        EXPECT_FALSE(gui_module_loaded()) << c.name;
    }
}

// Every file the dynamic loader opened for the child, from the files LD_DEBUG_OUTPUT wrote.
std::string loader_record(const std::string &home) {
    std::string all;
    for (const auto &entry : std::filesystem::directory_iterator(home)) {
        if (entry.path().filename().string().rfind("ld.", 0) == 0) all += vektest::read_file(entry.path());
    }
    return all;
}

struct StartCase {
    const char *name;
    std::vector<std::string> args;
    const char *err_line;  // a line standard error must hold once, or null
};

TEST(LauncherModule, StartsThatDoNotOpenTheLauncherNeverLoadTheToolkit) {
    const StartCase cases[] = {
        {"version", {"--version"}, nullptr},
        {"windowed game", {"-w"}, nullptr},
        {"no arguments, no display", {}, "No display for the launcher window; starting the game\n"},
    };
    for (const StartCase &c : cases) {
        vektest::TempDir home;
        vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini", "[gameplay]\nlanguage=english\n");
        vektest::ChildOptions options;
        options.home = home.path();
        options.env["LD_DEBUG"] = "files";
        options.env["LD_DEBUG_OUTPUT"] = home.path() + "/ld";
        options.timeout_seconds = 30;
        // A game that started runs until stopped: well past its first frame is enough.
        options.watch = [](int, double seconds) { return seconds < 2.0; };
        const vektest::ChildResult r = vektest::run_child(c.args, options);
        EXPECT_FALSE(r.timed_out) << c.name;
        const std::string loaded = loader_record(home.path());
        EXPECT_NE(loaded.find("libSDL2"), std::string::npos) << c.name << ": the loader kept no record";
        EXPECT_EQ(loaded.find("libgtk-3"), std::string::npos) << c.name;
        EXPECT_EQ(loaded.find("vek_launcher.so"), std::string::npos) << c.name;
        if (c.err_line) {
            const size_t at = r.err.find(c.err_line);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << r.err;
            EXPECT_EQ(r.err.find(c.err_line, at + 1), std::string::npos) << c.name << ": " << r.err;
        }
    }
}

}  // namespace
