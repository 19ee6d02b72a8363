#include "options.hpp"

#include <cmath>

namespace orvex {

namespace {

Status require_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    if (!(value > 0.0)) return CoreError::invalid(name, "must be greater than zero");
    return ok_status();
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
