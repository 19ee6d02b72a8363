// Guarded variational right-hand sides: what the DOP853 solver integrates when
// a propagation carries sensitivities. One evaluation gives the model's state
// derivative f(t, x, p) and the derivative of the sensitivity matrix
// S = dx/dq,
//
//   dS/dt = A S + B P,    A = df/dx (n x n), B = df/dp (n x k),
//
// with P the constant k x m parameter seeds (dp/dq). With the identity as
// initial sensitivities and zero seeds, S is the state-transition matrix.
//
// The solver cannot fail through its right-hand side, so a failure is kept in
// the right-hand side's own error slot (the first one only) and signalled by
// a derivative of NaN; from then on the model is not called again, and the
// driver reports the kept error in preference to the solver's own.
//
// Over any variational system (system.hpp) with M columns of sensitivities:
// M = n gives the state-transition matrix of a model; further columns carry
// the sensitivities to further fixed quantities (a leg segment's control
// values, seeded through P).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "augmented_state.hpp"
#include "core/error.hpp"
#include "kept_error.hpp"
#include "system.hpp"

namespace orvex {

// --- The guarded right-hand side ------------------------------------------------

// Holds one run of the system (its constants and workspace), a reference to
// the seeds (they must outlive it) and the error slot. Called by the solver
// as rhs(t, y, dydt), from one thread, one call at a time. Allocation-free
// except for the text of the error it keeps.
template <VariationalSystem System, std::size_t Columns = System::state_size>
class VariationalRhs : public KeptError {
public:
    static constexpr std::size_t N = System::state_size;
    static constexpr std::size_t M = Columns;
    static constexpr std::size_t K = System::parameter_count;
    using State = AugmentedState<N, M>;
    using Constants = typename System::Constants;
    using Seeds = std::array<double, K * M>;  // row-major: (l, j) at l * M + j
    static constexpr const char* system = System::name;

    VariationalRhs(const Constants& constants, const Seeds& seeds) noexcept
        : run_{constants}, seeds_(seeds), zero_state_columns_(state_columns_zero(seeds)) {}
    VariationalRhs(const Constants&, Seeds&&) = delete;

    void operator()(double t, const State& y, State& dydt) {
        if (failed()) return fill_nan(dydt);
        if (Status s = run_.rhs(y.state, t, dydt.state); !s.ok()) return fail(dydt, s.take_error());

        std::array<double, N * N> a{};
        std::array<double, N * K> b{};
        if (Status s = run_.jacobians(y.state, t, a, b); !s.ok()) {
            return fail(dydt, s.take_error());
        }

        // Row i of A S and of B P, then added.
        if (zero_state_columns_) {
            // The first N seed columns are all +0: entry j < N of row i of
            // B P is the same sum of the same products b_il * +0 for every
            // such j, formed once.
            for (std::size_t i = 0; i < N; ++i) {
                const std::array<double, M> as = row_product<N>(&a[i * N], y.sensitivities);
                const double* bi = &b[i * K];
                double zero_column = bi[0] * 0.0;
                for (std::size_t l = 1; l < K; ++l) zero_column = zero_column + bi[l] * 0.0;
                const std::array<double, M - N> bp = row_product<K, N>(bi, seeds_);
#pragma GCC unroll 16
                for (std::size_t j = 0; j < N; ++j) dydt.sensitivities[i * M + j] = as[j] + zero_column;
#pragma GCC unroll 16
                for (std::size_t j = N; j < M; ++j) dydt.sensitivities[i * M + j] = as[j] + bp[j - N];
            }
        } else {
            for (std::size_t i = 0; i < N; ++i) {
                const std::array<double, M> as = row_product<N>(&a[i * N], y.sensitivities);
                const std::array<double, M> bp = row_product<K>(&b[i * K], seeds_);
#pragma GCC unroll 16
                for (std::size_t j = 0; j < M; ++j) dydt.sensitivities[i * M + j] = as[j] + bp[j];
            }
        }

        // x - x is 0 for a finite x and NaN otherwise; one test for the lot.
        double zero = 0.0;
        for (double v : dydt.state) zero += v - v;
        for (double v : dydt.sensitivities) zero += v - v;
        if (zero != 0.0) [[unlikely]] {
            fail(dydt, CoreError::integration(System::name, "variational right-hand side returned a non-finite derivative"));
        }
    }

private:
    // Row `x` (Inner values) times columns From.. of the Inner x M row-major
    // matrix `m`, each entry summed from its first term in order. The rows
    // are short: unrolled, they stay in registers.
    template <std::size_t Inner, std::size_t From = 0>
    static std::array<double, M - From> row_product(const double* x, const std::array<double, Inner * M>& m) noexcept {
        std::array<double, M - From> row;
#pragma GCC unroll 16
        for (std::size_t j = 0; j < M - From; ++j) row[j] = x[0] * m[From + j];
        for (std::size_t k = 1; k < Inner; ++k) {
            const double xk = x[k];
#pragma GCC unroll 16
            for (std::size_t j = 0; j < M - From; ++j) row[j] = row[j] + xk * m[k * M + From + j];
        }
        return row;
    }

    // Every seed of the first N columns +0 (bit for bit: -0 would give
    // other products).
    static bool state_columns_zero(const Seeds& seeds) noexcept {
        for (std::size_t l = 0; l < K; ++l) {
            for (std::size_t j = 0; j < N; ++j) {
                const double v = seeds[l * M + j];
                if (!(v == 0.0) || std::signbit(v)) return false;
            }
        }
        return true;
    }

    static void fill_nan(State& dydt) noexcept {
        dydt.state.fill(std::numeric_limits<double>::quiet_NaN());
        dydt.sensitivities.fill(std::numeric_limits<double>::quiet_NaN());
    }
    void fail(State& dydt, CoreError&& error) {
        keep(std::move(error));
        fill_nan(dydt);
    }

    SystemRun<System> run_;
    const Seeds& seeds_;
    bool zero_state_columns_;
};

}  // namespace orvex
