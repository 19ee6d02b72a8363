// Attributes that build a function twice on x86-64, for the baseline and for
// AVX2 (four-lane operations in one instruction) or FMA (std::fma as one
// instruction instead of a library call), chosen at load time when the
// processor has them. std::fma is the correctly rounded fma in both builds
// and nothing is contracted into fused multiply-adds, so both give the same
// bits.
#pragma once

#include "core/platform.hpp"

// Where the platform picks clones at load time (ORVEX_HAS_IFUNC);
// ORVEX_NO_LANE_CLONES builds the baseline only (the tests use it to check
// that build on any processor).
#if ORVEX_HAS_IFUNC && !defined(ORVEX_NO_LANE_CLONES)
#define ORVEX_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#define ORVEX_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define ORVEX_LANE_CLONES
#define ORVEX_FMA_CLONES
#endif

// Every call in the function's body inlined, so that a second build's
// instructions reach the small arithmetic helpers it calls (the
// double-doubles' products and quotients). The sanitizers' build inlines
// nothing by force: instrumented, a flattened body takes minutes to compile.
#if defined(ORVEX_SANITIZED)
#define ORVEX_FLATTEN
#else
#define ORVEX_FLATTEN [[gnu::flatten]]
#endif

// A function that a flattened body calls on a path seldom taken: kept a call,
// so that the flattening inlines only what the common path runs (each
// flattened body is built once per clone; inlined whole, the seldom paths
// made one file take minutes to compile).
#define ORVEX_RARE [[gnu::noinline]]
