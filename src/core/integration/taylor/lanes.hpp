// Lane vectors for the Taylor kernels, and the attributes that build a kernel
// twice on x86-64, for the baseline and for AVX2 (four-lane operations in one
// instruction) or FMA (std::fma as one instruction instead of a library
// call), chosen at load time when the processor has them. Lane-wise
// operations are IEEE double operations, so each lane computes exactly what
// scalar code would, and std::fma is the correctly rounded fma in both builds;
// nothing is contracted into fused multiply-adds.
#pragma once

// The kernels pass lane vectors between inlined helpers only; the note that
// their calling convention differs with and without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace orvex::lanes {

using V4 = double __attribute__((vector_size(32)));
using V2 = double __attribute__((vector_size(16)));

}  // namespace orvex::lanes

// ORVEX_NO_LANE_CLONES builds the baseline only (the tests use it to check
// that build on any processor).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(ORVEX_NO_LANE_CLONES)
#define ORVEX_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#define ORVEX_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define ORVEX_LANE_CLONES
#define ORVEX_FMA_CLONES
#endif
