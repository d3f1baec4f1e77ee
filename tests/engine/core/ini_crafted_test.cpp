// Key names crafted to collide under the INI index's old fixed-seed hash: a file of them costs the
// index what a file of plain names costs, counted in the slots the index looks at while it is built
// (no clock). Under the old hash, put back for the comparison, the same file walks a run of taken
// slots at every key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data_tree.h"
#include "engine/core/ini.h"
#include "tools/ini_collide.h"

namespace {

using vektest::DataTree;

constexpr int KEYS = 8000;

class IniCraftedNames : public testing::Test {
protected:
    DataTree tree;
    void TearDown() override { ini_set_hash(nullptr); }

    // Loads the file, checks that every key reads back, and gives the index's work.
    static uint64_t probes_loading(const char *path, const std::vector<std::string> &keys) {
        IniFile *store = ini_load(path);
        int found = 0;
        for (const std::string &k : keys) found += std::string(ini_get(store, "crafted", k.c_str(), "")) == "1";
        EXPECT_EQ(found, static_cast<int>(keys.size())) << path;
        const uint64_t probes = ini_index_probes(store);
        ini_free(store);
        return probes;
    }
};

TEST_F(IniCraftedNames, CostWhatPlainNamesCostUnderTheKeyedHash) {
    const auto crafted = inicollide::crafted_keys(KEYS);
    const auto plain = inicollide::plain_keys(KEYS);
    tree.write("system/crafted.ini", inicollide::file_of(crafted));
    tree.write("system/plain.ini", inicollide::file_of(plain));
    tree.start();

    const uint64_t keyed_crafted = probes_loading("system/crafted.ini", crafted);
    const uint64_t keyed_plain = probes_loading("system/plain.ini", plain);
    // Two probes an insertion (its section, then its key) at two or three slots each on average at
    // most half full, and the copies as the index grows.
    EXPECT_LT(keyed_crafted, uint64_t{12} * KEYS);
    EXPECT_LT(keyed_plain, uint64_t{12} * KEYS);
    EXPECT_LT(keyed_crafted, keyed_plain * 3 / 2) << "plain " << keyed_plain;

    // The names are what the old hash could not bear: a walk over the keys before each one.
    ini_set_hash(inicollide::old_hash);
    const uint64_t old_crafted = probes_loading("system/crafted.ini", crafted);
    const uint64_t old_plain = probes_loading("system/plain.ini", plain);
    EXPECT_GT(old_crafted, uint64_t{KEYS} * KEYS / 4);
    EXPECT_LT(old_plain, uint64_t{12} * KEYS);
}

}  // namespace
