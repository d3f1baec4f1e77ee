// The built vek as a child process: the informational options, unknown options, fatal errors and
// hostile mods seen from outside (exit status, standard output and standard error).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_tree.h"
#include "engine/media/sound.h"
#include "tools/zip_forge.h"
#include "vektest.h"

namespace {

using vektest::ChildOptions;
using vektest::run_child;
using zipforge::Archive;

// A report of the address or the undefined-behaviour sanitizer, which may end the game with status 1.
bool has_sanitizer_report(const std::string &err) {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

#if defined(__SANITIZE_THREAD__)
constexpr bool THREAD_SANITIZED = true;  // the game runs many times slower
#else
constexpr bool THREAD_SANITIZED = false;
#endif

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
    // The options of a run whose peak memory is checked with expect_little_memory.
    ChildOptions measured() const {
        ChildOptions o = options();
        o.measure_peak = true;
        return o;
    }
    // Measured for a start that reads much and frees it again (tens of thousands of images, files of
    // megabytes read one after another): the address sanitizer keeps what is freed for a while, and
    // would count it many times over.
    ChildOptions measured_passing_through() const {
        ChildOptions o = measured();
        const char *asan = std::getenv("ASAN_OPTIONS");
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=16";
        return o;
    }
    // What the run showed besides still counts where the bound cannot be checked.
    std::string write_mod(const std::string &name, const std::string &bytes) const {
        const std::string path = home.file(name);
        vektest::write_file(path, bytes);
        return path;
    }
    // The game started with `mod`: it must end with `message` (fatal error 3 naming the mod when
    // none is given), at once and in little memory.
    void expect_refused(const std::string &mod, const std::string &message = "") const {
        SCOPED_TRACE(mod);
        ChildOptions o = measured();
        const auto r = run_child({"-w", mod}, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string expected = message.empty() ? "[Error] Could not load mod \"" + mod + "\".\n" : message;
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
        vektest::expect_little_memory(r);
    }
    // The game started with `mod`: it must play, its language screen speaking within `seconds`, in
    // little memory.
    void expect_played(const std::string &mod, double seconds = 90) const {
        SCOPED_TRACE(mod);
        ChildOptions o = measured();
        o.timeout_seconds = seconds + 10;
        vektest::quit_once_said(o, "English\n", seconds);
        const auto r = run_child({"-w", "-sr4", mod}, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("English\n"), std::string::npos) << "the language screen did not speak\n" << r.out;
        vektest::expect_little_memory(r);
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
// the game spin for ever at start-up without a window; now it ends with the scene list's error. A
// zip's folder entry in the file's place once read as an empty scene list.
TEST_F(VekProcess, AModWhoseSceneListCannotBeReadEndsWithItsError) {
    const std::string source = home.path() + "/mod";
    std::filesystem::create_directories(source + "/system");
    vektest::write_file(source + "/system/scenes", "# " + std::string(200, 'p') + "\nlevel one \"One\"\nend\n");
    const std::string zip = home.path() + "/damaged.zip";
    vektest::make_zip(source, zip);
    ASSERT_TRUE(vektest::damage_zip_entry(zip, "system/scenes"));
    const std::string folder = home.path() + "/folder_mod";
    std::filesystem::create_directories(folder + "/system/scenes/inside");
    zipforge::Archive entry;
    entry.entries = {zipforge::folder("system/scenes"), zipforge::stored("system/tweaks.ini", "[player]\n")};
    const std::string folder_entry = home.path() + "/folder_entry.vekm";
    vektest::write_file(folder_entry, zipforge::build(entry));

    for (const std::string &mod : {zip, folder, folder_entry}) {
        SCOPED_TRACE(mod);
        const auto r = run_child({"-w", mod}, options());
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("[Error] Could not read the scene list.\n"), std::string::npos) << r.err;
    }
}

// A folder named options.ini in the save folder reads as no settings file: the game starts with the
// defaults and quits when asked (it used to spin at start-up and ignore the request), and the folder
// stays.
TEST_F(VekProcess, ASettingsFileThatIsAFolderStartsAndQuitsWhenAsked) {
    const std::string options_ini = home.path() + "/.local/share/veltrano/tarvine/options.ini";
    std::filesystem::create_directories(options_ini + "/inside");
    ChildOptions o = options();
    vektest::quit_once_said(o, "English\n", 90);  // the language screen, the first without settings
    const auto r = run_child({"-w", "-sr4"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("English\n"), std::string::npos) << "the language screen did not speak\n" << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(options_ini + "/inside"));
}

TEST_F(VekProcess, FailingVideoStartIsFatalErrorSeven) {
    ChildOptions o = options();
    o.env["SDL_VIDEODRIVER"] = "no_such_driver";
    const auto r = run_child({"-w"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[Error] Could not start SDL.\n"), std::string::npos) << r.err;
}

// Hostile mods given to the game the way a player installs them: each zip whose directory lies (a
// stored entry of 2^63 bytes, a zip64 locator past its record, entries sharing one stream, data past
// the end), also one too large to be copied into memory, ends with "Could not load mod" naming its
// path and exit status 1, never a signal or a stall; so do a named pipe and a device given as a mod,
// at once. A data archive that lies is passed over for the seven data folders.
constexpr uint64_t HUGE_SIZE = uint64_t{1} << 63;

// A mod that patches the tuning file and adds a level, in zip64 form.
Archive mod64() {
    Archive a;
    a.zip64_end = true;
    a.entries = {zipforge::stored("system/tweaks.ini.patch", "[player]\njump = 1500\n"),
                 zipforge::deflated("levels/extra.vek", std::string(4000, 'x'))};
    for (auto &e : a.entries) e.zip64 = true;
    return a;
}

TEST_F(VekProcess, EachLyingDirectoryEndsWithFatalThreeNamingItsPath) {
    struct Shape {
        const char *file;
        Archive archive;
    };
    std::vector<Shape> shapes;
    Archive huge = mod64();
    huge.entries[0].claim_compressed = huge.entries[0].claim_uncompressed = HUGE_SIZE;
    shapes.push_back({"stored_2p63.vekm", huge});
    Archive past = mod64();
    past.locator_shift = 16;
    shapes.push_back({"locator_past.vekm", past});
    Archive shared = mod64();
    shared.entries.push_back(zipforge::deflated_zeros("levels/zeros.vek", 16 << 20));
    for (int i = 0; i < 34; i++) {
        auto copy = shared.entries[2];
        copy.name = "levels/copy" + std::to_string(i) + ".vek";
        copy.same_data_as = 2;
        shared.entries.push_back(copy);
    }
    shapes.push_back({"one_stream.vekm", shared});
    Archive beyond = mod64();
    beyond.entries[1].claim_compressed = 1 << 20;
    shapes.push_back({"data_beyond.vekm", beyond});
    // Too large to be copied: read from its file, and checked all the same.
    Archive large = huge;
    large.entries.insert(large.entries.begin(), zipforge::stored("music/padding.ogg", std::string(65 << 20, '\0')));
    large.entries.front().zip64 = true;
    shapes.push_back({"large_stored_2p63.vekm", large});

    for (const Shape &s : shapes) expect_refused(write_mod(s.file, zipforge::build(s.archive)));
}

// What a review of the zip reader tried, each the way a player installs a mod: PhysFS's own reader
// aborted on the first, looped for ever on the second, overflowed its stack on the chains of links,
// overran the start-up hash's buffer on the entry of 4 GiB and took 75 s over the 200,000 entries.
// Each now ends with fatal error 3 naming the mod, or with the scene list's error where only reading
// the list can tell, in seconds.
Archive chain_of_links(int count) {
    Archive a;
    a.entries.push_back(zipforge::symlink("system/scenes", "l0"));
    for (int i = 0; i < count; i++)
        a.entries.push_back(zipforge::symlink("l" + std::to_string(i), "l" + std::to_string(i + 1)));
    return a;
}

TEST_F(VekProcess, EachHostileArchiveEndsInSecondsWithItsErrorAndNeverASignal) {
    const std::string scene_error = "[Error] Could not read the scene list.\n";
    struct Shape {
        const char *file;
        std::string bytes;
        std::string message;  // empty: the mod's own error
    };
    std::vector<Shape> shapes;
    shapes.push_back({"locator_at_start.vekm", zipforge::locator_at_start(), ""});
    Archive link;
    link.entries = {zipforge::symlink("system/scenes", "a/.."), zipforge::stored("a/b", "b")};
    shapes.push_back({"link_up.vekm", zipforge::build(link), ""});
    shapes.push_back({"link_chain.vekm", zipforge::build(chain_of_links(40000)), ""});
    Archive chain_large = chain_of_links(40000);
    chain_large.entries.insert(chain_large.entries.begin(),
                               zipforge::stored("music/padding.ogg", std::string(65 << 20, 'p')));
    shapes.push_back({"link_chain_large.vekm", zipforge::build(chain_large), ""});
    Archive zeros;
    zeros.zip64_end = true;
    zeros.entries = {zipforge::deflated_zeros("system/scenes", uint64_t{4} << 30, false)};
    zeros.entries[0].zip64 = true;
    shapes.push_back({"scenes_4gib.vekm", zipforge::build(zeros), ""});
    Archive sound;
    sound.entries = {zipforge::deflated_zeros("sounds/jump.ogg", uint64_t{3} << 30, false)};
    shapes.push_back({"sound_3gib.vekm", zipforge::build(sound), ""});
    // A stream that says it holds a kilobyte and inflates on: read up to its kilobyte, then failed.
    Archive understated;
    understated.entries = {zipforge::deflated_zeros("system/scenes", uint64_t{1} << 30, false)};
    understated.entries[0].claim_uncompressed = 1000;
    understated.entries[0].claim_in_local = true;
    shapes.push_back({"scenes_understated.vekm", zipforge::build(understated), scene_error});
    Archive many;
    many.entries.push_back(zipforge::folder("system/scenes"));
    for (int i = 0; i < 200000; i++) many.entries.push_back(zipforge::stored("graphics/m/" + std::to_string(i), ""));
    shapes.push_back({"many_entries.vekm", zipforge::build(many), scene_error});

    for (const Shape &s : shapes) expect_refused(write_mod(s.file, s.bytes), s.message);
}

// A mod too large to hold in memory is read from its file while the game runs: rewritten in place by
// another program meanwhile, it gives failed reads, never a crash. The mod holds every shipped level
// and nothing else the game reads later, so the attract mode's first demo, which reads its level from
// it seconds after the start, must fail with that level's error (or, when the rewrite came before
// the mount had read the mod, with the mod's own). Playing on would mean that no read failed.
TEST_F(VekProcess, ALargeModRewrittenWhileTheGamePlaysGivesFailedReadsNeverACrash) {
    namespace fs = std::filesystem;
    Archive a;
    for (const auto &level : fs::directory_iterator(std::string(VEK_OUTPUT_DIR) + "/levels")) {
        if (level.path().extension() != ".vek") continue;
        a.entries.push_back(zipforge::deflated("levels/" + level.path().filename().string(),
                                               vektest::read_file(level.path().string())));
    }
    ASSERT_FALSE(a.entries.empty());
    a.entries.push_back(zipforge::stored("music/padding.ogg", std::string(65 << 20, 'p')));
    const std::string bytes = zipforge::build(a);
    std::mt19937 random(7);
    // The attract mode's first demo reads its level from the mod some seconds into the run: the
    // rewrite comes during the start, or well after it.
    for (double at : {0.1, 1.5}) {
        for (bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rewritten at " << at << " s" << (cut ? ", cut short" : ""));
            const std::string mod = write_mod("large.vekm", bytes);
            bool rewritten = false;
            ChildOptions o = options();
            o.watch = [&](int, double seconds) {
                if (!rewritten && seconds >= at) {
                    std::string garbage(cut ? bytes.size() / 2 : bytes.size(), '\0');
                    for (char &c : garbage) c = static_cast<char>(random());
                    std::fstream out(mod, std::ios::binary | std::ios::in | std::ios::out);
                    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
                    out.close();
                    if (cut) fs::resize_file(mod, garbage.size());
                    rewritten = true;
                }
                // The demo's level is read some seconds in, later under the sanitizers: the game
                // ends by itself once it fails; one that plays on is asked to quit in the end.
                return seconds < at + 40;
            };
            o.timeout_seconds = 90;
            const auto r = run_child({"--attract", "-ns", mod}, o);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, 1) << r.err;
            const bool level_failed = r.err.find("[Error] Could not load the level \"levels/") != std::string::npos;
            const bool mod_failed = r.err.find("[Error] Could not load mod \"" + mod + "\".\n") != std::string::npos;
            EXPECT_TRUE(level_failed || mod_failed) << r.err;
            EXPECT_FALSE(has_sanitizer_report(r.err)) << r.err;
        }
    }
}

// In a folder mod, a sound or a track larger than its kind's cap is not read at all (the game plays on
// without it), whether past the largest file the game takes or not: a title track of 200 MiB was
// once read whole, and a comment header that fills such a file costs libvorbis eleven times its
// size. A sound of exactly its cap, its stream followed by zeros, is read through on the way.
TEST_F(VekProcess, ASoundOrTrackPastItsCapIsNotRead) {
    namespace fs = std::filesystem;
    const std::string mod = home.file("loud");
    const std::string out = VEK_OUTPUT_DIR;
    struct File {
        const char *path;
        std::string head;
        uint64_t size;
    };
    const File files[] = {
        {"sounds/beep.ogg", "OggS", (uint64_t{256} << 20) + 1},
        {"sounds/jump.ogg", vektest::read_file(out + "/sounds/jump.ogg"), SOUND_FILE_SIZE_MAX},
        {"sounds/land.ogg", vektest::read_file(out + "/sounds/land.ogg"), SOUND_FILE_SIZE_MAX + 1},
        {"music/title.ogg", vektest::read_file(out + "/music/title.ogg"), uint64_t{200} << 20},
        {"music/menu.ogg", "OggS", (uint64_t{256} << 20) + 1},
    };
    for (const File &file : files) {
        ASSERT_FALSE(file.head.empty()) << file.path;
        fs::create_directories(fs::path(mod + "/" + file.path).parent_path());
        vektest::write_file(mod + "/" + file.path, file.head);
        fs::resize_file(mod + "/" + file.path, file.size);
    }
    ChildOptions o = measured();
    // The sounds are read at the start, the title's music for the title screen, which speaks its
    // first button.
    vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
    vektest::quit_once_said(o, "\nStart\n", 90);
    const auto r = run_child({"-w", "-sr4", mod}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << "the title screen did not speak\n" << r.out;
    vektest::expect_little_memory(r, 200 * 1024);
}

// What a mod costs is bounded by what it is: each of these small mods once took the game gigabytes,
// minutes or its stack (a name of 32,767 folders, four of 16,000; levels that inflate to 1.25 GiB
// together; a directory stated past the entry limit, by one end record or by many in a comment;
// entries packed in ways the game does not read). Each ends with fatal error 3 naming the mod, at once
// and in little memory.
std::string deep_name(const std::string &folder, size_t depth) {
    std::string name;
    for (size_t i = 0; i < depth; i++) name += folder + "/";
    return name + "x";
}

TEST_F(VekProcess, EachModThatWouldCostMoreThanItIsEndsWithFatalThreeAtOnce) {
    struct Shape {
        std::string file;
        std::string bytes;
    };
    std::vector<Shape> shapes;
    Archive deep;
    deep.entries = {zipforge::stored(deep_name("a", 32767), "")};
    shapes.push_back({"deep_name.vekm", zipforge::build(deep)});
    Archive four;
    for (const char *f : {"a", "b", "c", "d"}) four.entries.push_back(zipforge::stored(deep_name(f, 16000), ""));
    shapes.push_back({"four_deep_names.vekm", zipforge::build(four)});
    // Five shipped levels of 256 MiB of zeros each, 8.5 MB on disk.
    Archive levels;
    levels.zip64_end = true;
    for (const char *level : {"park_gate", "park_hill", "park_pond", "park_truck", "park_treetops"}) {
        levels.entries.push_back(
            zipforge::deflated_zeros("levels/" + std::string(level) + ".vek", uint64_t{256} << 20, false));
        levels.entries.back().zip64 = true;
    }
    shapes.push_back({"levels_of_zeros.vekm", zipforge::build(levels)});
    shapes.push_back(
        {"entries_past_the_limit.vekm", zipforge::stating_entries(zipforge::build(mod64()), (uint64_t{1} << 20) + 1)});
    Archive records = mod64();
    for (int i = 0; i < 17; i++) records.comment += zipforge::end_record(0xFFFF, 0, 0);
    shapes.push_back({"end_records_in_the_comment.vekm", zipforge::build(records)});
    for (const uint16_t method : {9, 12, 14, 93, 95, 99}) {
        Archive packed = mod64();
        packed.entries.push_back(zipforge::stored("system/scenes", "level park_gate \"Gate\"\nend\n"));
        packed.entries.back().method = method;
        shapes.push_back({"method_" + std::to_string(method) + ".vekm", zipforge::build(packed)});
    }
    for (const Shape &s : shapes) expect_refused(write_mod(s.file, s.bytes));
}

// Four levels of 256 MiB of zeros each, as much as an archive may inflate to: the start-up hashes read
// them through (a few seconds, a buffer at a time) and the game plays on, in little memory.
TEST_F(VekProcess, LevelsThatInflateToTheCapAreHashedInLittleMemoryAndTheGamePlays) {
    Archive levels;
    for (const char *level : {"park_gate", "park_hill", "park_pond", "park_truck"})
        levels.entries.push_back(
            zipforge::deflated_zeros("levels/" + std::string(level) + ".vek", uint64_t{256} << 20, false));
    expect_played(write_mod("levels_at_the_cap.vekm", zipforge::build(levels)), 110);
}

// Names as deep as a name may go, 510 of them with no folder in common: about a million folders, in
// memory that grows with the names' length, and the game plays.
TEST_F(VekProcess, ManyNamesOfTheLongestLengthMountInLittleMemory) {
    Archive deep;
    for (int i = 0; i < 510; i++) {
        std::string name = std::to_string(i + 1000) + "/";
        while (name.size() + 2 < 4096) name += "a/";
        deep.entries.push_back(zipforge::stored(name + "x", ""));
    }
    expect_played(write_mod("deep_names.vekm", zipforge::build(deep)));
}

// A level packed with bzip2 over a folder mod whose level of that name is a named pipe: the zip is
// refused at its mount, and the pipe below is never opened in its place (the start hung in that open).
TEST_F(VekProcess, AnEntryTheGameCannotReadOverAPipeBelowEndsWithFatalThreeAtOnce) {
    const std::string folder = home.file("folder_mod");
    std::filesystem::create_directories(folder + "/levels");
    ASSERT_EQ(mkfifo((folder + "/levels/park_gate.vek").c_str(), 0600), 0);
    Archive packed;
    packed.entries = {zipforge::stored("levels/park_gate.vek", "BZh91AY&SY")};
    packed.entries[0].method = 12;
    const std::string zip = write_mod("bzip2.vekm", zipforge::build(packed));
    ChildOptions o = options();
    o.timeout_seconds = 20;
    const auto r = run_child({"-w", folder, zip}, o);
    EXPECT_FALSE(r.timed_out) << "an open waited for the pipe";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("[Error] Could not load mod \"" + zip + "\".\n"), std::string::npos) << r.err;
}

// What other archivers write plays: Info-ZIP's zip with zip64 records for small files (-fz), which
// libzip's own consistency check refused, and Python's zipfile writing zip64 with data descriptors.
TEST_F(VekProcess, ModsOtherArchiversWriteArePlayed) {
    const std::string source = home.file("source");
    std::filesystem::create_directories(source + "/system");
    vektest::write_file(source + "/system/tweaks.ini.patch", "[player]\njump = 1500\n");
    const std::string script = "cd '" + source + "' && zip -q -fz -r ../fz.vekm . && cd .. && python3 - <<'END'\n"
        "import io, zipfile\n"
        "class Stream(io.RawIOBase):\n"
        "    def __init__(self): self.bytes = bytearray()\n"
        "    def writable(self): return True\n"
        "    def write(self, b): self.bytes += b; return len(b)\n"
        "out = Stream()\n"
        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    with z.open('system/tweaks.ini.patch', 'w', force_zip64=True) as f:\n"
        "        f.write(open('source/system/tweaks.ini.patch', 'rb').read())\n"
        "open('python.vekm', 'wb').write(out.bytes)\n"
        "END";
    ASSERT_EQ(std::system(script.c_str()), 0) << "zip and python3 make the mods";
    for (const char *mod : {"fz.vekm", "python.vekm"}) expect_played(home.file(mod));
}

// `head` followed by zeros up to `total` bytes, deflated: `head` as a stored block, the zeros as
// back-references, so hundreds of megabytes take a few kilobytes of the archive.
zipforge::Entry deflated_then_zeros(const std::string &name, const std::string &head, uint64_t total) {
    zipforge::Entry e = zipforge::deflated(name, head);
    if (head.size() > 0xFFFF) throw std::runtime_error("one stored block only");
    e.data[0] = 0;  // the stored block is not the last: the zeros follow
    e.data += zipforge::deflated_zeros(name, total - head.size(), false).data;
    e.uncompressed = total;
    e.crc = zipforge::crc32_then_zeros(e.crc, total - head.size());
    return e;
}

// Sound mods whose cost is far from their size, each given to the game as a player would (the game
// started in release builds with its address space bounded to 4 GB): sounds that inflate to 256 MiB
// each, of zeros or a real sound followed by zeros, all 72 sounds stating 256 MiB and holding four
// bytes, and a folder of six sparse 256 MiB sounds. Each sound plays or is its file's own failure,
// so the game plays on (an archive may also be refused whole, fatal 3 naming it): never a signal or
// a sanitizer report, in seconds, and under 400 MB. Every sound was once read whole before any was
// decoded (four of 256 MiB took 1 GB), and the sizes stated were reserved (19 GB, an uncaught
// allocation failure under the bound).
TEST_F(VekProcess, ASoundModCostsWhatItHoldsNotWhatItStatesOrInflatesTo) {
    namespace fs = std::filesystem;
    constexpr uint64_t SOUND_BYTES = uint64_t{256} << 20;
    const std::string jump = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/sounds/jump.ogg");
    ASSERT_FALSE(jump.empty());
    const char *const four[] = {"jump", "land", "hurt", "goal"};
    struct Shape {
        const char *name;
        std::string mod;
        bool archive;
    };
    std::vector<Shape> shapes;

    Archive zeros;
    for (const char *name : four)
        zeros.entries.push_back(zipforge::deflated_zeros(std::string("sounds/") + name + ".ogg", SOUND_BYTES, false));
    shapes.push_back({"four sounds of zeros", write_mod("zeros.vekm", zipforge::build(zeros)), true});

    Archive padded;
    for (const char *name : four)
        padded.entries.push_back(deflated_then_zeros(std::string("sounds/") + name + ".ogg", jump, SOUND_BYTES));
    shapes.push_back({"four real sounds padded with zeros", write_mod("padded.vekm", zipforge::build(padded)), true});

    Archive stating;
    for (const char *name : sound_names) {
        zipforge::Entry e = zipforge::deflated(std::string("sounds/") + name + ".ogg", "OggS");
        e.claim_uncompressed = SOUND_BYTES;
        e.claim_in_local = true;
        stating.entries.push_back(e);
    }
    shapes.push_back({"72 sounds stating 256 MiB", write_mod("stating.vekm", zipforge::build(stating)), true});

    const std::string folder = home.file("sparse");
    for (const char *name : {"jump", "land", "hurt", "goal", "beep", "ok"}) {
        const std::string path = folder + "/sounds/" + name + ".ogg";
        vektest::write_file(path, jump);
        fs::resize_file(path, SOUND_BYTES);
    }
    shapes.push_back({"a folder of six sparse sounds", folder, false});

    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        ChildOptions o = measured();
        std::vector<std::string> args = {"-w", "-sr4", shape.mod};
        if (vektest::address_space_is_measurable()) {
            o.program = "/bin/sh";
            args.insert(args.begin(), {"-c", "ulimit -v 4000000 && exec \"$0\" \"$@\"", VEK_BINARY});
        }
        vektest::quit_once_said(o, "English\n", 60);
        const auto r = run_child(args, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_FALSE(has_sanitizer_report(r.err)) << r.err;
        vektest::expect_little_memory(r);
        if (r.status == 1 && shape.archive) {
            EXPECT_NE(r.err.find("[Error] Could not load mod \"" + shape.mod + "\".\n"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("English\n"), std::string::npos) << "the language screen did not speak\n" << r.out;
    }
}

// A zip64 archive of empty files with six-byte names whose central directory is `size` bytes, and
// nothing else: the smallest entries, which cost libzip the most for their size.
std::string directory_of_empty_files(uint64_t size) {
    std::string bytes;
    bytes.reserve(size + 200);
    uint64_t count = 0;
    for (; bytes.size() + 46 + 6 <= size; count++) {
        // The last name takes what is left short of another entry.
        const size_t extra = size - bytes.size() < 2 * (46 + 6) ? size - bytes.size() - 46 - 6 : 0;
        std::string name(6, 'a');
        for (uint64_t k = 0, n = count; k < 6; k++, n /= 26) name[k] = static_cast<char>('a' + n % 26);
        name += std::string(extra, 'x');
        zipforge::put32(bytes, 0x02014b50);
        zipforge::put16(bytes, 0x031E);
        zipforge::put16(bytes, 20);
        bytes += std::string(20, '\0');
        zipforge::put16(bytes, name.size());
        bytes += std::string(8, '\0');
        zipforge::put32(bytes, 0x81A40000u);
        zipforge::put32(bytes, 0);
        bytes += name;
    }
    const uint64_t directory = bytes.size();
    bytes += zipforge::zip64_end_record(count, directory, 0) + zipforge::zip64_locator(directory);
    return bytes + zipforge::end_record(0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

// What libzip builds from a mod's directory is bounded by the directory's size, read from the end
// records before libzip parses any: a directory as large as may be (16 MiB) of the smallest entries
// plays in little memory; 257 entries with extra fields of 65,532 bytes each (four zero bytes a
// field: a field for libzip to keep each) are refused at once. What the names imply is counted before
// the tree is built: 1,024 names each 1,023 folders deep are refused at once. And an end record inside
// an entry is not the directory: a mod whose last entry is a stored empty zip plays.
TEST_F(VekProcess, WhatAModsDirectoryCostsIsBoundedBeforeItIsRead) {
    expect_played(write_mod("directory_at_the_cap.vekm", directory_of_empty_files(uint64_t{16} << 20)));
    Archive extras;
    for (int i = 0; i < 257; i++) {
        extras.entries.push_back(zipforge::stored("e" + std::to_string(i), ""));
        extras.entries.back().central_extra.assign(65532, '\0');
    }
    const std::string past = home.file("extra_fields.vekm");
    vektest::write_sparse(past, zipforge::build(extras));
    expect_refused(past);
    Archive deep;
    for (int i = 0; i < 1024; i++) deep.entries.push_back(zipforge::stored(std::to_string(i) + "/" + deep_name("a", 1022), ""));
    expect_refused(write_mod("deep_names_past_the_limit.vekm", zipforge::build(deep)));
    Archive empty_zip;
    empty_zip.entries = {zipforge::stored("system/tweaks.ini.patch", "[player]\njump = 1500\n"),
                         zipforge::stored("extra/empty.zip", zipforge::end_record(0, 0, 0))};
    expect_played(write_mod("empty_zip_last.vekm", zipforge::build(empty_zip)));
}

// libzip's own index of a mod's names takes no key: 131,072 names of one value under its hash (blocks
// of "Aa" and "B@", which add the same to it) kept the title away for a minute. Such a mod is refused
// at once, and as many plain names play.
TEST_F(VekProcess, NamesThatWouldPileUpInTheZipLibrarysIndexAreRefusedAndPlainOnesPlay) {
    constexpr int BLOCKS = 17;
    Archive crafted, plain;
    crafted.zip64_end = plain.zip64_end = true;  // more entries than the end record's 16 bits hold
    for (uint32_t i = 0; i < (uint32_t{1} << BLOCKS); i++) {
        std::string name;
        for (int b = 0; b < BLOCKS; b++) name += (i >> b) & 1 ? "Aa" : "B@";
        crafted.entries.push_back(zipforge::stored(name, ""));
        plain.entries.push_back(zipforge::stored("plain/" + std::to_string(i + 1000000), ""));
    }
    expect_refused(write_mod("crafted_names.vekm", zipforge::build(crafted)));
    expect_played(write_mod("plain_names.vekm", zipforge::build(plain)));
}

// A mod file is held in memory once however it is named, and the copies of mods together are
// bounded: ten hard links of one 63 MiB mod (a stored entry of zeros, sparse on disk) mount once,
// and of seven such mods of their own the first are copied and the rest read from their files. The
// game plays in little memory either way, the links in a copy less than the separate mods (of which
// the copies' share holds two): a second copy of the links' file would take them as high.
TEST_F(VekProcess, ModsAreCopiedOnceEachAndWithinTheirShareTogether) {
    constexpr uint64_t SIZE = uint64_t{63} << 20;
    Archive zeros;
    zeros.entries.push_back(zipforge::stored_zeros("extra/zeros.bin", SIZE));
    const std::string bytes = zipforge::build(zeros);
    std::vector<std::string> links = {home.file("zeros.vekm")}, apart;
    vektest::write_sparse(links[0], bytes);
    for (int i = 1; i < 10; i++) {
        links.push_back(home.file("link" + std::to_string(i) + ".vekm"));
        std::filesystem::create_hard_link(links[0], links.back());
    }
    for (int i = 0; i < 7; i++) {
        apart.push_back(home.file("apart" + std::to_string(i) + ".vekm"));
        vektest::write_sparse(apart.back(), bytes);
    }
    long peak_kb[2] = {};
    int run = 0;
    for (const auto *mods : {&links, &apart}) {
        SCOPED_TRACE(mods->size());
        ChildOptions o = measured();
        vektest::quit_once_said(o, "English\n", 60);
        std::vector<std::string> args = {"-w", "-sr4"};
        args.insert(args.end(), mods->begin(), mods->end());
        const auto r = run_child(args, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("English\n"), std::string::npos) << "the language screen did not speak\n" << r.out;
        vektest::expect_little_memory(r);
        peak_kb[run++] = r.peak_resident_kb;
    }
    if (vektest::resident_size_is_measurable()) {
        EXPECT_LT(peak_kb[0] + static_cast<long>(SIZE >> 10) / 2, peak_kb[1]) << "the links' file was copied again";
    }
}

// What start-up builds from mods within every stated limit, as modders would make them: the game
// reaches the title in seconds and in little memory. Each once took minutes or gigabytes: a folder of
// names listed out of order (each inserted into a sorted array), each of many frames looking its image
// up through every sprite of its set, a sparse 100 GB level hashed whole, sounds of near silence
// decoded to hundreds of megabytes, an animation of a frame per ten-byte line, a tuning overlay of
// millions of keys. Two starts: the archives, then one folder of the rest.
TEST_F(VekProcess, WhatModsMakeTheGameBuildIsBoundedAndTheTitleComesAtOnce) {
    if (THREAD_SANITIZED) GTEST_SKIP() << "the title cannot come in seconds under ThreadSanitizer";
    namespace fs = std::filesystem;
    const std::string out = VEK_OUTPUT_DIR;
    Archive names;
    for (int i = 200000; i > 0; i--) names.entries.push_back(zipforge::stored("graphics/cursor/" + std::to_string(i), ""));
    // Within the animation's cap, 90,000 frames naming a sprite that is not there.
    const std::string png = vektest::read_file(out + "/graphics/cursor/arrow.png");
    ASSERT_FALSE(png.empty());
    Archive sprites;
    for (int i = 0; i < 20000; i++) sprites.entries.push_back(zipforge::stored("graphics/title/s" + std::to_string(i) + ".png", png));
    std::string missing = "walk\n";
    for (int i = 0; i < 90000; i++) missing += "- zz 0 0 1\n";
    sprites.entries.push_back(zipforge::deflated("graphics/title/animation", missing));

    const std::string folder = home.file("heavy");
    vektest::write_file(folder + "/levels/park_gate.vek", "");
    fs::resize_file(folder + "/levels/park_gate.vek", uint64_t{100} << 30);
    const std::string silence = vektest::read_file(out + "/testdata/audio/long_silence.ogg");
    ASSERT_FALSE(silence.empty());
    for (int i = 0; i < 16; i++) vektest::write_file(folder + "/sounds/" + sound_names[i] + ".ogg", silence);
    std::string frames = "walk\n";
    for (uint64_t i = 0; i < (uint64_t{128} << 20) / 10; i++) frames += "- a 0 0 1\n";
    vektest::write_file(folder + "/graphics/cursor/animation", frames);
    std::string keys = "[player]\n";
    for (int i = 0; i < 4000000; i++) keys += "k" + std::to_string(i) + "=1\n";
    vektest::write_file(folder + "/system/tweaks.ini.patch", keys);

    vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
    const std::vector<std::vector<std::string>> starts = {
        {"-w", "-sr4", write_mod("names.vekm", zipforge::build(names)), write_mod("sprites.vekm", zipforge::build(sprites))},
        {"-w", "-sr4", folder},
    };
    for (const auto &args : starts) {
        SCOPED_TRACE(args.back());
        ChildOptions o = measured_passing_through();
        vektest::quit_once_said(o, "\nStart\n", 90);
        const auto r = run_child(args, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << "the title screen did not speak\n" << r.out;
        vektest::expect_little_memory(r);
    }
}

// Work that a mod once made the game do again for every line or every mod, all in one run: a
// charset naming its page on every line (each line decoded the page anew: no title after minutes),
// levels and a tuning file with its overlay under a hundred mods (each mod hashed every level and
// read the tuning file again), and a theme's tile map under a chain of twenty overlays of keys of
// their own (each level of the chain was merged into every one above it, and all were held at once). The demo that attract
// mode plays loads that theme: its level speaks the health line within seconds, in little memory.
TEST_F(VekProcess, WorkAModRepeatsIsDoneOnceAndTheDemoLevelComesAtOnce) {
    namespace fs = std::filesystem;
    const std::string out = VEK_OUTPUT_DIR;
    const std::string mod = home.file("once");
    const std::string charset = vektest::read_file(out + "/graphics/font/charset");
    ASSERT_FALSE(charset.empty());
    ASSERT_TRUE(vektest::file_exists(out + "/graphics/font/main.png"));
    std::string repeated;
    while (repeated.size() + charset.size() + 5 <= (1u << 20)) repeated += "main\n";
    vektest::write_file(mod + "/graphics/font/charset", repeated + charset);

    auto keys = [](const std::string &head, size_t size, const std::string &prefix = "k") {
        std::string text = head;
        for (int i = 0; text.size() + 24 < size; i++) text += prefix + std::to_string(i) + "=" + std::to_string(i) + "\n";
        return text;
    };
    const std::string tweaks = vektest::read_file(out + "/system/tweaks.ini");
    ASSERT_FALSE(tweaks.empty());
    vektest::write_file(mod + "/system/tweaks.ini", keys(tweaks + "\n[padding]\n", 2u << 20));
    vektest::write_file(mod + "/system/tweaks.ini.patch", keys("[padding]\n", 2u << 20));
    // Not the demo's own level (park_hill), which would end the start with the level's error.
    for (const char *level : {"park_gate", "park_pond", "park_truck", "park_treetops"}) {
        const std::string path = mod + "/levels/" + level + ".vek";
        vektest::write_file(path, "");
        fs::resize_file(path, uint64_t{32} << 20);
    }
    ASSERT_TRUE(vektest::file_exists(out + "/graphics/level_park/tiles"));
    std::string link = mod + "/graphics/level_park/tiles";
    for (int depth = 0; depth < 20; depth++) {
        link += ".patch";
        vektest::write_file(link, keys("", 1u << 20, "d" + std::to_string(depth) + "_"));
    }

    vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
    std::vector<std::string> args = {"-w", "-sr4", "-av", "-ns", "--attract", mod};
    for (int i = 0; i < 99; i++) {
        args.push_back(home.file("tiny" + std::to_string(i)));
        vektest::write_file(args.back() + "/extra/tiny", "");
    }
    ChildOptions o = measured_passing_through();
    vektest::quit_once_said(o, "Health: ", 40);
    const auto r = run_child(args, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Health: "), std::string::npos) << "the demo level did not start\n" << r.out;
    vektest::expect_little_memory(r);
}

TEST_F(VekProcess, APipeOrADeviceIsNoModAndEndsTheStartAtOnce) {
    const std::string pipe = home.file("pipe.vekm");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    expect_refused(pipe);
    expect_refused("/dev/null");
}

TEST_F(VekProcess, ASoundZip64ModIsPlayed) {
    ChildOptions o = options();
    vektest::quit_once_said(o, "English\n", 90);
    const auto r = run_child({"-w", "-sr4", write_mod("sound.vekm", zipforge::build(mod64()))}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("English\n"), std::string::npos) << "the language screen did not speak\n" << r.out;
}

// A copy of the game beside the shipped data folders and a data archive it must not trust: one whose
// directory lies, and one that aborted PhysFS's own reader.
TEST_F(VekProcess, ARefusedDataArchiveFallsBackToTheSevenFolders) {
    namespace fs = std::filesystem;
    vektest::TempDir game;
    fs::copy_file(VEK_BINARY, game.file("vek"));
    fs::permissions(game.file("vek"), fs::perms::owner_all);
    for (const char *folder : {"cutscenes", "graphics", "languages", "levels", "music", "sounds", "system"}) {
        fs::create_directory_symlink(std::string(VEK_OUTPUT_DIR) + "/" + folder, game.file(folder));
    }
    Archive lying = mod64();
    lying.entries[0].claim_compressed = lying.entries[0].claim_uncompressed = HUGE_SIZE;
    ChildOptions o = options();
    o.program = game.file("vek");
    vektest::ChildResult r;
    for (const std::string &archive : {zipforge::build(lying), zipforge::locator_at_start()}) {
        vektest::write_file(game.file("tarvine.dat"), archive);
        r = run_child({"--version"}, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1.30\n");
    }

    // Without the folders the game has no data at all.
    fs::remove(game.file("music"));
    r = run_child({"--version"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "[Error] Could not load game assets.\n");
}

}  // namespace
