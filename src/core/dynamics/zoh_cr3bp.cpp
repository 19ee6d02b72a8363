/*
 * Class form of the CR3BP zero-order-hold model. check_constants validates the parameters,
 * constants builds Constants from them, and check_point later tests a point against those
 * Constants. check validates raw parameters and point together. rhs runs no check of its own: it
 * computes the rates from Constants and the workspace's thrust and flow values, flags whether the
 * evaluation was regular and passes the result to finish_zoh_rhs.
 */
#include "zoh_cr3bp.hpp"

#include <cmath>

#include "model_checks.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

ModelCheck check_mu_range(double mu) noexcept {
    // Both check and check_constants run their parameter tests before this range test.
    if (mu < 0.0 || mu > 1.0) return invalid("mu", "must lie in the closed interval [0, 1]");
    return PASSED;
}

ModelCheck check_distances(std::span<const double, 7> s, double mu) noexcept {
    const double x = s[0], y = s[1], z = s[2];
    const double d1 = x + mu;
    // Primary one is tested first, so a point failing both reports the primary-one context.
    ORVEX_CHECKED(check_squared_distance(z * z + (y * y + d1 * d1), ZohCr3bpDynamics::primary_one_context));
    const double d2 = d1 + -1.0;
    return check_squared_distance(z * z + (y * y + d2 * d2), ZohCr3bpDynamics::primary_two_context);
}

}  // namespace

ModelCheck ZohCr3bpDynamics::check_constants(std::span<const double, 6> parameters) noexcept {
    ORVEX_CHECKED(check_zoh_parameters<6>(parameters));
    return check_mu_range(parameters[5]);
}

ModelCheck ZohCr3bpDynamics::check(std::span<const double, 7> s, std::span<const double, 6> parameters,
                                   double time) noexcept {
    ORVEX_CHECKED(check_zoh_inputs(s, parameters, time));
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    ORVEX_CHECKED(check_mu_range(parameters[5]));
    return check_distances(s, parameters[5]);
}

// Only time, state, mass and the distances are tested. mu comes from Constants and its range is
// not retested.
ModelCheck ZohCr3bpDynamics::check_point(const Constants& c, std::span<const double, 7> s, double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    return check_distances(s, c.mu);
}

// The squared distances are formed as the check forms them (the sums
// commute), so one evaluation serves both.
Status ZohCr3bpDynamics::rhs(const Constants& c, Workspace& w, std::span<const double, 7> s, double time,
                             std::span<double, 7> out) {
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], m = s[6];
    const double mu = c.mu;
    const double d1 = x + mu;
    const double d2 = (mu + x) + -1.0;
    const double r1sq = (y * y + d1 * d1) + z * z;
    const double r2sq = (y * y + d2 * d2) + z * z;
    // one_minus_mu is the value constants() stored, not recomputed here.
    const double k1 = c.one_minus_mu / (r1sq * std::sqrt(r1sq));
    const double k2 = mu / (r2sq * std::sqrt(r2sq));
    const double* thrust = w.thrust_acceleration(c.thrust, m);
    std::array<double, 7> rates;
    rates[0] = vx;
    rates[1] = vy;
    rates[2] = s[5];
    rates[3] = thrust[0] + (((x + 2.0 * vy) - d1 * k1) - d2 * k2);
    rates[4] = thrust[1] + ((y - 2.0 * vx) - y * (k1 + k2));
    rates[5] = thrust[2] - z * (k1 + k2);
    rates[6] = c.negative_flow * w.flow_factor(m);
    // regular is false for a non-finite time, a mass that is not positive or a zero squared
    // distance. regular_evaluation also receives the state, the rates and both distances, and
    // finish_zoh_rhs acts on the result.
    const bool regular = regular_evaluation(std::isfinite(time) && m > 0.0 && r1sq != 0.0 && r2sq != 0.0, s, rates,
                                            std::array<double, 2>{r1sq, r2sq});
    return finish_zoh_rhs<ZohCr3bpDynamics>(regular, c, s, time, rates, out);
}

}  // namespace orvex
