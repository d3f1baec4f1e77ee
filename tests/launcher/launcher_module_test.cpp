// The launcher's toolkit is a module loaded only when the launcher window opens: without a display it
// is never loaded, a missing module starts the game as a missing display does (an empty list and one
// line on standard error), and the built vek started with arguments or without a display never maps
// GTK or the module (the dynamic loader's own record of what it loaded).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/strlist.h"
#include "engine/platform/module.h"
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
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~EnvGuard() {
        for (const auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        gui_set_module_path(nullptr);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

size_t line_count(const std::string &text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

struct OpenCase {
    const char *name;
    const char *display;                 // null: no display named at all
    std::string module;                  // empty: the one beside the executable
    std::string line;                    // what the one line on standard error begins with
    const char *program_link = nullptr;  // read in place of the executable's own link; null: its own
};

TEST(LauncherModule, NoDisplayOrNoModuleStartsTheGameWithOneLineAndNoToolkit) {
    // An update cut off part way through the module's code.
    vektest::TempDir cut;
    const std::string cut_module = cut.file("vek_launcher.so");
    vektest::write_file(cut_module, vektest::read_file(MODULE_PATH).substr(0, 9000));
    const OpenCase cases[] = {
        {"no display", nullptr, MODULE_PATH, "No display for the launcher window; starting the game\n"},
        {"missing module", ":97", "/nonexistent/vek_launcher.so", "No launcher window (/nonexistent/vek_launcher.so"},
        {"not a module", ":97", VEK_OUTPUT_DIR "/tarvine.dat", "No launcher window ("},
        {"cut off", ":97", cut_module,
         "No launcher window (" + cut_module + ": cut off inside its loadable segments); starting the game\n"},
        {"no program folder known", ":97", "",
         "No launcher window (vek_launcher.so: the program's own folder is not known); starting the game\n",
         "/nonexistent/exe"},
    };
    for (const OpenCase &c : cases) {
        ShippedHome home;
        home.write_options("[gameplay]\nlanguage=english\n");
        EnvGuard env{{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", nullptr}, {"GDK_BACKEND", nullptr}};
        gui_set_module_path(c.module.empty() ? nullptr : c.module.c_str());
        platform_set_program_link(c.program_link);
        testing::internal::CaptureStderr();
        StrList *list = launcher_run();
        const std::string err = testing::internal::GetCapturedStderr();
        platform_set_program_link(nullptr);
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

// A home whose settings have the reader speak on standard output, so a started game shows on it.
void speaking_home(const vektest::TempDir &home) {
    vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                        "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n");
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
        speaking_home(home);
        vektest::ChildOptions options;
        options.home = home.path();
        options.env["LD_DEBUG"] = "files";
        options.env["LD_DEBUG_OUTPUT"] = home.path() + "/ld";
        // A game that started runs until stopped: its logo screen has spoken by then.
        vektest::quit_once_said(options, "Tarvine Games", 90);
        const vektest::ChildResult r = vektest::run_child(c.args, options);
        EXPECT_FALSE(r.timed_out) << c.name;
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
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

// A game folder of its own: a copy of vek (the program's folder is where its file lies, not where a
// link to it does) beside the shipped data and `module` as its launcher module.
struct GameFolder {
    vektest::TempDir folder;
    explicit GameFolder(const std::string &module) {
        std::filesystem::copy_file(VEK_BINARY, folder.file("vek"));
        std::filesystem::create_symlink(VEK_OUTPUT_DIR "/tarvine.dat", folder.file("tarvine.dat"));
        if (!module.empty()) vektest::write_file(folder.file("vek_launcher.so"), module);
    }
    std::string vek() const { return folder.file("vek"); }
};

TEST(LauncherModule, VekWithItsModuleCutOffStartsTheGameWithOneLine) {
    const std::string whole = vektest::read_file(MODULE_PATH);
    for (size_t cut : {size_t{1000}, size_t{12000}, size_t{23000}}) {
        GameFolder game(whole.substr(0, cut));
        vektest::TempDir home;
        speaking_home(home);
        vektest::ChildOptions options;
        options.program = game.vek();
        options.home = home.path();
        // A display is named, so the launcher goes as far as loading its module; none answers.
        options.env["DISPLAY"] = ":97";
        vektest::quit_once_said(options, "Tarvine Games", 90);
        const vektest::ChildResult r = vektest::run_child({}, options);
        EXPECT_FALSE(r.timed_out) << cut;
        EXPECT_EQ(r.status, 0) << cut << ": ended by a signal or an error\n" << r.err;
        EXPECT_NE(r.out.find("Tarvine Games"), std::string::npos) << cut << ": the logo screen did not speak\n"
                                                                  << r.out;
        const std::string line = "No launcher window (" + game.folder.file("vek_launcher.so") +
                                 ": cut off inside its loadable segments); starting the game\n";
        const size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << cut << ": " << r.err;
        EXPECT_EQ(r.err.find("No launcher window", at + 1), std::string::npos) << cut << ": " << r.err;
    }
}

// The full path of `name` on PATH, or empty.
std::string on_path(const char *name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The game run in a mount namespace of its own whose /proc is an empty tmpfs, so it cannot tell its
// own folder. The folder it was started from and the current folder both hold the shipped data and a
// library of the launcher module's name; the current folder is also on the library path, twice over
// (an empty element means the current folder).
TEST(LauncherModule, VekThatCannotTellItsFolderLoadsNothingFromElsewhere) {
    const std::string unshare = on_path("unshare");
    if (geteuid() != 0 || unshare.empty()) GTEST_SKIP() << "hiding /proc takes root and unshare";
    const std::string hide = "mount -t tmpfs none /proc && ! test -e /proc/self/exe";
    const int probe = std::system((unshare + " -m --propagation private sh -c '" + hide + "' 2>/dev/null").c_str());
    if (probe != 0) GTEST_SKIP() << "this machine does not let /proc be hidden in a mount namespace";

    const std::string foreign = vektest::read_file(VEK_FOREIGN_MODULE);
    GameFolder game(foreign);
    vektest::TempDir here;
    vektest::write_file(here.file("vek_launcher.so"), foreign);
    std::filesystem::create_symlink(VEK_OUTPUT_DIR "/tarvine.dat", here.file("tarvine.dat"));
    vektest::TempDir home;
    speaking_home(home);
    const std::string marker = home.file("foreign-loaded");

    vektest::ChildOptions options;
    options.program = unshare;
    options.home = home.path();
    options.working_dir = here.path();
    options.env["DISPLAY"] = ":97";
    options.env["LD_LIBRARY_PATH"] = ":" + here.path();
    options.env["VEK_FOREIGN_MARKER"] = marker;
    // It ends by itself; one that started with data not its own would speak its logo.
    vektest::quit_once_said(options, "Tarvine Games", 90);
    // Started by its absolute path, from which a guess at its folder would have been right.
    const vektest::ChildResult r = vektest::run_child(
        {"-m", "--propagation", "private", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\"", game.vek()},
        options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(vektest::file_exists(marker)) << "a foreign library ran inside the game";
    // Without its folder the game has no data of its own, and says so rather than take another's.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Could not load game assets."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Tarvine Games"), std::string::npos) << r.out;
}

}  // namespace
