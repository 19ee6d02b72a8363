#include "options.hpp"

#include <cmath>
#include <cstring>

#include "core/integration/taylor/lanes.hpp"

namespace orvex {

namespace {

Status require_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    if (!(value > 0.0)) return CoreError::invalid(name, "must be greater than zero");
    return ok_status();
}

// Four doubles, and the masks of their comparisons (-1 or 0 in each lane).
using lanes::V4;
using Mask4 = long __attribute__((vector_size(32)));

// True when each time follows the one before it strictly: t[k] - t[k-1] > 0
// forward, t[k-1] - t[k] > 0 backward (the exact negation, so the verdict of
// sign * (t[k] - t[k-1]) > 0; NaN fails it), with no branch per time: eight
// times at a time in two vectors of four lanes (one instruction each where
// the processor has AVX2), the rest one by one.
template <bool Forward>
__attribute__((always_inline)) inline bool monotone_in_lanes(const double* times, std::size_t count) {
    const auto onward = [](auto t, auto before) { return Forward ? t - before : before - t; };
    const V4 zero = {};
    Mask4 passed = {-1, -1, -1, -1};
    std::size_t k = 1;
    for (; k + 8 <= count; k += 8) {
        V4 t0, before0, t1, before1;
        std::memcpy(&t0, times + k, sizeof t0);
        std::memcpy(&before0, times + k - 1, sizeof before0);
        std::memcpy(&t1, times + k + 4, sizeof t1);
        std::memcpy(&before1, times + k + 3, sizeof before1);
        passed &= (onward(t0, before0) > zero) & (onward(t1, before1) > zero);
    }
    bool fine = (passed[0] & passed[1] & passed[2] & passed[3]) != 0;
    for (; k < count; ++k) fine &= onward(times[k], times[k - 1]) > 0.0;
    return fine;
}
ORVEX_LANE_CLONES bool rising_strictly(const double* times, std::size_t count) {
    return monotone_in_lanes<true>(times, count);
}
ORVEX_LANE_CLONES bool falling_strictly(const double* times, std::size_t count) {
    return monotone_in_lanes<false>(times, count);
}

// True when the times pass every rule of validate_evaluation_times for the
// interval [lo, hi] (both finite) and the direction `sign`: strictly
// monotone times lie in it when their first and last do (a NaN breaks the
// monotony, an infinite time fails the first or the last test, or the one
// after it). False says only that some rule fails somewhere; the checks in
// order name it.
bool all_times_fine(const double* times, std::size_t count, double sign, double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    const double first = times[0], last = times[count - 1];
    if (!(first >= lo && first <= hi && last >= lo && last <= hi)) return false;
    return sign > 0.0 ? rising_strictly(times, count) : falling_strictly(times, count);
}

}  // namespace

Status validate_integration_options(const IntegrationOptions& options) {
    ORVEX_CHECK(require_positive(options.relative_tolerance, "relative_tolerance"));
    ORVEX_CHECK(require_positive(options.absolute_tolerance, "absolute_tolerance"));
    if (options.initial_step) ORVEX_CHECK(require_positive(*options.initial_step, "initial_step"));
    if (options.maximum_step) ORVEX_CHECK(require_positive(*options.maximum_step, "maximum_step"));
    if (options.maximum_steps == 0) return CoreError::invalid("maximum_steps", "must be greater than zero");
    if (options.maximum_rejections == 0) {
        return CoreError::invalid("maximum_rejections", "must be greater than zero");
    }
    return ok_status();
}

Status validate_evaluation_times(const double* times, std::size_t count, double initial_time,
                                 double final_time) {
    if (count == 0) return CoreError::invalid("evaluation_times", "must contain at least one time");
    if (initial_time == final_time) {
        if (count != 1 || !(times[0] == initial_time)) {
            return CoreError::invalid("evaluation_times",
                                      "a zero-duration propagation accepts only the initial time");
        }
        return ok_status();
    }
    const double sign = final_time > initial_time ? 1.0 : -1.0;
    const double lo = std::fmin(initial_time, final_time);
    const double hi = std::fmax(initial_time, final_time);
    if (all_times_fine(times, count, sign, lo, hi)) return ok_status();
    for (std::size_t k = 0; k < count; ++k) {
        const double t = times[k];
        if (!std::isfinite(t)) return CoreError::non_finite("evaluation_time");
        if (t < lo || t > hi) {
            return CoreError::invalid("evaluation_times", "all times must lie in the closed propagation interval");
        }
        if (k > 0 && !(sign * (t - times[k - 1]) > 0.0)) {
            return CoreError::invalid("evaluation_times",
                                      "times must be strictly monotone in the propagation direction");
        }
    }
    return ok_status();
}

}  // namespace orvex
