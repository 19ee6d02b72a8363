#include "integrator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lanes.hpp"

namespace orvex {

std::size_t taylor_order(double relative_tolerance, double absolute_tolerance) {
    const double c = std::ceil(-0.5 * std::log(std::min(relative_tolerance, absolute_tolerance)));
    const double order = (c > 0.0 ? c : 0.0) + 1.0;
    return static_cast<std::size_t>(std::clamp(order, 8.0, 24.0));
}

double taylor_step_size(const TaylorCoefficientTable& table, const std::array<double, 6>& state, std::size_t order,
                        double relative_tolerance, double absolute_tolerance) {
    double tol[6];
    for (std::size_t i = 0; i < 6; ++i) {
        tol[i] = absolute_tolerance + relative_tolerance * std::max(std::fabs(state[i]), 1.0);
    }
    double m[2];
    for (std::size_t k = order - 1; k <= order; ++k) {
        double largest = 0.0;
        for (std::size_t i = 0; i < 6; ++i) {
            const double ratio = std::fabs(table[i][k]) / tol[i];
            if (ratio > largest) largest = ratio;  // a NaN ratio never compares greater
        }
        m[k + 1 - order] = largest;
    }
    return taylor_step_from_ratios(m[0], m[1], order);
}

namespace {

// The new state by Horner's rule with fused multiply-adds; false when a
// component is not finite.
ORVEX_FMA_CLONES bool sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x) {
    bool finite = true;
    for (std::size_t i = 0; i < 6; ++i) {
        const double* c = table[i].data();
        double acc = 0.0;
        for (std::size_t k = order; k >= 1; --k) acc = std::fma(acc, h, c[k]);
        x[i] = std::fma(acc, h, c[0]);
        finite &= std::isfinite(x[i]);
    }
    return finite;
}

// Four offsets at a time, their 24 chains independent.
ORVEX_FMA_CLONES void sum_series_at(const std::array<double, 6>* c, std::size_t order, const double* h,
                                    std::size_t count, std::array<double, 6>* out) {
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        double acc[4][6] = {};
        for (std::size_t k = order; k >= 1; --k) {
            for (std::size_t s = 0; s < 4; ++s) {
                for (std::size_t i = 0; i < 6; ++i) acc[s][i] = std::fma(acc[s][i], h[j + s], c[k][i]);
            }
        }
        for (std::size_t s = 0; s < 4; ++s) {
            for (std::size_t i = 0; i < 6; ++i) out[j + s][i] = std::fma(acc[s][i], h[j + s], c[0][i]);
        }
    }
    for (; j < count; ++j) {
        double acc[6] = {};
        for (std::size_t k = order; k >= 1; --k) {
            for (std::size_t i = 0; i < 6; ++i) acc[i] = std::fma(acc[i], h[j], c[k][i]);
        }
        for (std::size_t i = 0; i < 6; ++i) out[j][i] = std::fma(acc[i], h[j], c[0][i]);
    }
}

}  // namespace

void taylor_sum_series_at(const std::array<double, 6>* c, std::size_t order, const double* h, std::size_t count,
                          std::array<double, 6>* out) {
    sum_series_at(c, order, h, count, out);
}

bool taylor_sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x) {
    return sum_series(table, order, h, x);
}

}  // namespace orvex
