// Start-up's threaded loading of the sound table against sound_load one sound at a time, over a data
// folder with good, cut-short, broken, padded, oversized and missing sounds, at several thread counts
// and in the beeper mode; sound_get waits for the decoding. What the load costs: no file held whole,
// no size an archive states taken as a reservation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "tests/engine/core/data_tree.h"
#include "tools/zip_forge.h"
#include "vektest.h"

namespace {

std::string shipped_sound(const char *name) {
    return vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/sounds/" + name + ".ogg");
}

std::string sound_path(int id) { return std::string("sounds/") + sound_names[id] + ".ogg"; }

void free_table() {
    for (int i = 0; i < SND_COUNT; ++i) sound_free(sound_get(i));
}

void expect_same(const Sound &want, const Sound &got, const char *name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.step, want.step);
    EXPECT_EQ(got.flags, want.flags);
    ASSERT_EQ(got.samples == nullptr, want.samples == nullptr);
    if (!want.samples) return;
    const size_t channels = (want.flags & SOUND_TWO_CHANNELS) ? 2 : 1;
    EXPECT_EQ(std::memcmp(got.samples, want.samples, want.frames * channels * sizeof(int16_t)), 0);
}

struct Expected {
    int id;
    bool decodes;
};

// Over the tree as mounted: the table loaded on 1, 3 and every processor's threads, at once or in the
// background, with and without the beeper mode, against sound_load of every sound one by one; the
// sounds named decode or stay missing one by one as said.
void expect_threaded_table_matches(const std::vector<Expected> &expected) {
    for (const bool beeper : {false, true}) {
        settings.extra_modes = beeper ? EXTRA_BEEPER : 0;
        std::vector<Sound> want(SND_COUNT);
        for (int i = 0; i < SND_COUNT; ++i) sound_load(sound_path(i).c_str(), &want[i]);
        for (const Expected &e : expected)
            EXPECT_EQ(want[e.id].samples != nullptr, e.decodes) << sound_names[e.id] << (beeper ? ", beeper" : "");

        for (const int threads : {1, 3, 0}) {
            for (const bool in_background : {false, true}) {
                SCOPED_TRACE(std::string(beeper ? "beeper, " : "") + std::to_string(threads) + " threads" +
                             (in_background ? ", in the background" : ""));
                if (in_background)
                    sound_load_start(threads);
                else
                    sound_load_all(threads);
                for (int i = 0; i < SND_COUNT; ++i) expect_same(want[i], *sound_get(i), sound_names[i]);
                free_table();
            }
        }
        for (Sound &s : want) sound_free(&s);
    }
    settings.extra_modes = 0;
}

TEST(SoundLoadAll, ThreadedTableMatchesLoadingOneByOne) {
    app_note_main_thread();
    vektest::DataTree tree;
    for (const char *name : {"jump", "logo", "goal", "hurt", "cheat"}) tree.write(std::string("sounds/") + name + ".ogg", shipped_sound(name));
    tree.write("sounds/fall.ogg", shipped_sound("big_explosion").substr(0, 3000));  // cut short
    tree.write("sounds/crash.ogg", "OggS but nothing after it");                     // broken
    // A good sound followed by zeros up to a sound file's cap, which the decoder searches for a next
    // stream.
    tree.write("sounds/land.ogg", shipped_sound("land"));
    std::filesystem::resize_file(tree.base() + "/sounds/land.ogg", SOUND_FILE_SIZE_MAX);
    // A good sound in a file larger than that: missing.
    tree.write("sounds/shoot.ogg", shipped_sound("shoot"));
    std::filesystem::resize_file(tree.base() + "/sounds/shoot.ogg", SOUND_FILE_SIZE_MAX + 1);
    tree.start();
    expect_threaded_table_matches({{SND_JUMP, true}, {SND_LOGO, true}, {SND_CRASH, false}, {SND_SKID, false},
                                   {SND_LAND, true}, {SND_SHOOT, false}});
}

// The same with the sounds in a zip mod, whose entries the threads read at once from one archive;
// one entry's stream ends before the size it states, so its read fails.
TEST(SoundLoadAll, ThreadedTableFromAnArchiveMatchesLoadingOneByOne) {
    app_note_main_thread();
    vektest::DataTree tree;
    tree.start();
    zipforge::Archive mod;
    for (const char *name : {"jump", "logo", "goal", "hurt", "cheat", "land", "beep", "ok"})
        mod.entries.push_back(zipforge::deflated(std::string("sounds/") + name + ".ogg", shipped_sound(name)));
    mod.entries.push_back(zipforge::stored("sounds/fall.ogg", shipped_sound("big_explosion").substr(0, 3000)));
    zipforge::Entry short_stream = zipforge::deflated("sounds/crash.ogg", shipped_sound("crash"));
    short_stream.claim_uncompressed = short_stream.uncompressed + 4096;
    short_stream.claim_in_local = true;
    mod.entries.push_back(short_stream);
    const std::string zip = tree.root() + "/sounds.vekm";
    vektest::write_file(zip, zipforge::build(mod));
    vfs_add_mod(zip.c_str());
    vfs_mount_mods();
    expect_threaded_table_matches({{SND_JUMP, true}, {SND_LOGO, true}, {SND_OK, true}, {SND_CRASH, false},
                                   {SND_SKID, false}});
}

// Ten sounds and a budget of all sounds set just above or inside their total: the table decoded on
// eight threads, again and again, keeps the sounds one thread keeps in table order. Within the
// budget every one decodes; past it the first that does not fit fails, and a later one that still
// fits decodes, on every run. (Each decoder once held back its next doubling: on eight threads, 12
// of 20 runs within the budget lost sounds.)
TEST(SoundLoadAll, TheBudgetKeepsTheSameSoundsOnAnyNumberOfThreads) {
    app_note_main_thread();
    settings.extra_modes = 0;
    vektest::DataTree tree;
    // The ids in table order; the third is the largest, the sixth one of the smallest.
    const int ids[] = {SND_JUMP, SND_HURT, SND_BIG_EXPLOSION, SND_GOAL, SND_SHOOT,
                       SND_BEEP, SND_OK, SND_CANCEL, SND_LOGO, SND_CHEAT};
    for (const int id : ids) tree.write(sound_path(id), shipped_sound(sound_names[id]));
    tree.start();
    free_table();
    const uint64_t before = sound_samples_held();
    std::vector<uint64_t> samples;
    for (const int id : ids) {
        Sound s{};
        sound_load(sound_path(id).c_str(), &s);
        ASSERT_NE(s.samples, nullptr) << sound_names[id];
        samples.push_back(sound_samples_held() - before);
        sound_free(&s);
    }
    uint64_t total = 0;
    for (const uint64_t n : samples) total += n;
    const uint64_t first_two = samples[0] + samples[1];
    ASSERT_GT(samples[2], samples[5] * 2);

    struct Row {
        const char *name;
        uint64_t budget;
    };
    const Row rows[] = {
        {"7% above the total", total + total * 7 / 100},
        {"the first two and a little more than the sixth", first_two + samples[5] + samples[5] / 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sound_set_samples_budget(before + row.budget);
        sound_load_all(1);
        std::vector<bool> kept;
        for (const int id : ids) kept.push_back(sound_get(id)->samples != nullptr);
        free_table();
        if (row.budget > total) {
            EXPECT_EQ(kept, std::vector<bool>(10, true));
        } else {
            EXPECT_TRUE(kept[0] && kept[1] && !kept[2] && kept[5]);
        }
        for (int run = 0; run < 20; ++run) {
            sound_load_all(8);
            for (size_t i = 0; i < 10; ++i)
                EXPECT_EQ(sound_get(ids[i])->samples != nullptr, kept[i]) << sound_names[ids[i]] << ", run " << run;
            EXPECT_LE(sound_samples_held(), before + row.budget);
            free_table();
        }
    }
    sound_set_samples_budget(0);
}

TEST(SoundLoadAll, AQuitWhileDecodingWaitsAndFreesEverySound) {
    app_note_main_thread();
    vektest::DataTree tree;
    tree.write("sounds/logo.ogg", shipped_sound("logo"));
    tree.start();
    settings.extra_modes = 0;
    sound_load_start(0);
    // audio_quit frees the table through sound_get, which waits for the threads first.
    audio_quit();
    for (int i = 0; i < SND_COUNT; ++i) EXPECT_EQ(sound_record(i)->samples, nullptr) << sound_names[i];
}

// The process's resident size (VmRSS) or its peak (VmHWM) in kB, from /proc/self/status.
long status_kb(const std::string &field) {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (word == field + ":") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

// Sets the peak back to what the process holds now; false where the kernel does not allow it.
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear) && status_kb("VmHWM") <= status_kb("VmRSS") + 1024;
}

// Every sound a shipped sound followed by zeros up to a sound file's cap, which the decoder reads
// through: the table decodes as one sound at a time does, and the load's peak stays far below the
// files together, whatever the number of threads; holding the files whole took all at once.
TEST(SoundLoadAll, NoSoundFileIsHeldWhole) {
    app_note_main_thread();
    settings.extra_modes = 0;
    vektest::DataTree tree;
    for (int id = 0; id < SND_COUNT; ++id) {
        tree.write(sound_path(id), shipped_sound(sound_names[id]));
        std::filesystem::resize_file(tree.base() + "/" + sound_path(id), SOUND_FILE_SIZE_MAX);
    }
    tree.start();
    std::vector<Sound> want(SND_COUNT);
    for (int id = 0; id < SND_COUNT; ++id) {
        sound_load(sound_path(id).c_str(), &want[id]);
        ASSERT_NE(want[id].samples, nullptr) << sound_names[id];
    }
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        if (!reset_peak()) GTEST_SKIP() << "the peak resident size cannot be reset here";
        const long before = status_kb("VmRSS");
        sound_load_all(threads);
        const long grown_kb = status_kb("VmHWM") - before;
        EXPECT_LT(grown_kb, 32 * 1024);
        for (int id = 0; id < SND_COUNT; ++id) expect_same(want[id], *sound_get(id), sound_names[id]);
        free_table();
    }
    for (Sound &s : want) sound_free(&s);
}

// A mod whose sounds each state 192 MiB and hold four bytes, loaded with 64 MiB of room to grow:
// each sound is missing, and the load reserves nothing by what the archive states (it once reserved
// each file's stated size and died of the allocation).
TEST(SoundLoadAll, ASizeAnArchiveStatesIsNoReservation) {
    app_note_main_thread();
    settings.extra_modes = 0;
    vektest::DataTree tree;
    tree.start();
    std::vector<std::string> names;
    for (const int id : {SND_JUMP, SND_LOGO, SND_CHEAT}) names.push_back(sound_path(id));
    vektest::mount_overstating_mod(tree.root() + "/overstated.vekm", names, "OggS", uint64_t{192} << 20);
    const int result = vektest::run_with_headroom(64 << 20, [] {
        sound_load_all(1);
        for (const int id : {SND_JUMP, SND_LOGO, SND_CHEAT})
            if (sound_get(id)->samples) return 99;
        return 0;
    });
    EXPECT_EQ(result, 0) << "99: a sound decoded, 121: an allocation thrown, -1: a crash";
}

}  // namespace
