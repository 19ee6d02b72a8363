// Propagation of the uncontrolled models (two-body, CR3BP, bicircular) with
// the 6 x 6 state-transition matrix: the final state and, row-major, entry
// (i, j) = d final component i / d initial component j.
//
// The DOP853 backend integrates the 42-component variational system; the
// Taylor backend forms the matrix by central differences over 12 perturbed
// propagations. That difference uses an absolute step of 3e-6 on every
// component whatever its scale, so it suits nondimensional states only; the
// module's Python entries always take the DOP853 backend.
#pragma once

#include <array>

#include "augmented_state.hpp"
#include "core/error.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

using StmOutcome = IntegrationOutcome<StmState>;

// Arguments: the initial state, the model parameters (two-body and CR3BP:
// mu; bicircular: mu, mu_sun, rho_sun, omega_sun), the options, the backend,
// the initial and the final time (on either side). Zero duration returns the
// initial state and the exact identity with zero counts, after the checks.
// One routine for the three models, instantiated for each.
template <UncontrolledModel M>
Result<StmOutcome> integrate_with_stm(const std::array<double, 6>& initial_state,
                                      const std::array<double, MODEL_PARAMETER_COUNT<M>>& parameters,
                                      const IntegrationOptions& options, IntegrationBackend backend,
                                      double initial_time, double final_time);

inline constexpr auto integrate_kepler_with_stm = integrate_with_stm<UncontrolledModel::Kepler>;
inline constexpr auto integrate_cr3bp_with_stm = integrate_with_stm<UncontrolledModel::Cr3bp>;
inline constexpr auto integrate_bcp_with_stm = integrate_with_stm<UncontrolledModel::Bcp>;

}  // namespace orvex
