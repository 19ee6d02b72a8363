// Requested sample times put in the order a propagation meets them, for the
// dense output of an integration from an initial to a final time.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orvex {

struct SampleCursor {
    std::vector<double> times;  // sorted in the propagation direction
    std::size_t next_index = 0;
    double direction = 1.0;     // the sign of final - initial time (sign bit), NaN for a NaN difference
};

// A stable sort, ascending when the direction is +1, else descending; equal
// values (0.0 and -0.0) keep their input order. The callers validate the
// times first (at least one, all finite, inside the interval): no NaN may
// reach the comparisons.
SampleCursor sorted_sample_times(std::span<const double> times, double initial_time, double final_time);

}  // namespace orvex
