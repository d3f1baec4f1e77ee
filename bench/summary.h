// Pairs measured inside one benchmark (our program and its peer run interleaved, so both see the
// same machine), handed to the summary that main.cpp prints after Google Benchmark's table.
#pragma once

// Replaces any earlier figures of the same pair; times in nanoseconds.
void bench_note_pair(const char *ours, const char *peer, double ours_ns, double peer_ns);
