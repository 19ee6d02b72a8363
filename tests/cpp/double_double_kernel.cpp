// DoubleDouble's kernel against quadruple precision (__float128, 113 bits)
// on both sides of each point where its method changes:
//   exp, expm1   the scaling m = round(x / ln 2) (m = 0 inside |x| < ln 2 / 2,
//                where expm1 is the series' own sum; exp x - 1 beyond), the
//                switch to the double exponential at |x| = 700
//   sinh, cosh   the series of sinh inside |x| < 0.5, the exponentials
//                beyond
//   sqrt         the Newton step from the double root for a positive high
//                part, the double root of zero and of negatives
//   division     three quotient digits, with operands of every binary scale
// Each result is within its bound of the exact value, relative to the
// result: the double-double's (a few units of 2^-100 at most) where the
// kernel computes in double-doubles, the double's (2^-52) beyond |x| = 700.
// Prints, per group, the largest error met as a power of two, and one line
// per failure.
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "check_framework.hpp"
#include "core/double_double.hpp"

using orvex::DoubleDouble;
using Quad = __float128;

namespace {

Quad quad(const DoubleDouble& x) { return static_cast<Quad>(x.hi) + static_cast<Quad>(x.lo); }

// A double-double whose low part fills the bits below the high part's.
DoubleDouble with_low_part(double hi, double fraction) {
    return orvex::double_double::quick_two_sum(hi, fraction * 0.5 * (std::nextafter(std::fabs(hi), INFINITY) - std::fabs(hi)));
}

// The error of `got` against `want`, relative to |want|, as a double.
double relative_error(const DoubleDouble& got, Quad want) {
    if (want == 0) return quad(got) == 0 ? 0.0 : INFINITY;
    const Quad diff = quad(got) - want;
    return static_cast<double>((diff < 0 ? -diff : diff) / (want < 0 ? -want : want));
}

struct Group {
    const char* name;
    double bound;
    double worst = 0.0;

    // The error relative to the bound's own, plus `extra` for this argument.
    void check(const DoubleDouble& got, Quad want, double argument, double extra = 0.0) {
        const double error = relative_error(got, want);
        worst = std::fmax(worst, error / (bound + extra) * bound);
        CHECK(error <= bound + extra, "%s(%.17g): relative error 2^%.1f beyond 2^%.1f", name, argument,
              std::log2(error), std::log2(bound + extra));
    }

    void report() const {
        std::printf("%-26s worst 2^%.1f (bound 2^%.1f)\n", name, worst > 0 ? std::log2(worst) : -INFINITY,
                    std::log2(bound));
    }
};

constexpr double DOUBLE_DOUBLE = 0x1p-100;
constexpr double DOUBLE = 0x1p-52;

// Arguments on both sides of `point`: a few ulps, a part in 2^20 and (where
// `wide`) a part in 2^4 away, with low parts of either sign.
std::vector<DoubleDouble> around(double point, bool wide = true) {
    std::vector<DoubleDouble> out;
    for (double away : {0.0, 0x1p-52, 0x1p-48, 0x1p-20, wide ? 0x1p-4 : 0.0}) {
        for (double side : {-1.0, 1.0}) {
            const double x = point * (1.0 + side * away);
            for (double fraction : {-0.7, 0.0, 0.9}) out.push_back(with_low_part(x, fraction));
        }
    }
    return out;
}

}  // namespace

int main() {
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double ln2_half = 0.5 * 0.6931471805599453;

    // exp and expm1: the scaling's first steps (m = 0 | +-1, +-1 | +-2, a
    // large m), the series' own sum near 0, and the switch at 700.
    Group exp_dd{"exp", 4 * DOUBLE_DOUBLE}, expm1_dd{"expm1", 4 * DOUBLE_DOUBLE};
    Group exp_double{"exp beyond 700", DOUBLE}, expm1_double{"expm1 beyond 700", DOUBLE};
    std::vector<DoubleDouble> arguments;
    for (double point : {ln2_half, 3 * ln2_half, 301 * ln2_half, 1e-3, 1e-10, 1e-200, 600.0}) {
        for (double sign : {-1.0, 1.0}) {
            for (const DoubleDouble& x : around(sign * point)) arguments.push_back(x);
        }
    }
    // Up to the switch from above; below about -670 the low part of exp x
    // is subnormal and carries fewer bits.
    for (const DoubleDouble& x : around(699.0, false)) arguments.push_back(x);
    for (int k = 0; k < 2000; ++k) arguments.push_back(with_low_part(std::ldexp(unit(random), k % 11 - 1), unit(random)));
    for (const DoubleDouble& x : arguments) {
        // ln 2 is held to 2^-107 of itself, and x - m ln 2 carries m times
        // that: beyond |x| of a few, the reduction's error leads.
        const double reduction = std::fabs(x.hi) * 0x1p-104;
        exp_dd.check(orvex::exp(x), expq(quad(x)), x.hi, reduction);
        expm1_dd.check(orvex::expm1(x), expm1q(quad(x)), x.hi, reduction);
    }
    for (double x : {700.0, 700.5, 705.0, 709.7, -700.0, -700.5, -705.0}) {
        const DoubleDouble a(x);
        exp_double.check(orvex::exp(a), expq(quad(a)), x);
        expm1_double.check(orvex::expm1(a), expm1q(quad(a)), x);
    }
    CHECK(orvex::exp(DoubleDouble(710.0)).hi == INFINITY, "exp(710) overflows");
    CHECK(orvex::exp(DoubleDouble(-746.0)).hi == 0.0, "exp(-746) underflows");

    // sinh and cosh: the series below 0.5 and the exponentials from 0.5 on,
    // near 0, and as far as the double-double exponential reaches.
    Group sinh_dd{"sinh", 4 * DOUBLE_DOUBLE}, cosh_dd{"cosh", 4 * DOUBLE_DOUBLE};
    arguments.clear();
    for (double point : {0.5, 1e-3, 1e-20, 3.0, 40.0, 699.0}) {
        for (double sign : {-1.0, 1.0}) {
            for (const DoubleDouble& x : around(sign * point, point < 699.0)) arguments.push_back(x);
        }
    }
    for (int k = 0; k < 2000; ++k) arguments.push_back(with_low_part(std::ldexp(unit(random), k % 8 - 3), unit(random)));
    for (const DoubleDouble& x : arguments) {
        const orvex::HyperbolicPair pair = orvex::sinh_cosh(x);
        const double reduction = std::fabs(x.hi) * 0x1p-104;
        sinh_dd.check(pair.sinh, sinhq(quad(x)), x.hi, reduction);
        cosh_dd.check(pair.cosh, coshq(quad(x)), x.hi, reduction);
    }

    // sqrt: positive high parts from the subnormal-free small to the large,
    // with low parts; zero and negatives take the double root.
    Group sqrt_dd{"sqrt", 0x1p-102};
    for (int k = 0; k < 3000; ++k) {
        const DoubleDouble a = with_low_part(std::ldexp(1.0 + 0.999 * std::fabs(unit(random)), k % 1200 - 600),
                                             unit(random));
        sqrt_dd.check(orvex::sqrt(a), sqrtq(quad(a)), a.hi);
    }
    for (double x : {1.0, 2.0, 0x1p-900, 0x1p900, 1.0 - 0x1p-53}) {
        sqrt_dd.check(orvex::sqrt(DoubleDouble(x)), sqrtq(static_cast<Quad>(x)), x);
    }
    CHECK(orvex::sqrt(DoubleDouble(0.0)).hi == 0.0 && orvex::sqrt(DoubleDouble(0.0)).lo == 0.0, "sqrt(0)");
    CHECK(std::signbit(orvex::sqrt(DoubleDouble(-0.0)).hi), "sqrt(-0) keeps its sign");
    CHECK(std::isnan(orvex::sqrt(DoubleDouble(-1.0)).hi), "sqrt(-1) is NaN");

    // Division: operands of every scale, low parts of either sign, exact
    // quotients, and a divisor whose low part alone moves the quotient.
    Group divide_dd{"division", 0x1p-102};
    for (int k = 0; k < 4000; ++k) {
        const DoubleDouble a = with_low_part(std::ldexp(unit(random), k % 400 - 200), unit(random));
        const DoubleDouble b = with_low_part(std::ldexp(unit(random), (k / 7) % 400 - 200), unit(random));
        if (a.hi == 0.0 || b.hi == 0.0) continue;
        divide_dd.check(a / b, quad(a) / quad(b), a.hi);
    }
    // (Below about 2^-960 a low part is subnormal and carries fewer bits.)
    for (double x : {1.0, 3.0, 0.1, 1e300, 1e-280}) {
        const DoubleDouble a = with_low_part(x, 0.3);
        divide_dd.check(a / DoubleDouble(x), quad(a) / static_cast<Quad>(x), x);
        divide_dd.check(a / a, 1, x);
        const DoubleDouble b = with_low_part(3.0, -0.9);
        divide_dd.check(a / b, quad(a) / quad(b), x);
    }

    for (const Group* g : {&exp_dd, &expm1_dd, &exp_double, &expm1_double, &sinh_dd, &cosh_dd, &sqrt_dd, &divide_dd}) {
        g->report();
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
