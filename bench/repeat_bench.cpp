// Work that a mod or a long text once made the game do again and again, each beside the way it was:
// the reader's glyph words for a 1 MiB message said again (every frame of a cutscene says it) beside
// one said for the first time; an animation found by name in a set of 40,000 through the set's index
// beside the walk through its frames; a chain of eight overlays merged straight into its base beside
// the floor of reading the same files' lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "engine/core/vfs.h"
#include "engine/media/reader.h"
#include "engine/media/sprite.h"
#include "shipped_data.h"

namespace {

constexpr int BENCH_ANIMATIONS = 40000;
constexpr int BENCH_OVERLAYS = 8;
constexpr int BENCH_OVERLAY_KEYS = 20000;
constexpr const char *BENCH_SET = "graphics/bench_repeat";
constexpr const char *BENCH_TILES = "graphics/bench_repeat/tiles";

void write(const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder mod holding the set's script and the overlay chain, mounted once.
void mount_repeat_mod() {
    static bool mounted = false;
    if (mounted) return;
    mounted = true;
    bench_mount_shipped_data();
    static const std::string mod = std::string(std::getenv("HOME")) + "/repeat_mod";
    std::string script;
    for (int i = 0; i < BENCH_ANIMATIONS; i++) script += "a" + std::to_string(i) + "\n- x 0 0 1\n";
    write(mod + "/" + BENCH_SET + "/animation", script);
    std::string path = mod + "/" + BENCH_TILES;
    for (int depth = 0; depth <= BENCH_OVERLAYS; depth++) {
        std::string keys = "[tiles]\n";
        for (int k = 0; k < BENCH_OVERLAY_KEYS; k++) keys += "key_" + std::to_string(k) + " = " + std::to_string(depth) + "\n";
        write(path, keys);
        path += ".patch";
    }
    vfs_add_mod(mod.c_str());
    vfs_mount_mods();
}

std::string message(char fill) {
    std::string text(1 << 20, fill);
    for (size_t i = 0; i < text.size(); i += 64) text.replace(i, 3, "\xE2\x86\x91");
    return text;
}

void BM_ReaderSayRepeated(benchmark::State &state) {
    text_table[TEXT_READER_UP] = "up";
    const std::string text = message('a');
    for (auto _ : state) {
        reader_say(text.c_str());
        benchmark::DoNotOptimize(reader_pending_text());
    }
    reader_free_pending();
}
BENCHMARK(BM_ReaderSayRepeated)->Unit(benchmark::kMicrosecond);

// Two messages in turn: each say is a new text, walked for its glyphs as every say once was.
void BM_ReaderSayNew(benchmark::State &state) {
    text_table[TEXT_READER_UP] = "up";
    const std::string texts[2] = {message('a'), message('b')};
    int turn = 0;
    for (auto _ : state) {
        reader_say(texts[turn ^= 1].c_str());
        benchmark::DoNotOptimize(reader_pending_text());
    }
    reader_free_pending();
}
BENCHMARK(BM_ReaderSayNew)->Unit(benchmark::kMicrosecond);

// The names looked up, spread over the whole set.
constexpr int LOOKUPS = 64;

// The set of many animations, and the names to look up in it.
SpriteSet *load_lookups(std::string (&names)[LOOKUPS]) {
    mount_repeat_mod();
    for (int i = 0; i < LOOKUPS; i++) names[i] = "a" + std::to_string(i * (BENCH_ANIMATIONS / LOOKUPS));
    return spriteset_load(BENCH_SET);
}

void BM_AnimFindIndexed(benchmark::State &state) {
    std::string names[LOOKUPS];
    SpriteSet *set = load_lookups(names);
    for (auto _ : state) {
        for (const std::string &name : names) benchmark::DoNotOptimize(spriteset_find_anim(set, name.c_str()));
    }
    spriteset_free(set);
}
BENCHMARK(BM_AnimFindIndexed)->Unit(benchmark::kMicrosecond);

void BM_AnimFindWalk(benchmark::State &state) {
    std::string names[LOOKUPS];
    SpriteSet *set = load_lookups(names);
    for (auto _ : state) {
        for (const std::string &name : names) {
            const AnimFrame *found = nullptr;
            for (const AnimFrame *f = set->frames; f && !found; f = f->set_next)
                if (f->name && std::strcmp(f->name, name.c_str()) == 0) found = f;
            benchmark::DoNotOptimize(found);
        }
    }
    spriteset_free(set);
}
BENCHMARK(BM_AnimFindWalk)->Unit(benchmark::kMicrosecond);

void BM_IniOverlayChain(benchmark::State &state) {
    mount_repeat_mod();
    for (auto _ : state) {
        IniFile *store = ini_load(BENCH_TILES);
        benchmark::DoNotOptimize(store->sections);
        state.PauseTiming();
        ini_free(store);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IniOverlayChain)->Unit(benchmark::kMillisecond);

void BM_IniReadLinesChain(benchmark::State &state) {
    mount_repeat_mod();
    for (auto _ : state) {
        size_t total = 0;
        std::string path = BENCH_TILES;
        for (int depth = 0; depth <= BENCH_OVERLAYS; depth++, path += ".patch") {
            FileHandle *h = file_open_game(path.c_str(), FILE_READ);
            while (char *line = file_read_line(h)) {
                total += line[0];
                std::free(line);
            }
            file_close(h);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_IniReadLinesChain)->Unit(benchmark::kMillisecond);

}  // namespace
