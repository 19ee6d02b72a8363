// Lane vectors for the Taylor kernels, which are built twice where the
// processor may have AVX2 (core/target_clones.hpp). Lane-wise operations are
// IEEE double operations, so each lane computes exactly what scalar code
// would; nothing is contracted into fused multiply-adds.
#pragma once

#include "core/target_clones.hpp"

// The kernels pass lane vectors between inlined helpers only; the note that
// their calling convention differs with and without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace orvex::lanes {

using V4 = double __attribute__((vector_size(32)));
using V2 = double __attribute__((vector_size(16)));

}  // namespace orvex::lanes

