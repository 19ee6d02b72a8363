// Interim piecewise-constant control schedule for the zero-order-hold leg,
// until the integration layer's own schedule lands; replaced by it then.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/error.hpp"

namespace orvex {

// W is the number of control values per segment: segment k runs from boundaries[k] to boundaries[k
// + 1] under controls[k].
template <std::size_t W>
struct ZohSchedule {
    std::vector<double> boundaries;
    std::vector<std::array<double, W>> controls;
};

// The checks run in this order, and the first failure is returned: at least one segment, one more
// boundary than controls, finite boundaries, strictly increasing boundaries, finite controls. With
// three control rows and three boundaries, the result is dimension_mismatch(4, 3).
template <std::size_t W>
Result<ZohSchedule<W>> zoh_schedule_new(std::vector<double> boundaries, std::vector<std::array<double, W>> controls) {
    if (controls.empty()) return CoreError::invalid("controls", "must contain at least one segment");
    if (boundaries.size() != controls.size() + 1) {
        return CoreError::dimension_mismatch(controls.size() + 1, boundaries.size());
    }
    for (double b : boundaries) {
        if (!std::isfinite(b)) return CoreError::non_finite("boundaries");
    }
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        // Equal neighbours fail too, so no segment has zero length.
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

}  // namespace orvex
