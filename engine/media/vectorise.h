// VEK_VECTORISE before a hot loop's function: GCC vectorises only at -O3 unless asked; clang does it
// at -O2 and knows no such attribute.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define VEK_VECTORISE __attribute__((optimize("tree-vectorize")))
#else
#define VEK_VECTORISE
#endif
