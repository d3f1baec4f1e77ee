// Unpredictable bytes from the operating system, for keys that a file must not be able to guess.
#pragma once

#include <cstddef>

// Fills `out` with `size` bytes: the kernel's generator (one getrandom call, never waiting for it to
// be seeded), else /dev/urandom, else, on a system offering neither, a mix of the clock, the process
// id and the addresses the loader chose (weak, but not the same from run to run). Never fails.
void platform_entropy(void *out, size_t size);
