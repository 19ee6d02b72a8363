#include "zoh_kepler.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"

namespace orvex {

using namespace dynamics_detail;

ModelCheck ZohKeplerDynamics::check(std::span<const double, 7> s, std::span<const double, 5> parameters,
                                    double time) noexcept {
    ORVEX_CHECKED(check_zoh_inputs(s, parameters, time));
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    return check_squared_distance(squared_length(s[0], s[1], s[2]), radius_context);
}

ModelCheck ZohKeplerDynamics::check_point(const Constants&, std::span<const double, 7> s, double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    ORVEX_CHECKED(check_zoh_mass(s[6]));
    return check_squared_distance(squared_length(s[0], s[1], s[2]), radius_context);
}

Status ZohKeplerDynamics::rhs(const Constants& c, std::span<const double, 7> s, double time,
                              std::span<double, 7> out) {
    if (const ModelCheck check = check_point(c, s, time); !check.ok()) [[unlikely]] return check.error();
    const double x = s[0], y = s[1], z = s[2], m = s[6];
    const double r2 = (x * x + y * y) + z * z;
    const double k = -1.0 / (r2 * std::sqrt(r2));
    std::array<double, 7> rates;
    rates[0] = s[3];
    rates[1] = s[4];
    rates[2] = s[5];
    rates[3] = x * k + c.thrust[0] / m;
    rates[4] = y * k + c.thrust[1] / m;
    rates[5] = z * k + c.thrust[2] / m;
    rates[6] = zoh_mass_rate(c.negative_flow, m);
    return store_derivative(rates, out, name);
}

}  // namespace orvex
