#include "integrator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "axes.hpp"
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

// One offset at a time (the processors without AVX2, and the wide
// kernel's last few).
ORVEX_FMA_CLONES void sum_series_at(const std::array<double, 6>* c, std::size_t order, const double* h,
                                    std::size_t count, std::array<double, 6>* out) {
    for (std::size_t j = 0; j < count; ++j) {
        double acc[6] = {};
        for (std::size_t k = order; k >= 1; --k) {
            for (std::size_t i = 0; i < 6; ++i) acc[i] = std::fma(acc[i], h[j], c[k][i]);
        }
        for (std::size_t i = 0; i < 6; ++i) out[j][i] = std::fma(acc[i], h[j], c[0][i]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(ORVEX_NO_LANE_CLONES)
#define ORVEX_SERIES_AT_WIDE 1
// Four offsets in the lanes of one vector per component: six independent
// chains of fused multiply-adds, each lane the scalar chain's operations.
__attribute__((target("avx2,fma"))) void sum_series_at_avx2(const std::array<double, 6>* c, std::size_t order,
                                                            const double* h, std::size_t count,
                                                            std::array<double, 6>* out) {
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256d hv = _mm256_loadu_pd(h + j);
        // Six named accumulators: kept in registers, the chains interleaved.
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0;
        for (std::size_t k = order; k >= 1; --k) {
            const double* ck = c[k].data();
            a0 = _mm256_fmadd_pd(a0, hv, _mm256_broadcast_sd(ck + 0));
            a1 = _mm256_fmadd_pd(a1, hv, _mm256_broadcast_sd(ck + 1));
            a2 = _mm256_fmadd_pd(a2, hv, _mm256_broadcast_sd(ck + 2));
            a3 = _mm256_fmadd_pd(a3, hv, _mm256_broadcast_sd(ck + 3));
            a4 = _mm256_fmadd_pd(a4, hv, _mm256_broadcast_sd(ck + 4));
            a5 = _mm256_fmadd_pd(a5, hv, _mm256_broadcast_sd(ck + 5));
        }
        const double* c0 = c[0].data();
        alignas(32) double lanes[6][4];
        _mm256_store_pd(lanes[0], _mm256_fmadd_pd(a0, hv, _mm256_broadcast_sd(c0 + 0)));
        _mm256_store_pd(lanes[1], _mm256_fmadd_pd(a1, hv, _mm256_broadcast_sd(c0 + 1)));
        _mm256_store_pd(lanes[2], _mm256_fmadd_pd(a2, hv, _mm256_broadcast_sd(c0 + 2)));
        _mm256_store_pd(lanes[3], _mm256_fmadd_pd(a3, hv, _mm256_broadcast_sd(c0 + 3)));
        _mm256_store_pd(lanes[4], _mm256_fmadd_pd(a4, hv, _mm256_broadcast_sd(c0 + 4)));
        _mm256_store_pd(lanes[5], _mm256_fmadd_pd(a5, hv, _mm256_broadcast_sd(c0 + 5)));
        for (std::size_t s = 0; s < 4; ++s) {
            for (std::size_t i = 0; i < 6; ++i) out[j + s][i] = lanes[i][s];
        }
    }
    sum_series_at(c, order, h + j, count - j, out + j);
}
#endif

}  // namespace

void taylor_sum_series_at(const std::array<double, 6>* c, std::size_t order, const double* h, std::size_t count,
                          std::array<double, 6>* out) {
#ifdef ORVEX_SERIES_AT_WIDE
    if (axes_wide_kernels_available()) return sum_series_at_avx2(c, order, h, count, out);
#endif
    sum_series_at(c, order, h, count, out);
}

bool taylor_sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x) {
    return sum_series(table, order, h, x);
}

}  // namespace orvex
