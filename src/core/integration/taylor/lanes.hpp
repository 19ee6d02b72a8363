// Lane vectors for the Taylor kernels, which are built twice where the
// processor may have AVX2 (core/target_clones.hpp). Lane-wise operations are
// IEEE double operations, so each lane computes exactly what scalar code
// would; nothing is contracted into fused multiply-adds.
#pragma once

#include "core/target_clones.hpp"
#include "core/vector_lanes.hpp"

namespace orvex::lanes {

using vector_lanes::V2;
using vector_lanes::V4;

}  // namespace orvex::lanes
