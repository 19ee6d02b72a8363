/*
 * Computes the built-in event functions, decides from a step's bounds whether such a function can
 * change sign within the step, builds the error for a failed or NaN event value, and validates an
 * event set before a run. The tracker in events.hpp calls evaluate_builtin at each sample point
 * and calls keeps_sign to skip sampling a step that cannot hold a crossing. Neither function
 * handles the Function kind: the tracker calls the caller's function for it instead.
 */
#include "events.hpp"

#include "dop853.hpp"

namespace orvex {

namespace events_detail {

double evaluate_builtin(const EventSpec& spec, double t, const double* x, std::size_t size) noexcept {
    switch (spec.kind) {
        case EventKind::Linear: {
            double g = spec.constant;
            // Only the first `size` weights are read; validate_events rejects any nonzero weight
            // beyond the state. For example, a weight of 1 on component 1 and zero elsewhere gives
            // g = y, the plane y = 0.
            for (std::size_t c = 0; c < size; ++c) g = g + spec.coefficients[c] * x[c];
            return g + spec.time_coefficient * t;
        }
        case EventKind::RadialVelocity: {
            const double dx = x[0] - spec.point[0], dy = x[1] - spec.point[1], dz = x[2] - spec.point[2];
            // The rate of change of |r - p| is (r - p) . v / |r - p|, so this g has the same sign
            // and is zero at an apsis about p.
            return dx * x[3] + dy * x[4] + dz * x[5];
        }
        case EventKind::Distance: {
            const double dx = x[0] - spec.point[0], dy = x[1] - spec.point[1], dz = x[2] - spec.point[2];
            // constant holds -R, so g is negative inside the sphere: with p = 0, R = 2 and r = (3,
            // 0, 0), g = 3 - 2 = 1.
            return std::sqrt(dx * dx + dy * dy + dz * dz) + spec.constant;
        }
        case EventKind::Function: break;
    }
    return 0.0;
}

bool keeps_sign(const EventSpec& spec, double g_start, double ta, double tb, const double* x, const double* variation,
                const double* magnitude, std::size_t size) noexcept {
    // change: a bound of |g(t) - g_start| over the step; terms: of the
    // magnitudes that g and the interpolant add up, for their rounding.
    double change = 0.0, terms = 0.0;
    switch (spec.kind) {
        case EventKind::Linear:
            change = std::fabs(spec.time_coefficient) * std::fabs(tb - ta);
            terms = std::fabs(spec.time_coefficient) * std::fmax(std::fabs(ta), std::fabs(tb)) + std::fabs(spec.constant);
            for (std::size_t c = 0; c < size; ++c) {
                change += std::fabs(spec.coefficients[c]) * variation[c];
                terms += std::fabs(spec.coefficients[c]) * magnitude[c];
            }
            break;
        case EventKind::RadialVelocity:
            // (d + delta d) . (v + delta v) - d . v
            for (std::size_t j = 0; j < 3; ++j) {
                // Since p is fixed, delta d = delta r, and the product expands to d . delta v + v
                // . delta d + delta d . delta v. Each term is bounded by absolute values using the
                // per-component variation bounds.
                change += std::fabs(x[j] - spec.point[j]) * variation[3 + j] + std::fabs(x[3 + j]) * variation[j] +
                          variation[j] * variation[3 + j];
                // The scale of the rounding uses the bounds on |r| and |v| over the step, shifted
                // by p.
                terms += (magnitude[j] + std::fabs(spec.point[j])) * magnitude[3 + j];
            }
            break;
        case EventKind::Distance: {
            // | |d + delta d| - |d| | <= |delta d|
            double moved = 0.0, reach = 0.0;
            for (std::size_t j = 0; j < 3; ++j) {
                moved += variation[j] * variation[j];
                const double r = magnitude[j] + std::fabs(spec.point[j]);
                reach += r * r;
            }
            // By the triangle inequality, the distance moves by at most the length of the
            // position's variation.
            change = std::sqrt(moved);
            terms = std::sqrt(reach) + std::fabs(spec.constant);
            break;
        }
        // No bound exists for a caller's function, so its steps are always sampled.
        case EventKind::Function: return false;
    }
    // For Linear g = y with g_start = 0.5 and a variation of 0.1 on y, change is 0.1 and the step
    // is skipped; with g_start = 0.05 it is sampled.
    return std::fabs(g_start) > change + RULE_OUT_MARGIN * terms;
}

CoreError bad_value(const char* system, std::size_t event, double t, bool failed) {
    std::string text = "event " + std::to_string(event) + (failed ? " failed" : " returned NaN") + " at t = " +
                       debug_float_text(t);
    return CoreError::integration(system, std::move(text));
}

}  // namespace events_detail

Status validate_events(const EventSet& events, std::size_t state_size, bool cartesian) {
    for (const EventSpec& spec : events.specs) {
        switch (spec.kind) {
            case EventKind::Linear:
                // All MAXIMUM_EVENT_STATE slots are scanned so that a nonzero weight past the
                // state's end is caught.
                for (std::size_t c = 0; c < MAXIMUM_EVENT_STATE; ++c) {
                    if (!std::isfinite(spec.coefficients[c])) return CoreError::non_finite("event coefficients");
                    if (c >= state_size && spec.coefficients[c] != 0.0) {
                        return CoreError::invalid("events", "a linear event has more weights than the state has "
                                                            "components (" + std::to_string(state_size) + ")");
                    }
                }
                if (!std::isfinite(spec.time_coefficient) || !std::isfinite(spec.constant)) {
                    return CoreError::non_finite("event coefficients");
                }
                break;
            case EventKind::RadialVelocity:
            case EventKind::Distance:
                // These kinds read x[0] to x[5] as a position followed by a velocity.
                if (state_size < 6 || !cartesian) {
                    return CoreError::invalid("events", "a radial-velocity or distance event needs a state that "
                                                        "starts with a position and a velocity");
                }
                for (double p : spec.point) {
                    if (!std::isfinite(p)) return CoreError::non_finite("event point");
                }
                if (!std::isfinite(spec.constant)) return CoreError::non_finite("event radius");
                break;
            case EventKind::Function:
                // One function serves every Function event, which it tells apart by the event
                // index.
                if (events.function.call == nullptr) return CoreError::invalid("events", "no event function");
                break;
        }
    }
    return ok_status();
}

}  // namespace orvex
