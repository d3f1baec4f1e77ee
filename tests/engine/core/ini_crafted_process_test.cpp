// The built vek given a language overlay of key names crafted to collide under the INI index's old
// fixed-seed hash: it reads the file whole and reaches the title and speaks it as with the same number
// of plain names. Under that hash these 200,000 names, all within 4,096 neighbouring slots of an index
// of 524,288, kept the title away for half a minute; the work per name is counted in
// ini_crafted_test.cpp, so no clock is needed here, and the wait is long enough for a slow machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ini_collide.h"
#include "vektest.h"

namespace {

constexpr int KEYS = 200000;
constexpr uint32_t WINDOW = 4096;

TEST(IniCraftedProcess, ALanguageFileOfCraftedNamesReachesTheTitleAsPlainNamesDo) {
    const struct {
        const char *name;
        std::vector<std::string> keys;
    } cases[] = {
        {"crafted", inicollide::crafted_keys(KEYS, WINDOW)},
        {"plain", inicollide::plain_keys(KEYS)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vektest::TempDir home;
        const std::string mod = home.file("mod");
        // The overlay's first section holds the names, so they are section 0 of the store that reads it,
        // as they were crafted; the game's own texts stay as they are.
        vektest::write_file(mod + "/languages/english.ini.patch", inicollide::file_of(c.keys));
        vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
        vektest::ChildOptions o;
        o.home = home.path();
        o.timeout_seconds = 240;
        vektest::quit_once_said(o, "\nStart\n", 240);
        const auto r = vektest::run_child({"-w", "-sr4", mod}, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << "the title screen did not speak\n" << r.out;
    }
}

}  // namespace
