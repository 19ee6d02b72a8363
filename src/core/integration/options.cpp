#include "options.hpp"

#include <cmath>
#include <cstring>

namespace orvex {

namespace {

Status require_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    if (!(value > 0.0)) return CoreError::invalid(name, "must be greater than zero");
    return ok_status();
}

// True when every time lies in [lo, hi] (both finite, so each time is
// finite too) and each follows the one before it strictly in the direction
// `sign`: the rules of validate_evaluation_times in one pass, four times at
// a time in two pairs, the verdicts and-ed together with no branch per time.
// False says only that some rule fails somewhere; the checks in order name it.
bool all_times_fine(const double* times, std::size_t count, double sign, double lo, double hi) {
    using V = double __attribute__((vector_size(16)));
    using Mask = long __attribute__((vector_size(16)));
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    const V vlo = {lo, lo}, vhi = {hi, hi}, vsign = {sign, sign};
    Mask fine = {-1, -1};
    bool tail_fine = times[0] >= lo && times[0] <= hi;
    std::size_t k = 1;
    for (; k + 4 <= count; k += 4) {
        V t0, t1, before0, before1;
        std::memcpy(&t0, times + k, sizeof t0);
        std::memcpy(&t1, times + k + 2, sizeof t1);
        std::memcpy(&before0, times + k - 1, sizeof before0);
        std::memcpy(&before1, times + k + 1, sizeof before1);
        fine &= (t0 >= vlo) & (t0 <= vhi) & (vsign * (t0 - before0) > 0.0);
        fine &= (t1 >= vlo) & (t1 <= vhi) & (vsign * (t1 - before1) > 0.0);
    }
    for (; k < count; ++k) {
        const double t = times[k];
        tail_fine &= (t >= lo) & (t <= hi) & (sign * (t - times[k - 1]) > 0.0);
    }
    return tail_fine && (fine[0] & fine[1]) != 0;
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
