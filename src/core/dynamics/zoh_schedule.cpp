/*
 * Validates and builds the control schedules of widths 4 and 2 through one template. The two
 * public builders only forward to it. The checks run in a fixed order, and the first failure is
 * returned. Once they pass, the caller's vectors are moved into the schedule.
 */
#include "zoh_schedule.hpp"

#include <cmath>
#include <utility>

namespace orvex {

namespace {

template <std::size_t W>
Result<ZohSchedule<W>> build_schedule(std::vector<double> boundaries, std::vector<std::array<double, W>> controls) {
    // Rejecting an empty row list first means the length check always expects at least two
    // boundaries.
    if (controls.empty()) return CoreError::invalid("controls", "must contain at least one segment");
    // Three rows need four boundaries.
    if (boundaries.size() != controls.size() + 1) {
        return CoreError::length_mismatch("boundaries", controls.size() + 1, boundaries.size(), "controls");
    }
    for (double b : boundaries) {
        if (!std::isfinite(b)) return CoreError::non_finite("boundaries");
    }
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        // Equal neighbours fail here, so {0, 1, 1} is rejected and every segment has positive
        // length.
        if (!(boundaries[i] < boundaries[i + 1])) {
            return CoreError::invalid("boundaries", "must be strictly increasing");
        }
    }
    for (const auto& row : controls) {
        for (double v : row) {
            if (!std::isfinite(v)) return CoreError::non_finite("controls");
        }
    }
    return ZohSchedule<W>{std::move(boundaries), std::move(controls)};
}

}  // namespace

Result<ZohSchedule<4>> zoh_schedule_new_4(std::vector<double> boundaries,
                                          std::vector<std::array<double, 4>> controls) {
    return build_schedule<4>(std::move(boundaries), std::move(controls));
}

Result<ZohSchedule<2>> zoh_schedule_new_2(std::vector<double> boundaries,
                                          std::vector<std::array<double, 2>> controls) {
    return build_schedule<2>(std::move(boundaries), std::move(controls));
}

}  // namespace orvex
