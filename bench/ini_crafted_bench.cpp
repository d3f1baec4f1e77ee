// Loading an INI file of key names crafted to collide under the index's old fixed-seed hash beside a
// file of as many plain names, under the keyed hash the index has now and under the old one put back
// (ini_set_hash): with the keyed hash the two cost the same; with the old one the crafted file's
// every key walks the run of those before it. The two files load in turn within each iteration, the
// order alternating, so both meet the same machine; the summary gives the pair's medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ini.h"
#include "engine/core/vfs.h"
#include "shipped_data.h"
#include "summary.h"
#include "timing.h"
#include "tools/ini_collide.h"

namespace {

// The file of `count` crafted or plain names in the save folder, written once per size.
std::string file_of(int count, bool crafted) {
    static std::map<std::pair<int, bool>, std::string> written;
    std::string &path = written[{count, crafted}];
    if (!path.empty()) return path;
    bench_mount_shipped_data();
    path = std::string("savedata/bench_") + (crafted ? "crafted_" : "plain_") + std::to_string(count) + ".ini";
    const auto keys = crafted ? inicollide::crafted_keys(count) : inicollide::plain_keys(count);
    const std::string text = inicollide::file_of(keys);
    FileHandle *h = file_open_save(path.c_str(), FILE_WRITE);
    if (!h || file_write(h, text.data(), text.size()) != 0) std::abort();
    file_close(h);
    return path;
}

struct Load {
    double ns;
    uint64_t probes;
};

Load load(const std::string &path) {
    const auto start = std::chrono::steady_clock::now();
    IniFile *store = ini_load(path.c_str());
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(store->sections);
    const uint64_t probes = ini_index_probes(store);
    ini_free(store);
    return {std::chrono::duration<double, std::nano>(end - start).count(), probes};
}

// Every load so far of each pair, so repetitions add to one pair of medians.
struct PairSamples {
    std::vector<double> crafted_ns, plain_ns;
};
std::map<std::string, PairSamples> samples;

void crafted_against_plain(benchmark::State &state, IniHash hash, const char *hash_name) {
    const int count = static_cast<int>(state.range(0));
    const std::string crafted = file_of(count, true), plain = file_of(count, false);
    const std::string suffix = std::string(hash_name) + "/" + std::to_string(count);
    PairSamples &all = samples[suffix];
    ini_set_hash(hash);
    bool crafted_first = true;
    for (auto _ : state) {
        const Load a = load(crafted_first ? crafted : plain);
        const Load b = load(crafted_first ? plain : crafted);
        const Load &c = crafted_first ? a : b, &p = crafted_first ? b : a;
        all.crafted_ns.push_back(c.ns);
        all.plain_ns.push_back(p.ns);
        state.SetIterationTime(c.ns / 1e9);
        state.counters["crafted_probes"] = static_cast<double>(c.probes);
        state.counters["plain_probes"] = static_cast<double>(p.probes);
        state.counters["plain_ms"] = p.ns / 1e6;
        crafted_first = !crafted_first;
    }
    ini_set_hash(nullptr);
    bench_note_pair(("INI crafted keys, " + suffix).c_str(), ("INI plain keys, " + suffix).c_str(),
                    bench_median(all.crafted_ns), bench_median(all.plain_ns));
}

void BM_IniCraftedAgainstPlainKeyed(benchmark::State &state) { crafted_against_plain(state, nullptr, "keyed"); }
void BM_IniCraftedAgainstPlainOldHash(benchmark::State &state) {
    crafted_against_plain(state, inicollide::old_hash, "old hash");
}

BENCHMARK(BM_IniCraftedAgainstPlainKeyed)->Arg(10000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniCraftedAgainstPlainOldHash)->Arg(10000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
