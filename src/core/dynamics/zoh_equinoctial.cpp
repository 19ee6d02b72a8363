/*
 * Class form of the equinoctial zero-order-hold model. check and check_point share check_elements,
 * which tests the semilatus rectum, the mass and the radial denominator and returns sin L, cos L
 * and w. Unlike the CR3BP class, rhs runs check_point_with itself and reuses those three values,
 * so an invalid point returns its error with out untouched. Constants hold only the thrust
 * constants, so check_point needs nothing from them.
 */
#include "zoh_equinoctial.hpp"

#include <cmath>

#include "model_checks.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

// The point's checks after the time and the state; on success sin L, cos L
// and w = g sin L + (f cos L + 1) for the right-hand side.
ModelCheck check_elements(std::span<const double, 7> s, double& sL, double& cL, double& w) noexcept {
    // The negated comparison also rejects a NaN semilatus rectum.
    if (!(s[0] > 0.0)) return invalid("semilatus_rectum", "must be greater than zero");
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    sL = std::sin(s[5]);
    cL = std::cos(s[5]);
    w = s[2] * sL + (s[1] * cL + 1.0);
    // Only an exact zero is singular; a w near zero passes and can make the rates overflow.
    if (w == 0.0) return {ErrorKind::SingularGeometry, ZohEquinoctialDynamics::denominator_context, nullptr};
    return PASSED;
}

ModelCheck check_point_with(std::span<const double, 7> s, double time, double& sL, double& cL, double& w) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    return check_elements(s, sL, cL, w);
}

}  // namespace

ModelCheck ZohEquinoctialDynamics::check(std::span<const double, 7> s, std::span<const double, 5> parameters,
                                         double time) noexcept {
    ORVEX_CHECKED(check_zoh_inputs(s, parameters, time));
    double sL, cL, w;
    // sL, cL and w are filled but unused by the validator.
    return check_elements(s, sL, cL, w);
}

ModelCheck ZohEquinoctialDynamics::check_point(const Constants&, std::span<const double, 7> s, double time) noexcept {
    double sL, cL, w;
    return check_point_with(s, time, sL, cL, w);
}

// The division by the mass comes last in each thrust term.
Status ZohEquinoctialDynamics::rhs(const Constants& c, Workspace& memo, std::span<const double, 7> s, double time,
                                   std::span<double, 7> out) {
    double sL, cL, w;
    // The check's sin L, cos L and w feed the rates below, so they are computed once per call.
    if (const ModelCheck check = check_point_with(s, time, sL, cL, w); !check.ok()) [[unlikely]] return check.error();
    const double p = s[0], f = s[1], g = s[2], h = s[3], k = s[4], m = s[6];
    const double s2 = (h * h + 1.0) + k * k;
    const double hk = h * sL - k * cL;
    const double sp = std::sqrt(p);
    // These are the thrust components c holds, in the radial, tangential and normal order of the
    // RTN frame.
    const double tr = c.thrust[0], tt = c.thrust[1], tn = c.thrust[2];
    std::array<double, 7> rates;
    rates[0] = (tt * (sp * ((p + p) / w))) / m;
    rates[1] = (sp * ((sL * tr + tt * ((f + cL * (w + 1.0)) / w)) - (hk * (g / w)) * tn)) / m;
    rates[2] = (sp * ((hk * (f / w)) * tn + (tt * ((g + sL * (w + 1.0)) / w) - cL * tr))) / m;
    const double q = sp * ((s2 / w) * 0.5);
    rates[3] = (tn * (cL * q)) / m;
    rates[4] = (tn * (sL * q)) / m;
    rates[5] = (w * w) / std::pow(p, 1.5) + (((sp * hk) / w) * tn) / m;
    // The mass rate takes the constants' negative flow times the workspace's factor for m, as the
    // CR3BP class does.
    rates[6] = c.negative_flow * memo.flow_factor(m);
    return store_derivative(rates, out, name);
}

}  // namespace orvex
