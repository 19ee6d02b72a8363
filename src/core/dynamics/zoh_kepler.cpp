/*
 * Evaluates the zero-order-hold two-body model, with thrust and mass flow, and validates its
 * inputs. `check` tests a single evaluation whole: time, state, parameters, mass, then radius.
 * `check_point` repeats this without the parameters, for constants that already passed their
 * check. `rhs` reuses the workspace's gravity, thrust and flow values while the position or mass
 * is unchanged. It forms every rate, then makes one regularity test. Only when that test fails
 * does `finish_zoh_rhs` run `check_point` to report the first failed condition.
 */
#include "zoh_kepler.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"

namespace orvex {

using namespace dynamics_detail;

ModelCheck ZohKeplerDynamics::check(std::span<const double, 7> s, std::span<const double, 5> parameters,
                                    double time) noexcept {
    ORVEX_CHECKED(check_zoh_inputs(s, parameters, time));
    // The mass is tested before the radius, so a zero mass at the origin reports the mass.
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    return check_squared_distance(squared_length(s[0], s[1], s[2]), radius_context);
}

ModelCheck ZohKeplerDynamics::check_point(const Constants&, std::span<const double, 7> s, double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    return check_squared_distance(squared_length(s[0], s[1], s[2]), radius_context);
}

Status ZohKeplerDynamics::rhs(const Constants& c, Workspace& w, std::span<const double, 7> s, double time,
                              std::span<double, 7> out) {
    const double x = s[0], y = s[1], z = s[2], m = s[6];
    // The negated equality also recomputes when a cached coordinate is NaN, as it is in a fresh
    // workspace.
    if (!(x == w.position[0] && y == w.position[1] && z == w.position[2])) {
        w.r2 = (x * x + y * y) + z * z;
        // For position (3, 4, 0): r2 = 25 and gravity = -1 / (25 * 5) = -1/125.
        w.gravity = -1.0 / (w.r2 * std::sqrt(w.r2));
        w.position[0] = x;
        w.position[1] = y;
        w.position[2] = z;
    }
    const double r2 = w.r2, k = w.gravity;
    const double* thrust = w.thrust_acceleration(c.thrust, m);
    std::array<double, 7> rates;
    rates[0] = s[3];
    rates[1] = s[4];
    rates[2] = s[5];
    rates[3] = x * k + thrust[0];
    rates[4] = y * k + thrust[1];
    rates[5] = z * k + thrust[2];
    rates[6] = c.negative_flow * w.flow_factor(m);
    // One test stands in for every check: finite time, positive mass, nonzero r2, and every state
    // value, rate and r2 finite.
    const bool regular = regular_evaluation(std::isfinite(time) && m > 0.0 && r2 != 0.0, s, rates,
                                            std::array<double, 1>{r2});
    return finish_zoh_rhs<ZohKeplerDynamics>(regular, c, s, time, rates, out);
}

}  // namespace orvex
