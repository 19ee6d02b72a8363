#include "model_checks.hpp"

#include <cmath>

namespace orvex {

// TEMPORARY: local copies of the models' validators until the dynamics
// module provides them.
namespace {

Status check_distance(double squared, const char* context) {
    if (squared == 0.0) return CoreError::singular_geometry(context);
    if (!std::isfinite(squared)) return CoreError::overflow(context);
    return ok_status();
}

Status check_time_state(double time, const std::array<double, 6>& state) {
    if (!std::isfinite(time)) return CoreError::non_finite("time");
    for (double v : state) {
        if (!std::isfinite(v)) return CoreError::non_finite("state");
    }
    return ok_status();
}

Status check_mass_ratio(double mu) {
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (mu < 0.0 || mu > 1.0) return CoreError::invalid("mu", "must lie in the closed interval [0, 1]");
    return ok_status();
}

Status check_primaries(const std::array<double, 6>& s, double mu, const char* one, const char* two) {
    const double q = s[0] + mu;
    ORVEX_CHECK(check_distance((q * q + s[1] * s[1]) + s[2] * s[2], one));
    const double q2 = q - 1.0;
    return check_distance((q2 * q2 + s[1] * s[1]) + s[2] * s[2], two);
}

}  // namespace

template <>
Status check_model_state<UncontrolledModel::Kepler>(double time, const std::array<double, 6>& s,
                                                    const std::array<double, 1>& p) {
    ORVEX_CHECK(check_time_state(time, s));
    if (!std::isfinite(p[0])) return CoreError::non_finite("mu");
    if (!(p[0] > 0.0)) return CoreError::invalid("mu", "must be greater than zero");
    return check_distance((s[0] * s[0] + s[1] * s[1]) + s[2] * s[2], "Kepler dynamics radius");
}

template <>
Status check_model_state<UncontrolledModel::Cr3bp>(double time, const std::array<double, 6>& s,
                                                   const std::array<double, 1>& p) {
    ORVEX_CHECK(check_time_state(time, s));
    ORVEX_CHECK(check_mass_ratio(p[0]));
    return check_primaries(s, p[0], "CR3BP primary-one distance", "CR3BP primary-two distance");
}

template <>
Status check_model_state<UncontrolledModel::Bcp>(double time, const std::array<double, 6>& s,
                                                 const std::array<double, 4>& p) {
    ORVEX_CHECK(check_time_state(time, s));
    ORVEX_CHECK(check_mass_ratio(p[0]));
    if (!std::isfinite(p[1])) return CoreError::non_finite("mu_sun");
    if (p[1] < 0.0) return CoreError::invalid("mu_sun", "must be non-negative");
    if (!std::isfinite(p[2])) return CoreError::non_finite("rho_sun");
    if (!(p[2] > 0.0)) return CoreError::invalid("rho_sun", "must be greater than zero");
    if (!std::isfinite(p[3])) return CoreError::non_finite("omega_sun");
    ORVEX_CHECK(check_primaries(s, p[0], "BCP primary-one distance", "BCP primary-two distance"));
    const double theta = time * p[3];
    const double dx = s[0] - p[2] * std::cos(theta);
    const double dy = s[1] - p[2] * std::sin(theta);
    return check_distance((dx * dx + dy * dy) + s[2] * s[2], "BCP Sun distance");
}

}  // namespace orvex
