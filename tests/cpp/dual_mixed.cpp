// The mixed dual-double operations against the dual-dual rule with the double
// entered as Dual::constant, bit for bit, over values that include signed
// zeros, infinities and NaN. Prints the number of mismatching results, then
// how many of them differ only in the sign of NaNs: when both operands of an
// addition are NaN, which one it passes on is the compiler's choice.
#include <bit>
#include <cstdint>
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

bool same_but_nan_sign(double x, double y) {
    const std::uint64_t diff = std::bit_cast<std::uint64_t>(x) ^ std::bit_cast<std::uint64_t>(y);
    return diff == 0 || (x != x && y != y && diff == std::uint64_t{1} << 63);
}

bool same_but_nan_signs(const D& x, const D& y) {
    bool same = same_but_nan_sign(x.value, y.value);
    for (std::size_t j = 0; j < x.partials.size(); ++j) same = same && same_but_nan_sign(x.partials[j], y.partials[j]);
    return same;
}

}  // namespace

int main() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {0.0, -0.0, 1.0, -2.5, 3e-310, -1e300, inf, -inf, nan, 0.7};
    long mismatches = 0;
    long nan_signs = 0;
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
                    if (!same_bits(pair[0], pair[1])) {
                        ++mismatches;
                        if (same_but_nan_signs(pair[0], pair[1])) ++nan_signs;
                    }
                }
            }
        }
    }
    std::printf("%ld of %ld\n%ld in NaN signs alone\n", mismatches, cases, nan_signs);
    return 0;
}
