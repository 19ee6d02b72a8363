// Stumpff functions C(psi) and S(psi) of the universal-variable formulation of
// two-body motion:
//   C(psi) = sum (-psi)^k / (2k + 2)!,  S(psi) = sum (-psi)^k / (2k + 3)!
// A power series is summed for |psi| < 0.5, where the closed forms lose
// accuracy to cancellation; the closed forms are used elsewhere.
#pragma once

#include <cmath>

#include "core/astro/two_body_kernels.hpp"
#include "core/error.hpp"

namespace orvex {

// C(psi). NonFinite("x") for a non-finite psi, Overflow("stumpff_c") for a
// non-finite result (psi below about -504776).
Result<double> stumpff_c(double psi);

// S(psi). NonFinite("x") for a non-finite psi, Overflow("stumpff_s") for a
// non-finite result.
Result<double> stumpff_s(double psi);

struct StumpffPair {
    double s;
    double c;
};

// S(psi) and C(psi) of one psi, bit for bit what stumpff_s and stumpff_c
// return, for one square root instead of two. The errors are those of
// stumpff_s, then those of stumpff_c.
Result<StumpffPair> stumpff_pair(double psi);

namespace detail {

inline constexpr double STUMPFF_SERIES_THRESHOLD = 0.5;
inline constexpr double STUMPFF_SERIES_TOLERANCE = 2.220446049250313e-16;  // 2^-52

// The series of C and S: the kernel's summation, to the last bit of a double.
inline double stumpff_series(double psi, double first, int n0, int n_last) {
    return kernel::stumpff_series(psi, first, n0, n_last, STUMPFF_SERIES_TOLERANCE);
}

inline double stumpff_series_c(double psi) { return stumpff_series(psi, 0.5, 4, 66); }
inline double stumpff_series_s(double psi) { return stumpff_series(psi, 1.0 / 6.0, 5, 67); }

// The closed forms, from x = sqrt(|psi|), |psi| >= 0.5, in terms of the odd
// function o = sin for psi > 0, sinh otherwise: S from o(x), C from o(x/2),
// using 1 - cos x = 2 sin^2(x/2), free of cancellation. Taking o's values as
// arguments lets a caller make the calls of several evaluations side by side.
inline double stumpff_odd(double psi, double v) { return psi > 0.0 ? std::sin(v) : std::sinh(v); }

inline double stumpff_closed_c_from(double psi, double odd_half) {
    const double s = odd_half;
    return psi > 0.0 ? (s * s + s * s) / psi : (s * s + s * s) / (-psi);
}

inline double stumpff_closed_s_from(double psi, double x, double odd_x) {
    return psi > 0.0 ? (x - odd_x) / (x * (x * x)) : (odd_x - x) / (x * (x * x));
}

inline double stumpff_closed_c(double psi, double x) { return stumpff_closed_c_from(psi, stumpff_odd(psi, x * 0.5)); }

inline double stumpff_closed_s(double psi, double x) { return stumpff_closed_s_from(psi, x, stumpff_odd(psi, x)); }

inline double stumpff_root(double psi) { return std::sqrt(psi > 0.0 ? psi : -psi); }

// stumpff_pair of a finite psi without its checks: either value may come out
// non-finite, which the caller tests.
[[gnu::always_inline]] inline StumpffPair stumpff_pair_values(double psi) {
    if (std::fabs(psi) < STUMPFF_SERIES_THRESHOLD) return {stumpff_series_s(psi), stumpff_series_c(psi)};
    const double x = stumpff_root(psi);
    return {stumpff_closed_s(psi, x), stumpff_closed_c(psi, x)};
}

}  // namespace detail

}  // namespace orvex
