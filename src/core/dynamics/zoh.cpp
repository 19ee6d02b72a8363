/*
 * Free-function forms of the four zero-order-hold models. Each public validator returns the status
 * of a private check, and each right-hand side runs that same check, fills a local array with
 * every rate and hands it to store_derivative under the model's dynamics name. The checks keep a
 * fixed order: time and state first, then parameters, then each model's own conditions. The first
 * failure is the one reported. The equinoctial check also returns sin L, cos L and the radial
 * denominator, which its right-hand side reuses.
 */
#include "zoh.hpp"

#include <array>
#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

// Time, the whole state, then every parameter, as all four validators begin.
template <std::size_t N, std::size_t K>
Check check_inputs(std::span<const double, N> state, std::span<const double, K> parameters, double time) {
    // Time and state come first, so a bad state is reported ahead of any bad parameter.
    ORVEX_CHECKED(check_time_and_state(state, time));
    // A non-finite parameter is reported under the single name "parameters", not by its index.
    if (!finite_values<K>(parameters)) return non_finite("parameters");
    return PASSED;
}

Check check_mass(double m) {
    // The negated comparison also rejects a NaN mass, which m <= 0.0 would let through.
    if (!(m > 0.0)) return invalid("mass", "must be greater than zero");
    return PASSED;
}

// The zero-order-hold mass-flow law, m' = -(c T) exp((-1 / m) / 1e16). It
// differs on purpose from the Pontryagin systems' laws (the Cartesian one has
// no exponential factor, the equinoctial one uses 1e10): each reproduces the
// model it was defined with, so do not unify them.
inline double mass_rate(double thrust, double c, double m) {
    // For ordinary masses q is tiny and the factor is just below 1; only very small masses weaken
    // the flow, for example m = 1e-16 gives q = -1 and a factor of about 0.37.
    const double q = (-1.0 / m) / 1e16;
    return -(c * thrust) * std::exp(q);
}

// Kepler and CR3BP validations (the public validators and the right-hand
// sides share them).
Check check_kepler(std::span<const double, 7> s, std::span<const double, 5> parameters, double time) {
    ORVEX_CHECKED(check_inputs(s, parameters, time));
    ORVEX_CHECKED(check_mass(s[6]));
    // Only the distance to the origin is tested, since the right-hand side divides by r^2
    // sqrt(r^2).
    return check_squared_distance(squared_length(s[0], s[1], s[2]), "ZOH Kepler radius");
}

Check check_cr3bp(std::span<const double, 7> s, std::span<const double, 6> parameters, double time) {
    ORVEX_CHECKED(check_inputs(s, parameters, time));
    ORVEX_CHECKED(check_mass(s[6]));
    const double mu = parameters[5];
    // These comparisons alone would pass a NaN mu, but check_inputs has already rejected every
    // non-finite parameter.
    if (mu < 0.0 || mu > 1.0) return invalid("mu", "must lie in the closed interval [0, 1]");
    const double x = s[0], y = s[1], z = s[2];
    const double d1 = x + mu;
    // The check groups z*z + (y*y + d1*d1) and the right-hand side groups (y*y + d1*d1) + z*z.
    // Floating-point addition is commutative, so both give the same value.
    ORVEX_CHECKED(check_squared_distance(z * z + (y * y + d1 * d1), "ZOH CR3BP primary-one distance"));
    // d2 = x + mu - 1 is the offset from primary two at (1 - mu, 0, 0). d1 + -1.0 equals the
    // right-hand side's (mu + x) + -1.0 exactly.
    const double d2 = d1 + -1.0;
    return check_squared_distance(z * z + (y * y + d2 * d2), "ZOH CR3BP primary-two distance");
}

// The validator's checks; on success sin L, cos L and
// w = g sin L + (f cos L + 1) for the right-hand side.
Check check_equinoctial(std::span<const double, 7> s, std::span<const double, 5> parameters, double time,
                        double& sL, double& cL, double& w) {
    ORVEX_CHECKED(check_inputs(s, parameters, time));
    // The semilatus rectum is tested before the mass, so a state wrong in both reports the
    // semilatus rectum.
    if (!(s[0] > 0.0)) return invalid("semilatus_rectum", "must be greater than zero");
    ORVEX_CHECKED(check_mass(s[6]));
    sL = std::sin(s[5]);
    cL = std::cos(s[5]);
    // w is 1 + f cos L + g sin L, the denominator of the rates. Only an exact zero is rejected, so
    // a w near zero passes and can produce rates that store_derivative reports as Overflow.
    w = s[2] * sL + (s[1] * cL + 1.0);
    if (w == 0.0) return {ErrorKind::SingularGeometry, "ZOH equinoctial radial denominator", nullptr};
    return PASSED;
}

Check check_solar_sail(std::span<const double, 6> s, std::span<const double, 3> parameters, double time) {
    ORVEX_CHECKED(check_inputs(s, parameters, time));
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    // The radius is tested before the angular momentum h = r x v, because the right-hand side
    // divides by both norms.
    ORVEX_CHECKED(check_squared_distance(squared_length(x, y, z), "ZOH solar-sail radius"));
    const double hx = y * vz - z * vy, hy = vx * z - vz * x, hz = x * vy - y * vx;
    // A zero velocity or a purely radial one gives h = 0, which this rejects since hhat would be
    // undefined.
    return check_squared_distance(hz * hz + (hx * hx + hy * hy), "ZOH solar-sail angular momentum");
}

}  // namespace

// --- Kepler --------------------------------------------------------------------

Status validate_zoh_kepler(std::span<const double, 7> s, std::span<const double, 5> parameters, double time) {
    return check_kepler(s, parameters, time).status();
}

Status zoh_kepler_dynamics(std::span<const double, 7> s, std::span<const double, 5> parameters, double time,
                           std::span<double, 7> out) {
    // The full check runs on every call. On failure its error is returned before anything is
    // written to out.
    if (const Check c = check_kepler(s, parameters, time); !c.ok()) [[unlikely]] return c.error();
    const double x = s[0], y = s[1], z = s[2], m = s[6];
    const double thrust = parameters[0], c = parameters[4];
    const double r2 = (x * x + y * y) + z * z;
    // k = -1 / |r|^3, so x k is the gravity component with the central body's parameter of 1.
    const double k = -1.0 / (r2 * std::sqrt(r2));
    std::array<double, 7> rates;
    rates[0] = s[3];
    rates[1] = s[4];
    rates[2] = s[5];
    // Each thrust term is T times the direction component over the mass. The direction is not
    // normalised, so its length scales the thrust.
    rates[3] = x * k + (thrust * parameters[1]) / m;
    rates[4] = y * k + (thrust * parameters[2]) / m;
    rates[5] = z * k + (thrust * parameters[3]) / m;
    rates[6] = mass_rate(thrust, c, m);
    return store_derivative(rates, out, ZOH_KEPLER_DYNAMICS);
}

// --- CR3BP ---------------------------------------------------------------------

Status validate_zoh_cr3bp(std::span<const double, 7> s, std::span<const double, 6> parameters, double time) {
    return check_cr3bp(s, parameters, time).status();
}

Status zoh_cr3bp_dynamics(std::span<const double, 7> s, std::span<const double, 6> parameters, double time,
                          std::span<double, 7> out) {
    if (const Check c = check_cr3bp(s, parameters, time); !c.ok()) [[unlikely]] return c.error();
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], m = s[6];
    const double thrust = parameters[0], c = parameters[4], mu = parameters[5];
    const double d1 = x + mu;
    // (mu + x) + -1.0 matches the check's d2, so the distances used here are the ones it tested.
    const double d2 = (mu + x) + -1.0;
    const double r1sq = (y * y + d1 * d1) + z * z;
    const double r2sq = (y * y + d2 * d2) + z * z;
    const double k1 = (1.0 - mu) / (r1sq * std::sqrt(r1sq));
    const double k2 = mu / (r2sq * std::sqrt(r2sq));
    std::array<double, 7> rates;
    rates[0] = vx;
    rates[1] = vy;
    rates[2] = s[5];
    // x + 2 vy is the centrifugal plus Coriolis part, and d1 k1 and d2 k2 are the pulls of the two
    // primaries.
    rates[3] = (thrust * parameters[1]) / m + (((x + 2.0 * vy) - d1 * k1) - d2 * k2);
    rates[4] = (thrust * parameters[2]) / m + ((y - 2.0 * vx) - y * (k1 + k2));
    rates[5] = (thrust * parameters[3]) / m - z * (k1 + k2);
    rates[6] = mass_rate(thrust, c, m);
    return store_derivative(rates, out, ZOH_CR3BP_DYNAMICS);
}

// --- Modified equinoctial ------------------------------------------------------

Status validate_zoh_equinoctial(std::span<const double, 7> s, std::span<const double, 5> parameters,
                                double time) {
    double sL, cL, w;
    return check_equinoctial(s, parameters, time, sL, cL, w).status();
}

// Gauss's variational equations with mu = 1; the division by the mass comes
// last in each thrust term.
Status zoh_equinoctial_dynamics(std::span<const double, 7> s, std::span<const double, 5> parameters,
                                double time, std::span<double, 7> out) {
    double sL, cL, w;
    if (const Check c = check_equinoctial(s, parameters, time, sL, cL, w); !c.ok()) [[unlikely]] {
        return c.error();
    }
    const double p = s[0], f = s[1], g = s[2], h = s[3], k = s[4], m = s[6];
    const double thrust = parameters[0], c = parameters[4];
    const double s2 = (h * h + 1.0) + k * k;
    const double hk = h * sL - k * cL;
    const double sp = std::sqrt(p);
    const double tr = thrust * parameters[1], tt = thrust * parameters[2], tn = thrust * parameters[3];
    std::array<double, 7> rates;
    // The p rate depends only on tangential thrust: 2 p sqrt(p) tt / (w m).
    rates[0] = (tt * (sp * ((p + p) / w))) / m;
    rates[1] = (sp * ((sL * tr + tt * ((f + cL * (w + 1.0)) / w)) - (hk * (g / w)) * tn)) / m;
    rates[2] = (sp * ((hk * (f / w)) * tn + (tt * ((g + sL * (w + 1.0)) / w) - cL * tr))) / m;
    // q = sqrt(p) s^2 / (2 w), with s^2 = 1 + h^2 + k^2, is shared by the h and k rates and needs
    // normal thrust only.
    const double q = sp * ((s2 / w) * 0.5);
    rates[3] = (tn * (cL * q)) / m;
    rates[4] = (tn * (sL * q)) / m;
    // The unforced L rate is w^2 / p^1.5, for example 1 when f = g = 0 and p = 1, plus the
    // normal-thrust term.
    rates[5] = (w * w) / std::pow(p, 1.5) + (((sp * hk) / w) * tn) / m;
    rates[6] = mass_rate(thrust, c, m);
    return store_derivative(rates, out, ZOH_EQUINOCTIAL_DYNAMICS);
}

// --- Ideal solar sail ----------------------------------------------------------

Status validate_zoh_solar_sail(std::span<const double, 6> s, std::span<const double, 3> parameters,
                               double time) {
    return check_solar_sail(s, parameters, time).status();
}

// a = -r / |r|^3 + (lightness cos^2 alpha / |r|^2) (cos alpha rhat
//     + sin alpha cos beta hhat + sin alpha sin beta (hhat x rhat)).
Status zoh_solar_sail_dynamics(std::span<const double, 6> s, std::span<const double, 3> parameters,
                               double time, std::span<double, 6> out) {
    if (const Check c = check_solar_sail(s, parameters, time); !c.ok()) [[unlikely]] return c.error();
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    const double alpha = parameters[0], beta = parameters[1], lightness = parameters[2];
    const double sa = std::sin(alpha), ca = std::cos(alpha), sb = std::sin(beta), cb = std::cos(beta);
    const double hx = y * vz - z * vy, hy = vx * z - vz * x, hz = x * vy - y * vx;
    const double r2 = (x * x + y * y) + z * z;
    const double h2 = (hx * hx + hy * hy) + hz * hz;
    const double rn = std::sqrt(r2), hn = std::sqrt(h2);
    const double r[3] = {x, y, z};
    // The check has proven |r| and |h| non-zero, so these divisions are defined.
    const double rhat[3] = {x / rn, y / rn, z / rn};
    const double hhat[3] = {hx / hn, hy / hn, hz / hn};
    // t is hhat x rhat written component by component, the third axis of the sail frame.
    const double t[3] = {
        rhat[2] * hhat[1] - rhat[1] * hhat[2],
        rhat[0] * hhat[2] - rhat[2] * hhat[0],
        rhat[1] * hhat[0] - hhat[1] * rhat[0],
    };
    // sail = lightness cos^2 alpha / r^2; alpha = 0 puts all of it along rhat and alpha = pi/2
    // gives zero sail acceleration.
    const double sail = (ca * ca) * (lightness / r2);
    const double c_r = ca * sail, c_h = (sa * cb) * sail, c_t = (sa * sb) * sail;
    const double gk = -1.0 / (r2 * rn);
    std::array<double, 6> rates;
    rates[0] = vx;
    rates[1] = vy;
    rates[2] = vz;
    // Gravity, the radial, hhat and transverse sail parts are summed per axis; the sail state has
    // no mass, so no rate for it is written.
    for (std::size_t i = 0; i < 3; ++i) rates[3 + i] = c_h * hhat[i] + ((gk * r[i] + c_r * rhat[i]) + c_t * t[i]);
    return store_derivative(rates, out, ZOH_SOLAR_SAIL_DYNAMICS);
}

}  // namespace orvex
