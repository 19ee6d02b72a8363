#include "core/astro/stumpff.hpp"

#include <cmath>

namespace orvex {
namespace {

constexpr double SERIES_THRESHOLD = 0.5;
constexpr double SERIES_TOLERANCE = 2.220446049250313e-16;  // 2^-52

// Sums first + first*(-psi)/((n0-1) n0) + ... for n = n0, n0 + 2, ..., n_last,
// stopping once a term no longer changes the sum.
double stumpff_series(double psi, double first, int n0, int n_last) {
    double sum = first;
    double term = first;
    for (int n = n0; n <= n_last; n += 2) {
        const double denominator = static_cast<double>((n - 1) * n);
        term = term * ((-psi) / denominator);
        sum = sum + term;
        if (std::fabs(term) <= std::fabs(sum) * SERIES_TOLERANCE) break;
    }
    return sum;
}

}  // namespace

Result<double> stumpff_c(double psi) {
    if (!std::isfinite(psi)) return CoreError::non_finite("x");
    double c;
    if (std::fabs(psi) < SERIES_THRESHOLD) {
        c = stumpff_series(psi, 0.5, 4, 66);
    } else if (psi > 0.0) {
        // 1 - cos x = 2 sin^2(x/2), free of cancellation.
        const double s = std::sin(std::sqrt(psi) * 0.5);
        c = (s * s + s * s) / psi;
    } else {
        const double s = std::sinh(std::sqrt(-psi) * 0.5);
        c = (s * s + s * s) / (-psi);
    }
    if (!std::isfinite(c)) return CoreError::overflow("stumpff_c");
    return c;
}

Result<double> stumpff_s(double psi) {
    if (!std::isfinite(psi)) return CoreError::non_finite("x");
    double s;
    if (std::fabs(psi) < SERIES_THRESHOLD) {
        s = stumpff_series(psi, 1.0 / 6.0, 5, 67);
    } else if (psi > 0.0) {
        const double x = std::sqrt(psi);
        s = (x - std::sin(x)) / (x * (x * x));
    } else {
        const double x = std::sqrt(-psi);
        s = (std::sinh(x) - x) / (x * (x * x));
    }
    if (!std::isfinite(s)) return CoreError::overflow("stumpff_s");
    return s;
}

}  // namespace orvex
