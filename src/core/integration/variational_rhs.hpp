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
// Seven systems: the state-transition matrices of the two-body, CR3BP and
// bicircular models (6 x 6), and the zero-order-hold Kepler, CR3BP and
// equinoctial models (7 x 11) and solar sail (6 x 8), whose legs propagate
// segment sensitivities with them.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "augmented_state.hpp"
#include "core/dynamics/bcp.hpp"
#include "core/dynamics/cr3bp.hpp"
#include "core/dynamics/kepler.hpp"
#include "core/dynamics/zoh.hpp"
#include "core/dynamics/zoh_jacobians.hpp"
#include "core/error.hpp"
#include "kept_error.hpp"
#include "requests.hpp"

namespace orvex {

// --- The systems: sizes, display name, model right-hand side and Jacobians ---

namespace variational_detail {

template <std::size_t StateSize, std::size_t Columns, std::size_t ParameterCount, auto Rhs, auto Jacobians>
struct System {
    static constexpr std::size_t N = StateSize;
    static constexpr std::size_t M = Columns;
    static constexpr std::size_t K = ParameterCount;
    static Status rhs(std::span<const double, N> x, std::span<const double, K> p, double t,
                      std::span<double, N> out) {
        return Rhs(x, p, t, out);
    }
    static Status jacobians(std::span<const double, N> x, std::span<const double, K> p, double t,
                            std::span<double, N * N> a, std::span<double, N * K> b) {
        return Jacobians(x, p, t, a, b);
    }
};

}  // namespace variational_detail

struct KeplerStmSystem : variational_detail::System<6, 6, 1, kepler_dynamics_rhs, kepler_variational_rhs> {
    static constexpr const char* name = "Kepler dynamics";
};
struct Cr3bpStmSystem : variational_detail::System<6, 6, 1, cr3bp_dynamics_rhs, cr3bp_variational_rhs> {
    static constexpr const char* name = "CR3BP dynamics";
};
struct BcpStmSystem : variational_detail::System<6, 6, 4, bcp_dynamics_rhs, bcp_variational_rhs> {
    static constexpr const char* name = "BCP dynamics";
};
struct ZohKeplerVariationalSystem : variational_detail::System<7, 11, 5, zoh_kepler_dynamics, zoh_kepler_jacobians> {
    static constexpr const char* name = ZOH_KEPLER_DYNAMICS;
};
struct ZohCr3bpVariationalSystem : variational_detail::System<7, 11, 6, zoh_cr3bp_dynamics, zoh_cr3bp_jacobians> {
    static constexpr const char* name = ZOH_CR3BP_DYNAMICS;
};
struct ZohEquinoctialVariationalSystem
    : variational_detail::System<7, 11, 5, zoh_equinoctial_dynamics, zoh_equinoctial_jacobians> {
    static constexpr const char* name = ZOH_EQUINOCTIAL_DYNAMICS;
};
struct ZohSolarSailVariationalSystem
    : variational_detail::System<6, 8, 3, zoh_solar_sail_dynamics, zoh_solar_sail_jacobians> {
    static constexpr const char* name = ZOH_SOLAR_SAIL_DYNAMICS;
};

// The state-transition-matrix system of an uncontrolled model.
template <UncontrolledModel Model>
using StmSystem = std::conditional_t<
    Model == UncontrolledModel::Kepler, KeplerStmSystem,
    std::conditional_t<Model == UncontrolledModel::Cr3bp, Cr3bpStmSystem, BcpStmSystem>>;

// --- The guarded right-hand side ------------------------------------------------

// Holds references to the parameters and seeds of one solve (they must
// outlive it) and the error slot. Called by the solver as rhs(t, y, dydt),
// from one thread, one call at a time. Allocation-free except for the text
// of the error it keeps.
template <class System>
class VariationalRhs : public KeptError {
public:
    static constexpr std::size_t N = System::N;
    static constexpr std::size_t M = System::M;
    static constexpr std::size_t K = System::K;
    using State = AugmentedState<N, M>;
    using Parameters = std::array<double, K>;
    using Seeds = std::array<double, K * M>;  // row-major: (l, j) at l * M + j
    static constexpr const char* system = System::name;

    VariationalRhs(const Parameters& parameters, const Seeds& seeds) noexcept
        : parameters_(parameters), seeds_(seeds) {}
    VariationalRhs(Parameters&&, const Seeds&) = delete;
    VariationalRhs(const Parameters&, Seeds&&) = delete;

    void operator()(double t, const State& y, State& dydt) const {
        if (failed()) return fill_nan(dydt);
        const std::span<const double, K> p(parameters_);
        if (Status s = System::rhs(y.state, p, t, dydt.state); !s.ok()) return fail(dydt, s.take_error());

        std::array<double, N * N> a{};
        std::array<double, N * K> b{};
        if (Status s = System::jacobians(y.state, p, t, a, b); !s.ok()) return fail(dydt, s.take_error());

        // Row i of A S and of B P, then added.
        for (std::size_t i = 0; i < N; ++i) {
            const std::array<double, M> as = row_product<N>(&a[i * N], y.sensitivities);
            const std::array<double, M> bp = row_product<K>(&b[i * K], seeds_);
#pragma GCC unroll 16
            for (std::size_t j = 0; j < M; ++j) dydt.sensitivities[i * M + j] = as[j] + bp[j];
        }

        bool finite = true;
        for (double v : dydt.state) finite &= std::isfinite(v);
        for (double v : dydt.sensitivities) finite &= std::isfinite(v);
        if (!finite) {
            fail(dydt, CoreError::integration(System::name, "variational right-hand side returned a non-finite derivative"));
        }
    }

private:
    // Row `x` (Inner values) times the Inner x M row-major matrix `m`, each
    // entry summed from its first term in order. The rows are short:
    // unrolled, they stay in registers.
    template <std::size_t Inner>
    static std::array<double, M> row_product(const double* x, const std::array<double, Inner * M>& m) noexcept {
        std::array<double, M> row;
#pragma GCC unroll 16
        for (std::size_t j = 0; j < M; ++j) row[j] = x[0] * m[j];
        for (std::size_t k = 1; k < Inner; ++k) {
            const double xk = x[k];
#pragma GCC unroll 16
            for (std::size_t j = 0; j < M; ++j) row[j] = row[j] + xk * m[k * M + j];
        }
        return row;
    }

    static void fill_nan(State& dydt) noexcept {
        dydt.state.fill(std::numeric_limits<double>::quiet_NaN());
        dydt.sensitivities.fill(std::numeric_limits<double>::quiet_NaN());
    }
    void fail(State& dydt, CoreError&& error) const {
        keep(std::move(error));
        fill_nan(dydt);
    }

    const Parameters& parameters_;
    const Seeds& seeds_;
};

template <UncontrolledModel Model>
using StmVariationalRhs = VariationalRhs<StmSystem<Model>>;
using ZohKeplerVariationalRhs = VariationalRhs<ZohKeplerVariationalSystem>;
using ZohCr3bpVariationalRhs = VariationalRhs<ZohCr3bpVariationalSystem>;
using ZohEquinoctialVariationalRhs = VariationalRhs<ZohEquinoctialVariationalSystem>;
using ZohSolarSailVariationalRhs = VariationalRhs<ZohSolarSailVariationalSystem>;

}  // namespace orvex
