// The images of a mod through the built game, on the way to the title (whose sprite set loads every
// image of graphics/title): an image whose pixels alone would pass the memory ceiling (2 GiB, within
// the pixel limit) ends the game with the out-of-memory error as its pixels are asked for, before a
// row is read (the file holds no more than its header; it once read as a broken image, and a whole
// one took its 2 GB); an image whose text chunks would inflate to gigabytes costs nothing and the
// title comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_fixtures.h"
#include "tools/zip_forge.h"
#include "vektest.h"

namespace {

struct TitleRun {
    vektest::TempDir home;
    vektest::ChildResult run(const std::vector<zipforge::Entry> &images) {
        vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
        zipforge::Archive mod;
        mod.entries = images;
        const std::string path = home.file("images.vekm");
        vektest::write_file(path, zipforge::build(mod));
        vektest::ChildOptions o;
        o.home = home.path();
        o.timeout_seconds = 60;
        o.measure_peak = true;
        vektest::quit_once_said(o, "\nStart\n", 50);
        return vektest::run_child({"-w", "-ns", "-sr4", path}, o);
    }
};

TEST(ImageRun, AnImagePastTheCeilingEndsWithTheOutOfMemoryErrorAtOnce) {
    if (!VEK_GAME_ALLOCATOR) GTEST_SKIP() << "the sanitizers' run-times own the allocator in this build";
    TitleRun title;
    const vektest::ChildResult r = title.run({zipforge::stored("graphics/title/huge.png", vektest::header_only_png(8192, 65535))});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[Error] Ran out of memory.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("\nStart\n"), std::string::npos) << "the title came";
    vektest::expect_little_memory(r);
}

TEST(ImageRun, AnImagesTextChunksCostNothingAndTheTitleComes) {
    TitleRun title;
    const vektest::ChildResult r = title.run({zipforge::stored("graphics/title/text.png", vektest::png_with_text(50))});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << "the title did not speak\n" << r.out;
    vektest::expect_little_memory(r);
}

}  // namespace
