#include "events.hpp"

#include "dop853.hpp"

namespace orvex {

namespace events_detail {

double evaluate_builtin(const EventSpec& spec, double t, const double* x, std::size_t size) noexcept {
    switch (spec.kind) {
        case EventKind::Linear: {
            double g = spec.constant;
            for (std::size_t c = 0; c < size; ++c) g = g + spec.coefficients[c] * x[c];
            return g + spec.time_coefficient * t;
        }
        case EventKind::RadialVelocity: {
            const double dx = x[0] - spec.point[0], dy = x[1] - spec.point[1], dz = x[2] - spec.point[2];
            return dx * x[3] + dy * x[4] + dz * x[5];
        }
        case EventKind::Distance: {
            const double dx = x[0] - spec.point[0], dy = x[1] - spec.point[1], dz = x[2] - spec.point[2];
            return std::sqrt(dx * dx + dy * dy + dz * dz) + spec.constant;
        }
        case EventKind::Function: break;
    }
    return 0.0;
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
                if (events.function.call == nullptr) return CoreError::invalid("events", "no event function");
                break;
        }
    }
    return ok_status();
}

}  // namespace orvex
