// The recorded tapes of the CR3BP and bicircular (BCP) right-hand sides, the
// Taylor backend of those two models: each recorded once, on first use, and
// evaluated by the generic tape evaluator (core/integration/taylor/tape.hpp)
// or by the straight-line kernels written for it (taylor_tape_kernels.hpp).
#pragma once

#include "core/integration/taylor/tape.hpp"

namespace orvex {

// The recordings of the CR3BP (38 nodes) and BCP (72 nodes) right-hand sides.
TaylorTape build_cr3bp_tape();
TaylorTape build_bcp_tape();
// The process-wide tapes, recorded on first use.
const TaylorTape& cr3bp_tape();
const TaylorTape& bcp_tape();

}  // namespace orvex
