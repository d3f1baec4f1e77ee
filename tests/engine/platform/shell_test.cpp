// Opening a folder runs the file manager with the folder as one argument and never through a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "engine/platform/shell.h"
#include "vektest.h"

namespace {

TEST(Shell, FolderReachesTheProgramAsOneArgumentAndRunsNothing) {
    vektest::TempDir dir;
    const std::string stub = dir.file("bin/xdg-open");
    // The stub logs its argument count, then its first argument, one per line, into the file named
    // by STUB_LOG.
    vektest::write_file(stub, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$STUB_LOG\"\n");
    chmod(stub.c_str(), 0755);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The stub's directory goes first in PATH, so a lookup of xdg-open finds the stub before any
    // installed one.
    setenv("PATH", (dir.file("bin") + ":" + old_path).c_str(), 1);
    setenv("STUB_LOG", dir.file("log").c_str(), 1);

    // The name holds a quote, a $( ) and backticks; if any shell parsed it, a touch would create x
    // or y.
    const std::string folder = dir.path() + "/we\"ird $(touch " + dir.file("x") + ") `touch " + dir.file("y") + "`";
    const int status = app_shell_run_quoted(PLATFORM_FILE_MANAGER, folder.c_str());
    setenv("PATH", old_path.c_str(), 1);

    EXPECT_EQ(status, 0);
    // The log reads "1" and then the name unchanged, so the folder arrived as one argument.
    EXPECT_EQ(vektest::read_file(dir.file("log")), "1\n" + folder + "\n");
    EXPECT_FALSE(vektest::file_exists(dir.file("x")));
    EXPECT_FALSE(vektest::file_exists(dir.file("y")));
}

TEST(Shell, MissingProgramGivesMinusOne) {
    EXPECT_EQ(app_shell_run_quoted("vek-no-such-program-anywhere", "/tmp"), -1);
}

}  // namespace
