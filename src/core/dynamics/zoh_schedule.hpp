// A piecewise-constant (zero-order-hold) control schedule: n + 1 strictly
// increasing boundary times and n control rows of fixed width; row i holds
// between boundaries i and i + 1. Built once from the caller's arrays (moved
// in, not copied) and only read afterwards.
//   width 4: thrust and the three direction components (the thrusted models)
//   width 2: the sail angles alpha and beta
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace orvex {

template <std::size_t W>
struct ZohSchedule {
    std::vector<double> boundaries;
    std::vector<std::array<double, W>> controls;

    std::size_t segments() const noexcept { return controls.size(); }
    double start(std::size_t i) const noexcept { return boundaries[i]; }
    double end(std::size_t i) const noexcept { return boundaries[i + 1]; }
};

// The checks, first failure returned: at least one row ("controls"), rows + 1
// boundaries, every boundary finite, strictly increasing, every control
// value finite.
Result<ZohSchedule<4>> zoh_schedule_new_4(std::vector<double> boundaries,
                                          std::vector<std::array<double, 4>> controls);
Result<ZohSchedule<2>> zoh_schedule_new_2(std::vector<double> boundaries,
                                          std::vector<std::array<double, 2>> controls);

// The one of the two for the row width.
inline Result<ZohSchedule<4>> zoh_schedule_new(std::vector<double> boundaries,
                                               std::vector<std::array<double, 4>> controls) {
    return zoh_schedule_new_4(std::move(boundaries), std::move(controls));
}
inline Result<ZohSchedule<2>> zoh_schedule_new(std::vector<double> boundaries,
                                               std::vector<std::array<double, 2>> controls) {
    return zoh_schedule_new_2(std::move(boundaries), std::move(controls));
}

}  // namespace orvex
