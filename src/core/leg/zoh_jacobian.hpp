// Sensitivities of the zero-order-hold legs: per-segment state-transition
// matrices and control sensitivities of each shooting branch, and the
// mismatch Jacobian chained from them towards the cut.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/error.hpp"
#include "core/leg/zoh.hpp"

namespace orvex {

// One segment integrated with its variational equations, from identity seeds,
// in the direction of propagation (start s, end e):
//   state_transition_matrix  d x d, (i, j) = dx_e[i] / dx_s[j]
//   control_sensitivity      d x c, (i, j) = dx_e[i] / du[j]
//   rate                     f(x_e, p, t_e), the model's derivative at the end
// all row-major, at fixed start and end times.
template <ZohDynamicalModel M>
struct ZohSegmentSensitivity {
    static constexpr std::size_t d = M::state_size;
    static constexpr std::size_t c = M::control_size;
    std::array<double, d * d> state_transition_matrix;
    std::array<double, d * c> control_sensitivity;
    std::array<double, d> rate;
};

// The records of one branch in the order of propagation: forward segments
// 0..F-1, backward segments n-1 down to F. Failures carry the segment wrapper
// of the mismatch constraints ("forward segment k [t_s, t_e]: ..."). One
// routine for the four models, instantiated for each.
template <ZohDynamicalModel M>
Result<std::vector<ZohSegmentSensitivity<M>>> zoh_leg_branch_sensitivities(const ZohLegRecord<M>& leg, bool forward);

// The four Jacobians of the mismatch, each d rows stored row-major:
//   initial      d x d        by initial_state
//   final        d x d        by final_state
//   controls     d x c n      column c k + j: component j of control row k
//   time_grid    d x (n + 1)  column j: boundary t[j]
struct ZohMismatchJacobian {
    std::size_t dimension = 0;
    std::vector<double> initial;
    std::vector<double> final;
    std::vector<double> controls;
    std::vector<double> time_grid;
    std::size_t control_columns() const noexcept { return controls.size() / dimension; }
    std::size_t time_columns() const noexcept { return time_grid.size() / dimension; }
};

Result<ZohMismatchJacobian> zoh_leg_mismatch_jacobian(const ZohLeg& leg);

}  // namespace orvex
