/*
 * Computes the Taylor step size and Horner's sums for series in the AxesSeries layout, treating
 * each order's row of four doubles as one vector so that x, y and z (or vx, vy, vz) move together.
 * Each kernel has a baseline build and, under GCC on x86-64, an AVX2 and FMA build. axes_step_size
 * and axes_sum_series pick one from the caller's `wide` flag. The step rule reduces the rows of
 * orders order - 1 and order to two largest ratios and leaves the choice of radius to
 * taylor_step_from_ratios.
 */
#include "axes.hpp"

#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "integrator.hpp"
#include "lanes.hpp"

namespace orvex {

namespace {

// Four doubles that may alias the rows' plain arrays.
using Axes = double __attribute__((vector_size(32), __may_alias__));

__attribute__((always_inline)) inline Axes axes_splat(double v) { return Axes{v, v, v, v}; }
__attribute__((always_inline)) inline Axes axes_fabs(const Axes& v) {
    using Bits = long __attribute__((vector_size(32)));
    // Clears each lane's sign bit without a library call, so -2.5 becomes 2.5 and -0 becomes +0.
    return (Axes)((Bits)v & 0x7fffffffffffffffL);
}

const Axes* axes_rows(const AxesSeries& series, std::size_t which) {
    // Each row of the array is four doubles, so P[k] is the vector of order k. The alignas(32) on
    // rows keeps every vector aligned.
    return reinterpret_cast<const Axes*>(&series.rows[which][0][0]);
}

// taylor_step_size on the axes' lanes: the same tolerances and ratios, the
// largest ratio of lanes 0..2 (ratios are never -0, and a NaN ratio is
// passed over in any order, so the order of the comparisons is free).
__attribute__((always_inline)) inline double step_size(const AxesSeries& series, const std::array<double, 6>& x,
                                                       std::size_t order, double relative_tolerance,
                                                       double absolute_tolerance) {
    const Axes* P = axes_rows(series, 0);
    const Axes* Q = axes_rows(series, 1);
    auto tolerance = [&](double a, double b, double c) {
        // The fourth lane gets a tolerance of atol + rtol, but the reduction below never reads it.
        const Axes m = axes_fabs(Axes{a, b, c, 0.0});
        return absolute_tolerance + relative_tolerance * (m < 1.0 ? axes_splat(1.0) : m);  // std::max(m, 1.0)
    };
    const Axes tp = tolerance(x[0], x[1], x[2]), tq = tolerance(x[3], x[4], x[5]);
    double m[2];
    // k takes order - 1, then order, filling m[0] (m_low) and then m[1] (m_high), so order must be
    // at least 1.
    for (std::size_t k = order - 1; k <= order; ++k) {
        const Axes rp = axes_fabs(P[k]) / tp, rq = axes_fabs(Q[k]) / tq;
        // Starts each lane from 0, as the scalar loop does. A NaN or zero ratio in rp fails the
        // comparison and gives 0, and a NaN in rq leaves the lane as it was.
        Axes lane = rp > 0.0 ? rp : axes_splat(0.0);
        lane = rq > lane ? rq : lane;
        double largest = lane[0];
        if (lane[1] > largest) largest = lane[1];
        if (lane[2] > largest) largest = lane[2];
        m[k + 1 - order] = largest;
    }
    return taylor_step_from_ratios(m[0], m[1], order);
}

// The state from Horner's sums of the positions (p) and velocities (q);
// false when a component is not finite.
__attribute__((always_inline)) inline bool axes_state(const Axes& p, const Axes& q, std::array<double, 6>& x) {
    x = {p[0], p[1], p[2], q[0], q[1], q[2]};
    bool finite = true;
    // &= tests all six components, with no early exit.
    for (double v : x) finite &= std::isfinite(v);
    return finite;
}

double step_size_baseline(const AxesSeries& series, const std::array<double, 6>& x, std::size_t order,
                          double relative_tolerance, double absolute_tolerance) {
    return step_size(series, x, order, relative_tolerance, absolute_tolerance);
}
// taylor_sum_series on the axes' lanes, fma lane by lane.
bool sum_series_baseline(const AxesSeries& series, std::size_t order, double h, std::array<double, 6>& x) {
    const Axes* P = axes_rows(series, 0);
    const Axes* Q = axes_rows(series, 1);
    Axes p{}, q{};
    // k runs from order down to 0. With p and q starting at +0, each lane repeats the scalar chain
    // fma(acc, h, c[k]) of taylor_sum_series, which keeps the sums bit for bit equal to it.
    for (std::size_t k = order + 1; k-- > 0;) {
        for (int l = 0; l < 4; ++l) {
            p[l] = std::fma(p[l], h, P[k][l]);
            q[l] = std::fma(q[l], h, Q[k][l]);
        }
    }
    return axes_state(p, q, x);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(ORVEX_NO_LANE_CLONES)
#define ORVEX_AXES_WIDE 1
__attribute__((target("avx2,fma"))) double step_size_avx2(const AxesSeries& series, const std::array<double, 6>& x,
                                                          std::size_t order, double relative_tolerance,
                                                          double absolute_tolerance) {
    return step_size(series, x, order, relative_tolerance, absolute_tolerance);
}
__attribute__((target("avx2,fma"))) bool sum_series_avx2(const AxesSeries& series, std::size_t order, double h,
                                                         std::array<double, 6>& x) {
    const Axes* P = axes_rows(series, 0);
    const Axes* Q = axes_rows(series, 1);
    const __m256d hv = _mm256_set1_pd(h);
    __m256d p = _mm256_setzero_pd(), q = _mm256_setzero_pd();
    for (std::size_t k = order; k >= 1; --k) {
        p = _mm256_fmadd_pd(p, hv, P[k]);
        q = _mm256_fmadd_pd(q, hv, Q[k]);
    }
    // The final multiply-add, of order 0, is folded into the call. The chain is the same as the
    // baseline's, so both builds give the same bits.
    return axes_state(_mm256_fmadd_pd(p, hv, P[0]), _mm256_fmadd_pd(q, hv, Q[0]), x);
}
#endif

}  // namespace

bool axes_wide_kernels_available() {
#ifdef ORVEX_AXES_WIDE
    // As a function-local static, the processor is probed only once, on the first call.
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
#else
    return false;
#endif
}

double axes_step_size(const AxesSeries& series, const std::array<double, 6>& x, std::size_t order,
                      double relative_tolerance, double absolute_tolerance, bool wide) {
#ifdef ORVEX_AXES_WIDE
    // When the wide build is not compiled in, `wide` is ignored and the baseline runs.
    if (wide) return step_size_avx2(series, x, order, relative_tolerance, absolute_tolerance);
#endif
    (void)wide;
    return step_size_baseline(series, x, order, relative_tolerance, absolute_tolerance);
}

bool axes_sum_series(const AxesSeries& series, std::size_t order, double h, std::array<double, 6>& x, bool wide) {
#ifdef ORVEX_AXES_WIDE
    if (wide) return sum_series_avx2(series, order, h, x);
#endif
    (void)wide;
    return sum_series_baseline(series, order, h, x);
}

}  // namespace orvex
