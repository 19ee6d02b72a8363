// The fused evaluations of the universal Kepler equation against the separate
// functions they stand for, over a grid of ordinary, extreme and invalid
// inputs:
//   - universal_kepler_residual_and_derivative gives the residual's value and
//     the derivative's, bit for bit, with the S and C of their psi; on failure
//     the residual's error, else the derivative's;
//   - detail::try_universal_kepler_point says yes only with those same bits
//     (where the units are near the problem's own: elsewhere the checked
//     forms are evaluated in those), and never where the checked function
//     fails;
//   - stumpff_pair gives stumpff_s and stumpff_c bit for bit, S's error first.
//
// Usage: universal_kepler_point; prints one line per failed check, then the
// number of grid points where only the derivative failed, and exits 1 if any
// check failed.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "check_framework.hpp"
#include "core/astro/kepler_equation.hpp"
#include "core/astro/own_units.hpp"
#include "core/astro/stumpff.hpp"
#include "core/double_double.hpp"

using namespace orvex;

namespace {

template <class T>
std::string error_text(const Result<T>& result) {
    return result.ok() ? std::string("ok") : result.error().display();
}

void check_stumpff_pair(double psi) {
    const Result<double> s = stumpff_s(psi);
    const Result<double> c = stumpff_c(psi);
    const Result<StumpffPair> pair = stumpff_pair(psi);
    const std::string expected = !s.ok() ? error_text(s) : error_text(c);
    CHECK(error_text(pair) == expected, "psi=%a: %s, expected %s", psi, error_text(pair).c_str(), expected.c_str());
    if (pair.ok() && s.ok() && c.ok()) {
        CHECK(same_bits(pair.value().s, s.value()) && same_bits(pair.value().c, c.value()), "psi=%a", psi);
    }
}

}  // namespace

int main() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> delta_s = {0.0, -0.0, 1e-3, -1e-3, 0.3, 0.70710678118654746, 2.0, -5.0, 50.0, 1e3, 1e200, nan, inf};
    const std::vector<double> delta_time = {1.0, -2.0, 1e300, nan};
    const std::vector<double> radius = {1.0, 7e6, 1.7e308, 0.0, -1.0, nan};
    const std::vector<double> radial_velocity = {0.0, 0.5, -3.0, 7e3, nan};
    const std::vector<double> alpha = {1.0, 0.2, 0.0, -1.0, -1e-9, 2.5e-7, nan};
    const std::vector<double> mu = {1.0, 3.986004418e14, 0.0, -1.0, inf};

    long derivative_only = 0;
    for (double ds : delta_s) {
        for (double t : delta_time) {
            for (double r0 : radius) {
                for (double vr0 : radial_velocity) {
                    for (double a : alpha) {
                        for (double m : mu) {
                            const Result<double> f = universal_kepler_residual(ds, t, r0, vr0, a, m);
                            const Result<double> d = universal_kepler_derivative(ds, r0, vr0, a, m);
                            const Result<UniversalKeplerPoint> p =
                                universal_kepler_residual_and_derivative(ds, t, r0, vr0, a, m);
                            const std::string expected = !f.ok() ? error_text(f) : error_text(d);
                            CHECK(error_text(p) == expected, "ds=%a t=%a r0=%a vr0=%a alpha=%a mu=%a: %s, expected %s",
                                  ds, t, r0, vr0, a, m, error_text(p).c_str(), expected.c_str());
                            if (f.ok() && !d.ok()) ++derivative_only;

                            const bool inputs_valid =
                                std::isfinite(t) && detail::universal_kepler_inputs_valid(0.0, r0, vr0, a, m);
                            UniversalKeplerPoint fast{};
                            const bool fast_ok =
                                detail::try_universal_kepler_point(ds, t, r0, vr0, a, inputs_valid, std::sqrt(m), fast);
                            CHECK(!fast_ok || p.ok(), "fast path passed a failing point: ds=%a t=%a r0=%a", ds, t, r0);
                            if (!p.ok()) continue;
                            const UniversalKeplerPoint& q = p.value();
                            const double psi = ds * (ds * a);
                            CHECK(same_bits(q.residual, f.value()) && same_bits(q.derivative, d.value()) &&
                                      same_bits(q.s, stumpff_s(psi).value()) && same_bits(q.c, stumpff_c(psi).value()),
                                  "ds=%a t=%a r0=%a vr0=%a alpha=%a mu=%a", ds, t, r0, vr0, a, m);
                            // The inline form is the propagation's, which evaluates it in
                            // units near the problem's own only.
                            if (fast_ok && detail::own_units(r0, m).native()) {
                                CHECK(same_bits(fast.residual, q.residual) && same_bits(fast.derivative, q.derivative) &&
                                          same_bits(fast.s, q.s) && same_bits(fast.c, q.c),
                                      "fast path: ds=%a t=%a r0=%a vr0=%a alpha=%a mu=%a", ds, t, r0, vr0, a, m);
                            }
                        }
                    }
                }
            }
        }
    }

    // Both sides of the series threshold, the closed forms up to and past the
    // overflow of sinh, and the non-finite arguments.
    for (double psi : {0.0, -0.0, 1e-300, 0.49999999999999994, 0.5, -0.5, -0.49999999999999994, 1.0, -1.0, 39.47841760435743,
                       1e300, -504775.0, -1e6, nan, inf, -inf}) {
        check_stumpff_pair(psi);
    }
    for (int i = -400; i <= 400; ++i) check_stumpff_pair(std::ldexp(1.0, i / 10) * (i % 2 ? -1.3 : 0.7));

    std::printf("derivative_only %ld\n", derivative_only);
    std::printf("checks %d failures %d\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
