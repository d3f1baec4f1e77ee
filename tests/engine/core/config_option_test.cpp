// Start-up as seen from outside: "--config" hands the save folder to the file manager as one
// argument, never through a shell; the game starts from its data archive alone; the command line's
// window mode persists in the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vektest.h"

namespace {

namespace fs = std::filesystem;
using vektest::ChildOptions;
using vektest::run_child;

// The save folder's path holds a quote, $(...) and backticks. If any shell ever saw that path, it
// would run touch and create x or y.
TEST(ConfigOption, SaveFolderReachesTheFileManagerAsOneArgument) {
    vektest::TempDir dir;
    const std::string data_home = dir.path() + "/a\"b $(touch x) `touch y` c";
    fs::create_directories(data_home);
    const std::string bin = dir.path() + "/bin";
    fs::create_directories(bin);
    // The stub file manager writes its argument count, then its first argument, to STUB_OUT. A
    // count of 1 means the path arrived as one word.
    vektest::write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$STUB_OUT\"\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string work = dir.path() + "/work";
    fs::create_directories(work);

    ChildOptions options;
    options.home = dir.path() + "/home";
    options.working_dir = work;
    options.env["XDG_DATA_HOME"] = data_home;
    // Bin comes first in PATH, so the stub is found before any real xdg-open.
    options.env["PATH"] = bin + ":/usr/bin:/bin";
    options.env["STUB_OUT"] = dir.path() + "/stub_out";
    const auto r = run_child({"--config"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // The folder handed over is XDG_DATA_HOME with "/veltrano/tarvine/" appended, trailing slash
    // included.
    EXPECT_EQ(vektest::read_file(dir.path() + "/stub_out"), "1\n" + data_home + "/veltrano/tarvine/");
    // Touch would create its files in whatever folder the shell ran from, so each folder it could
    // have used is checked.
    for (const std::string &place : {work, dir.path(), data_home}) {
        EXPECT_FALSE(vektest::file_exists(place + "/x")) << place;
        EXPECT_FALSE(vektest::file_exists(place + "/y")) << place;
    }
}

// A fresh folder holds only the binary and tarvine.dat, and "--version" and "--help" must still
// succeed there.
TEST(ConfigOption, StartsFromTheDataArchiveAlone) {
    vektest::TempDir dir;
    fs::copy_file(VEK_BINARY, dir.file("vek"));
    fs::permissions(dir.file("vek"), fs::perms::owner_all);
    fs::copy_file(VEK_OUTPUT_DIR "/tarvine.dat", dir.file("tarvine.dat"));
    ChildOptions options;
    options.program = dir.file("vek");
    options.home = dir.path() + "/home";
    const auto version = run_child({"--version"}, options);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "1.30\n");
    const auto help = run_child({"--help"}, options);
    EXPECT_EQ(help.status, 0) << help.err;
    // rfind from position 0 tests that the text starts with "Usage: " followed by the program path
    // as it was invoked.
    EXPECT_EQ(help.out.rfind("Usage: " + dir.file("vek"), 0), 0u);
}

// Each step runs the game with "--version" against the same home. The third step passes no window
// option and still reads fullscreen=yes, so the previous run's value was saved and read back.
TEST(ConfigOption, WindowModeFromTheCommandLinePersists) {
    vektest::TempDir dir;
    ChildOptions options;
    options.home = dir.path();
    const std::string options_ini = dir.path() + "/.local/share/veltrano/tarvine/options.ini";
    const struct {
        const char *args;
        const char *fullscreen;
    } steps[] = {{"-w", "fullscreen=no"}, {"-f", "fullscreen=yes"}, {"", "fullscreen=yes"}, {"-w", "fullscreen=no"}};
    for (const auto &s : steps) {
        std::vector<std::string> args;
        // An empty step adds no argument at all, rather than passing an empty string.
        if (*s.args) args.push_back(s.args);
        args.push_back("--version");
        const auto r = run_child(args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        // The search wraps the value in newlines, so it must match a whole line of options.ini.
        EXPECT_NE(vektest::read_file(options_ini).find(std::string("\n") + s.fullscreen + "\n"), std::string::npos)
            << s.args;
    }
}

}  // namespace
