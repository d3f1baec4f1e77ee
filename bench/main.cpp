// Runs every benchmark, then prints each pair (our code beside its peer from the same run) with the
// ratio, and the frame figures as a share of the 16.7 ms frame. With --benchmark_repetitions the
// medians are compared, so one noisy repetition does not swing a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "summary.h"

namespace {

// Nanoseconds in one 60 Hz frame, about 16,666,667; a frame benchmark of 1,666,667 ns prints as
// 10.000% in the frame table.
constexpr double FRAME_NS = 1e9 / 60.0;

struct Pair {
    const char *ours;
    const char *peer;
};
// A name may appear in several pairs, so one run can be set against more than one peer; a pair is
// printed only when both names have a time.
constexpr Pair PAIRS[] = {
    {"BM_DrawSpriteCutout32", "BM_SdlBlitCutout32"},
    {"BM_DrawSpriteBlend32", "BM_SdlBlitBlend32"},
    {"BM_DrawSpriteBlend32", "BM_PixmanBlend32"},
    {"BM_DrawTileLayer", "BM_SdlBlitTileLayer"},
    {"BM_VekMixer", "BM_SdlMixer"},
    {"BM_SoundsDecodeParallel", "BM_SoundsDecodeSerial"},
    {"BM_SoundsStartBackground", "BM_SoundsDecodeSerial"},
    {"BM_IniLoad100k", "BM_IniReadLines100k"},
    {"BM_ListingTreeNames100k", "BM_PhysfsEnumerateFiles100k"},
    {"BM_ReaderSayRepeated", "BM_ReaderSayNew"},
    {"BM_AnimFindIndexed", "BM_AnimFindWalk"},
    {"BM_IniOverlayChain", "BM_IniReadLinesChain"},
};
struct NotedPair {
    std::string ours, peer;
    double ours_ns, peer_ns;
};
// Pairs timed inside a benchmark and handed in through bench_note_pair, in nanoseconds; they are
// printed after the PAIRS rows.
std::vector<NotedPair> noted_pairs;

// Every other benchmark whose name begins with FRAME_PREFIX is printed as a multiple of this one.
constexpr const char *FRAME_FLOOR = "BM_FrameCopy";
constexpr const char *FRAME_PREFIX = "BM_Frame";

// Keeps the real time per iteration (in ns) of every run, the median when there are repetitions.
class PairReporter : public benchmark::ConsoleReporter {
public:
    // The single map holds the first plain run of each name, and the median map holds its "median"
    // aggregate; order keeps names as first reported, and seen stops duplicates.
    std::map<std::string, double> single, median;
    std::vector<std::string> order;
    std::set<std::string> seen;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            // Converts to nanoseconds: 2.5 in kMillisecond becomes 2.5e6.
            const double ns = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            const std::string name = run.run_name.str();
            if (seen.insert(name).second) order.push_back(name);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") median[name] = ns;
            } else if (!single.count(name)) {
                single[name] = ns;
            }
        }
    }

    // Returns -1 when the name had no successful run, which print_summary treats as absent.
    double time_of(const std::string &name) const {
        if (auto it = median.find(name); it != median.end()) return it->second;
        if (auto it = single.find(name); it != single.end()) return it->second;
        return -1;
    }

private:
    static double multiplier(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        // Covers nanoseconds, which need no scaling.
        default: return 1;
        }
    }
};

void print_summary(const PairReporter &r) {
    std::printf("\n%-36s %-28s %12s %12s %8s\n", "ours", "peer", "ours ns", "peer ns", "ratio");
    for (const Pair &p : PAIRS) {
        const double a = r.time_of(p.ours), b = r.time_of(p.peer);
        if (a < 0 || b < 0) continue;
        std::printf("%-36s %-28s %12.0f %12.0f %8.2f\n", p.ours, p.peer, a, b, a / b);
    }
    for (const NotedPair &p : noted_pairs) {
        std::printf("%-36s %-28s %12.0f %12.0f %8.2f\n", p.ours.c_str(), p.peer.c_str(), p.ours_ns, p.peer_ns,
                    p.ours_ns / p.peer_ns);
    }
    const double floor = r.time_of(FRAME_FLOOR);
    if (floor < 0) return;
    std::printf("\n%-36s %-28s %12s %12s %8s %10s\n", "frame", "floor", "ns", "floor ns", "ratio", "of 16.7ms");
    for (const std::string &name : r.order) {
        // An rfind at position 0 is a prefix test.
        if (name.rfind(FRAME_PREFIX, 0) != 0 || name == FRAME_FLOOR) continue;
        const double t = r.time_of(name);
        std::printf("%-36s %-28s %12.0f %12.0f %8.1f %9.3f%%\n", name.c_str(), FRAME_FLOOR, t, floor, t / floor,
                    100.0 * t / FRAME_NS);
    }
}

}  // namespace

// Noting the same pair again replaces its times instead of adding a second row.
void bench_note_pair(const char *ours, const char *peer, double ours_ns, double peer_ns) {
    for (NotedPair &p : noted_pairs) {
        if (p.ours == ours && p.peer == peer) {
            p.ours_ns = ours_ns;
            p.peer_ns = peer_ns;
            return;
        }
    }
    noted_pairs.push_back({ours, peer, ours_ns, peer_ns});
}

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    // Must finish before print_summary, which reads only what the reporter gathered.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter);
    benchmark::Shutdown();
    return 0;
}
