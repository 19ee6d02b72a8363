// The mixed dual-double operations against the dual-dual rule with the double
// entered as Dual::constant, bit for bit, over values that include signed
// zeros, infinities and NaN. Prints the number of mismatching results.
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/astro/dual.hpp"

using orvex::Dual;

namespace {

using D = Dual<7>;

bool same_bits(const D& x, const D& y) {
    return std::memcmp(&x.value, &y.value, sizeof(double)) == 0 &&
           std::memcmp(x.partials.data(), y.partials.data(), sizeof(x.partials)) == 0;
}

}  // namespace

int main() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {0.0, -0.0, 1.0, -2.5, 3e-310, -1e300, inf, -inf, nan, 0.7};
    long mismatches = 0;
    long cases = 0;
    for (double v : values) {
        for (double p0 : values) {
            D a{v, {p0, -p0, 0.0, -0.0, 1.5, -3.0, p0 * 0.5}};
            for (double c : values) {
                const D k = D::constant(c);
                const D pairs[][2] = {
                    {a + c, a + k}, {c + a, k + a}, {a - c, a - k}, {c - a, k - a},
                    {a * c, a * k}, {c * a, k * a}, {a / c, a / k}, {c / a, k / a},
                };
                for (const auto& pair : pairs) {
                    ++cases;
                    if (!same_bits(pair[0], pair[1])) ++mismatches;
                }
            }
        }
    }
    std::printf("%ld of %ld\n", mismatches, cases);
    return 0;
}
