// Loading a large INI file (a tuning patch of 100,000 keys in 100 sections) beside the floor: reading
// the same file's lines through the same file layer and dropping them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/ini.h"
#include "engine/core/vfs.h"
#include "shipped_data.h"

namespace {

constexpr int INI_SECTIONS = 100;
constexpr int INI_KEYS_PER_SECTION = 1000;
constexpr const char *INI_PATH = "savedata/bench_100k.ini";

// The static flag writes the file once per process. The result is 100 section headers, each
// followed by 1000 lines such as "  Key_00003 = value 21 of section 2". Any failure to open or
// write aborts, since both benchmarks read this file.
void write_big_ini() {
    static bool written = false;
    if (written) return;
    written = true;
    bench_mount_shipped_data();
    std::string text;
    char line[96];
    for (int s = 0; s < INI_SECTIONS; s++) {
        std::snprintf(line, sizeof line, "[Section_%03d]\n", s);
        text += line;
        for (int k = 0; k < INI_KEYS_PER_SECTION; k++) {
            std::snprintf(line, sizeof line, "  Key_%05d = value %d of section %d\n", k, k * 7, s);
            text += line;
        }
    }
    FileHandle *h = file_open_save(INI_PATH, FILE_WRITE);
    if (!h || file_write(h, text.data(), text.size()) != 0) std::abort();
    file_close(h);
}

void BM_IniLoad100k(benchmark::State &state) {
    write_big_ini();
    for (auto _ : state) {
        IniFile *store = ini_load(INI_PATH);
        benchmark::DoNotOptimize(store->sections);
        // Freeing happens with the timer paused, so only the parse is counted.
        state.PauseTiming();
        ini_free(store);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IniLoad100k)->Unit(benchmark::kMillisecond);

void BM_IniReadLines100k(benchmark::State &state) {
    write_big_ini();
    for (auto _ : state) {
        FileHandle *h = file_open_save(INI_PATH, FILE_READ);
        size_t total = 0;
        // Each line belongs to the caller, who frees it. Summing the first bytes gives the loop a
        // result, so the reads cannot be optimised away.
        while (char *line = file_read_line(h)) {
            total += line[0];
            std::free(line);
        }
        file_close(h);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_IniReadLines100k)->Unit(benchmark::kMillisecond);

}  // namespace
