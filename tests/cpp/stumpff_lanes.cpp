// The double-double overload of kernel::stumpff_tail, which runs the series of
// c4 and c5 side by side in vector lanes, against the template it replaces
// (the same series one after the other, as written for any scalar): c2..c5
// must agree to the bit, both parts of each double-double, for every z, term
// count and tolerance. The z are drawn over the series' reach (|z| <= 41, and
// a little beyond it), near zero and near the points where a series stops
// (tolerances that stop it after a few terms), with low parts of either sign.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "check_framework.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/double_double.hpp"

using orvex::DoubleDouble;

namespace {

bool same(const DoubleDouble& a, const DoubleDouble& b) {
    return std::bit_cast<std::uint64_t>(a.hi) == std::bit_cast<std::uint64_t>(b.hi) &&
           std::bit_cast<std::uint64_t>(a.lo) == std::bit_cast<std::uint64_t>(b.lo);
}

// A double-double near `x`: x and a low part up to half an ulp of it.
DoubleDouble near(double x, double fraction) {
    const double lo = x == 0.0 ? 0.0 : fraction * 0.5 * (std::nextafter(std::fabs(x), INFINITY) - std::fabs(x));
    const double hi = x + lo;
    return {hi, (x - hi) + lo};
}

int compared = 0;

void compare(const DoubleDouble& z, int terms, double tolerance) {
    using orvex::kernel::StumpffTail;
    const StumpffTail<DoubleDouble> lanes = orvex::kernel::stumpff_tail(z, terms, tolerance);
    const StumpffTail<DoubleDouble> written = orvex::kernel::stumpff_tail<DoubleDouble>(z, terms, tolerance);
    ++compared;
    const DoubleDouble got[4] = {lanes.c2, lanes.c3, lanes.c4, lanes.c5};
    const DoubleDouble want[4] = {written.c2, written.c3, written.c4, written.c5};
    for (int n = 0; n < 4; ++n) {
        CHECK(same(got[n], want[n]), "c%d at z = %a + %a, %d terms, tolerance %a: lanes %a + %a, template %a + %a",
              n + 2, z.hi, z.lo, terms, tolerance, got[n].hi, got[n].lo, want[n].hi, want[n].lo);
    }
}

}  // namespace

int main() {
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The transition matrix's settings, and shorter series stopped by term
    // count (odd and even, where the lanes' last pair is cut in half) or by
    // a coarse tolerance.
    struct Setting {
        int terms;
        double tolerance;
    };
    const Setting settings[] = {{39, 0x1p-110}, {40, 0x1p-110}, {0, 0x1p-110}, {1, 0x1p-110},
                                {2, 0x1p-110}, {7, 0x1p-110},  {39, 0x1p-20},  {39, 0x1p-53}};
    for (const Setting& s : settings) {
        for (double z : {0.0, -0.0, 0x1p-1074, -0x1p-1074, 1e-300, 1.0, -1.0, 41.0, -41.0, 39.47841760435743}) {
            compare(DoubleDouble(z), s.terms, s.tolerance);
        }
        for (int k = 0; k < 20000; ++k) {
            // Uniform over the reach and beyond it, and spread over binary
            // orders of magnitude down to 2^-60.
            const double wide = 45.0 * unit(random);
            const double spread = std::ldexp(unit(random), -static_cast<int>(60.0 * std::fabs(unit(random))));
            compare(near(wide, unit(random)), s.terms, s.tolerance);
            compare(near(41.0 * spread, unit(random)), s.terms, s.tolerance);
        }
    }
    std::printf("%d values compared, %d checks, %d failed\n", compared, checks, failures);
    return failures ? 1 : 0;
}
