// The batch entry of the Lambert solver; its spec is registered with the
// mission functions.
#pragma once

#include "bind/call.hpp"

namespace orvex::py {

// lambert_problem_batch(initial_positions, final_positions, times, mu, clockwise=False,
//                       maximum_revolutions=1, workers=0)
PyObject* lambert_problem_batch_body(Call& call);

}  // namespace orvex::py
