#include "taylor_kepler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <stdexcept>

#include "core/dynamics/kepler.hpp"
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

// Two sums side by side, terms 1.. of each in turn (term 0 starts each sum
// before), so that the processor overlaps their dependency chains; each sum
// still adds its terms in order.
template <class A, class B>
__attribute__((always_inline)) inline void side_by_side(std::size_t na, A&& a, std::size_t nb, B&& b) {
    const std::size_t both = std::min(na, nb);
    std::size_t j = 1;
    for (; j < both; ++j) {
        a(j);
        b(j);
    }
    for (; j < na; ++j) a(j);
    for (; j < nb; ++j) b(j);
}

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
template <class T>
__attribute__((always_inline)) inline void kepler_recurrences(T* const position[3], T* const velocity[3], T mu,
                                                             std::size_t order) {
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
    struct Sum {
        T acc;
    };
    // S_n from the positions of order n. Terms j and n - j are equal to the
    // last bit (the same products, added in the same order): each is formed
    // once, before the sum, off its dependency chain.
    T terms[TAYLOR_MAX_ORDER + 1];
    auto s_sum = [&](std::size_t n, const Position& newest, Sum& a) {
        const T first = (x0 * newest.x + y0 * newest.y) + z0 * newest.z;
        a.acc = zero + first;
        terms[n] = first;
        for (std::size_t j = 1; 2 * j <= n; ++j) {
            terms[j] = (X[j] * X[n - j] + Y[j] * Y[n - j]) + Z[j] * Z[n - j];
            terms[n - j] = terms[j];
        }
        return [&a, &terms](std::size_t j) { a.acc += terms[j]; };
    };
    // W_n from s_n
    auto w_sum = [&](std::size_t n, const T& newest, Sum& a) {
        const auto& f = POWER_FACTORS[n];
        a.acc = zero + w[0] * (newest * f[0]);
        return [&a, &f, &w, &s, n](std::size_t j) { a.acc += w[j] * (s[n - j] * f[j]); };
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
    auto finish_w = [&](std::size_t n, const Sum& a) {
        w[n] = a.acc / (s[0] * static_cast<double>(n));
        return w[n];
    };
    // The velocities of order n + 1 and the positions of order n + 2.
    auto finish_c = [&](std::size_t n, const Position& a) {
        const double m = static_cast<double>(n + 1);
        const T v[3] = {(a.x * neg_mu) / m, (a.y * neg_mu) / m, (a.z * neg_mu) / m};
        const double m2 = static_cast<double>(n + 2);
        const Position p{v[0] / m2, v[1] / m2, v[2] / m2};
        for (std::size_t i = 0; i < 3; ++i) velocity[i][n + 1] = v[i];
        if (n + 2 <= order) {
            X[n + 2] = p.x;
            Y[n + 2] = p.y;
            Z[n + 2] = p.z;
        }
        return p;
    };
    for (std::size_t i = 0; i < 3; ++i) position[i][1] = velocity[i][0] / 1.0;
    T w_k, s_k1;  // w of order k, s of order k + 1
    {
        Sum a;
        s_sum(0, Position{x0, y0, z0}, a);
        s[0] = a.acc;
        power_start(s[0], w[0]);
        w_k = w[0];
    }
    if (order > 1) {
        Sum a;
        auto term = s_sum(1, Position{X[1], Y[1], Z[1]}, a);
        term(1);
        s[1] = s_k1 = a.acc;
    }
    for (std::size_t k = 0; k < order; k += 2) {
        // C_k with W_{k+1}
        Position p_k2;  // positions of order k + 2
        T w_k1;
        {
            Position c;
            Sum ww;
            const bool has_w = k + 1 < order;
            auto c_terms = c_sum(k, w_k, c);
            if (has_w) {
                side_by_side(k + 1, c_terms, k + 1, w_sum(k + 1, s_k1, ww));
            } else {
                side_by_side(k + 1, c_terms, 0, [](std::size_t) {});
            }
            p_k2 = finish_c(k, c);
            if (!has_w) break;
            w_k1 = finish_w(k + 1, ww);
        }
        // S_{k+2} with C_{k+1}
        Position p_k3;  // positions of order k + 3
        T s_k2;
        {
            Sum ss;
            Position c;
            const bool has_s = k + 2 < order;
            auto c_terms = c_sum(k + 1, w_k1, c);
            if (has_s) {
                side_by_side(k + 3, s_sum(k + 2, p_k2, ss), k + 2, c_terms);
            } else {
                side_by_side(0, [](std::size_t) {}, k + 2, c_terms);
            }
            p_k3 = finish_c(k + 1, c);
            if (!has_s) break;
            s[k + 2] = s_k2 = ss.acc;
        }
        // W_{k+2} with S_{k+3}
        {
            Sum ww;
            Sum ss;
            const bool has_s = k + 3 < order;
            auto w_terms = w_sum(k + 2, s_k2, ww);
            if (has_s) {
                side_by_side(k + 2, w_terms, k + 4, s_sum(k + 3, p_k3, ss));
            } else {
                side_by_side(k + 2, w_terms, 0, [](std::size_t) {});
            }
            w_k = finish_w(k + 2, ww);
            if (has_s) s[k + 3] = s_k1 = ss.acc;
        }
    }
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
    __attribute__((always_inline)) static void step_size(const Table& table, const V* state, std::size_t order,
                                                         double relative_tolerance, double absolute_tolerance,
                                                         V& size) {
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
        V rho;
        for (int l = 0; l < L; ++l) {
            switch (smaller_radius(m[0][l], order - 1, m[1][l], order)) {
                case 1: rho[l] = taylor_radius(m[0][l], order - 1); break;
                case 2: rho[l] = taylor_radius(m[1][l], order); break;
                default:
                    rho[l] = std::min(std::min(std::numeric_limits<double>::infinity(), taylor_radius(m[0][l], order - 1)),
                                      taylor_radius(m[1][l], order));
            }
        }
        size = 0.75 * rho;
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

    __attribute__((always_inline)) static void coefficients(const V* x, double mu, std::size_t order, Table& table) {
        for (std::size_t i = 0; i < 6; ++i) table[i][0] = x[i];
        V* const position[3] = {table[0].data(), table[1].data(), table[2].data()};
        V* const velocity[3] = {table[3].data(), table[4].data(), table[5].data()};
        kepler_recurrences<V>(position, velocity, splat(mu), order);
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
// scalar path to report. SumSeries(table, order, h, x) is the lanes' Horner sum.
template <int L, class SumSeries>
__attribute__((always_inline)) inline void run_lanes(const LaneCases& in, SumSeries sum_series) {
    using Ln = Lanes<L>;
    using V = typename Ln::V;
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
        Ln::coefficients(x, in.mu, p, table);
        V size;
        Ln::step_size(table, x, p, options.relative_tolerance, options.absolute_tolerance, size);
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
        for (int l = 0; l < L; ++l) {
            Lane& a = lane[l];
            if (!a.busy) {
                load(l);
                continue;
            }
            const std::array<double, 6> xl = {x[0][l], x[1][l], x[2][l], x[3][l], x[4][l], x[5][l]};
            a.t = a.t + h[l];
            a.steps += 1;
            if (!KeplerDynamics::check_point(constants, xl, a.t).ok()) {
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

__attribute__((target("avx2,fma"))) void sum_series_avx2(const Lanes<4>::Table& t, std::size_t order,
                                                          const Lanes<4>::V& h, Lanes<4>::V* x) {
    for (std::size_t i = 0; i < 6; ++i) {
        __m256d acc = _mm256_setzero_pd();
        for (std::size_t k = order; k >= 1; --k) acc = _mm256_fmadd_pd(acc, h, t[i][k]);
        x[i] = _mm256_fmadd_pd(acc, h, t[i][0]);
    }
}

__attribute__((target("avx512f,avx2,fma"))) void sum_series_avx512(const Lanes<8>::Table& t, std::size_t order,
                                                                   const Lanes<8>::V& h, Lanes<8>::V* x) {
    for (std::size_t i = 0; i < 6; ++i) {
        __m512d acc = _mm512_setzero_pd();
        for (std::size_t k = order; k >= 1; --k) acc = _mm512_fmadd_pd(acc, h, t[i][k]);
        x[i] = _mm512_fmadd_pd(acc, h, t[i][0]);
    }
}

__attribute__((target("avx2,fma"))) void lanes_avx2(const LaneCases& in) { run_lanes<4>(in, sum_series_avx2); }
__attribute__((target("avx512f,avx2,fma"))) void lanes_avx512(const LaneCases& in) {
    run_lanes<8>(in, sum_series_avx512);
}
#endif

}  // namespace

void kepler_taylor_lanes(double mu, double initial_time, const IntegrationOptions& options, std::size_t count,
                         const std::array<double, 6>* states, const double* final_times,
                         std::array<double, 6>* finals, bool* done) {
    const LaneCases in{mu, initial_time, options, count, states, final_times, finals, done};
#ifdef ORVEX_KEPLER_WIDE_LANES
    static const int width = [] {
        const int widest = __builtin_cpu_supports("avx512f")                                    ? 8
                           : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 4
                                                                                               : 0;
        const char* asked = std::getenv("ORVEX_KEPLER_LANES");  // a narrower kind, for the tests
        const int narrower = asked ? std::atoi(asked) : widest;
        return narrower == 0 || (narrower == 4 && widest >= 4) ? narrower : widest;
    }();
    if (width == 8) return lanes_avx512(in);
    if (width == 4) return lanes_avx2(in);
#endif
    lanes_baseline(in);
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
