// The built vek with a mod whose font names a page that does not decode: the game ends with its
// error message, which names the page, and nothing else on standard error (the image loader itself
// says nothing about a file it cannot read).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vektest.h"

namespace {

TEST(BrokenPageRun, TheMessageNamesThePageAndLibpngStaysQuiet) {
    vektest::TempDir home;
    vektest::TempDir mod;
    const std::string page = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/graphics/font/main.png");
    ASSERT_GT(page.size(), 200u);
    std::filesystem::create_directories(mod.file("graphics/font"));
    // The shipped page first, then one cut off inside its image data.
    vektest::write_file(mod.file("graphics/font/charset"), "main\n- 1 2 8 > 41\ntorn\n- 0 0 8 > 42\n");
    vektest::write_file(mod.file("graphics/font/torn.png"), page.substr(0, 120));

    vektest::ChildOptions options;
    options.home = home.path();
    options.timeout_seconds = 30;
    const auto r = vektest::run_child({"-w", "-ns", mod.path()}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "[Error] Something went wrong. (graphics/font/torn.png)\n");
    EXPECT_EQ(r.err.find("libpng"), std::string::npos);
}

}  // namespace
