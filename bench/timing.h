// The clock the benchmarks that time whole runs read, and the median they report.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

inline int64_t bench_monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

template <typename T>
T bench_median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
