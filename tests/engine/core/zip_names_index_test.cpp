// Names chosen to pile up in libzip's own index of an archive's names (its unkeyed times-33 string
// hash, which no key can be given) are refused before libzip reads them: names sharing one hash value,
// names whose values differ but share their low bits, names that collide only as libzip spells them
// (code page 437 turned to UTF-8, the Unicode path field's name); the same number of plain names, and
// names that would collide only as bytes libzip never hashes, mount.
#include <gtest/gtest.h>
#include <physfs.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/memory_archive.h"
#include "engine/core/zip_archive.h"
#include "tools/zip_forge.h"

namespace {

using zipforge::Archive;

constexpr const char *PILED = "names that the zip library would index slowly";

// The string hash libzip indexes names with.
uint32_t library_hash(const std::string &name) {
    uint32_t h = 5381;
    for (const unsigned char c : name) h = h * 33 + c;
    return h;
}

// Every name made of `blocks` blocks, each `one` or `other`: two blocks of equal length and equal
// value under the hash (33 * first + second) give all these names one hash.
std::vector<std::string> from_blocks(int blocks, const std::string &one, const std::string &other) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < (uint32_t{1} << blocks); i++) {
        std::string name;
        for (int b = 0; b < blocks; b++) name += (i >> b) & 1 ? one : other;
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> plain_names(size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; i++) names.push_back("levels/plain_" + std::to_string(i) + ".vek");
    return names;
}

// `count` names whose hash values all differ but agree in their low `bits` bits: a name and two
// last characters that bring its value to the same low bits, a value taken once.
std::vector<std::string> sharing_low_bits(size_t count, int bits) {
    const uint32_t mask = (uint32_t{1} << bits) - 1, target = 0x5A5 & mask;
    std::vector<std::string> names;
    std::set<uint32_t> taken;
    for (uint32_t i = 0; names.size() < count; i++) {
        const std::string base = "n" + std::to_string(i);
        const uint32_t h = library_hash(base);
        for (int x = 64; x <= 122; x++) {
            const uint32_t y = (target - (h * 33 + x) * 33) & mask;
            if (y < 64 || y > 122) continue;
            const std::string name = base + char(x) + char(y);
            if (taken.insert(library_hash(name)).second) names.push_back(name);
            break;
        }
    }
    return names;
}

// The names as empty stored entries with the general purpose `flags` (bit 11: the name is UTF-8).
std::string archive_of(const std::vector<std::string> &names, uint16_t flags = 0) {
    Archive a;
    for (const std::string &name : names) {
        a.entries.push_back(zipforge::stored(name, ""));
        a.entries.back().flags = flags;
    }
    return zipforge::build(a);
}

void no_release(void *) {}

class ZipNamesIndex : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PHYSFS_init(nullptr));
        ASSERT_TRUE(zip_archive_install());
    }
    void TearDown() override { PHYSFS_deinit(); }

    static bool mounts(const std::string &bytes) {
        if (!memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0)) return false;
        EXPECT_TRUE(PHYSFS_unmount("archive.zip"));
        return true;
    }
};

TEST_F(ZipNamesIndex, TheArithmeticOfTheCraftedNamesHolds) {
    // 'A' * 33 + 'a' == 'B' * 33 + '@' (2242): a block of either adds the same to the value.
    EXPECT_EQ(library_hash("AaAa"), library_hash("B@B@"));
    EXPECT_EQ(library_hash("AaB@"), library_hash("B@Aa"));
    const std::vector<std::string> low = sharing_low_bits(4096, 12);
    std::set<uint32_t> values;
    for (const std::string &name : low) {
        EXPECT_EQ(library_hash(name) & 0xFFF, library_hash(low[0]) & 0xFFF) << name;
        values.insert(library_hash(name));
    }
    EXPECT_EQ(values.size(), low.size());
}

TEST_F(ZipNamesIndex, NamesThatWouldPileUpAreRefusedAndPlainOnesMount) {
    constexpr int BLOCKS = 13;  // 8,192 names
    const auto with_suffix = [](std::vector<std::string> names, const std::string &suffix) {
        for (std::string &n : names) n += suffix;
        return names;
    };
    // Each name with a Unicode path field (version 1, the name's checksum, the name libzip gives in
    // its place) of the other list's name, and the general purpose `flags`.
    const auto with_fields = [](const std::vector<std::string> &names, const std::vector<std::string> &fields,
                                uint16_t flags) {
        Archive a;
        for (size_t i = 0; i < names.size(); i++) {
            zipforge::Entry e = zipforge::stored(names[i], "");
            e.flags = flags;
            zipforge::put16(e.central_extra, 0x7075);
            zipforge::put16(e.central_extra, 5 + fields[i].size());
            e.central_extra += char(1);
            zipforge::put32(e.central_extra, zipforge::crc32(e.name));
            e.central_extra += fields[i];
            a.entries.push_back(e);
        }
        return zipforge::build(a);
    };
    const std::vector<std::string> colliding = from_blocks(BLOCKS, "Aa", "B@"), plain = plain_names(colliding.size());
    // 33 names of one value among plain ones pile up little, but each pair of them is compared whole.
    std::vector<std::string> shared = plain_names(4096), fewer = shared;
    const std::vector<std::string> same = from_blocks(6, "Aa", "B@");
    shared.insert(shared.end(), same.begin(), same.begin() + 33);
    fewer.insert(fewer.end(), same.begin(), same.begin() + 32);
    const struct {
        const char *name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"one hash value", archive_of(colliding), true},
        {"one hash value, each in a folder", archive_of(with_suffix(colliding, "/x")), true},
        {"as many plain names", archive_of(plain_names(8192)), false},
        {"low bits shared, values apart", archive_of(sharing_low_bits(4096, 12)), true},
        {"as many plain names as those", archive_of(plain_names(4096)), false},
        // 0x82 and 0x88 read as code page 437 (C3 A9 and C3 AA in UTF-8, the form libzip hashes), so
        // these collide; as bytes they would not.
        {"colliding as code page 437", archive_of(from_blocks(BLOCKS, "\x82" "a", "\x88" "@")), true},
        // These collide as bytes (0x80 * 33 + '!' == 0x7F * 33 + 'B'), but libzip hashes 0x80 as
        // C3 87 and 0x7F stays itself.
        {"colliding as bytes libzip does not hash", archive_of(from_blocks(BLOCKS, "\x80!", "\x7f" "B")), false},
        // Names in UTF-8 and flagged so (bit 11): hashed as their bytes stand.
        {"colliding names in UTF-8, flagged", archive_of(with_suffix(colliding, "\xc3\xa9"), 0x800), true},
        {"plain names, colliding Unicode path fields", with_fields(plain, colliding, 0), true},
        {"colliding names, plain Unicode path fields", with_fields(colliding, plain, 0), false},
        {"colliding names flagged UTF-8, plain Unicode path fields", with_fields(colliding, plain, 0x800), false},
        {"33 names of one value among plain ones", archive_of(shared), true},
        {"32 names of one value among plain ones", archive_of(fewer), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool mounted = mounts(c.bytes);
        EXPECT_EQ(mounted, !c.refused) << zip_archive_last_refusal();
        if (c.refused) {
            EXPECT_STREQ(zip_archive_last_refusal(), PILED);
        }
    }
}

}  // namespace
