// Loading an INI file of key names crafted to collide under the index's old fixed-seed hash beside a
// file of as many plain names, under the keyed hash the index has now and under the old one put back
// (ini_set_hash): with the keyed hash the two cost the same; with the old one the crafted file's
// every key walks the run of those before it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "engine/core/ini.h"
#include "engine/core/vfs.h"
#include "shipped_data.h"
#include "tools/ini_collide.h"

namespace {

// The file of `count` crafted or plain names in the save folder, written once per size.
const char *file_of(int count, bool crafted) {
    static std::map<std::pair<int, bool>, std::string> written;
    std::string &path = written[{count, crafted}];
    if (!path.empty()) return path.c_str();
    bench_mount_shipped_data();
    path = std::string("savedata/bench_") + (crafted ? "crafted_" : "plain_") + std::to_string(count) + ".ini";
    const auto keys = crafted ? inicollide::crafted_keys(count) : inicollide::plain_keys(count);
    const std::string text = inicollide::file_of(keys);
    FileHandle *h = file_open_save(path.c_str(), FILE_WRITE);
    if (!h || file_write(h, text.data(), text.size()) != 0) std::abort();
    file_close(h);
    return path.c_str();
}

void load(benchmark::State &state, bool crafted, IniHash hash) {
    const char *path = file_of(static_cast<int>(state.range(0)), crafted);
    ini_set_hash(hash);
    for (auto _ : state) {
        IniFile *store = ini_load(path);
        benchmark::DoNotOptimize(store->sections);
        state.PauseTiming();
        state.counters["probes"] = static_cast<double>(ini_index_probes(store));
        ini_free(store);
        state.ResumeTiming();
    }
    ini_set_hash(nullptr);
}

void BM_IniCraftedKeyed(benchmark::State &state) { load(state, true, nullptr); }
void BM_IniPlainKeyed(benchmark::State &state) { load(state, false, nullptr); }
void BM_IniCraftedOldHash(benchmark::State &state) { load(state, true, inicollide::old_hash); }
void BM_IniPlainOldHash(benchmark::State &state) { load(state, false, inicollide::old_hash); }

BENCHMARK(BM_IniCraftedKeyed)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniPlainKeyed)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniCraftedOldHash)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniPlainOldHash)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
