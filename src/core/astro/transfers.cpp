/*
 * Computes Hohmann and bi-elliptic transfer costs between circular orbits. The public functions
 * first require mu and every radius to be finite and positive. in_own_units then rescales lengths
 * near the largest radius and mu near 1, and runs the as_given formula in those units. TransferOut
 * converts the speeds and the time back, reporting Overflow where either leaves the doubles.
 * Speeds come from vis-viva, and times from Kepler's third law.
 */
#include "core/astro/transfers.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/astro/own_units.hpp"
#include "core/astro/scalar_checks.hpp"

namespace orvex {

namespace {
using detail::require_positive;

Result<Transfer<2>> hohmann_as_given(double r1, double r2, double mu) {
    const double s = r1 + r2;
    const double k1 = mu / r1;
    const double k2 = mu / r2;
    const double vc1 = std::sqrt(k1);
    const double vc2 = std::sqrt(k2);
    // Speeds on the ellipse with apsides r1 and r2.
    const double vt1 = std::sqrt(k1 * ((r2 + r2) / s));
    const double vt2 = std::sqrt(k2 * ((r1 + r1) / s));
    // Absolute differences, so a descent (r2 < r1) uses the same formulas. For example, r1 = 1, r2
    // = 3, mu = 1 gives dv1 = 1.2247 - 1 = 0.2247 and dv2 = 0.5774 - 0.4082 = 0.1691.
    const double dv1 = std::fabs(vc1 - vt1);
    const double dv2 = std::fabs(vc2 - vt2);
    const double total = dv1 + dv2;
    // Half the period of the transfer ellipse.
    const double time = std::sqrt((s * (s * s)) / (mu * 8.0)) * std::numbers::pi;
    if (!std::isfinite(total) || !std::isfinite(time)) return CoreError::overflow("hohmann");
    return Transfer<2>{total, time, {dv1, dv2}};
}

Result<Transfer<3>> bielliptic_as_given(double r1, double r2, double rb, double mu) {
    // Twice the semi-major axes of the two ellipses.
    const double a1 = r1 + rb;
    const double a2 = r2 + rb;
    const double k1 = mu / r1;
    const double k2 = mu / r2;
    const double kb = mu / rb;
    const double dv1 = std::fabs(std::sqrt(k1 * ((rb + rb) / a1)) - std::sqrt(k1));
    // At rb the craft passes from the first ellipse (apsides r1, rb) to the second (apsides rb,
    // r2). Each speed is vis-viva at rb, with twice the other apsis over the sum of both.
    const double dv2 = std::fabs(std::sqrt(((r2 + r2) / a2) * kb) - std::sqrt(kb * ((r1 + r1) / a1)));
    const double dv3 = std::fabs(std::sqrt(k2) - std::sqrt(k2 * ((rb + rb) / a2)));
    const double total = dv3 + (dv1 + dv2);
    // Two half-periods, one on each ellipse, whose semi-major axes are a1 / 2 and a2 / 2.
    const double time =
        (std::sqrt(((a1 * a1) * a1) / (mu * 8.0)) + std::sqrt(((a2 * a2) * a2) / (mu * 8.0))) * std::numbers::pi;
    if (!std::isfinite(total) || !std::isfinite(time)) return CoreError::overflow("bielliptic");
    return Transfer<3>{total, time, {dv1, dv2, dv3}};
}

// A transfer's speeds and its time, from own units back to the caller's.
struct TransferOut {
    const char* name;

    template <std::size_t N>
    Result<Transfer<N>> operator()(const detail::OwnUnits& units, Transfer<N> transfer) const {
        transfer.total_delta_v = units.out(transfer.total_delta_v, detail::SPEED);
        transfer.transfer_time = units.out(transfer.transfer_time, detail::TIME);
        for (double& impulse : transfer.impulses) impulse = units.out(impulse, detail::SPEED);
        if (!std::isfinite(transfer.total_delta_v) || !std::isfinite(transfer.transfer_time)) {
            return CoreError::overflow(name);
        }
        return transfer;
    }
};

// A transfer computed by `as_given` in units of its own: lengths near the
// largest radius, mu near 1.
template <typename AsGiven, typename... Radii>
auto transfer_in_own_units(AsGiven as_given, const char* name, double mu, const Radii&... radii) {
    return detail::in_own_units(
        detail::own_units(std::max({radii...}), mu), as_given, TransferOut{name},
        detail::given(radii, detail::LENGTH)..., detail::given(mu, detail::GRAVITATIONAL_PARAMETER));
}

}  // namespace

Result<Transfer<2>> hohmann(double r1, double r2, double mu) {
    // mu is checked first, so a bad mu and a bad radius together report mu.
    ORVEX_CHECK(require_positive(mu, "mu"));
    ORVEX_CHECK(require_positive(r1, "radius"));
    ORVEX_CHECK(require_positive(r2, "radius"));
    return transfer_in_own_units(hohmann_as_given, "hohmann", mu, r1, r2);
}

Result<Transfer<3>> bielliptic(double r1, double r2, double rb, double mu) {
    ORVEX_CHECK(require_positive(mu, "mu"));
    ORVEX_CHECK(require_positive(r1, "radius"));
    ORVEX_CHECK(require_positive(r2, "radius"));
    ORVEX_CHECK(require_positive(rb, "radius"));
    return transfer_in_own_units(bielliptic_as_given, "bielliptic", mu, r1, r2, rb);
}

}  // namespace orvex
