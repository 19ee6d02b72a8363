// Propagation of a model type with its state-transition matrix: the final state and, row-major, entry
// (i, j) = d final component i / d initial component j.
//
// The DOP853 backend integrates the 42-component variational system; the
// Taylor backend forms the matrix by central differences over 12 perturbed
// propagations. That difference uses an absolute step of 3e-6 on every
// component whatever its scale, so it suits nondimensional states only; the
// module's Python entries always take the DOP853 backend.
#pragma once

#include <array>

#include "core/dynamics/models.hpp"
#include "core/error.hpp"
#include "core/integration/augmented_state.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "core/integration/step_observer.hpp"
#include "model_request.hpp"

namespace orvex {

using StmOutcome = IntegrationOutcome<StmState>;

// Arguments: the initial state, the model parameters, the options, the
// backend, the initial and the final time (on either side). Zero duration
// returns the initial state and the exact identity with zero counts, after
// the checks.
template <DynamicalModel M>
Result<StmOutcome> integrate_with_stm(const std::array<double, 6>& initial_state, const ModelParameters<M>& parameters,
                                      const IntegrationOptions& options, IntegrationBackend backend,
                                      double initial_time, double final_time);

// The DOP853 run (the entries' backend) seen by an observer: the same steps
// and result as integrate_with_stm with IntegrationBackend::Dop853; the
// observer's states carry the matrix. Zero duration: its start only.
template <DynamicalModel M>
Result<StmOutcome> integrate_with_stm_observed(const std::array<double, 6>& initial_state,
                                               const ModelParameters<M>& parameters, const IntegrationOptions& options,
                                               double initial_time, double final_time,
                                               StepObserver<StmState>& observer);

}  // namespace orvex
