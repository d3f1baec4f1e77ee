// The INI store: what the tolerant reader keeps of a file, the ".patch" overlay of game data, and the
// exact form the writer gives.
#include <gtest/gtest.h>

#include <string>

#include "data_tree.h"
#include "engine/core/ini.h"
#include "vektest.h"

namespace {

using vektest::DataTree;

// Each test gets its own DataTree. Game data is written with tree.write before tree.start. Files
// under "savedata/" sit in tree.pref() and are written or read there after it, as the writer tests
// show.
class IniFiles : public testing::Test {
protected:
    DataTree tree;
};

// The reader folds section names and keys to lower case and trims them and values. Lines it cannot
// read are skipped without ending the current section, so "after_bad_header" still lands in
// video_mode. The later "[VIDEO_mode]" header continues that section rather than opening a new
// one.
TEST_F(IniFiles, ReaderKeepsWhatItCanRead) {
    tree.write("system/test.ini",
               "top = before any header\n"
               "  [ Video_Mode ]  trailing text\n"
               "  Full_Screen  =  yes please  \n"
               "empty =   \n"
               "colour = #FF00FF\n"
               "eq = a=b # not a comment\n"
               "# comment = no\n"
               "=no key\n"
               "bad key = no\n"
               "no equals sign\n"
               "[bad name]\n"
               "after_bad_header = still video\n"
               "[]\n"
               "[unclosed\n"
               "dup = first\n"
               "DUP = second\n"
               "[other]\n"
               "x = 1\n"
               "[VIDEO_mode]\n"
               "later = continues\n"
               "utf8 = \xC3\xA9t\xC3\xA9\n");
    tree.start();
    IniFile *store = ini_load("system/test.ini");
    // The last five rows must fall back: an empty value, a key with a space, a key named only in a
    // comment, and look-ups whose case differs from the folded names.
    const struct {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"", "top", "before any header"},
        {"video_mode", "full_screen", "yes please"},
        {"video_mode", "colour", "#FF00FF"},
        {"video_mode", "eq", "a=b # not a comment"},
        {"video_mode", "after_bad_header", "still video"},
        {"video_mode", "dup", "second"},
        {"video_mode", "later", "continues"},
        {"video_mode", "utf8", "\xC3\xA9t\xC3\xA9"},
        {"other", "x", "1"},
        {"video_mode", "empty", "fallback"},
        {"video_mode", "bad key", "fallback"},
        {"", "comment", "fallback"},
        {"Video_Mode", "full_screen", "fallback"},  // look-ups are exact
        {"video_mode", "Full_Screen", "fallback"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(ini_get(store, c.section, c.key, "fallback"), c.value) << c.section << "/" << c.key;
    }
    // There are three sections: the unnamed one holding "top", video_mode and other. The second
    // video_mode header adds none. Its 7 entries are full_screen, colour, eq, after_bad_header,
    // dup, later and utf8, with "dup" counted once because "DUP" replaced its value.
    ASSERT_EQ(store->section_count, 3);
    EXPECT_STREQ(store->sections[1].name, "video_mode");
    EXPECT_EQ(store->sections[1].entry_count, 7);
    // A null section name reads as the unnamed section, and a miss with a null fallback gives an
    // empty string rather than null.
    EXPECT_STREQ(ini_get(store, nullptr, "top", nullptr), "before any header");
    EXPECT_STREQ(ini_get(store, "missing", "x", nullptr), "");
    ini_free(store);
}

// The three leading bytes are not stripped, so the first line's key is not found as "key". Only
// that line is lost, and the next reads normally.
TEST_F(IniFiles, ByteOrderMarkSpoilsTheFirstLine) {
    tree.write("system/bom.ini", "\xEF\xBB\xBFkey = a\nother = b\n");
    tree.start();
    IniFile *store = ini_load("system/bom.ini");
    EXPECT_STREQ(ini_get(store, "", "key", "none"), "none");
    EXPECT_STREQ(ini_get(store, "", "other", "none"), "b");
    ini_free(store);
}

// Every key costs the store several times its line: a file past the cap reads as one that cannot be
// read (an empty store, and its overlay is not taken), one at the cap is read whole; an overlay past
// the cap leaves its base file as it is.
TEST_F(IniFiles, AFilePastTheCapReadsAsOneThatCannotBeRead) {
    // Builds a file of exactly size bytes: the text, a comment line of '#' filler, and its
    // newline. For "key = a\n" (8 bytes) and size 10, the filler is one '#'. The size must exceed
    // the text's length.
    auto padded = [](const std::string &text, uint64_t size) {
        return text + std::string(size - text.size() - 1, '#') + "\n";
    };
    tree.write("system/at.ini", padded("key = a\n", INI_FILE_SIZE_MAX));
    tree.write("system/past.ini", padded("key = b\n", INI_FILE_SIZE_MAX + 1));
    tree.write("system/past.ini.patch", "other = c\n");
    tree.write("system/base.ini", "key = d\n");
    tree.write("system/base.ini.patch", padded("key = e\n", INI_FILE_SIZE_MAX + 1));
    tree.start();
    // past.ini gives neither its own key nor the key of its readable overlay. base.ini keeps "d"
    // because its oversized overlay is passed over.
    const struct {
        const char *file;
        const char *key;
        const char *value;
    } rows[] = {
        {"system/at.ini", "key", "a"},
        {"system/past.ini", "key", "none"},
        {"system/past.ini", "other", "none"},
        {"system/base.ini", "key", "d"},
    };
    for (const auto &row : rows) {
        IniFile *store = ini_load(row.file);
        EXPECT_STREQ(ini_get(store, "", row.key, "none"), row.value) << row.file << " " << row.key;
        ini_free(store);
    }
}

// A missing file is not an error: the store is non-null with no sections, so callers look up and
// free it as usual.
TEST_F(IniFiles, MissingFileGivesAnEmptyStore) {
    tree.start();
    IniFile *store = ini_load("system/none.ini");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->section_count, 0);
    ini_free(store);
}

// The overlay changes only the keys it names and appends sections the base lacks, here [extra].
TEST_F(IniFiles, OverlayChangesSingleKeysAndAddsSections) {
    tree.write("system/tweaks.ini", "[player]\njump = 1600\nspeed = 640\n[enemies]\nai_flamer = normal\n");
    tree.write("system/tweaks.ini.patch", "[player]\njump = 2000\n[extra]\nnew = yes\n");
    tree.write("system/tweaks.ini.patch.patch", "[player]\nspeed = 1\n");
    tree.start();
    IniFile *store = ini_load("system/tweaks.ini");
    EXPECT_STREQ(ini_get(store, "player", "jump", nullptr), "2000");
    EXPECT_STREQ(ini_get(store, "player", "speed", nullptr), "640");  // an ".ini" overlay goes one level deep
    EXPECT_STREQ(ini_get(store, "enemies", "ai_flamer", nullptr), "normal");
    EXPECT_STREQ(ini_get(store, "extra", "new", nullptr), "yes");
    // The overlay's "jump" replaced the base entry rather than adding one, so [player], still
    // first, holds two entries.
    EXPECT_EQ(store->sections[0].entry_count, 2);
    ini_free(store);
}

TEST_F(IniFiles, OverlayOfAFileWithoutExtensionMayTakeItsOwnOverlay) {
    tree.write("graphics/level_cave/tiles", "a = 1\nb = 1\nc = 1\n");
    tree.write("graphics/level_cave/tiles.patch", "b = 2\n");
    tree.write("graphics/level_cave/tiles.patch.patch", "c = 3\n");
    tree.write("graphics/level_cave/orphan.patch", "a = 9\n");
    tree.start();
    IniFile *store = ini_load("graphics/level_cave/tiles");
    EXPECT_STREQ(ini_get(store, "", "a", nullptr), "1");
    EXPECT_STREQ(ini_get(store, "", "b", nullptr), "2");
    EXPECT_STREQ(ini_get(store, "", "c", nullptr), "3");
    ini_free(store);
    IniFile *orphan = ini_load("graphics/level_cave/orphan");  // no base file: no overlay either
    EXPECT_EQ(orphan->section_count, 0);
    ini_free(orphan);
}

// A chain of overlays is laid over its base in order, the deepest last, to INI_OVERLAY_DEPTH_MAX
// overlays; a missing link or one that cannot be read ends it too. Sections and keys that the
// overlays add keep the order in which the chain first names them.
TEST_F(IniFiles, AnOverlayChainEndsAtItsDepthAtAGapOrAtAnUnreadableLink) {
    const std::string folder = "graphics/level_cave/";
    // Writes a base holding s0.level = 0, then up to links overlays, each path one ".patch"
    // longer. Overlay d opens section s<d>, sets s0.level to d and adds key k<d> to s0. The path
    // grows before the missing depth is skipped, so links after a gap keep their true names. The
    // unreadable link is one byte past the cap.
    auto chain = [&](const std::string &name, int links, int missing, int unreadable) {
        std::string path = folder + name;
        tree.write(path, "[s0]\nlevel = 0\n");
        for (int depth = 1; depth <= links; depth++) {
            path += ".patch";
            const std::string d = std::to_string(depth);
            if (depth == missing) continue;
            tree.write(path, depth == unreadable ? std::string(INI_FILE_SIZE_MAX + 1, '#')
                                                 : "[s" + d + "]\nlevel = " + d + "\n[s0]\nlevel = " + d + "\nk" + d + " = 1\n");
        }
    };
    // Two links lie past the limit, so the last two are never read.
    chain("deep", INI_OVERLAY_DEPTH_MAX + 2, 0, 0);
    // Link 2 is absent, so link 3, though present, is never laid over.
    chain("gap", 3, 2, 0);
    // Link 2 is over the cap, so the chain stops there and link 3 is not read.
    chain("spoilt", 3, 0, 2);
    tree.start();
    const struct {
        const char *name;
        int level;
    } rows[] = {{"deep", INI_OVERLAY_DEPTH_MAX}, {"gap", 1}, {"spoilt", 1}};
    for (const auto &row : rows) {
        IniFile *store = ini_load((folder + row.name).c_str());
        EXPECT_STREQ(ini_get(store, "s0", "level", nullptr), std::to_string(row.level).c_str()) << row.name;
        // The sections are s0 from the base plus s1 to s<level>. Each applied overlay's section
        // goes after those already named, even though its text names s<d> before s0.
        ASSERT_EQ(store->section_count, row.level + 1) << row.name;
        for (int depth = 1; depth <= row.level; depth++) {
            const std::string d = std::to_string(depth);
            EXPECT_EQ(store->sections[depth].name, "s" + d) << row.name;
            // In s0, "level" stays at index 0 because each overlay replaces it in place, so k<d>
            // sits at index d.
            EXPECT_STREQ(store->sections[0].entries[depth].key, ("k" + d).c_str()) << row.name;
        }
        ini_free(store);
    }
}

// The store under "savedata/" is read alone: its ".patch" neighbour, written beside it in
// tree.pref(), is ignored.
TEST_F(IniFiles, SettingsFileTakesNoOverlay) {
    tree.start();
    vektest::write_file(tree.pref() + "options.ini", "[video]\nfullscreen = no\n");
    vektest::write_file(tree.pref() + "options.ini.patch", "[video]\nfullscreen = yes\n");
    IniFile *store = ini_load("savedata/options.ini");
    EXPECT_STREQ(ini_get(store, "video", "fullscreen", nullptr), "no");
    ini_free(store);
}

// The writer emits "key=value" with no spaces and writes values verbatim. It keeps sections in the
// order first set and changes a repeated key in place, so k1 stays before k2. The unnamed section,
// made after [b], is written at that place with no header, so "top=t" follows b's keys.
TEST_F(IniFiles, WriterGivesSectionsAndKeysInOrderAndNothingElse) {
    tree.start();
    IniFile *store = ini_new();
    ini_set(store, "b", "k1", "v1");
    ini_set(store, "", "top", "t");
    ini_set(store, "a", "k", "x = y");
    ini_set(store, "b", "k2", "v2");
    ini_set(store, "b", "k1", "changed");
    ASSERT_EQ(ini_save("savedata/out.ini", store), 0);
    EXPECT_EQ(vektest::read_file(tree.pref() + "out.ini"), "[b]\nk1=changed\nk2=v2\ntop=t\n[a]\nk=x = y\n");
    ini_free(store);

    // An empty store still produces a file, of zero bytes. Saving into a folder that does not
    // exist returns -1.
    IniFile *empty = ini_new();
    ASSERT_EQ(ini_save("savedata/empty.ini", empty), 0);
    EXPECT_TRUE(vektest::file_exists(tree.pref() + "empty.ini"));
    EXPECT_EQ(vektest::read_file(tree.pref() + "empty.ini"), "");
    EXPECT_EQ(ini_save("savedata/no_folder/x.ini", empty), -1);
    ini_free(empty);
}

// Made before any named section, the unnamed one comes first with no header, and the file reads
// back to the same values.
TEST_F(IniFiles, KeysBeforeAnyHeaderAreWrittenFirstWithoutAHeader) {
    tree.start();
    IniFile *store = ini_new();
    ini_set(store, "", "a", "1");
    ini_set(store, "s", "b", "2");
    ASSERT_EQ(ini_save("savedata/top.ini", store), 0);
    ini_free(store);
    EXPECT_EQ(vektest::read_file(tree.pref() + "top.ini"), "a=1\n[s]\nb=2\n");
    IniFile *back = ini_load("savedata/top.ini");
    EXPECT_STREQ(ini_get(back, "", "a", nullptr), "1");
    EXPECT_STREQ(ini_get(back, "s", "b", nullptr), "2");
    ini_free(back);
}

// Thousands of keys in many sections, with the same key in every section, duplicates in another case
// and a section continued by a second header: every key stays in the place it was first met, the
// later duplicate's value wins, and each look-up finds its own section's value.
TEST_F(IniFiles, ManyKeysKeepTheirOrderAndEveryLookup) {
    // There are 20 sections of 300 numbered keys plus "shared". Key_k in Part_s holds s*300+k, so
    // Part_2's Key_7 is 607.
    constexpr int SECTIONS = 20, KEYS = 300;
    std::string text;
    for (int s = 0; s < SECTIONS; s++) {
        text += "[Part_" + std::to_string(s) + "]\n";
        for (int k = 0; k < KEYS; k++) text += "Key_" + std::to_string(k) + " = " + std::to_string(s * KEYS + k) + "\n";
        text += "shared = in " + std::to_string(s) + "\n";
    }
    // Even sections are reopened by an upper-case header that replaces KEY_7 and appends "added".
    // These headers fold onto the existing sections.
    for (int s = 0; s < SECTIONS; s += 2) {
        text += "[PART_" + std::to_string(s) + "]\nKEY_7 = replaced " + std::to_string(s) + "\nadded = late\n";
    }
    tree.write("system/big.ini", text);
    tree.start();
    IniFile *store = ini_load("system/big.ini");
    ASSERT_EQ(store->section_count, SECTIONS);
    for (int s = 0; s < SECTIONS; s++) {
        const IniSection &section = store->sections[s];
        const std::string name = "part_" + std::to_string(s);
        ASSERT_STREQ(section.name, name.c_str());
        const bool continued = s % 2 == 0;
        // Each section has 301 entries, or 302 if reopened: the replaced key_7 keeps its slot and
        // adds nothing.
        ASSERT_EQ(section.entry_count, KEYS + 1 + (continued ? 1 : 0)) << name;
        for (int k = 0; k < KEYS; k++) {
            const std::string key = "key_" + std::to_string(k);
            ASSERT_STREQ(section.entries[k].key, key.c_str()) << name;
            const std::string value =
                continued && k == 7 ? "replaced " + std::to_string(s) : std::to_string(s * KEYS + k);
            ASSERT_STREQ(ini_get(store, name.c_str(), key.c_str(), nullptr), value.c_str()) << name << "/" << key;
        }
        EXPECT_STREQ(section.entries[KEYS].key, "shared");
        EXPECT_EQ(std::string(ini_get(store, name.c_str(), "shared", nullptr)), "in " + std::to_string(s));
        if (continued) {
            EXPECT_STREQ(section.entries[KEYS + 1].key, "added");
        }
        EXPECT_STREQ(ini_get(store, name.c_str(), "added", "none"), continued ? "late" : "none");
        // Keys run from key_0 to key_299 and sections from part_0 to part_19, so these misses, and
        // the unnamed section that was never made, fall back.
        EXPECT_STREQ(ini_get(store, name.c_str(), "key_300", "none"), "none");
    }
    EXPECT_STREQ(ini_get(store, "part_20", "key_0", "none"), "none");
    EXPECT_STREQ(ini_get(store, "", "key_0", "none"), "none");

    // ini_set replaces the value at the key's existing index, 5 in part_3. An unknown section is
    // appended as section 20. The same key in part_4 keeps 4*300+5 = 1205.
    ini_set(store, "part_3", "key_5", "set");
    ini_set(store, "fresh", "key_5", "new");
    EXPECT_STREQ(ini_get(store, "part_3", "key_5", nullptr), "set");
    EXPECT_STREQ(store->sections[3].entries[5].value, "set");
    EXPECT_STREQ(ini_get(store, "fresh", "key_5", nullptr), "new");
    EXPECT_STREQ(ini_get(store, "part_4", "key_5", nullptr), std::to_string(4 * KEYS + 5).c_str());
    EXPECT_EQ(store->section_count, SECTIONS + 1);
    ini_free(store);
}

}  // namespace
