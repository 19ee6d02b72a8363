// Vectors of two and four doubles (GCC's vector extension): lane-wise
// operations on them are IEEE double operations, so each lane computes
// exactly what scalar code would. Code built twice (core/target_clones.hpp)
// takes them as single instructions where the processor has AVX, lane by
// lane elsewhere.
#pragma once

namespace orvex::vector_lanes {

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));

}  // namespace orvex::vector_lanes
