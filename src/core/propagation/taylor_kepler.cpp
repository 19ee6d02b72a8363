#include "taylor_kepler.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <stdexcept>

#include "core/dynamics/kepler.hpp"
#include "core/integration/taylor/axes.hpp"
#include "core/integration/taylor/integrator.hpp"
#include "core/integration/taylor/lanes.hpp"
#include "model_request.hpp"

namespace orvex {

double cauchy_product_coefficient(const TaylorRow& a, const TaylorRow& b, std::size_t k) {
    if (k > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    double s = 0.0;
    for (std::size_t j = 0; j <= k; ++j) s += a[j] * b[k - j];
    return s;
}

namespace {

using lanes::V4;

// Factors j / 2 - 3 k / 2 of the power rule for |r|^-3 = (r.r)^-3/2, all exact.
constexpr auto POWER_FACTORS = [] {
    std::array<std::array<double, TAYLOR_MAX_ORDER + 1>, TAYLOR_MAX_ORDER + 1> f{};
    for (std::size_t k = 0; k <= TAYLOR_MAX_ORDER; ++k) {
        for (std::size_t j = 0; j < k; ++j) f[k][j] = static_cast<double>(j) * 0.5 - static_cast<double>(k) * 1.5;
    }
    return f;
}();

// w_0 = s_0^-3/2, lane by lane.
inline void power_start(double s0, double& w0) { w0 = library_pow(s0, -1.5); }
template <class V>
__attribute__((always_inline)) inline void power_start(const V& s0, V& w0) {
    for (std::size_t l = 0; l < sizeof(V) / sizeof(double); ++l) w0[l] = library_pow(s0[l], -1.5);
}

// The powers of the recurrences and of the step rule from the library, one
// lane at a time (the builds with a vector fused multiply-add have their own,
// with the same bits).
struct LibraryPowers {
    template <class T>
    __attribute__((always_inline)) void start(const T& s0, T& w0) const {
        power_start(s0, w0);
    }
    // The step sizes of taylor_step_from_choice, from the lanes' choices
    // (first: the radius of order - 1, second: that of order, neither: both).
    template <class V, class Mask>
    __attribute__((always_inline)) void steps(const Mask& first, const Mask& second, const V& m1, const V& m2,
                                              const V&, const V&, std::size_t order, V& size) const {
        for (std::size_t l = 0; l < sizeof(V) / sizeof(double); ++l) {
            const int smaller = first[l] ? 1 : second[l] ? 2 : 0;
            size[l] = taylor_step_from_choice(smaller, m1[l], m2[l], order);
        }
    }
};

// Two sums side by side, terms 1.. of each in turn (term 0 starts each sum
// before), so that the processor overlaps their dependency chains; each sum
// still adds its terms in order.
template <class A, class B>
__attribute__((always_inline)) inline void side_by_side_from(std::size_t first, std::size_t na, A&& a, std::size_t nb,
                                                             B&& b) {
    const std::size_t both = std::min(na, nb);
    std::size_t j = first;
    for (; j < both; ++j) {
        a(j);
        b(j);
    }
    for (; j < na; ++j) a(j);
    for (; j < nb; ++j) b(j);
}
template <class A, class B>
__attribute__((always_inline)) inline void side_by_side(std::size_t na, A&& a, std::size_t nb, B&& b) {
    side_by_side_from(1, na, a, nb, b);
}

// The schedule of the two-body sums (see kepler_recurrences), for any form
// of them: S (type of s and w) and P (the positions of one order, however
// held). s_sum(n, newest, acc), w_sum and c_sum start a sum and return the
// adder of its term j, for j = first.. (the terms before are in the start);
// finish_w(n, acc) -> w_n; finish_c(n, acc, p) stores the velocities of
// order n + 1 and the positions of order n + 2, also into p. w_k and s_k1
// come in as w_0 and s_1.
template <class S, class P, class SSum, class WSum, class CSum, class FinishW, class FinishC>
__attribute__((always_inline)) inline void two_body_schedule(std::size_t order, std::size_t first, S* const s, S w_k,
                                                            S s_k1, SSum&& s_sum, WSum&& w_sum, CSum&& c_sum,
                                                            FinishW&& finish_w, FinishC&& finish_c) {
    auto none = [](std::size_t) {};
    for (std::size_t k = 0; k < order; k += 2) {
        // C_k with W_{k+1}
        P p_k2;  // positions of order k + 2
        S w_k1;
        {
            P c;
            S ww{};
            const bool has_w = k + 1 < order;
            auto c_terms = c_sum(k, w_k, c);
            if (has_w) {
                side_by_side_from(first, k + 1, c_terms, k + 1, w_sum(k + 1, s_k1, ww));
            } else {
                side_by_side_from(first, k + 1, c_terms, 0, none);
            }
            finish_c(k, c, p_k2);
            if (!has_w) break;
            w_k1 = finish_w(k + 1, ww);
        }
        // S_{k+2} with C_{k+1}
        P p_k3;  // positions of order k + 3
        S s_k2;
        {
            S ss{};
            P c;
            const bool has_s = k + 2 < order;
            auto c_terms = c_sum(k + 1, w_k1, c);
            if (has_s) {
                side_by_side_from(first, k + 3, s_sum(k + 2, p_k2, ss), k + 2, c_terms);
            } else {
                side_by_side_from(first, 0, none, k + 2, c_terms);
            }
            finish_c(k + 1, c, p_k3);
            if (!has_s) break;
            s[k + 2] = s_k2 = ss;
        }
        // W_{k+2} with S_{k+3}
        {
            S ww{};
            S ss{};
            const bool has_s = k + 3 < order;
            auto w_terms = w_sum(k + 2, s_k2, ww);
            if (has_s) {
                side_by_side_from(first, k + 2, w_terms, k + 4, s_sum(k + 3, p_k3, ss));
            } else {
                side_by_side_from(first, k + 2, w_terms, 0, none);
            }
            w_k = finish_w(k + 2, ww);
            if (has_s) s[k + 3] = s_k1 = ss;
        }
    }
}

// v[i] = v[i] / m, then q[i] = v[i] / (m + 1), for i < 3 and a positive
// integer m: the divisions themselves.
struct DividedQuotients {
    template <class T>
    __attribute__((always_inline)) void operator()(T (&v)[3], T (&q)[3], std::size_t m) const {
        const double d = static_cast<double>(m), e = static_cast<double>(m + 1);
        v[0] = v[0] / d;
        v[1] = v[1] / d;
        v[2] = v[2] / d;
        q[0] = v[0] / e;
        q[1] = v[1] / e;
        q[2] = v[2] / e;
    }
};

// The two-body recurrences, for T = double (one problem) or T = V4 (four
// problems, one per lane, each lane computing exactly what the scalar form
// computes). With s = r.r, w = s^-3/2:
//   s_n = sum_{j=0..n} (x_j x_{n-j} + y_j y_{n-j}) + z_j z_{n-j}
//   w_n = (sum_{j<n} w_j (s_{n-j} (j/2 - 3n/2))) / (s_0 n)
//   v_{n+1} = ((sum_{j=0..n} r_j w_{n-j}) (-mu)) / (n + 1),  r_{n+1} = v_n / (n + 1)
// each sum from 0 in the order written. Order n of the velocities needs w
// of order n - 1, which needs s of order n - 1, which needs the positions of
// order n - 1: the three sums of one order form a chain. The chains of
// neighbouring orders are independent in part, and the schedule below runs
// them in pairs (S for s, W for w, C for the velocities, index = order):
//   C_k with W_{k+1};  S_{k+2} with C_{k+1};  W_{k+2} with S_{k+3};  k += 2
// so that two orders take three chains' time instead of six.
template <class T, class Quotients = DividedQuotients, class Powers = LibraryPowers>
__attribute__((always_inline)) inline void kepler_recurrences(T* const position[3], T* const velocity[3], T mu,
                                                             std::size_t order, Quotients quotients = {},
                                                             const Powers& powers = {}) {
    if (order == 0) return;
    T s[TAYLOR_MAX_ORDER + 1], w[TAYLOR_MAX_ORDER + 1];
    T* const X = position[0];
    T* const Y = position[1];
    T* const Z = position[2];
    const T x0 = X[0], y0 = Y[0], z0 = Z[0];
    const T neg_mu = -mu;
    const T zero{};
    // Each sum starts from 0 with its term 0, which holds the newest value
    // (the newest positions, s or w): term 0 is formed from the value still in
    // registers, so that the chain does not wait for a store to reach a load.
    struct Position {
        T x, y, z;
    };
    // S_n from the positions of order n. Terms j and n - j are equal to the
    // last bit (the same products, added in the same order): each is formed
    // once, before the sum, off its dependency chain.
    T terms[TAYLOR_MAX_ORDER + 1];
    auto s_sum = [&](std::size_t n, const Position& newest, T& acc) {
        const T first = (x0 * newest.x + y0 * newest.y) + z0 * newest.z;
        acc = zero + first;
        terms[n] = first;
        for (std::size_t j = 1; 2 * j <= n; ++j) {
            terms[j] = (X[j] * X[n - j] + Y[j] * Y[n - j]) + Z[j] * Z[n - j];
            terms[n - j] = terms[j];
        }
        return [&acc, &terms](std::size_t j) { acc += terms[j]; };
    };
    // W_n from s_n
    auto w_sum = [&](std::size_t n, const T& newest, T& acc) {
        const auto& f = POWER_FACTORS[n];
        acc = zero + w[0] * (newest * f[0]);
        return [&acc, &f, &w, &s, n](std::size_t j) { acc += w[j] * (s[n - j] * f[j]); };
    };
    // C_n from w_n
    auto c_sum = [&](std::size_t n, const T& newest, Position& a) {
        a = Position{zero + x0 * newest, zero + y0 * newest, zero + z0 * newest};
        return [&a, &w, n, X, Y, Z](std::size_t j) {
            a.x += X[j] * w[n - j];
            a.y += Y[j] * w[n - j];
            a.z += Z[j] * w[n - j];
        };
    };
    auto finish_w = [&](std::size_t n, const T& acc) {
        w[n] = acc / (s[0] * static_cast<double>(n));
        return w[n];
    };
    // The velocities of order n + 1 and the positions of order n + 2.
    auto finish_c = [&](std::size_t n, const Position& a, Position& p) __attribute__((always_inline)) {
        T v[3] = {a.x * neg_mu, a.y * neg_mu, a.z * neg_mu}, q[3];
        quotients(v, q, n + 1);
        p = Position{q[0], q[1], q[2]};
        for (std::size_t i = 0; i < 3; ++i) velocity[i][n + 1] = v[i];
        if (n + 2 <= order) {
            X[n + 2] = p.x;
            Y[n + 2] = p.y;
            Z[n + 2] = p.z;
        }
    };
    for (std::size_t i = 0; i < 3; ++i) position[i][1] = velocity[i][0] / 1.0;
    s_sum(0, Position{x0, y0, z0}, s[0]);
    powers.start(s[0], w[0]);
    T s_1{};
    if (order > 1) {
        auto term = s_sum(1, Position{X[1], Y[1], Z[1]}, s[1]);
        term(1);
        s_1 = s[1];
    }
    two_body_schedule<T, Position>(order, 1, s, w[0], s_1, s_sum, w_sum, c_sum, finish_w, finish_c);
}

ORVEX_LANE_CLONES void kepler_scalar(const std::array<double, 6>& state, double mu, std::size_t order,
                                     TaylorCoefficientTable& table) {
    for (std::size_t i = 0; i < 6; ++i) table[i][0] = state[i];
    double* const position[3] = {table[0].data(), table[1].data(), table[2].data()};
    double* const velocity[3] = {table[3].data(), table[4].data(), table[5].data()};
    kepler_recurrences<double>(position, velocity, mu, order);
}


// --- propagations in lanes -----------------------------------------------------------

// Vectors of L doubles, and of as many integers.
template <int L>
struct LaneVectors;
template <>
struct LaneVectors<4> {
    using V = double __attribute__((vector_size(32)));
    using Mask = long __attribute__((vector_size(32)));
};
template <>
struct LaneVectors<8> {
    using V = double __attribute__((vector_size(64)));
    using Mask = long __attribute__((vector_size(64)));
};

// L propagations side by side, one per lane of a vector of L doubles.
template <int L>
struct Lanes {
    using V = typename LaneVectors<L>::V;
    using Mask = typename LaneVectors<L>::Mask;
    using Row = std::array<V, TAYLOR_MAX_ORDER + 1>;
    using Table = std::array<Row, 6>;

    __attribute__((always_inline)) static V splat(double v) {
        V out;
        for (int l = 0; l < L; ++l) out[l] = v;
        return out;
    }
    __attribute__((always_inline)) static V fabs(const V& v) { return (V)((Mask)v & 0x7fffffffffffffffL); }

    // taylor_step_size lane by lane: the same operations in the same order.
    template <class Powers>
    __attribute__((always_inline)) static void step_size(const Table& table, const V* state, std::size_t order,
                                                         double relative_tolerance, double absolute_tolerance,
                                                         V& size, const Powers& powers) {
        V tol[6];
        for (std::size_t i = 0; i < 6; ++i) {
            const V a = fabs(state[i]);
            const V larger = a < 1.0 ? splat(1.0) : a;  // std::max(a, 1.0)
            tol[i] = absolute_tolerance + relative_tolerance * larger;
        }
        V m[2];
        for (std::size_t k = order - 1; k <= order; ++k) {
            V largest{};
            for (std::size_t i = 0; i < 6; ++i) {
                const V ratio = fabs(table[i][k]) / tol[i];
                largest = ratio > largest ? ratio : largest;
            }
            m[k + 1 - order] = largest;
        }
        steps_from_ratios(m, order, size, powers);
    }

    // taylor_step_from_ratios lane by lane: smaller_radius for all lanes at
    // once, then the chosen powers.
    template <class Powers>
    __attribute__((always_inline)) static void steps_from_ratios(const V (&m)[2], std::size_t order, V& size,
                                                                 const Powers& powers) {
        constexpr double lowest = std::numeric_limits<double>::min(), highest = std::numeric_limits<double>::max();
        const Mask bounded = (m[0] >= lowest) & (m[0] <= highest) & (m[1] >= lowest) & (m[1] <= highest);
        const V l1 = log2_estimate(m[0]) / static_cast<double>(order - 1);
        const V l2 = log2_estimate(m[1]) / static_cast<double>(order);
        const double margin = smaller_radius_margin(order - 1, order);
        const Mask first = bounded & (l1 - l2 > margin), second = bounded & (l2 - l1 > margin);
        powers.steps(first, second, m[0], m[1], l1, l2, order, size);
    }

    // log2_estimate lane by lane: the exponent field converted exactly as the
    // significand of 2^52 + field, less 2^52.
    __attribute__((always_inline)) static V log2_estimate(const V& m) {
        const Mask bits = (Mask)m;
        const V field = (V)(((bits >> 52) & 0x7ff) | 0x4330000000000000L) - 4503599627370496.0;
        const V t = (V)((bits & 0x000fffffffffffffL) | 0x3ff0000000000000L) - 1.0;
        return (field - 1023.0) + log2_significand(t);
    }

    // taylor_sum_series lane by lane, one lane at a time (the builds with a
    // vector fused multiply-add have their own).
    __attribute__((always_inline)) static void sum_series(const Table& table, std::size_t order, const V& h, V* x) {
        for (int l = 0; l < L; ++l) {
            for (std::size_t i = 0; i < 6; ++i) {
                double acc = 0.0;
                for (std::size_t k = order; k >= 1; --k) acc = std::fma(acc, h[l], table[i][k][l]);
                x[i][l] = std::fma(acc, h[l], table[i][0][l]);
            }
        }
    }

    template <class Quotients, class Powers>
    __attribute__((always_inline)) static void coefficients(const V* x, double mu, std::size_t order, Table& table,
                                                            Quotients quotients, const Powers& powers) {
        for (std::size_t i = 0; i < 6; ++i) table[i][0] = x[i];
        V* const position[3] = {table[0].data(), table[1].data(), table[2].data()};
        V* const velocity[3] = {table[3].data(), table[4].data(), table[5].data()};
        kepler_recurrences<V>(position, velocity, splat(mu), order, quotients, powers);
    }
};

struct LaneCases {
    double mu, initial_time;
    const IntegrationOptions& options;
    std::size_t count;
    const std::array<double, 6>* states;
    const double* final_times;
    std::array<double, 6>* finals;
    bool* done;
};

// The integrator of taylor_integrate, L cases at a time: a lane that finishes
// takes the next case; a case that fails anywhere leaves its lane, for the
// scalar path to report. SumSeries(table, order, h, x) is the lanes' Horner
// sum, Quotients those of the recurrences (see DividedQuotients), Powers the
// powers of the recurrences and of the step rule (see LibraryPowers).
template <int L, class SumSeries, class Quotients = DividedQuotients, class Powers = LibraryPowers>
__attribute__((always_inline)) inline void run_lanes(const LaneCases& in, SumSeries sum_series,
                                                     Quotients quotients = {}, const Powers& powers = {}) {
    using Ln = Lanes<L>;
    using V = typename Ln::V;
    using Mask = typename Ln::Mask;
    const IntegrationOptions& options = in.options;
    for (std::size_t i = 0; i < in.count; ++i) in.done[i] = false;
    const std::size_t p = taylor_order(options.relative_tolerance, options.absolute_tolerance);
    const KeplerDynamics::Constants constants = KeplerDynamics::constants(std::array<double, 1>{in.mu});
    struct Lane {
        std::size_t index = 0;
        double t = 0.0, final_time = 0.0, d = 0.0;
        std::uint64_t steps = 0;
        bool busy = false;
    };
    Lane lane[L];
    typename Ln::Table table{};  // the columns above the order stay zero
    V x[6] = {};
    std::size_t next = 0;
    // The next case that needs steps into lane l; trivial cases are finished
    // here, and a case that fails its checks is left to the scalar path.
    auto load = [&](int l) __attribute__((always_inline)) {
        Lane& a = lane[l];
        a.busy = false;
        while (next < in.count && !a.busy) {
            const std::size_t i = next++;
            const ModelRequest<KeplerDynamics> request{{in.mu}, in.initial_time, in.states[i], in.final_times[i]};
            if (!validate_propagation_inputs<KeplerDynamics>(request, options).ok()) continue;
            const double d = std::copysign(1.0, request.final_time - in.initial_time);
            if (!((request.final_time - in.initial_time) * d > 0.0)) {
                in.finals[i] = in.states[i];
                in.done[i] = true;
                continue;
            }
            a = Lane{i, in.initial_time, request.final_time, d, 0, true};
            for (std::size_t c = 0; c < 6; ++c) x[c][l] = in.states[i][c];
        }
    };
    for (int l = 0; l < L; ++l) load(l);
    for (;;) {
        int first_busy = -1;
        for (int l = L - 1; l >= 0; --l) {
            if (lane[l].busy) first_busy = l;
        }
        if (first_busy < 0) break;
        // An idle lane repeats a busy one, so that it computes only ordinary numbers.
        for (int l = 0; l < L; ++l) {
            if (!lane[l].busy) {
                for (std::size_t c = 0; c < 6; ++c) x[c][l] = x[c][first_busy];
            }
        }
        Ln::coefficients(x, in.mu, p, table, quotients, powers);
        V size;
        Ln::step_size(table, x, p, options.relative_tolerance, options.absolute_tolerance, size, powers);
        V h{};
        for (int l = 0; l < L; ++l) {
            Lane& a = lane[l];
            if (!a.busy) continue;
            double hl = size[l];
            if (a.steps == options.maximum_steps) hl = 0.0;  // the scalar path reports it
            if (a.steps == 0 && options.initial_step) hl = std::min(hl, *options.initial_step);
            if (options.maximum_step) hl = std::min(hl, *options.maximum_step);
            hl = a.d * std::min(hl, std::fabs(a.final_time - a.t));
            if (!std::isfinite(hl) || hl == 0.0 || a.t + hl == a.t) {
                a.busy = false;  // left to the scalar path
                continue;
            }
            h[l] = hl;
        }
        sum_series(table, p, h, x);
        // The lanes whose new point passes check_point's tests of the state,
        // all at once: every component finite, the squared radius (formed as
        // check_point forms it) neither 0 nor infinite. The others, and a
        // time that is not finite, go through check_point itself.
        constexpr double largest = std::numeric_limits<double>::max();
        const V r2 = (x[0] * x[0] + x[1] * x[1]) + x[2] * x[2];
        Mask fine = (r2 != 0.0) & (r2 <= largest);
        for (std::size_t c = 0; c < 6; ++c) fine &= Ln::fabs(x[c]) <= largest;
        for (int l = 0; l < L; ++l) {
            Lane& a = lane[l];
            if (!a.busy) {
                load(l);
                continue;
            }
            const std::array<double, 6> xl = {x[0][l], x[1][l], x[2][l], x[3][l], x[4][l], x[5][l]};
            a.t = a.t + h[l];
            a.steps += 1;
            const bool passes = fine[l] && std::isfinite(a.t);
            if (!passes && !KeplerDynamics::check_point(constants, xl, a.t).ok()) {
                load(l);  // the scalar path reports it
            } else if (!((a.final_time - a.t) * a.d > 0.0)) {
                in.finals[a.index] = xl;
                in.done[a.index] = true;
                load(l);
            }
        }
    }
}

void lanes_baseline(const LaneCases& in) { run_lanes<4>(in, Lanes<4>::sum_series); }

// x86-64 builds also run four lanes with AVX2 and the vector fused
// multiply-add, or eight with AVX-512, chosen by the processor at run time.
// Either computes exactly what the scalar path computes, lane by lane.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(ORVEX_NO_LANE_CLONES)
#define ORVEX_KEPLER_WIDE_LANES 1

// Horner's sums of the six components with a vector fused multiply-add
// (Fma), their chains side by side in one loop over the orders.
template <class V, class Fma>
__attribute__((always_inline)) inline void sum_series_fused(const std::array<std::array<V, TAYLOR_MAX_ORDER + 1>, 6>& t,
                                                            std::size_t order, const V& h, V* x, Fma fma) {
    V a0{}, a1{}, a2{}, a3{}, a4{}, a5{};
    for (std::size_t k = order; k >= 1; --k) {
        a0 = fma(a0, h, t[0][k]);
        a1 = fma(a1, h, t[1][k]);
        a2 = fma(a2, h, t[2][k]);
        a3 = fma(a3, h, t[3][k]);
        a4 = fma(a4, h, t[4][k]);
        a5 = fma(a5, h, t[5][k]);
    }
    x[0] = fma(a0, h, t[0][0]);
    x[1] = fma(a1, h, t[1][0]);
    x[2] = fma(a2, h, t[2][0]);
    x[3] = fma(a3, h, t[3][0]);
    x[4] = fma(a4, h, t[4][0]);
    x[5] = fma(a5, h, t[5][0]);
}

// The vector fused multiply-add of each wide build, fma(a, b, c) = a b + c.
constexpr auto fma_avx2 = [](__m256d a, __m256d b, __m256d c) __attribute__((target("avx2,fma"))) {
    return _mm256_fmadd_pd(a, b, c);
};
constexpr auto fma_avx512 = [](__m512d a, __m512d b, __m512d c) __attribute__((target("avx512f"))) {
    return _mm512_fmadd_pd(a, b, c);
};

__attribute__((target("avx2,fma"))) void sum_series_avx2(const Lanes<4>::Table& t, std::size_t order,
                                                          const Lanes<4>::V& h, Lanes<4>::V* x) {
    sum_series_fused(t, order, h, x, fma_avx2);
}

__attribute__((target("avx512f,avx2,fma"))) void sum_series_avx512(const Lanes<8>::Table& t, std::size_t order,
                                                                   const Lanes<8>::V& h, Lanes<8>::V* x) {
    sum_series_fused(t, order, h, x, fma_avx512);
}

// DividedQuotients without the divider, which bounds the lanes' throughput
// (a 256-bit division costs as much as some sixteen multiplications, a
// 512-bit one twice that): for a positive integer m <= 2^20 with r = RN(1/m) and
// |x| in [2^-960, 2^1000], q = RN(x r) lies within 2 ulp of y = x / m, so
// the remainder x - q m (a multiple of ulp(y) / 2, at most 4 m of them) is
// exact as one fused multiply-add, and RN(q + (x - q m) r), another, differs
// from RN(y) only if y lies within |x - q m| |r - 1/m| <= 2^-52 ulp(y) of a
// midpoint between two doubles; but x / m is never a midpoint, and
// |x / m - midpoint| >= ulp(y) / (2 m). So each quotient is the division's,
// bit for bit. Unless all of the first three dividends lie within
// [2^-900, 2^1000] (then so do the second three, within 2^-6 of it), as
// the series' coefficients do but for zeros, subnormal numbers, infinities
// and NaN, the lanes divide.
constexpr auto RECIPROCALS = [] {
    std::array<double, TAYLOR_MAX_ORDER + 3> r{};
    for (std::size_t m = 1; m < r.size(); ++m) r[m] = 1.0 / static_cast<double>(m);
    return r;
}();
constexpr double QUOTIENT_LOWEST = 0x1p-900, QUOTIENT_HIGHEST = 0x1p1000;

// The quotients of DividedQuotients by the sequence above, in L lanes, with
// the vector fused multiply-add fma; fine(x, y, z) tells whether all the
// lanes of x, y and z lie within the range.
template <int L, class V, class Fma, class Fine>
__attribute__((always_inline)) inline void fused_quotients(V (&v)[3], V (&q)[3], std::size_t m, Fma fma, Fine fine) {
    if (!fine(v[0], v[1], v[2])) return DividedQuotients{}(v, q, m);
    auto quotients = [&](const V (&x)[3], V (&out)[3], std::size_t k) __attribute__((always_inline)) {
        const V rv = Lanes<L>::splat(RECIPROCALS[k]), nv = Lanes<L>::splat(-static_cast<double>(k));
        const V y[3] = {x[0] * rv, x[1] * rv, x[2] * rv};
        out[0] = fma(fma(y[0], nv, x[0]), rv, y[0]);
        out[1] = fma(fma(y[1], nv, x[1]), rv, y[1]);
        out[2] = fma(fma(y[2], nv, x[2]), rv, y[2]);
    };
    quotients(v, v, m);
    quotients(v, q, m + 1);
}

// The operators' bodies are inlined into the lanes' builds, which have the
// instructions of their lambdas.
struct FusedQuotientsAvx2 {
    __attribute__((always_inline)) void operator()(__m256d (&v)[3], __m256d (&q)[3], std::size_t m) const {
        fused_quotients<4>(
            v, q, m, fma_avx2,
            [](__m256d x, __m256d y, __m256d z) __attribute__((target("avx2"))) {
                const __m256d sign = _mm256_set1_pd(-0.0), lowest = _mm256_set1_pd(QUOTIENT_LOWEST),
                              highest = _mm256_set1_pd(QUOTIENT_HIGHEST);
                auto fine = [&](__m256d u) __attribute__((target("avx2"))) {
                    const __m256d a = _mm256_andnot_pd(sign, u);
                    return _mm256_and_pd(_mm256_cmp_pd(a, lowest, _CMP_GE_OQ), _mm256_cmp_pd(a, highest, _CMP_LE_OQ));
                };
                return _mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(fine(x), fine(y)), fine(z))) == 0xf;
            });
    }
};

struct FusedQuotientsAvx512 {
    __attribute__((always_inline)) void operator()(__m512d (&v)[3], __m512d (&q)[3], std::size_t m) const {
        fused_quotients<8>(
            v, q, m, fma_avx512,
            [](__m512d x, __m512d y, __m512d z) __attribute__((target("avx512f"))) {
                const __m512d lowest = _mm512_set1_pd(QUOTIENT_LOWEST), highest = _mm512_set1_pd(QUOTIENT_HIGHEST);
                auto fine = [&](__m512d u) __attribute__((target("avx512f"))) {
                    const __m512d a = _mm512_abs_pd(u);
                    return _mm512_cmp_pd_mask(a, lowest, _CMP_GE_OQ) & _mm512_cmp_pd_mask(a, highest, _CMP_LE_OQ);
                };
                return (fine(x) & fine(y) & fine(z)) == 0xff;
            });
    }
};

// LibraryPowers in lanes: pow's results without calling it where a lane
// can tell what they are. The library's pow (glibc's, on the systems this
// is built for) documents its error as below 0.54 ulp (measured against a
// quad-precision reference: at most 0.5087 ulp over 250 million arguments
// s^-3/2 and 0.5082 over 200 million m^(-1/k), k = 7..24, m from 2^-900 to
// 2^900; mpmath agrees on the worst and over a million more). If the exact power Y
// lies more than 0.04 ulp from every midpoint between two doubles, the only
// double within 0.54 ulp of it is its correct rounding, so that is pow's
// result. Each lane computes Y as h + lo, h = RN(h + lo), with a relative
// error below 2^-70 (2^-17 ulp), takes h where |lo| < 0.45 ulp(h) (so Y lies
// at least 0.05 - 2^-17 ulp from a midpoint) and h is not a power of two
// (whose ulp below is smaller), and calls pow for the others (about a tenth
// of the lanes) and for arguments out of the range where the steps below
// stay exact and normal.
constexpr double DECISIVE_OFFSET = 0.45;  // in ulp(h), at most 0.46 - 2^-17

template <int L, class Fma, class Sqrt, class All>
struct VectorPowers {
    using Ln = Lanes<L>;
    using V = typename Ln::V;
    using Mask = typename Ln::Mask;
    std::size_t* library_calls = nullptr;  // counts the lanes that call pow, for the checks

    __attribute__((always_inline)) static V fma(const V& a, const V& b, const V& c) { return Fma{}(a, b, c); }

    // The lanes whose h is the correct rounding of h + lo by the test above.
    __attribute__((always_inline)) static Mask decisive(const V& h, const V& lo) {
        const V binade = (V)((Mask)h & 0x7ff0000000000000L);  // the power of two at or below |h|
        return (Ln::fabs(lo) < binade * (DECISIVE_OFFSET * 0x1p-52)) & (h > binade);
    }

    // s0^-3/2 for s0 in [2^-500, 2^500]: r = RN(sqrt(s0)) with the exact
    // remainder e = s0 - r^2 (so sqrt(s0) = r (1 + d), d = e / (2 r^2) +
    // O(2^-104)), the exact product s0 r = ph + pl, q = RN(1 / ph) with the
    // exact remainder 1 - q ph; then Y = q (1 + c) with
    // c = (1 - q ph) - q pl - d, each term below 2^-51 and formed with an
    // error below 2^-103, the dropped products below 2^-101.
    __attribute__((always_inline)) void start(const V& s0, V& w0) const {
        const V r = Sqrt{}(s0);
        const V e = fma(-r, r, s0);
        const V ph = s0 * r;
        const V pl = fma(s0, r, -ph);
        const V q = 1.0 / ph;
        const V c = fma(-q, pl, fma(-q, ph, Ln::splat(1.0))) - (0.5 * e) * (q * r);
        const V h = fma(q, c, q);
        const V lo = fma(q, c, q - h);  // q - h is exact: h is within 2^-50 of q
        const Mask fine = (s0 >= 0x1p-500) & (s0 <= 0x1p500) & decisive(h, lo);
        w0 = h;
        if (!All{}(fine)) {
            for (int l = 0; l < L; ++l) {
                if (fine[l]) continue;
                w0[l] = library_pow(s0[l], -1.5);
                if (library_calls) ++*library_calls;
            }
        }
    }

    // The step rule's m^y, y = RN(-1/k), k = order - 1 (lanes `first`) or
    // order (`second`), m in [2^-900, 2^900], from l, the estimate of
    // log2(m) / k:
    //   R0 = 2^-l (a polynomial, relative error below 2^-17);
    //   R1 = R0 (1 + t + c2 t^2), t = (1 - m R0^k) / k ... in doubles: the
    //        Newton step of m R^k = 1 to second order (error near 2^-45);
    //   e = 1 - m R1^k with R1^k in double-double arithmetic (error below
    //        2^-83); where |e| < 2^-30, m^(-1/k) = R1 (1 + e / k + c2 e^2)
    //        up to 2^-83 (c2 = (k + 1) / (2 k^2));
    //   m^y = m^(-1/k) exp(g ln m / k), g = 1 + y k (exact), |g / k| < 2^-56,
    //        |ln m| < 624: the exponential's first order, with ln m from the
    //        estimate (error below 4e-5 ln 2 + 2^-43), is within 2^-71.
    // The lanes with neither choice, and those the test cannot decide, take
    // taylor_step_from_choice.
    template <class M>
    __attribute__((always_inline)) void steps(const M& first, const M& second, const V& m1, const V& m2, const V& l1,
                                              const V& l2, std::size_t order, V& size) const {
        struct PerOrder {
            double inverse, c2, correction;
        };
        auto per_order = [](std::size_t k) {
            const double d = static_cast<double>(k), y = -1.0 / d;
            return PerOrder{1.0 / d, (d + 1.0) / (2.0 * d * d), std::fma(y, d, 1.0) * 0.6931471805599453};
        };
        const PerOrder a = per_order(order - 1), b = per_order(order);
        const V m = first ? m1 : m2, l = first ? l1 : l2;
        const V inverse = first ? Ln::splat(a.inverse) : Ln::splat(b.inverse);
        const V c2 = first ? Ln::splat(a.c2) : Ln::splat(b.c2);
        const V correction = first ? Ln::splat(a.correction) : Ln::splat(b.correction);
        // R0 = 2^n 2^f, n = round(-l), |f| <= 1/2 (Taylor's polynomial of degree 6).
        const V z = -l;
        const V shifted = z + 0x1.8p52;
        const V n = shifted - 0x1.8p52, f = z - n;
        const V two_f =
            ((((((1.5403530393381609e-4 * f + 1.3333558146428443e-3) * f + 9.6181291076284772e-3) * f +
                5.5504108664821580e-2) * f + 0.24022650695910071) * f + 0.69314718055994531) * f + 1.0);
        const Mask exponent = ((Mask)shifted - (Mask)Ln::splat(0x1.8p52) + 1023) << 52;
        const V r0 = two_f * (V)exponent;
        // R0^k and R1, in doubles.
        V p = r0;
        for (int bit = std::bit_width(order - 1) - 2; bit >= 0; --bit) {
            p = p * p;
            if (((order - 1) >> bit) & 1) p = p * r0;
        }
        p = first ? p : p * r0;
        const V t = fma(-m, p, Ln::splat(1.0));
        const V r1 = fma(r0, t * fma(t, c2, inverse), r0);
        // R1^k = ph + pl in double-double arithmetic.
        V ph = r1, pl{};
        for (int bit = std::bit_width(order - 1) - 2; bit >= 0; --bit) {
            const V sh = ph * ph;
            pl = fma(ph + ph, pl, fma(ph, ph, -sh));
            ph = sh;
            if (((order - 1) >> bit) & 1) {
                const V mh = ph * r1;
                pl = fma(pl, r1, fma(ph, r1, -mh));
                ph = mh;
            }
        }
        {
            const V mh = ph * r1;
            const V ml = fma(pl, r1, fma(ph, r1, -mh));
            ph = first ? ph : mh;
            pl = first ? pl : ml;
        }
        const V mp = m * ph;
        const V e = ((1.0 - mp) - fma(m, ph, -mp)) - m * pl;  // 1 - mp is exact: mp is near 1
        const V c = e * fma(e, c2, inverse) + correction * l;
        const V h = fma(r1, c, r1);
        const V lo = fma(r1, c, r1 - h);  // r1 - h is exact: h is within 2^-29 of r1
        const Mask fine = (first | second) & (m >= 0x1p-900) & (m <= 0x1p900) & (Ln::fabs(e) < 0x1p-30) &
                          decisive(h, lo);
        size = 0.75 * h;
        if (!All{}(fine)) {
            for (int i = 0; i < L; ++i) {
                if (fine[i]) continue;
                const int smaller = first[i] ? 1 : second[i] ? 2 : 0;
                size[i] = taylor_step_from_choice(smaller, m1[i], m2[i], order);
                if (library_calls) ++*library_calls;
            }
        }
    }
};

constexpr auto sqrt_avx2 = [](__m256d a) __attribute__((target("avx2"))) { return _mm256_sqrt_pd(a); };
// The masked form with every lane selected is the same instruction as
// _mm512_sqrt_pd, whose pass-through operand GCC 12 reads as uninitialized.
constexpr auto sqrt_avx512 = [](__m512d a) __attribute__((target("avx512f"))) {
    return _mm512_maskz_sqrt_pd(__mmask8(0xff), a);
};
// Whether all the lanes of a mask are set.
constexpr auto all_avx2 = [](Lanes<4>::Mask m) __attribute__((target("avx2"))) {
    return _mm256_movemask_pd((__m256d)m) == 0xf;
};
constexpr auto all_avx512 = [](Lanes<8>::Mask m) __attribute__((target("avx512f"))) {
    return _mm512_test_epi64_mask((__m512i)m, (__m512i)m) == 0xff;
};
using PowersAvx2 = VectorPowers<4, decltype(fma_avx2), decltype(sqrt_avx2), decltype(all_avx2)>;
using PowersAvx512 = VectorPowers<8, decltype(fma_avx512), decltype(sqrt_avx512), decltype(all_avx512)>;

// The lanes' powers for the checks (see kepler_lane_powers), L values at a
// time, the last vector padded with the first value.
template <int L, class Powers>
__attribute__((always_inline)) inline std::size_t lane_powers(std::size_t order, std::size_t count, const double* m1,
                                                              const double* m2, double* out) {
    using V = typename Lanes<L>::V;
    std::size_t calls = 0;
    Powers powers;
    powers.library_calls = &calls;
    for (std::size_t i = 0; i < count; i += L) {
        V a, b, result;
        for (std::size_t l = 0; l < L; ++l) {
            const std::size_t j = i + l < count ? i + l : 0;
            a[l] = m1[j];
            b[l] = m2 ? m2[j] : 0.0;
        }
        if (m2) {
            const V m[2] = {a, b};
            Lanes<L>::steps_from_ratios(m, order, result, powers);
        } else {
            powers.start(a, result);
        }
        for (std::size_t l = 0; l < L && i + l < count; ++l) out[i + l] = result[l];
    }
    return calls;
}

__attribute__((target("avx2,fma"))) std::size_t lane_powers_avx2(std::size_t order, std::size_t count,
                                                                 const double* m1, const double* m2, double* out) {
    return lane_powers<4, PowersAvx2>(order, count, m1, m2, out);
}
__attribute__((target("avx512f,avx2,fma"))) std::size_t lane_powers_avx512(std::size_t order, std::size_t count,
                                                                           const double* m1, const double* m2,
                                                                           double* out) {
    return lane_powers<8, PowersAvx512>(order, count, m1, m2, out);
}

__attribute__((target("avx2,fma"))) void lanes_avx2(const LaneCases& in) {
    run_lanes<4>(in, sum_series_avx2, FusedQuotientsAvx2{}, PowersAvx2{});
}
__attribute__((target("avx512f,avx2,fma"))) void lanes_avx512(const LaneCases& in) {
    run_lanes<8>(in, sum_series_avx512, FusedQuotientsAvx512{}, PowersAvx512{});
}
#endif

}  // namespace

int kepler_lane_width() {
#ifdef ORVEX_KEPLER_WIDE_LANES
    static const int width = [] {
        const int widest = __builtin_cpu_supports("avx512f")                                    ? 8
                           : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 4
                                                                                               : 0;
        const char* asked = std::getenv("ORVEX_KEPLER_LANES");
        const int narrower = asked ? std::atoi(asked) : widest;
        return narrower == 0 || (narrower == 4 && widest >= 4) ? narrower : widest;
    }();
    return width;
#else
    return 0;
#endif
}

void kepler_taylor_lanes(double mu, double initial_time, const IntegrationOptions& options, std::size_t count,
                         const std::array<double, 6>* states, const double* final_times,
                         std::array<double, 6>* finals, bool* done) {
    const LaneCases in{mu, initial_time, options, count, states, final_times, finals, done};
#ifdef ORVEX_KEPLER_WIDE_LANES
    const int width = kepler_lane_width();
    if (width == 8) return lanes_avx512(in);
    if (width == 4) return lanes_avx2(in);
#endif
    lanes_baseline(in);
}

std::size_t kepler_lane_powers(std::size_t order, std::size_t count, const double* m1, const double* m2,
                               double* out) {
#ifdef ORVEX_KEPLER_WIDE_LANES
    const int width = kepler_lane_width();
    if (width == 8) return lane_powers_avx512(order, count, m1, m2, out);
    if (width == 4) return lane_powers_avx2(order, count, m1, m2, out);
#endif
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = m2 ? taylor_step_from_ratios(m1[i], m2[i], order) : library_pow(m1[i], -1.5);
    }
    return count;
}

// --- one propagation, its axes in lanes -----------------------------------------------

namespace {

// Four doubles that may alias the stepper's plain array.
using Axes = double __attribute__((vector_size(32), __may_alias__));

// (q_x + q_y) + q_z, the order of the scalar form's dot products.
__attribute__((always_inline)) inline double axes_dot_sum(const Axes& q) { return (q[0] + q[1]) + q[2]; }

// v / m for a whole m > 0. Where m is a power of two this is the product
// with 1 / m, which is exact: both round the same number v 2^-k once, so they
// are equal for every v, and the product takes a third of the division's
// time on the chain from one order to the next.
__attribute__((always_inline)) inline Axes divide_by_count(const Axes& v, std::size_t m) {
    if ((m & (m - 1)) == 0) return v * (1.0 / static_cast<double>(m));
    return v / static_cast<double>(m);
}

// kepler_recurrences<double> with the axes x, y, z in lanes 0..2 of P[k]
// (positions) and Q[k] (velocities), the same schedule and the same
// operations lane by lane. Each sum starts from its first two terms as
// t0 + (t1 + 0) instead of (0 + t0) + t1: the two are equal for all inputs
// (both give +0 for t0 = t1 = -0, and t1 + 0 is formed off the dependency
// chain), so the chain waits for one addition fewer.
__attribute__((always_inline)) inline void kepler_axes_recurrences(Axes* const P, Axes* const Q, double mu,
                                                                  std::size_t order) {
    if (order == 0) return;
    double s[TAYLOR_MAX_ORDER + 1], w[TAYLOR_MAX_ORDER + 1], terms[TAYLOR_MAX_ORDER + 1];
    const Axes p0 = P[0];
    const double neg_mu = -mu;
    // S_n from the positions of order n, terms j and n - j formed once, four
    // at a time where they can: the products of four orders transposed, so
    // that each lane adds one term's x, y and z products in the scalar order.
    auto s_sum = [&](std::size_t n, const Axes& newest, double& acc) {
        const double first = axes_dot_sum(p0 * newest);
        terms[n] = first;
        std::size_t j = 1;
        for (; 2 * (j + 3) <= n; j += 4) {
            const Axes a = P[j] * P[n - j], b = P[j + 1] * P[n - j - 1];
            const Axes c = P[j + 2] * P[n - j - 2], d = P[j + 3] * P[n - j - 3];
            const Axes ab_even = __builtin_shufflevector(a, b, 0, 4, 2, 6);  // a0 b0 a2 b2
            const Axes ab_odd = __builtin_shufflevector(a, b, 1, 5, 3, 7);   // a1 b1 a3 b3
            const Axes cd_even = __builtin_shufflevector(c, d, 0, 4, 2, 6);
            const Axes cd_odd = __builtin_shufflevector(c, d, 1, 5, 3, 7);
            const Axes xs = __builtin_shufflevector(ab_even, cd_even, 0, 1, 4, 5);
            const Axes ys = __builtin_shufflevector(ab_odd, cd_odd, 0, 1, 4, 5);
            const Axes zs = __builtin_shufflevector(ab_even, cd_even, 2, 3, 6, 7);
            const Axes t = (xs + ys) + zs;
            const Axes reversed = __builtin_shufflevector(t, t, 3, 2, 1, 0);
            __builtin_memcpy(&terms[j], &t, sizeof t);
            __builtin_memcpy(&terms[n - j - 3], &reversed, sizeof reversed);
        }
        for (; 2 * j <= n; ++j) {
            terms[j] = axes_dot_sum(P[j] * P[n - j]);
            terms[n - j] = terms[j];
        }
        acc = n == 0 ? 0.0 + first : first + (terms[1] + 0.0);
        return [&acc, &terms](std::size_t j) { acc += terms[j]; };
    };
    // W_n from s_n
    auto w_sum = [&](std::size_t n, double newest, double& acc) {
        const auto& f = POWER_FACTORS[n];
        const double first = w[0] * (newest * f[0]);
        acc = n == 1 ? 0.0 + first : first + (w[1] * (s[n - 1] * f[1]) + 0.0);
        return [&acc, &f, &w, &s, n](std::size_t j) { acc += w[j] * (s[n - j] * f[j]); };
    };
    // C_n from w_n
    auto c_sum = [&](std::size_t n, double newest, Axes& acc) {
        acc = n == 0 ? 0.0 + p0 * newest : p0 * newest + (P[1] * w[n - 1] + 0.0);
        return [&acc, &w, n, P](std::size_t j) { acc += P[j] * w[n - j]; };
    };
    auto finish_w = [&](std::size_t n, double acc) {
        w[n] = acc / (s[0] * static_cast<double>(n));
        return w[n];
    };
    // The velocities of order n + 1 and the positions of order n + 2.
    auto finish_c = [&](std::size_t n, const Axes& acc, Axes& p) {
        const Axes v = divide_by_count(acc * neg_mu, n + 1);
        p = divide_by_count(v, n + 2);
        Q[n + 1] = v;
        if (n + 2 <= order) P[n + 2] = p;
    };
    P[1] = Q[0] / 1.0;
    s_sum(0, p0, s[0]);
    power_start(s[0], w[0]);
    double s_1 = 0.0;
    if (order > 1) {
        s_sum(1, P[1], s[1]);
        s_1 = s[1];
    }
    two_body_schedule<double, Axes>(order, 2, s, w[0], s_1, s_sum, w_sum, c_sum, finish_w, finish_c);
}

struct AxesKernels {
    void (*series)(Axes* P, Axes* Q, double mu, std::size_t order);
    bool wide;  // the AVX2 and FMA build of the shared step rule and sums
};

void axes_series_baseline(Axes* P, Axes* Q, double mu, std::size_t order) { kepler_axes_recurrences(P, Q, mu, order); }

#ifdef ORVEX_KEPLER_WIDE_LANES
__attribute__((target("avx2,fma"))) void axes_series_avx2(Axes* P, Axes* Q, double mu, std::size_t order) {
    kepler_axes_recurrences(P, Q, mu, order);
}
#endif

// AVX2 with FMA where the processor has it (and the environment does not
// ask for the baseline), else the baseline kernels.
const AxesKernels& axes_kernels() {
    static const AxesKernels kernels = [] {
#ifdef ORVEX_KEPLER_WIDE_LANES
        if (kepler_lane_width() >= 4 && axes_wide_kernels_available()) return AxesKernels{axes_series_avx2, true};
#endif
        return AxesKernels{axes_series_baseline, false};
    }();
    return kernels;
}

Axes* axes_rows(AxesSeries& series, std::size_t which) { return reinterpret_cast<Axes*>(&series.rows[which][0][0]); }

}  // namespace

void KeplerAxesStepper::series(double, const std::array<double, 6>& x, std::size_t order) {
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    Axes* const P = axes_rows(series_, 0);
    Axes* const Q = axes_rows(series_, 1);
    P[0] = Axes{x[0], x[1], x[2], 0.0};
    Q[0] = Axes{x[3], x[4], x[5], 0.0};
    axes_kernels().series(P, Q, mu_, order);
}

double KeplerAxesStepper::step_size(const std::array<double, 6>& x, std::size_t order, double relative_tolerance,
                                    double absolute_tolerance) const {
    return axes_step_size(series_, x, order, relative_tolerance, absolute_tolerance, axes_kernels().wide);
}

bool KeplerAxesStepper::sum_series(std::size_t order, double h, std::array<double, 6>& x) const {
    return axes_sum_series(series_, order, h, x, axes_kernels().wide);
}

void kepler_taylor_coefficients(const std::array<double, 6>& state, double mu, std::size_t order,
                                TaylorCoefficientTable& table) {
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    kepler_scalar(state, mu, order, table);
}

void kepler_taylor_table(const std::array<double, 6>& state, double mu, std::size_t order,
                         TaylorCoefficientTable& table) {
    for (auto& row : table) row.fill(0.0);
    kepler_taylor_coefficients(state, mu, order, table);
}

}  // namespace orvex
