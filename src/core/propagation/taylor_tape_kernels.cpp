#include "taylor_tape_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/integration/taylor/lanes.hpp"
#include "taylor_tapes.hpp"

namespace orvex {

namespace {

using lanes::V2;
using lanes::V4;

// Weights k c - j (c + 1) of the power rule for c = -3/2, all exact.
constexpr auto POWER_WEIGHTS = [] {
    std::array<std::array<double, TAYLOR_MAX_ORDER + 1>, TAYLOR_MAX_ORDER + 1> w{};
    for (std::size_t k = 0; k <= TAYLOR_MAX_ORDER; ++k) {
        for (std::size_t j = 0; j < k; ++j) w[k][j] = static_cast<double>(k) * -1.5 - static_cast<double>(j) * -0.5;
    }
    return w;
}();

// Zero in every lane: every value that entered the guard (as value * 0) was
// finite. A position coefficient is a velocity coefficient divided by k + 1,
// so the velocities decide for the whole table.
inline bool all_zero(const V4& guard) {
    return guard[0] == 0.0 && guard[1] == 0.0 && guard[2] == 0.0 && guard[3] == 0.0;
}

void clear_above(std::size_t order, TaylorCoefficientTable& table) {
    const auto first = static_cast<std::ptrdiff_t>(std::min(order, TAYLOR_MAX_ORDER)) + 1;
    for (auto& row : table) std::fill(row.begin() + first, row.end(), 0.0);
}

// Adds terms first..na of one sum and terms first..nb of another in one
// pass: each sum still adds its own terms in its own order, and the
// processor overlaps the two dependency chains.
template <class A, class B, class TermA, class TermB>
__attribute__((always_inline)) inline void side_by_side(A& a, std::size_t na, const TermA& term_a, B& b,
                                                        std::size_t nb, const TermB& term_b, std::size_t first = 1) {
    std::size_t j = first;
    for (; j <= na && j <= nb; ++j) {
        a += term_a(j);
        b += term_b(j);
    }
    for (; j <= na; ++j) a += term_a(j);
    for (; j <= nb; ++j) b += term_b(j);
}

// The first two terms of a sum of terms 0..n that the tape starts from +0:
// t0 + (t1 + 0) is (0 + t0) + t1 for every input (signed zeros included),
// and t1 + 0 is formed before t0, the newest term, is known, so the chain
// that waits for t0 is one addition shorter. 0 + t0 when n is 0.
template <class V, class Term>
__attribute__((always_inline)) inline V sum_start(const V& t0, std::size_t n, const Term& term) {
    return n >= 1 ? t0 + (term(1) + 0.0) : V{} + t0;
}

// Lanes 0..2 of v with a zero fourth lane, the layout of the series' rows.
__attribute__((always_inline)) inline V4 axes_of(const V4& v) { return __builtin_shufflevector(v, V4{}, 0, 1, 2, 4); }

// (x + (0 + 2 vy), y + (0 + 2 -vx), 0, 0): the rotating frame's terms of the
// accelerations of order k from the positions p and velocities q of order k.
__attribute__((always_inline)) inline V4 rotating_terms(const V4& p, const V4& q) {
    const V4 zero{};
    return __builtin_shufflevector(p, zero, 0, 1, 4, 4) +
           (0.0 + __builtin_shufflevector(q, zero, 1, 0, 4, 4) * V4{2.0, -2.0, 0.0, 0.0});
}

// The straight-line evaluations are software-pipelined across orders. Three
// sums make each order: the squared distances S(n) (they need the positions
// of order n), the powers P(n) (they need S(n)) and the products C(n) that
// give the accelerations of order n (they need P(n)); the velocities of
// order n + 1 come from C(n), the positions of order n + 2 from those. So
// the sums pair off into independent chains, summed side by side:
//   S(m) with C(m - 1), then P(m) with S(m + 1), then C(m) with P(m + 1),
// and again from m + 2. Every value is still formed exactly as the tape
// prescribes; only independent work is interleaved.
//
// A value that enters the table only through sums of products that start
// from +0 may be formed without its sign of zero: such a sum is never -0,
// so adding a +0 or a -0 term leaves it unchanged. That is why x + 0 (the
// distances to the primaries above order 0) and 0 + m k (the scaled powers)
// are left out, and why the z acceleration is 0 - (sum of z (k1 + k2)) and
// not the sum of z (-(k1 + k2)): rounding is symmetric, and either sum is
// +0 where the other is.

// Node numbers of the CR3BP tape in the comments. The series' rows go to
// P[k] (positions) and Q[k] (velocities), lanes x, y, z and a zero.
ORVEX_LANE_CLONES bool cr3bp_kernel(const std::array<double, 6>& state, double mu, std::size_t order, V4* P, V4* Q) {
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    P[0] = V4{state[0], state[1], state[2], 0.0};
    Q[0] = V4{state[3], state[4], state[5], 0.0};
    if (order == 0) return true;
    const double m1 = 1.0 - mu;  // 10
    // The lanes are laid out so that the chains that run from one order to
    // the next need no shuffle across the halves of a vector: above order 0
    // the velocities and positions are held as (x, x, y, z).
    V4 sa[TAYLOR_MAX_ORDER + 1];  // (r1x, r2x, y, z): 8, 9, 1, 2; the first factors of S and C
    V4 cb[TAYLOR_MAX_ORDER + 1];  // (k1, k2, k1 + k2, k1 + k2): 17, 22, 33, 33
    V2 pb[TAYLOR_MAX_ORDER + 1];  // squared distances: 15, 20
    V2 py[TAYLOR_MAX_ORDER + 1];  // their -3/2 powers: 16, 21
    V4 guard{};
    const V4 zero{};
    // Lane shuffles keep the values in vector registers; additions commute
    // exactly, so (a + b) + c is c + (b + a).
    auto set_squares = [&](std::size_t k, const V4& sq) __attribute__((always_inline)) {
        // 11, 18, 12, 14 summed by 13, 15 and 19, 20
        const V2 first = __builtin_shufflevector(sq, sq, 0, 1);
        const V2 second = __builtin_shufflevector(sq, sq, 2, 2);
        const V2 third = __builtin_shufflevector(sq, sq, 3, 3);
        pb[k] = (first + second) + third;
        return pb[k];
    };
    const V2 gravity_scale{m1, mu};
    auto set_gravity = [&](std::size_t k, const V2& p) __attribute__((always_inline)) {
        const V2 kk = gravity_scale * p;                           // 17, 22
        const V2 sum = kk + __builtin_shufflevector(kk, kk, 1, 0);  // 33
        cb[k] = __builtin_shufflevector(kk, sum, 0, 1, 2, 3);
        return cb[k];
    };
    // The positions of order k from the velocities of order k - 1, both as
    // (x, x, y, z), and their distances (above order 0, r1x and r2x are x).
    auto set_positions = [&](std::size_t k, const V4& v) __attribute__((always_inline)) {
        const V4 r = v / static_cast<double>(k);
        P[k] = __builtin_shufflevector(r, zero, 0, 2, 3, 4);
        sa[k] = r;
        return r;
    };
    // The velocities of order k + 1, as (x, x, y, z), from the product sums c
    // of order k (lanes 26, 28, 34, z (k1 + k2)); the guard collects them
    // times 0 (see all_zero).
    auto set_velocities = [&](std::size_t k, const V4& c) __attribute__((always_inline)) {
        const V4 u = rotating_terms(P[k], Q[k]);  // 24, 25, 30, 31, 32
        // ((u0 - c0) - c1, -, (u1 - c2) - 0, (0 - c3) - 0): 27, 29, 35, 37
        const V4 a = (__builtin_shufflevector(u, u, 0, 0, 1, 2) - c) - __builtin_shufflevector(c, zero, 1, 4, 4, 4);
        const V4 v = __builtin_shufflevector(a, a, 0, 0, 2, 3) / static_cast<double>(k + 1);
        Q[k + 1] = __builtin_shufflevector(v, zero, 0, 2, 3, 4);
        guard += Q[k + 1] * 0.0;
        return v;
    };
    auto squares_term = [&](std::size_t n) __attribute__((always_inline)) {
        return [&sa, n](std::size_t j) __attribute__((always_inline)) { return sa[j] * sa[n - j]; };
    };
    auto products_term = [&](std::size_t n) __attribute__((always_inline)) {
        return [&sa, &cb, n](std::size_t j) __attribute__((always_inline)) { return sa[j] * cb[n - j]; };
    };
    auto powers_term = [&](std::size_t n) __attribute__((always_inline)) {
        return [&pb, &py, n](std::size_t j) __attribute__((always_inline)) {
            return (POWER_WEIGHTS[n][j] * pb[n - j]) * py[j];
        };
    };
    auto powers_start = [&](std::size_t n, const V2& pb_newest) __attribute__((always_inline)) {
        return sum_start((POWER_WEIGHTS[n][0] * pb_newest) * py[0], n - 1, powers_term(n));
    };
    auto set_powers = [&](std::size_t n, const V2& p, const V2& pb0) __attribute__((always_inline)) {
        py[n] = p / (pb0 * static_cast<double>(n));
        return set_gravity(n, py[n]);
    };

    const double r1x0 = state[0] + mu;                                       // 8
    const V4 sa0 = sa[0] = V4{r1x0, r1x0 - 1.0, state[1], state[2]};        // 9
    const V2 pb0 = set_squares(0, V4{} + sa0 * sa0);
    py[0] = V2{library_pow(pb0[0], -1.5), library_pow(pb0[1], -1.5)};
    V4 cb_newest = set_gravity(0, py[0]);
    V4 sa_newest = set_positions(1, __builtin_shufflevector(Q[0], Q[0], 0, 0, 1, 2));
    V2 pb_newest{};
    const std::size_t last = order - 1;  // the highest order of S, P and C
    for (std::size_t m = 1; m <= order; m += 2) {
        // S(m) with C(m - 1).
        const bool squares = m <= last;
        V4 a = squares ? sum_start(sa0 * sa_newest, m, squares_term(m)) : V4{};
        V4 c = sum_start(sa0 * cb_newest, m - 1, products_term(m - 1));
        side_by_side(a, squares ? m : 0, squares_term(m), c, m - 1, products_term(m - 1), 2);
        if (squares) pb_newest = set_squares(m, a);
        V4 v = set_velocities(m - 1, c);
        if (m == order) break;
        sa_newest = set_positions(m + 1, v);
        // P(m) with S(m + 1).
        const bool next = m + 1 <= last;
        V2 p = powers_start(m, pb_newest);
        a = next ? sum_start(sa0 * sa_newest, m + 1, squares_term(m + 1)) : V4{};
        side_by_side(p, m - 1, powers_term(m), a, next ? m + 1 : 0, squares_term(m + 1), 2);
        cb_newest = set_powers(m, p, pb0);
        if (next) pb_newest = set_squares(m + 1, a);
        // C(m) with P(m + 1).
        c = sum_start(sa0 * cb_newest, m, products_term(m));
        p = next ? powers_start(m + 1, pb_newest) : V2{};
        side_by_side(c, m, products_term(m), p, next ? m : 0, powers_term(m + 1), 2);
        v = set_velocities(m, c);
        if (!next) break;
        cb_newest = set_powers(m + 1, p, pb0);
        sa_newest = set_positions(m + 2, v);
    }
    return all_zero(guard);
}

// Node numbers of the BCP tape in the comments. Organised by order: the
// squared distances of order k + 1 need only the velocities of order k, so
// they are summed in the same pass as the products that give the
// accelerations of order k, and the processor overlaps the chains (the
// pairing of the CR3BP kernel measured no faster here: its sums hold more
// independent lanes). The products of each body's pull run in the lanes x,
// y, z of one vector, so that the accelerations come out in the layout of
// the rows.
ORVEX_LANE_CLONES bool bcp_kernel(double time, const std::array<double, 6>& state,
                                  const std::array<double, 4>& parameters, double ind, std::size_t order, V4* P,
                                  V4* Q) {
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    P[0] = V4{state[0], state[1], state[2], 0.0};
    Q[0] = V4{state[3], state[4], state[5], 0.0};
    if (order == 0) return true;
    const double mu = parameters[0], mu_sun = parameters[1], rho = parameters[2], omega = parameters[3];
    const double m1 = 1.0 - mu;  // 21
    // 11: omega t has the series (omega t, omega, 0, ...).
    const double theta = 0.0 + omega * time;
    const double omega1 = (0.0 + omega * 1.0) + 0.0 * time;
    double sn[TAYLOR_MAX_ORDER + 1], cs[TAYLOR_MAX_ORDER + 1];  // 12, 13
    V4 sa[TAYLOR_MAX_ORDER + 1];  // (r1x, y, z, r2x): 14, 1, 2, 16; above order 0 also (r2x, y, z)
    V4 sd[TAYLOR_MAX_ORDER + 1];  // (dx, dy, z, 0): 18, 20, 2
    V4 g1[TAYLOR_MAX_ORDER + 1], g2[TAYLOR_MAX_ORDER + 1], g3[TAYLOR_MAX_ORDER + 1];  // k1, k2, ks: 28, 33, 39
    V4 pb[TAYLOR_MAX_ORDER + 1];  // squared distances: 26, 31, 37, and 37 again
    V4 py[TAYLOR_MAX_ORDER + 1];  // their -3/2 powers: 27, 32, 38, and 38 again
    V4 guard{};
    // The distances of order k from the positions r of order k.
    auto set_distances = [&](std::size_t k, const V4& r) __attribute__((always_inline)) {
        if (k == 0) {
            sn[0] = std::sin(theta);
            cs[0] = std::cos(theta);
        } else {
            const double kd = static_cast<double>(k);
            sn[k] = (0.0 + omega1 * cs[k - 1]) / kd;
            cs[k] = -(0.0 + omega1 * sn[k - 1]) / kd;
        }
        // 17 to 20; z - (0 + rho 0) is z
        sd[k] = r - (0.0 + rho * V4{cs[k], sn[k], 0.0, 0.0});
        sa[k] = k == 0 ? V4{r[0] + mu, r[1], r[2], (r[0] + mu) - 1.0} : __builtin_shufflevector(r, r, 0, 1, 2, 0);
    };
    // As in the CR3BP kernel, shuffles keep the values in vector registers and
    // additions commute exactly. The fourth lane of pb and py repeats the
    // third and is never used.
    auto set_squares = [&](std::size_t k, const V4& sq, const V2& sqd) __attribute__((always_inline)) {
        // 22, 23, 25, 29, 34, 35 summed by 24, 26 and 30, 31 and 36, 37
        const V4 d = __builtin_shufflevector(sqd, sqd, 0, 1, 0, 1);
        const V4 first = __builtin_shufflevector(sq, d, 0, 3, 4, 4);
        const V4 second = __builtin_shufflevector(sq, d, 1, 1, 5, 5);
        const V4 third = __builtin_shufflevector(sq, sq, 2, 2, 2, 2);
        pb[k] = (first + second) + third;
        return pb[k];
    };
    const V4 gravity_scale{m1, mu, mu_sun, mu_sun};
    auto set_gravity = [&](std::size_t k, const V4& p) __attribute__((always_inline)) {
        const V4 kk = gravity_scale * p;  // 28, 33, 39
        g1[k] = __builtin_shufflevector(kk, kk, 0, 0, 0, 0);
        g2[k] = __builtin_shufflevector(kk, kk, 1, 1, 1, 1);
        g3[k] = __builtin_shufflevector(kk, kk, 2, 2, 2, 2);
    };
    auto low = [](const V4& v) __attribute__((always_inline)) { return __builtin_shufflevector(v, v, 0, 1); };
    set_distances(0, P[0]);
    const V4 sa0 = sa[0], sd0 = sd[0];
    const V4 r2 = __builtin_shufflevector(sa0, sa0, 3, 1, 2, 3);  // (r2x, y, z) of order 0
    const V4 pb0 = set_squares(0, V4{} + sa0 * sa0, V2{} + low(sd0) * low(sd0));
    const double ps0 = library_pow(pb0[2], -1.5);
    py[0] = V4{library_pow(pb0[0], -1.5), library_pow(pb0[1], -1.5), ps0, ps0};
    set_gravity(0, py[0]);
    for (std::size_t k = 0; k < order; ++k) {
        const double m = static_cast<double>(k + 1);
        const bool next = k + 1 < order;
        // The positions of order k + 1.
        const V4 r = Q[k] / m;
        P[k + 1] = r;
        // The squared distances of order k + 1 and the pulls of order k, lanes
        // (r1x k1, y k1, z k1), (r2x k2, y k2, z k2), (dx ks, dy ks, z ks):
        // 47, 58, -67; 49, 60, 68; 51, 62, 70; summed in one pass.
        const std::size_t n = k + 1;
        auto s_term = [&](std::size_t j) __attribute__((always_inline)) { return sa[j] * sa[n - j]; };
        auto d_term = [&](std::size_t j) __attribute__((always_inline)) { return low(sd[j]) * low(sd[n - j]); };
        auto c1_term = [&](std::size_t j) __attribute__((always_inline)) { return sa[j] * g1[k - j]; };
        auto c2_term = [&](std::size_t j) __attribute__((always_inline)) { return sa[j] * g2[k - j]; };
        auto c3_term = [&](std::size_t j) __attribute__((always_inline)) { return sd[j] * g3[k - j]; };
        V4 a{};
        V2 ad{};
        if (next) {
            set_distances(n, r);
            a = sum_start(sa0 * sa[n], n, s_term);
            ad = sum_start(low(sd0) * low(sd[n]), n, d_term);
        }
        V4 c1 = sum_start(sa0 * g1[k], k, c1_term);
        V4 c2 = sum_start(r2 * g2[k], k, c2_term);
        V4 c3 = sum_start(sd0 * g3[k], k, c3_term);
        std::size_t j = 2;
        if (next) {
#pragma GCC unroll 2
            for (; j <= k; ++j) {
                a += s_term(j);
                ad += d_term(j);
                c1 += c1_term(j);
                c2 += c2_term(j);
                c3 += c3_term(j);
            }
            if (n >= 2) {
                a += s_term(n);
                ad += d_term(n);
            }
        } else {
            for (; j <= k; ++j) {
                c1 += c1_term(j);
                c2 += c2_term(j);
                c3 += c3_term(j);
            }
        }
        const V4 pb_newest = next ? set_squares(n, a, ad) : V4{};
        // The velocities of order k + 1: lanes 64, 69 and 71 of the tape, the
        // rotating terms u, then the pulls of each body, then the Sun's
        // indirect term e (52, 53; 63, 65; 66, 67, 69, 71; see above for z).
        const V4 u = rotating_terms(P[k], Q[k]);
        const V4 e{0.0 + cs[k] * ind, 0.0 + sn[k] * ind, 0.0, 0.0};
        const V4 v = axes_of((((u - c1) - c2) - c3) + e) / m;
        Q[k + 1] = v;
        guard += v * 0.0;
        if (next) {
            const auto& w = POWER_WEIGHTS[n];
            auto p_term = [&](std::size_t j) __attribute__((always_inline)) { return (w[j] * pb[n - j]) * py[j]; };
            V4 p = sum_start((w[0] * pb_newest) * py[0], n - 1, p_term);
            for (std::size_t j = 2; j < n; ++j) p += p_term(j);
            py[n] = p / (pb0 * static_cast<double>(n));
            set_gravity(n, py[n]);
        }
    }
    return all_zero(guard);
}

// The rows of a series into orders 0..order of a table, and back.
void rows_to_table(const V4* P, const V4* Q, std::size_t order, TaylorCoefficientTable& table) {
    for (std::size_t k = 0; k <= order; ++k) {
        for (std::size_t i = 0; i < 3; ++i) {
            table[i][k] = P[k][i];
            table[i + 3][k] = Q[k][i];
        }
    }
}
void table_to_rows(const TaylorCoefficientTable& table, std::size_t order, V4* P, V4* Q) {
    for (std::size_t k = 0; k <= order; ++k) {
        P[k] = V4{table[0][k], table[1][k], table[2][k], 0.0};
        Q[k] = V4{table[3][k], table[4][k], table[5][k], 0.0};
    }
}

V4* rows_of(AxesSeries& series, std::size_t which) { return reinterpret_cast<V4*>(&series.rows[which][0][0]); }

// The rows of a table-shaped evaluation.
struct SeriesRows {
    alignas(32) V4 P[TAYLOR_MAX_ORDER + 1];
    alignas(32) V4 Q[TAYLOR_MAX_ORDER + 1];
};

}  // namespace

bool cr3bp_coefficients_specialised(const std::array<double, 6>& state, double mu, std::size_t order,
                                    TaylorCoefficientTable& table) {
    clear_above(order, table);
    SeriesRows rows;
    const bool finite = cr3bp_kernel(state, mu, order, rows.P, rows.Q);
    rows_to_table(rows.P, rows.Q, order, table);
    return finite;
}

bool bcp_coefficients_specialised(double time, const std::array<double, 6>& state,
                                  const std::array<double, 4>& parameters, std::size_t order,
                                  TaylorCoefficientTable& table) {
    clear_above(order, table);
    SeriesRows rows;
    const bool finite = bcp_kernel(time, state, parameters, bcp_sun_indirect_term(parameters), order, rows.P, rows.Q);
    rows_to_table(rows.P, rows.Q, order, table);
    return finite;
}

void cr3bp_coefficients(double time, const std::array<double, 6>& state, const std::array<double, 1>& parameters,
                        std::size_t order, TaylorCoefficientTable& table) {
    SeriesRows rows;
    if (cr3bp_kernel(state, parameters[0], order, rows.P, rows.Q)) {
        rows_to_table(rows.P, rows.Q, order, table);
    } else {
        evaluate_tape(cr3bp_tape(), time, state.data(), parameters.data(), parameters.size(), order, table);
    }
}

double bcp_sun_indirect_term(const std::array<double, 4>& parameters) {
    return 0.0 + -parameters[1] * library_pow(0.0 + parameters[2] * parameters[2], -1.0);  // 40 to 43
}

void bcp_coefficients(double time, const std::array<double, 6>& state, const std::array<double, 4>& parameters,
                      double sun_indirect_term, std::size_t order, TaylorCoefficientTable& table) {
    SeriesRows rows;
    if (bcp_kernel(time, state, parameters, sun_indirect_term, order, rows.P, rows.Q)) {
        rows_to_table(rows.P, rows.Q, order, table);
    } else {
        evaluate_tape(bcp_tape(), time, state.data(), parameters.data(), parameters.size(), order, table);
    }
}

Cr3bpAxesStepper::Cr3bpAxesStepper(const std::array<double, 1>& parameters)
    : AxesStepper(axes_wide_kernels_available()), parameters_(parameters) {}

// The kernel, or where a coefficient is not finite the generic evaluation.
void Cr3bpAxesStepper::series(double t, const std::array<double, 6>& x, std::size_t order) {
    V4* const P = rows_of(series_, 0);
    V4* const Q = rows_of(series_, 1);
    if (!cr3bp_kernel(x, parameters_[0], order, P, Q)) {
        TaylorCoefficientTable table;
        evaluate_tape(cr3bp_tape(), t, x.data(), parameters_.data(), parameters_.size(), order, table);
        table_to_rows(table, order, P, Q);
    }
}

BcpAxesStepper::BcpAxesStepper(const std::array<double, 4>& parameters)
    : AxesStepper(axes_wide_kernels_available()), parameters_(parameters),
      sun_indirect_term_(bcp_sun_indirect_term(parameters)) {}

void BcpAxesStepper::series(double t, const std::array<double, 6>& x, std::size_t order) {
    V4* const P = rows_of(series_, 0);
    V4* const Q = rows_of(series_, 1);
    if (!bcp_kernel(t, x, parameters_, sun_indirect_term_, order, P, Q)) {
        TaylorCoefficientTable table;
        evaluate_tape(bcp_tape(), t, x.data(), parameters_.data(), parameters_.size(), order, table);
        table_to_rows(table, order, P, Q);
    }
}

void cr3bp_tape_table(double time, const std::array<double, 6>& state, const std::array<double, 1>& parameters,
                      std::size_t order, TaylorCoefficientTable& table) {
    (void)cr3bp_tape();
    clear_above(order, table);
    cr3bp_coefficients(time, state, parameters, order, table);
}

void bcp_tape_table(double time, const std::array<double, 6>& state, const std::array<double, 4>& parameters,
                    std::size_t order, TaylorCoefficientTable& table) {
    (void)bcp_tape();
    clear_above(order, table);
    bcp_coefficients(time, state, parameters, bcp_sun_indirect_term(parameters), order, table);
}

}  // namespace orvex
