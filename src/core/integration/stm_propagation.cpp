/*
 * Propagates an uncontrolled model together with the sensitivities of its final state. The public
 * entry starts from the identity and zero parameter seeds, so the result is the state-transition
 * matrix. After the common checks and a zero-duration shortcut, the request goes either to central
 * differences over repeated Taylor propagations or to the DOP853 variational run. Both paths
 * return an StmOutcome.
 */
#include "stm_propagation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "taylor/integrator.hpp"
#include "variational_rhs.hpp"
#include "variational_run.hpp"

namespace orvex {

namespace {

template <UncontrolledModel M>
using Parameters = std::array<double, MODEL_PARAMETER_COUNT<M>>;
// Row-major k x 6: entry l * 6 + j is parameter l's seed for matrix column j.
template <UncontrolledModel M>
using Seeds = std::array<double, MODEL_PARAMETER_COUNT<M> * 6>;

// Compile-time dispatch to the Taylor entry of the model; exactly one branch survives for each
// instantiation.
template <UncontrolledModel M>
Result<StateOutcome> taylor_propagate_model(const ModelRequest<M>& request, const IntegrationOptions& options) {
    if constexpr (M == UncontrolledModel::Kepler) return taylor_propagate_kepler(request, options);
    if constexpr (M == UncontrolledModel::Cr3bp) return taylor_propagate_cr3bp(request, options);
    if constexpr (M == UncontrolledModel::Bcp) return taylor_propagate_bcp(request, options);
}

// The counts of the taylor_stm outcome are the sum over the nominal run and all 12 perturbed runs.
void add_counts(StmOutcome& total, const StateOutcome& run) {
    total.evaluations += run.evaluations;
    total.steps += run.steps;
    total.rejected_steps += run.rejected_steps;
}

// The matrix by central differences of Taylor propagations: column j from the
// start values' column j (initial sensitivities S0 and seeds P), scaled so
// that no perturbed component moves by more than 3e-6 of its size (at least
// 1), which with the identity and zero seeds is an absolute step of 3e-6.
template <UncontrolledModel M>
Result<StmOutcome> taylor_stm(const ModelRequest<M>& request, const IntegrationOptions& options,
                              const std::array<double, 36>& s0, const Seeds<M>& seeds) {
    constexpr std::size_t K = MODEL_PARAMETER_COUNT<M>;
    ORVEX_TRY(const StateOutcome nominal, taylor_propagate_model<M>(request, options));
    // The sensitivities start value-initialised and are filled column by column below.
    StmOutcome outcome{nominal.final_time, {nominal.final_state, {}}, 0, 0, 0};
    add_counts(outcome, nominal);

    std::array<double, 6> state_scale;
    // The scales are at least 1, so near-zero components do not shrink the step.
    for (std::size_t k = 0; k < 6; ++k) state_scale[k] = std::max(std::fabs(request.initial_state[k]), 1.0);
    std::array<double, K> parameter_scale;
    for (std::size_t l = 0; l < K; ++l) parameter_scale[l] = std::max(std::fabs(request.parameters[l]), 1.0);

    for (std::size_t j = 0; j < 6; ++j) {
        double a = 1.0;
        // The factor a is the largest ratio of a column entry to its component's scale, at least
        // 1. Example: a state component of 10 with an entry of 100 gives a = 10 and h = 3e-7, so
        // that component moves by 3e-5, or 3e-6 of its size.
        for (std::size_t k = 0; k < 6; ++k) a = std::max(a, std::fabs(s0[k * 6 + j]) / state_scale[k]);
        for (std::size_t l = 0; l < K; ++l) a = std::max(a, std::fabs(seeds[l * 6 + j]) / parameter_scale[l]);
        const double h = 3e-6 / a;
        ModelRequest<M> plus = request, minus = request;
        for (std::size_t k = 0; k < 6; ++k) {
            plus.initial_state[k] = request.initial_state[k] + h * s0[k * 6 + j];
            minus.initial_state[k] = request.initial_state[k] - h * s0[k * 6 + j];
        }
        for (std::size_t l = 0; l < K; ++l) {
            plus.parameters[l] = request.parameters[l] + h * seeds[l * 6 + j];
            minus.parameters[l] = request.parameters[l] - h * seeds[l * 6 + j];
        }
        ORVEX_TRY(const StateOutcome forward, taylor_propagate_model<M>(plus, options));
        ORVEX_TRY(const StateOutcome backward, taylor_propagate_model<M>(minus, options));
        // Central difference (f(+h) - f(-h)) / 2h, stored as row i of column j.
        for (std::size_t i = 0; i < 6; ++i) {
            outcome.final_state.sensitivities[i * 6 + j] =
                (forward.final_state[i] - backward.final_state[i]) / (h + h);
        }
        add_counts(outcome, forward);
        add_counts(outcome, backward);
    }
    // The differences of finite runs can still overflow, so the assembled matrix is checked before
    // it is returned.
    ORVEX_CHECK(check_sensitivities_finite(outcome.final_state.sensitivities, "sensitivities"));
    return outcome;
}

template <UncontrolledModel M>
Result<StmOutcome> dop853_stm(const ModelRequest<M>& request, const IntegrationOptions& options,
                              const std::array<double, 36>& s0, const Seeds<M>& seeds) {
    // The right-hand side takes the parameters and seeds. The augmented start pairs the initial
    // state with s0.
    StmVariationalRhs<M> rhs(request.parameters, seeds);
    return run_variational_dop853(rhs, request.initial_time, request.final_time, StmState{request.initial_state, s0},
                                  options);
}

// Propagation from given start values: the initial sensitivities (6 x 6) and
// the parameter seeds (k x 6).
template <UncontrolledModel M>
Result<StmOutcome> integrate_with_sensitivities(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                IntegrationBackend backend, const std::array<double, 36>& s0,
                                                const Seeds<M>& seeds) {
    // Checks run in this order: request and model, then the initial sensitivities, then the seeds.
    // All run before any integration, including for zero duration.
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    ORVEX_CHECK(check_sensitivities_finite(s0, "initial_sensitivities"));
    ORVEX_CHECK(check_parameter_seeds_finite(seeds));
    // A zero-length interval returns s0 itself with zero counts, so the public entry gives the
    // exact identity.
    if (request.final_time == request.initial_time) {
        return StmOutcome{request.initial_time, {request.initial_state, s0}, 0, 0, 0};
    }
    // Any backend other than Taylor is run on DOP853.
    if (backend == IntegrationBackend::Taylor) return taylor_stm<M>(request, options, s0, seeds);
    return dop853_stm<M>(request, options, s0, seeds);
}

}  // namespace

template <UncontrolledModel M>
Result<StmOutcome> integrate_with_stm(const std::array<double, 6>& initial_state, const Parameters<M>& parameters,
                                      const IntegrationOptions& options, IntegrationBackend backend,
                                      double initial_time, double final_time) {
    // With identity start sensitivities and zero seeds, the propagated sensitivities are the plain
    // state-transition matrix, and the parameters are never perturbed.
    static constexpr std::array<double, 36> identity = identity_sensitivities<6, 6>();
    static constexpr Seeds<M> zero_seeds{};
    const ModelRequest<M> request{parameters, initial_time, initial_state, final_time};
    return integrate_with_sensitivities<M>(request, options, backend, identity, zero_seeds);
}

// The explicit instantiations back the three inline aliases declared in the header.
template decltype(integrate_with_stm<UncontrolledModel::Kepler>) integrate_with_stm<UncontrolledModel::Kepler>;
template decltype(integrate_with_stm<UncontrolledModel::Cr3bp>) integrate_with_stm<UncontrolledModel::Cr3bp>;
template decltype(integrate_with_stm<UncontrolledModel::Bcp>) integrate_with_stm<UncontrolledModel::Bcp>;

}  // namespace orvex
