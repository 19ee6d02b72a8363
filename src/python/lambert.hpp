// The batch entry of the Lambert solver; its spec is registered with the
// mission functions.
#pragma once

#include "bind/convert.hpp"
#include "bind/numpy_bridge.hpp"

#include <cstdint>

namespace orvex::py {

// lambert_problem_batch(initial_positions, final_positions, times, mu, clockwise=False,
//                       maximum_revolutions=1, workers=0)
PyObject* lambert_problem_batch_body(const Array2& initial_positions, const Array2& final_positions, const Array1& times,
                                     double mu, bool clockwise, CountOr<1> maximum_revolutions, std::uint64_t workers);

}  // namespace orvex::py
