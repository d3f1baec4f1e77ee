// The end state of a demo, shared by demorec, which notes it for the recording, and the data test,
// which plays the shipped demo and compares: a hash over every object's list, type, position, speed,
// state flags and health after the last step. The note is one line, "<steps> <hash in hex>".
#pragma once

#include <cstdint>
#include <cstdio>

#include "game/world/object.h"

inline uint64_t demo_end_mix(uint64_t h, int64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= uint64_t(v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

inline uint64_t demo_end_hash() {
    uint64_t h = 1469598103934665603ull;
    for (int list = 0; list < LIST_COUNT; ++list)
        for (const Object *o = object_list_head(list); o; o = o->next)
            for (int64_t v : {int64_t(list), int64_t(o->type), int64_t(o->x), int64_t(o->y), int64_t(o->vx),
                              int64_t(o->vy), int64_t(o->state_flags), int64_t(o->health)})
                h = demo_end_mix(h, v);
    return h;
}

// 0 on success.
inline int demo_end_write(const char *path, int steps, uint64_t hash) {
    FILE *f = std::fopen(path, "w");
    if (!f) return -1;
    const bool ok = std::fprintf(f, "%d %016llx\n", steps, static_cast<unsigned long long>(hash)) > 0;
    return std::fclose(f) == 0 && ok ? 0 : -1;
}

// 0 on success.
inline int demo_end_read(const char *path, int *steps, uint64_t *hash) {
    FILE *f = std::fopen(path, "r");
    if (!f) return -1;
    unsigned long long h = 0;
    const bool ok = std::fscanf(f, "%d %llx", steps, &h) == 2;
    std::fclose(f);
    *hash = h;
    return ok ? 0 : -1;
}
