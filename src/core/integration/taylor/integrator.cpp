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

// One offset at a time (the processors without AVX2).
ORVEX_FMA_CLONES void sum_series_at(const TaylorSeriesRows& c, std::size_t order, double start, const double* times,
                                    std::size_t count, std::array<double, 6>* out) {
    for (std::size_t j = 0; j < count; ++j) {
        const double h = times[j] - start;
        double acc[6] = {};
        for (std::size_t k = order; k >= 1; --k) {
            for (std::size_t i = 0; i < 6; ++i) acc[i] = std::fma(acc[i], h, c.at(i, k));
        }
        for (std::size_t i = 0; i < 6; ++i) out[j][i] = std::fma(acc[i], h, c.at(i, 0));
    }
}

void series_bounds(const TaylorSeriesRows& c, std::size_t order, double h, std::array<double, 6>& variation,
                   std::array<double, 6>& magnitude) {
    for (std::size_t i = 0; i < 6; ++i) {
        double v = 0.0;
        for (std::size_t k = order; k >= 1; --k) v = (v + std::fabs(c.at(i, k))) * h;
        variation[i] = v;
        magnitude[i] = std::fabs(c.at(i, 0)) + v;
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(ORVEX_NO_LANE_CLONES)
#define ORVEX_SERIES_AT_WIDE 1

// The first step of Horner's rule, fma(0, h, c) with the sum starting at +0,
// is c + (+0 * h) exactly (the product is exact, and either way c is added
// to it once): z = +0 * h is formed once per vector of offsets and each
// component's top coefficient added to it, which leaves the multiply-add
// units to the rest of the sum.
__attribute__((target("avx2,fma"))) inline __m256d zero_times(__m256d h) {
    return _mm256_mul_pd(_mm256_setzero_pd(), h);
}

// Lane s of a[i] is component i of sample s: o[s] = (a0..a3)[s], (a4, a5)[s],
// for the first `count` lanes (2 to 4), each sample stored straight into o.
__attribute__((target("avx2,fma"))) inline void store_lanes(const __m256d* a, std::array<double, 6>* o,
                                                            std::size_t count = 4) {
    const __m256d x0 = _mm256_unpacklo_pd(a[0], a[1]), x1 = _mm256_unpackhi_pd(a[0], a[1]);
    const __m256d x2 = _mm256_unpacklo_pd(a[2], a[3]), x3 = _mm256_unpackhi_pd(a[2], a[3]);
    const __m256d y0 = _mm256_unpacklo_pd(a[4], a[5]), y1 = _mm256_unpackhi_pd(a[4], a[5]);
    _mm256_storeu_pd(o[0].data(), _mm256_permute2f128_pd(x0, x2, 0x20));
    _mm_storeu_pd(o[0].data() + 4, _mm256_castpd256_pd128(y0));
    _mm256_storeu_pd(o[1].data(), _mm256_permute2f128_pd(x1, x3, 0x20));
    _mm_storeu_pd(o[1].data() + 4, _mm256_castpd256_pd128(y1));
    if (count > 2) {
        _mm256_storeu_pd(o[2].data(), _mm256_permute2f128_pd(x0, x2, 0x31));
        _mm_storeu_pd(o[2].data() + 4, _mm256_extractf128_pd(y0, 1));
    }
    if (count > 3) {
        _mm256_storeu_pd(o[3].data(), _mm256_permute2f128_pd(x1, x3, 0x31));
        _mm_storeu_pd(o[3].data() + 4, _mm256_extractf128_pd(y1, 1));
    }
}

// The group kernels are inlined into their one caller: left out of line (as
// the compiler may choose), each call takes the rows through the stack, and a
// step's few groups measurably cost more.
#define ORVEX_GROUP_KERNEL __attribute__((target("avx2,fma"), always_inline)) inline

// Eight samples at t[0 .. 8): twelve chains, enough to hide their latency.
ORVEX_GROUP_KERNEL void sum_eight(const TaylorSeriesRows c, std::size_t order, __m256d from, const double* t,
                                  std::array<double, 6>* o) {
    const __m256d h0 = _mm256_sub_pd(_mm256_loadu_pd(t), from);
    const __m256d h1 = _mm256_sub_pd(_mm256_loadu_pd(t + 4), from);
    const __m256d z0 = zero_times(h0), z1 = zero_times(h1);
    __m256d a[6], b[6];
#pragma GCC unroll 6
    for (std::size_t i = 0; i < 6; ++i) {
        const __m256d top = _mm256_broadcast_sd(c.address(i, order));
        a[i] = _mm256_add_pd(z0, top);
        b[i] = _mm256_add_pd(z1, top);
    }
    for (std::size_t k = order - 1; k >= 1; --k) {
#pragma GCC unroll 6
        for (std::size_t i = 0; i < 6; ++i) {
            const __m256d ck = _mm256_broadcast_sd(c.address(i, k));
            a[i] = _mm256_fmadd_pd(a[i], h0, ck);
            b[i] = _mm256_fmadd_pd(b[i], h1, ck);
        }
    }
#pragma GCC unroll 6
    for (std::size_t i = 0; i < 6; ++i) {
        const __m256d c0 = _mm256_broadcast_sd(c.address(i, 0));
        a[i] = _mm256_fmadd_pd(a[i], h0, c0);
        b[i] = _mm256_fmadd_pd(b[i], h1, c0);
    }
    store_lanes(a, o);
    store_lanes(b, o + 4);
}

// Four samples at t[0 .. 4), or the first `count` (2 or 3) of them (the
// other lanes' times read as zero, their results dropped).
ORVEX_GROUP_KERNEL void sum_four(const TaylorSeriesRows c, std::size_t order, __m256d from, const double* t,
                                 std::array<double, 6>* o, std::size_t count = 4) {
    const __m256i lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(count)),
                                             _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256d h0 = _mm256_sub_pd(count == 4 ? _mm256_loadu_pd(t) : _mm256_maskload_pd(t, lanes), from);
    const __m256d z0 = zero_times(h0);
    __m256d a[6];
#pragma GCC unroll 6
    for (std::size_t i = 0; i < 6; ++i) a[i] = _mm256_add_pd(z0, _mm256_broadcast_sd(c.address(i, order)));
    for (std::size_t k = order - 1; k >= 1; --k) {
#pragma GCC unroll 6
        for (std::size_t i = 0; i < 6; ++i) a[i] = _mm256_fmadd_pd(a[i], h0, _mm256_broadcast_sd(c.address(i, k)));
    }
#pragma GCC unroll 6
    for (std::size_t i = 0; i < 6; ++i) a[i] = _mm256_fmadd_pd(a[i], h0, _mm256_broadcast_sd(c.address(i, 0)));
    store_lanes(a, o, count);
}

// One sample, the three positions and the three velocities each in the
// lanes of one vector.
ORVEX_GROUP_KERNEL void sum_one(const TaylorSeriesRows c, std::size_t order, double h, std::array<double, 6>& o) {
    const __m256d hv = _mm256_set1_pd(h), z = zero_times(hv);
    __m256d p = _mm256_add_pd(z, _mm256_loadu_pd(c.address(0, order)));
    __m256d v = _mm256_add_pd(z, _mm256_loadu_pd(c.address(3, order)));
    for (std::size_t k = order - 1; k >= 1; --k) {
        p = _mm256_fmadd_pd(p, hv, _mm256_loadu_pd(c.address(0, k)));
        v = _mm256_fmadd_pd(v, hv, _mm256_loadu_pd(c.address(3, k)));
    }
    p = _mm256_fmadd_pd(p, hv, _mm256_loadu_pd(c.address(0, 0)));
    v = _mm256_fmadd_pd(v, hv, _mm256_loadu_pd(c.address(3, 0)));
    // x, y, z and a spare lane, which the velocities then overwrite.
    _mm256_storeu_pd(o.data(), p);
    _mm_storeu_pd(o.data() + 3, _mm256_castpd256_pd128(v));
    _mm_store_sd(o.data() + 5, _mm256_extractf128_pd(v, 1));
}

// Offsets in the lanes of vectors, each lane the scalar chain's operations:
// the last one alone, or the last two or three as four, first, so that their
// short, latency-bound chains run beside the groups that follow; then eight
// at a time, and four.
__attribute__((target("avx2,fma"))) void sum_series_at_avx2(const TaylorSeriesRows& c, std::size_t order,
                                                            double start, const double* times, std::size_t count,
                                                            std::array<double, 6>* out) {
    const __m256d from = _mm256_set1_pd(start);
    const std::size_t tail = count % 4, j = count - tail;
    if (tail >= 2) sum_four(c, order, from, times + j, out + j, tail);
    else if (tail == 1) sum_one(c, order, times[j] - start, out[j]);
    std::size_t i = 0;
    for (; i + 8 <= j; i += 8) sum_eight(c, order, from, times + i, out + i);
    for (; i < j; i += 4) sum_four(c, order, from, times + i, out + i);
}
#undef ORVEX_GROUP_KERNEL

__attribute__((target("avx2,fma"))) void series_bounds_avx2(const TaylorSeriesRows& c, std::size_t order, double h,
                                                            std::array<double, 6>& variation,
                                                            std::array<double, 6>& magnitude) {
    const __m256d sign = _mm256_set1_pd(-0.0), hv = _mm256_set1_pd(h);
    __m256d p = _mm256_setzero_pd(), v = p;
    for (std::size_t k = order; k >= 1; --k) {
        p = _mm256_mul_pd(_mm256_add_pd(p, _mm256_andnot_pd(sign, _mm256_loadu_pd(c.address(0, k)))), hv);
        v = _mm256_mul_pd(_mm256_add_pd(v, _mm256_andnot_pd(sign, _mm256_loadu_pd(c.address(3, k)))), hv);
    }
    alignas(32) double lanes[2][4], start[2][4];
    _mm256_store_pd(lanes[0], p);
    _mm256_store_pd(lanes[1], v);
    _mm256_store_pd(start[0], _mm256_andnot_pd(sign, _mm256_loadu_pd(c.address(0, 0))));
    _mm256_store_pd(start[1], _mm256_andnot_pd(sign, _mm256_loadu_pd(c.address(3, 0))));
    for (std::size_t i = 0; i < 6; ++i) {
        variation[i] = lanes[i / 3][i % 3];
        magnitude[i] = start[i / 3][i % 3] + variation[i];
    }
}
#endif

}  // namespace

void taylor_sum_series_at(const TaylorSeriesRows& c, std::size_t order, double start, const double* times,
                          std::size_t count, std::array<double, 6>* out) {
#ifdef ORVEX_SERIES_AT_WIDE
    if (axes_wide_kernels_available()) return sum_series_at_avx2(c, order, start, times, count, out);
#endif
    sum_series_at(c, order, start, times, count, out);
}

void taylor_series_bounds(const TaylorSeriesRows& c, std::size_t order, double h, std::array<double, 6>& variation,
                          std::array<double, 6>& magnitude) {
#ifdef ORVEX_SERIES_AT_WIDE
    if (axes_wide_kernels_available()) return series_bounds_avx2(c, order, h, variation, magnitude);
#endif
    series_bounds(c, order, h, variation, magnitude);
}

bool taylor_sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x) {
    return sum_series(table, order, h, x);
}

}  // namespace orvex
