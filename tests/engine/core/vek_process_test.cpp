// The built vek as a child process: the informational options, unknown options and fatal errors seen
// from outside (exit status, standard output and standard error).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data_tree.h"
#include "vektest.h"

namespace {

using vektest::ChildOptions;
using vektest::run_child;

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class VekProcess : public testing::Test {
protected:
    vektest::TempDir home;
    ChildOptions options() const {
        ChildOptions o;
        o.home = home.path();
        o.timeout_seconds = 30;
        return o;
    }
};

TEST_F(VekProcess, HelpPrintsTheUsageTextWithTheProgramPath) {
    const auto r = run_child({"--help"}, options());
    EXPECT_EQ(r.status, 0);
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], std::string("Usage: ") + VEK_BINARY + " [options] [filenames]");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "  -d   --debug ........... Enable debug mode");
    EXPECT_EQ(lines[15], "  -s   --safe ............ Safe mode");
    EXPECT_EQ(lines[23], "  -lv2 --lowvision2 ...... Strong low vision simulation");
    EXPECT_EQ(lines[30], "  See manual for cheats.");
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.err, "");
}

TEST_F(VekProcess, HelpWinsOverVersion) {
    const auto r = run_child({"--version", "-h"}, options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_of(r.out).size(), 31u);
}

TEST_F(VekProcess, VersionPrintsOneThirty) {
    const auto r = run_child({"--version"}, options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1.30\n");
}

TEST_F(VekProcess, UnknownOptionEndsWithStatusOneAfterTheParse) {
    const auto r = run_child({"-x", "-f", "--bogus"}, options());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: unknown option \"-x\"\nError: unknown option \"--bogus\"\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(vektest::file_exists(home.path() + "/.local/share/veltrano/tarvine/options.ini"));
}

// A mod whose scene list cannot be read (a cut-off download, a folder in the file's place) once made
// the game spin for ever at start-up without a window; now it ends with the scene list's error.
TEST_F(VekProcess, AModWhoseSceneListCannotBeReadEndsWithItsError) {
    const std::string source = home.path() + "/mod";
    std::filesystem::create_directories(source + "/system");
    vektest::write_file(source + "/system/scenes", "# " + std::string(200, 'p') + "\nlevel one \"One\"\nend\n");
    const std::string zip = home.path() + "/damaged.zip";
    vektest::make_zip(source, zip);
    ASSERT_TRUE(vektest::damage_zip_entry(zip, "system/scenes"));
    const std::string folder = home.path() + "/folder_mod";
    std::filesystem::create_directories(folder + "/system/scenes/inside");

    for (const std::string &mod : {zip, folder}) {
        SCOPED_TRACE(mod);
        const auto r = run_child({"-w", mod}, options());
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("[Error] Could not read the scene list.\n"), std::string::npos) << r.err;
    }
}

TEST_F(VekProcess, FailingVideoStartIsFatalErrorSeven) {
    ChildOptions o = options();
    o.env["SDL_VIDEODRIVER"] = "no_such_driver";
    const auto r = run_child({"-w"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[Error] Could not start SDL.\n"), std::string::npos) << r.err;
}

}  // namespace
