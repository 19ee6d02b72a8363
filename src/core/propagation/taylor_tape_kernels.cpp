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

// Column 0 from the state. The columns above the order are the caller's
// business (the integrator clears them once; the checked routines on every
// call); those in between are written by the evaluation.
inline void start_table(const std::array<double, 6>& state, std::size_t order, TaylorCoefficientTable& table) {
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    for (std::size_t i = 0; i < 6; ++i) table[i][0] = state[i];
}

void clear_above(std::size_t order, TaylorCoefficientTable& table) {
    const auto first = static_cast<std::ptrdiff_t>(std::min(order, TAYLOR_MAX_ORDER)) + 1;
    for (auto& row : table) std::fill(row.begin() + first, row.end(), 0.0);
}

// The state rows of the table with the newest coefficients of the state
// carried in registers: positions of order k + 1 are velocities of order k
// divided by k + 1, velocities of order k + 1 accelerations of order k
// divided by k + 1. The guard collects every velocity times 0 (see all_zero).
struct Motion {
    TaylorCoefficientTable& table;
    double x, y, z, vx, vy, vz;  // order k
    double x1 = 0.0, y1 = 0.0, z1 = 0.0;  // positions of order k + 1
    V4 guard{};

    explicit Motion(TaylorCoefficientTable& t)
        : table(t), x(t[0][0]), y(t[1][0]), z(t[2][0]), vx(t[3][0]), vy(t[4][0]), vz(t[5][0]) {}

    __attribute__((always_inline)) void positions(std::size_t k, double m) {
        x1 = vx / m;
        y1 = vy / m;
        z1 = vz / m;
        table[0][k + 1] = x1;
        table[1][k + 1] = y1;
        table[2][k + 1] = z1;
    }
    __attribute__((always_inline)) void velocities(std::size_t k, double m, double ax, double ay, double az) {
        vx = ax / m;
        vy = ay / m;
        vz = az / m;
        table[3][k + 1] = vx;
        table[4][k + 1] = vy;
        table[5][k + 1] = vz;
        guard += V4{vx, vy, vz, 0.0} * 0.0;
        x = x1;
        y = y1;
        z = z1;
    }
};

// Adds terms 1..na of one sum and terms 1..nb of another in one pass: each
// sum still adds its own terms in its own order, and the processor overlaps
// the two dependency chains.
template <class A, class B, class TermA, class TermB>
__attribute__((always_inline)) inline void side_by_side(A& a, std::size_t na, const TermA& term_a, B& b,
                                                        std::size_t nb, const TermB& term_b) {
    std::size_t j = 1;
    for (; j <= na && j <= nb; ++j) {
        a += term_a(j);
        b += term_b(j);
    }
    for (; j <= na; ++j) a += term_a(j);
    for (; j <= nb; ++j) b += term_b(j);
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

// Node numbers of the CR3BP tape in the comments.
ORVEX_LANE_CLONES bool cr3bp_kernel(const std::array<double, 6>& state, double mu, std::size_t order,
                                       TaylorCoefficientTable& table) {
    start_table(state, order, table);
    if (order == 0) return true;
    const double m1 = 1.0 - mu;  // 10
    V4 sa[TAYLOR_MAX_ORDER + 1];  // (r1x, y, z, r2x): 8, 1, 2, 9
    V4 ca[TAYLOR_MAX_ORDER + 1];  // (r1x, r2x, y, z)
    V4 cb[TAYLOR_MAX_ORDER + 1];  // (k1, k2, k1 + k2, -(k1 + k2)): 17, 22, 33, 36
    V2 pb[TAYLOR_MAX_ORDER + 1];  // squared distances: 15, 20
    V2 py[TAYLOR_MAX_ORDER + 1];  // their -3/2 powers: 16, 21
    V4 guard{};
    // Each sum starts with the newest coefficient, so the newest entries are
    // also kept in registers and their first terms formed from there: the
    // chains do not wait for a store to reach the next load.
    auto set_distances = [&](std::size_t k, const V4& distances) __attribute__((always_inline)) {
        sa[k] = distances;
        ca[k] = __builtin_shufflevector(distances, distances, 0, 3, 1, 2);
        return distances;
    };
    // Lane shuffles keep the values in vector registers; additions commute
    // exactly, so (a + b) + c is c + (b + a).
    auto set_squares = [&](std::size_t k, const V4& sq) __attribute__((always_inline)) {
        // 11, 12, 14, 18 summed by 13, 15 and 19, 20
        const V2 first = __builtin_shufflevector(sq, sq, 0, 3);
        const V2 second = __builtin_shufflevector(sq, sq, 1, 1);
        const V2 third = __builtin_shufflevector(sq, sq, 2, 2);
        pb[k] = (first + second) + third;
        return pb[k];
    };
    const V2 gravity_scale{m1, mu};
    auto set_gravity = [&](std::size_t k, const V2& p) __attribute__((always_inline)) {
        const V2 kk = 0.0 + gravity_scale * p;                           // 17, 22
        const V2 sum = kk + __builtin_shufflevector(kk, kk, 1, 0);       // 33
        const V2 signed_sum = __builtin_shufflevector(sum, -sum, 0, 3);  // 33, 36
        cb[k] = __builtin_shufflevector(kk, signed_sum, 0, 1, 2, 3);
        return cb[k];
    };
    // The positions of order k from the velocities of order k - 1 (lanes x,
    // y, z, 0), and their distances.
    auto set_positions = [&](std::size_t k, const V4& v) __attribute__((always_inline)) {
        const V4 r = v / static_cast<double>(k);
        table[0][k] = r[0];
        table[1][k] = r[1];
        table[2][k] = r[2];
        // Above order 0, r1x is x + 0 (8) and r2x is r1x - 0 (9), which is
        // r1x again; y + -0 and z + -0 are y and z.
        return set_distances(k, __builtin_shufflevector(r, r, 0, 1, 2, 0) + V4{0.0, -0.0, -0.0, 0.0});
    };
    // The velocities of order k + 1 from the product sums c of order k
    // (lanes 26, 28, 34, 37); the guard collects them times 0 (see all_zero).
    auto set_velocities = [&](std::size_t k, const V4& c) __attribute__((always_inline)) {
        const double x = table[0][k], y = table[1][k], vx = table[3][k], vy = table[4][k];
        const V4 a{((x + (0.0 + vy * 2.0)) - c[0]) - c[1],  // 24, 25, 27, 29
                   (y + (0.0 + 2.0 * -vx)) - c[2],          // 30, 31, 32, 35
                   c[3], 0.0};
        const V4 v = a / static_cast<double>(k + 1);
        table[3][k + 1] = v[0];
        table[4][k + 1] = v[1];
        table[5][k + 1] = v[2];
        guard += v * 0.0;
        return v;
    };
    auto squares_term = [&](std::size_t n) __attribute__((always_inline)) {
        return [&sa, n](std::size_t j) __attribute__((always_inline)) { return sa[j] * sa[n - j]; };
    };
    auto products_term = [&](std::size_t n) __attribute__((always_inline)) {
        return [&ca, &cb, n](std::size_t j) __attribute__((always_inline)) { return ca[j] * cb[n - j]; };
    };
    auto powers_term = [&](std::size_t n) __attribute__((always_inline)) {
        return [&pb, &py, n](std::size_t j) __attribute__((always_inline)) {
            return (POWER_WEIGHTS[n][j] * pb[n - j]) * py[j];
        };
    };
    auto powers_first = [&](std::size_t n, const V2& pb_newest) __attribute__((always_inline)) {
        return V2{} + (POWER_WEIGHTS[n][0] * pb_newest) * py[0];
    };
    auto set_powers = [&](std::size_t n, const V2& p, const V2& pb0) __attribute__((always_inline)) {
        py[n] = p / (pb0 * static_cast<double>(n));
        return set_gravity(n, py[n]);
    };

    const double r1x0 = table[0][0] + mu;                                               // 8
    const V4 sa0 = set_distances(0, V4{r1x0, table[1][0], table[2][0], r1x0 - 1.0});  // 9
    const V2 pb0 = set_squares(0, V4{} + sa0 * sa0);
    py[0] = V2{library_pow(pb0[0], -1.5), library_pow(pb0[1], -1.5)};
    V4 cb_newest = set_gravity(0, py[0]);
    V4 sa_newest = set_positions(1, V4{table[3][0], table[4][0], table[5][0], 0.0});
    V2 pb_newest{};
    const std::size_t last = order - 1;  // the highest order of S, P and C
    for (std::size_t m = 1; m <= order; m += 2) {
        // S(m) with C(m - 1).
        const bool squares = m <= last;
        V4 a = V4{} + sa0 * sa_newest;
        V4 c = V4{} + ca[0] * cb_newest;
        side_by_side(a, squares ? m : 0, squares_term(m), c, m - 1, products_term(m - 1));
        if (squares) pb_newest = set_squares(m, a);
        V4 v = set_velocities(m - 1, c);
        if (m == order) break;
        sa_newest = set_positions(m + 1, v);
        // P(m) with S(m + 1).
        const bool next = m + 1 <= last;
        V2 p = powers_first(m, pb_newest);
        a = V4{} + sa0 * sa_newest;
        side_by_side(p, m - 1, powers_term(m), a, next ? m + 1 : 0, squares_term(m + 1));
        cb_newest = set_powers(m, p, pb0);
        if (next) pb_newest = set_squares(m + 1, a);
        // C(m) with P(m + 1).
        c = V4{} + ca[0] * cb_newest;
        p = next ? powers_first(m + 1, pb_newest) : V2{};
        side_by_side(c, m, products_term(m), p, next ? m : 0, powers_term(m + 1));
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
// accelerations of order k, and the processor overlaps the two chains (the
// pairing of the CR3BP kernel measured no faster here: its sums hold more
// independent lanes).
ORVEX_LANE_CLONES bool bcp_kernel(double time, const std::array<double, 6>& state,
                                     const std::array<double, 4>& parameters, double ind, std::size_t order,
                                     TaylorCoefficientTable& table) {
    start_table(state, order, table);
    if (order == 0) return true;
    Motion s(table);
    const double* const Z = table[2].data();
    const double mu = parameters[0], mu_sun = parameters[1], rho = parameters[2], omega = parameters[3];
    const double m1 = 1.0 - mu;  // 21
    // 11: omega t has the series (omega t, omega, 0, ...).
    const double theta = 0.0 + omega * time;
    const double omega1 = (0.0 + omega * 1.0) + 0.0 * time;
    double sn[TAYLOR_MAX_ORDER + 1], cs[TAYLOR_MAX_ORDER + 1];  // 12, 13
    V4 sa[TAYLOR_MAX_ORDER + 1];  // (r1x, y, z, r2x): 14, 1, 2, 16
    V2 sd[TAYLOR_MAX_ORDER + 1];  // (dx, dy): 18, 20
    V4 ca[TAYLOR_MAX_ORDER + 1];  // (r1x, r2x, dx, y)
    V4 cc[TAYLOR_MAX_ORDER + 1];  // (y, dy, z, z)
    V4 cb[TAYLOR_MAX_ORDER + 1];  // (k1, k2, ks, k1): 28, 33, 39
    V4 cd[TAYLOR_MAX_ORDER + 1];  // (k2, ks, -k1, k2): 66
    double zs[TAYLOR_MAX_ORDER + 1];  // ks again, for z ks
    V4 pb[TAYLOR_MAX_ORDER + 1];  // squared distances: 26, 31, 37, and 37 again
    V4 py[TAYLOR_MAX_ORDER + 1];  // their -3/2 powers: 27, 32, 38, and 38 again
    struct Distances {
        V4 sa;
        V2 sd;
    };
    auto set_distances = [&](std::size_t k, double x, double y, double z) __attribute__((always_inline)) {
        if (k == 0) {
            sn[0] = std::sin(theta);
            cs[0] = std::cos(theta);
        } else {
            const double kd = static_cast<double>(k);
            sn[k] = (0.0 + omega1 * cs[k - 1]) / kd;
            cs[k] = -(0.0 + omega1 * sn[k - 1]) / kd;
        }
        const double r1x = x + (k == 0 ? mu : 0.0);     // 14
        const double r2x = r1x - (k == 0 ? 1.0 : 0.0);  // 16
        const double dx = x - (0.0 + rho * cs[k]);      // 17, 18
        const double dy = y - (0.0 + rho * sn[k]);      // 19, 20
        sa[k] = V4{r1x, y, z, r2x};
        sd[k] = V2{dx, dy};
        ca[k] = V4{r1x, r2x, dx, y};
        cc[k] = V4{y, dy, z, z};
        return Distances{sa[k], sd[k]};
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
    struct Gravity {
        V4 cb, cd;
        double zs;
    };
    const V4 gravity_scale{m1, mu, mu_sun, mu_sun};
    auto set_gravity = [&](std::size_t k, const V4& p) __attribute__((always_inline)) {
        const V4 kk = 0.0 + gravity_scale * p;  // 28, 33, 39
        cb[k] = __builtin_shufflevector(kk, kk, 0, 1, 2, 0);
        cd[k] = __builtin_shufflevector(kk, -kk, 1, 2, 4, 1);  // 66
        zs[k] = kk[2];
        return Gravity{cb[k], cd[k], zs[k]};
    };
    const double z0 = s.z;
    const Distances d0 = set_distances(0, s.x, s.y, z0);
    const V4 pb0 = set_squares(0, V4{} + d0.sa * d0.sa, V2{} + d0.sd * d0.sd);
    const double ps0 = library_pow(pb0[2], -1.5);
    py[0] = V4{library_pow(pb0[0], -1.5), library_pow(pb0[1], -1.5), ps0, ps0};
    Gravity newest_gravity = set_gravity(0, py[0]);
    for (std::size_t k = 0; k < order; ++k) {
        const double m = static_cast<double>(k + 1);
        const bool next = k + 1 < order;
        s.positions(k, m);
        V4 pb_newest{};
        if (next) {
            const std::size_t n = k + 1;
            const Distances newest = set_distances(n, s.x1, s.y1, s.z1);
            V4 a = V4{} + d0.sa * newest.sa;
            V2 ad = V2{} + d0.sd * newest.sd;
            for (std::size_t j = 1; j < n; ++j) {
                a += sa[j] * sa[n - j];
                ad += sd[j] * sd[n - j];
            }
            a += newest.sa * d0.sa;
            ad += newest.sd * d0.sd;
            pb_newest = set_squares(n, a, ad);
        }
        // Lanes: c1 = 47, 49, 51, 58; c2 = 60, 62, 67, 68; c3 = 70.
        V4 c1 = V4{} + ca[0] * newest_gravity.cb;
        V4 c2 = V4{} + cc[0] * newest_gravity.cd;
        double c3 = 0.0 + z0 * newest_gravity.zs;
        for (std::size_t j = 1; j <= k; ++j) {
            c1 += ca[j] * cb[k - j];
            c2 += cc[j] * cd[k - j];
            c3 += Z[j] * zs[k - j];
        }
        s.velocities(k, m, ((((s.x + (0.0 + s.vy * 2.0)) - c1[0]) - c1[1]) - c1[2]) + (0.0 + cs[k] * ind),
                     ((((s.y + (0.0 + 2.0 * -s.vx)) - c1[3]) - c2[0]) - c2[1]) + (0.0 + sn[k] * ind),
                     (c2[2] - c2[3]) - c3);
        if (next) {
            const std::size_t n = k + 1;
            const auto& w = POWER_WEIGHTS[n];
            V4 p = V4{} + (w[0] * pb_newest) * py[0];
            for (std::size_t j = 1; j < n; ++j) p += (w[j] * pb[n - j]) * py[j];
            py[n] = p / (pb0 * static_cast<double>(n));
            newest_gravity = set_gravity(n, py[n]);
        }
    }
    return all_zero(s.guard);
}

}  // namespace

bool cr3bp_coefficients_specialised(const std::array<double, 6>& state, double mu, std::size_t order,
                                    TaylorCoefficientTable& table) {
    clear_above(order, table);
    return cr3bp_kernel(state, mu, order, table);
}

bool bcp_coefficients_specialised(double time, const std::array<double, 6>& state,
                                  const std::array<double, 4>& parameters, std::size_t order,
                                  TaylorCoefficientTable& table) {
    clear_above(order, table);
    return bcp_kernel(time, state, parameters, bcp_sun_indirect_term(parameters), order, table);
}

void cr3bp_coefficients(double time, const std::array<double, 6>& state, const std::array<double, 1>& parameters,
                        std::size_t order, TaylorCoefficientTable& table) {
    if (!cr3bp_kernel(state, parameters[0], order, table)) {
        evaluate_tape(cr3bp_tape(), time, state.data(), parameters.data(), parameters.size(), order, table);
    }
}

double bcp_sun_indirect_term(const std::array<double, 4>& parameters) {
    return 0.0 + -parameters[1] * library_pow(0.0 + parameters[2] * parameters[2], -1.0);  // 40 to 43
}

void bcp_coefficients(double time, const std::array<double, 6>& state, const std::array<double, 4>& parameters,
                      double sun_indirect_term, std::size_t order, TaylorCoefficientTable& table) {
    if (!bcp_kernel(time, state, parameters, sun_indirect_term, order, table)) {
        evaluate_tape(bcp_tape(), time, state.data(), parameters.data(), parameters.size(), order, table);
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
