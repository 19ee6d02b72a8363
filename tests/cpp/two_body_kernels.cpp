// The two-body kernels at both of their scalars, against quadruple precision
// (__float128, 113 bits):
//   Stumpff's functions c0..c5 at double-doubles, on both sides of the
//     series' reach (|z| = 41) and far out on the hyperbola, and C = c2 and
//     S = c3 of the double instantiation, on both sides of its series'
//     threshold (|psi| = 0.5);
//   the bracketed Newton iteration at both scalars, on equations whose root
//     is known: closed brackets, open ones (an end at infinity), a start far
//     above an exponential's root (where the steps creep and the bracket is
//     split), and a function that leaves the range above its root.
// The references are the closed forms where they do not cancel (|z| >= 4)
// and the series summed in quadruple precision elsewhere.
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "check_framework.hpp"
#include "core/astro/stumpff.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/double_double.hpp"

using orvex::DoubleDouble;
using Quad = __float128;

namespace {

Quad quad(const DoubleDouble& x) { return static_cast<Quad>(x.hi) + static_cast<Quad>(x.lo); }

// The error of `got` against `want` relative to `scale`.
double error_in(Quad got, Quad want, Quad scale) {
    const Quad diff = got - want;
    return static_cast<double>((diff < 0 ? -diff : diff) / scale);
}

double relative_error(Quad got, Quad want) {
    if (want == 0) return got == 0 ? 0.0 : INFINITY;
    const Quad diff = got - want;
    return static_cast<double>((diff < 0 ? -diff : diff) / (want < 0 ? -want : want));
}

// c_n(z) = sum_k (-z)^k / (n + 2k)!, in quadruple precision: by its series
// inside |z| < 4 (terms falling by 4 at least from the second), by the
// closed forms beyond.
Quad stumpff_reference(int n, Quad z) {
    if (fabsq(z) < 4) {
        Quad factorial = 1;
        for (int k = 2; k <= n; ++k) factorial *= k;
        Quad term = 1 / factorial, sum = term;
        for (int k = 0; k < 60; ++k) {
            term = term * -z / ((n + 2 * k + 1) * (n + 2 * k + 2));
            sum += term;
        }
        return sum;
    }
    const Quad x = sqrtq(fabsq(z));
    const bool ellipse = z > 0;
    const Quad c0 = ellipse ? cosq(x) : coshq(x);
    const Quad c1 = (ellipse ? sinq(x) : sinhq(x)) / x;
    const Quad c2 = (1 - c0) / z;
    const Quad c3 = (1 - c1) / z;
    const Quad c4 = (Quad(1) / 2 - c2) / z;
    const Quad c5 = (Quad(1) / 6 - c3) / z;
    const Quad c[6] = {c0, c1, c2, c3, c4, c5};
    return c[n];
}

struct Worst {
    const char* name;
    double bound;
    double worst = 0.0;
    void check(double error, double argument) {
        worst = std::fmax(worst, error);
        CHECK(error <= bound, "%s at %.17g: relative error 2^%.1f beyond 2^%.1f", name, argument, std::log2(error),
              std::log2(bound));
    }
    void report() const {
        std::printf("%-34s worst 2^%.1f (bound 2^%.1f)\n", name, worst > 0 ? std::log2(worst) : -INFINITY,
                    std::log2(bound));
    }
};

// The uniform form's settings of the double-double Stumpff functions.
constexpr double REACH = 41.0;
constexpr int TERMS = 39;
constexpr double TOLERANCE = 0x1p-110;

}  // namespace

int main() {
    // Stumpff's functions in double-doubles. Inside the reach the series of
    // c4 and c5 lose at most the factor by which their terms exceed their
    // sums (8 on the ellipse), and c_n = 1/n! - z c_(n+2) is good to the
    // rounding of its terms: the error is taken relative to |c_n| + |z c_(n+2)|.
    Worst series{"c0..c5 in double-doubles, series", 0x1p-97};
    Worst closed{"c0..c5 in double-doubles, closed", 0x1p-96};
    for (double z : {0.0, 1e-30, 1e-8, -1e-8, 0.25, -0.25, 1.0, -1.0, 3.9, -3.9, 4.1, -4.1, 10.0, -10.0, 20.0,
                     -25.0, 39.4, 40.99, -40.99, 41.0, -41.0}) {
        const std::optional<std::array<DoubleDouble, 6>> c = orvex::kernel::stumpff_functions(
            DoubleDouble(z), REACH, TERMS, TOLERANCE);
        CHECK(c.has_value(), "no Stumpff functions at %.17g", z);
        if (!c) continue;
        for (int n = 0; n < 6; ++n) {
            const Quad want = stumpff_reference(n, z);
            const Quad scale = fabsq(want) + (n < 4 ? fabsq(z * stumpff_reference(n + 2, z)) : 0);
            series.check(error_in(quad((*c)[n]), want, scale), z);
        }
    }
    for (double z : {-41.01, -50.0, -400.0, -1e4, -2.5e5}) {
        const std::optional<std::array<DoubleDouble, 6>> c = orvex::kernel::stumpff_functions(
            DoubleDouble(z), REACH, TERMS, TOLERANCE);
        CHECK(c.has_value(), "no Stumpff functions at %.17g", z);
        if (!c) continue;
        // exp sqrt(-z) carries the rounding of sqrt(-z) times sqrt(-z).
        for (int n = 0; n < 6; ++n) closed.check(relative_error(quad((*c)[n]), stumpff_reference(n, z)) /
                                                      std::fmax(1.0, std::sqrt(-z) / 16.0), z);
    }
    CHECK(!orvex::kernel::stumpff_functions(DoubleDouble(41.5), REACH, TERMS, TOLERANCE),
          "an ellipse beyond the reach has no Stumpff functions");
    CHECK(!orvex::kernel::stumpff_functions(DoubleDouble(-1e7), REACH, TERMS, TOLERANCE),
          "cosh beyond the doubles has no Stumpff functions");

    // C and S in doubles: the series below |psi| = 0.5, the closed forms
    // from there on.
    Worst doubles{"C and S in doubles", 0x1p-49};
    for (double psi : {0.0, 1e-20, -1e-20, 0.1, -0.1, 0.4999999999999999, 0.5, -0.4999999999999999, -0.5, 2.0,
                       -2.0, 30.0, -30.0, 1e3, -1e3}) {
        const orvex::StumpffPair pair = orvex::detail::stumpff_pair_values(psi);
        // The closed forms of an ellipse hold sin x to its absolute rounding.
        const double loss = psi > 0.5 ? psi : 1.0;
        doubles.check(relative_error(pair.c, stumpff_reference(2, psi)) / loss, psi);
        doubles.check(relative_error(pair.s, stumpff_reference(3, psi)) / loss, psi);
    }

    // The bracketed Newton iteration: x^3 = a from far off, in a closed
    // bracket and in open ones, at both scalars.
    Worst cube_dd{"cube roots in double-doubles", 0x1p-98};
    Worst cube_double{"cube roots in doubles", 0x1p-51};
    for (double a : {2.0, 1e-30, 1e30, 0.5}) {
        const auto cube_dd_point = [a](const DoubleDouble& x) {
            return std::optional<orvex::kernel::NewtonPoint<DoubleDouble>>({x * x * x - a, 3.0 * (x * x)});
        };
        const auto cube_point = [a](double x) {
            return std::optional<orvex::kernel::NewtonPoint<double>>({x * x * x - a, 3.0 * (x * x)});
        };
        const Quad want = cbrtq(static_cast<Quad>(a));
        const double top = 2.0 * std::cbrt(a) + 1.0;
        for (double start : {0.5 * top, 1e-3 * top, top * 0.999}) {
            const orvex::kernel::Root<DoubleDouble> closed_dd = orvex::kernel::bracketed_newton(
                cube_dd_point, DoubleDouble(start), DoubleDouble(0.0), DoubleDouble(top), 0x1p-100, 0.0, 300);
            CHECK(closed_dd.found(), "no cube root of %g in double-doubles", a);
            cube_dd.check(relative_error(quad(closed_dd.value), want), a);
            const orvex::kernel::Root<DoubleDouble> open_dd = orvex::kernel::bracketed_newton(
                cube_dd_point, DoubleDouble(start), DoubleDouble(0.0), DoubleDouble(INFINITY), 0x1p-100, 0.0, 300);
            CHECK(open_dd.found(), "no cube root of %g in double-doubles, open bracket", a);
            cube_dd.check(relative_error(quad(open_dd.value), want), a);
            const orvex::kernel::Root<double> closed = orvex::kernel::bracketed_newton(cube_point, start, 0.0, top,
                                                                                      0x1p-52, 0.0, 300);
            CHECK(closed.found(), "no cube root of %g in doubles", a);
            cube_double.check(relative_error(closed.value, want), a);
        }
    }

    // An exponential seen from far above its root: e^u - u - n = 0 from
    // u = 600 in [0, infinity), the slope some e^600 times the residual's
    // scale at the root; where it overflows (u = 800), no point, which lies
    // above the root.
    Worst exponential{"exponential from far above", 0x1p-98};
    for (double n : {2.0, 1e3, 1e10}) {
        const auto point = [n](const DoubleDouble& u) -> std::optional<orvex::kernel::NewtonPoint<DoubleDouble>> {
            const DoubleDouble grown = orvex::exp(u);
            if (!std::isfinite(grown.hi)) return std::nullopt;
            return orvex::kernel::NewtonPoint<DoubleDouble>{(grown - u) - n, grown - 1.0};
        };
        // The root of e^u = u + n by fixed-point iteration in quadruple
        // precision: u = log(u + n) converges for these n.
        Quad want = logq(static_cast<Quad>(n) + 2);
        for (int k = 0; k < 200; ++k) want = logq(want + n);
        for (double start : {600.0, 800.0}) {
            const orvex::kernel::Root<DoubleDouble> root = orvex::kernel::bracketed_newton(
                point, DoubleDouble(start), DoubleDouble(0.0), DoubleDouble(INFINITY), 0x1p-100, 0.0, 300);
            CHECK(root.found(), "no root of e^u - u = %g from %g", n, start);
            exponential.check(relative_error(quad(root.value), want), n);
        }
    }

    for (const Worst* w : {&series, &closed, &doubles, &cube_dd, &cube_double, &exponential}) w->report();
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
