// The batch entry of the Lambert solver; its spec is registered with the
// mission functions.
#pragma once

#include "bind/convert.hpp"
#include "bind/numpy_bridge.hpp"

#include <cstdint>
#include <vector>

namespace orvex::py {

// The rows of a batch of Lambert problems: positions and times of flight,
// the three arrays of equal length.
struct LambertRows {
    Rows<3> initial;
    Rows<3> final;
    std::vector<double> times;
};
Result<LambertRows> read_lambert_rows(const Array2& initial_positions, const Array2& final_positions,
                                      const Array1& times, std::uint64_t workers);

// lambert_problem_batch(initial_positions, final_positions, times, mu, clockwise=False,
//                       maximum_revolutions=1, workers=0)
PyObject* lambert_problem_batch_body(const Array2& initial_positions, const Array2& final_positions, const Array1& times,
                                     double mu, bool clockwise, CountOr<1> maximum_revolutions, std::uint64_t workers);

}  // namespace orvex::py
