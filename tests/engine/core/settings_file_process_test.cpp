// How the shipped game writes its settings file: the text in one write (on a file system without
// unnamed files the new file has its name from the start, and a save killed between a write for each
// piece left a part of a file there), and no copy left in a folder marked append-only while a save
// waits at its sync (neither the exchange nor the removal of a name goes through there).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "vektest.h"

namespace {

const char *const OPTIONS = "veltrano/tarvine";

void preload(vektest::ChildOptions &options, const char *library) {
    options.env["LD_PRELOAD"] = library;
    const char *asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
}

// "--version" saves twice: after the command line and at its quit.
TEST(SettingsFileProcess, EachSaveOfTheSettingsFileIsOneWrite) {
    vektest::TempDir home;
    const std::string report = home.file("writes");
    vektest::ChildOptions options;
    options.home = home.path();
    preload(options, VEK_COUNT_WRITES);
    options.env["VEKTEST_WRITES_REPORT"] = report;
    const auto r = vektest::run_child({"-w", "--version"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vektest::read_file(report), "1\n1\n");
    const std::string saved = vektest::read_file(home.file(".local/share/veltrano/tarvine/options.ini"));
    EXPECT_NE(saved.find("[gameplay]\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n[launcher]\n"), std::string::npos) << saved;
}

// The start-up's save stops at its sync, the folder is marked, the save goes on: it is skipped, and
// so is the quit's, leaving the options and nothing beside them.
TEST(SettingsFileProcess, AFolderMarkedAppendOnlyWhileASaveWaitsGetsNoCopy) {
    const std::string old_options = "[sound]\nbgm_volume=37\n";
    vektest::AppendOnlyFolder data(OPTIONS, [&](const std::string &folder) {
        vektest::write_file(folder + "/options.ini", old_options);
    });
    if (!data.made()) GTEST_SKIP() << "no append-only folder here (root, a loop device and mkfs.ext4)";
    const std::string quoted = "'" + data.path() + "'";
    ASSERT_EQ(std::system(("chattr -a " + quoted).c_str()), 0);
    vektest::TempDir home;
    vektest::ChildOptions options;
    options.home = home.path();
    options.env["XDG_DATA_HOME"] = data.root();
    preload(options, VEK_KILL_AT_SYNC);
    options.env["VEKTEST_AT_SYNC"] = "stop";
    int stops = 0;
    options.watch = [&](int pid, double) {
        if (!vektest::is_stopped(pid)) return true;
        if (++stops == 1) {
            EXPECT_EQ(std::system(("chattr +a " + quoted).c_str()), 0);
        }
        kill(pid, SIGCONT);
        return true;
    };
    const auto r = vektest::run_child({"-w", "--version"}, options);
    ASSERT_EQ(stops, 1) << "the save never stopped at its sync, or a later one made a file: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vektest::folder_names(data.path()), (std::vector<std::string>{"options.ini", "videos"}));
    EXPECT_EQ(vektest::read_file(data.path() + "/options.ini"), old_options);
}

}  // namespace
