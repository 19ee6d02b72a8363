#include "core/astro/propagation/two_body.hpp"

namespace orvex::detail {

Result<double> validate_propagation_inputs(const CartesianState& state, double dt, double mu) {
    if (!all_finite(state)) return CoreError::non_finite("state");
    if (!std::isfinite(dt)) return CoreError::non_finite("time");
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (!(mu > 0.0)) return CoreError::invalid("mu", "must be greater than zero");
    const double rr = radius_squared(state);
    if (rr == 0.0) return CoreError::singular_geometry("two_body_propagation");
    return rr;
}

bool arc_frame(const CartesianState& state, double dt, double mu, ArcFrame& frame) {
    const double given_r0 = std::sqrt(radius_squared(state));
    return arc_frame(state, dt, mu, given_r0, propagation_units(state, given_r0, mu), frame);
}

bool arc_frame(const CartesianState& state, double dt, double mu, double given_r0, OwnUnits units, ArcFrame& frame) {
    if (units.native()) units = {};
    const CartesianState s = units.state_in(state);
    const double m = units.in(mu, GRAVITATIONAL_PARAMETER);
    // The mean motion in those units, formed as the propagation forms it. A
    // position beyond about 2^511 has no radius among the doubles in the
    // caller's units: in its own, it has.
    const double r0 = units.callers() ? given_r0 : std::sqrt(radius_squared(s));
    const double energy = ((s[3] * s[3] + s[4] * s[4]) + s[5] * s[5]) * 0.5 - m / r0;
    const double a = -m / (energy + energy);
    double signed_n_squared;
    OwnUnits axis;
    if (energy != 0.0 && std::isnormal(a) && !nearly_parabolic(r0, a) &&
        !mean_motion_in_range(energy, a, m, signed_n_squared)) {
        // Shifts of negative exponents round towards minus infinity.
        const int mean = (binary_exponent(r0) + binary_exponent(std::fabs(a))) >> 1;
        axis = own_units(std::ldexp(1.0, mean), m);
    }
    const bool far_axis = !axis.callers();
    if (units.callers() && !far_axis) return false;
    frame.units = units.within(axis);
    frame.state = frame.units.state_in(state);
    frame.dt = frame.units.in(dt, TIME);
    frame.mu = frame.units.in(mu, GRAVITATIONAL_PARAMETER);
    if (!(all_finite(frame.state) && std::isnormal(radius_squared(frame.state)) && std::isnormal(frame.mu))) {
        return false;
    }
    // A duration that vanishes against the arc's own time unit is still one.
    return far_axis ? std::isnormal(frame.dt) : std::isfinite(frame.dt);
}

std::optional<CartesianState> straight_flight(const CartesianState& s, double dt, double mu) {
    if (!validate_propagation_inputs(s, dt, mu).ok()) return std::nullopt;
    constexpr double NEGLIGIBLE = 0x1p-60;
    const double v = std::sqrt((s[3] * s[3] + s[4] * s[4]) + s[5] * s[5]);
    const double r0 = std::sqrt(radius_squared(s));
    const double excess_squared = v * v - (2.0 * mu) / r0;
    if (!(excess_squared > 0.0)) return std::nullopt;
    const auto [hx, hy, hz] = angular_momentum(s);
    const double h = std::sqrt((hx * hx + hy * hy) + hz * hz);
    // rp = p / (1 + e), p = h^2 / mu, with mu (1 + e) = mu + hypot(mu, h v_inf).
    const double rp = (h * h) / (mu + std::hypot(mu, h * std::sqrt(excess_squared)));
    const double pull = mu / (rp * rp);
    const double velocity_moved = pull * std::fabs(dt);
    const double position_moved = 0.5 * (velocity_moved * std::fabs(dt));
    if (!(rp > 0.0 && std::isfinite(pull) && velocity_moved <= NEGLIGIBLE * v &&
          position_moved <= NEGLIGIBLE * rp)) {
        return std::nullopt;
    }
    const CartesianState out{std::fma(s[3], dt, s[0]), std::fma(s[4], dt, s[1]), std::fma(s[5], dt, s[2]),
                             s[3], s[4], s[5]};
    if (!all_finite(out)) return std::nullopt;
    return out;
}

}  // namespace orvex::detail
