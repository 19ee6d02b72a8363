/*
 * Propagates a model together with the sensitivities of its final state to chosen initial
 * directions and parameter seeds, which for the identity and zero seeds is the state-transition
 * matrix. integrate_with_stm supplies those defaults and goes through
 * integrate_with_sensitivities. That function checks the inputs, returns the start values for zero
 * duration and otherwise picks a backend: DOP853 integrates the variational system, and Taylor
 * takes central differences of perturbed propagations. The observed entry always runs DOP853 and
 * reports the zero-duration start to its observer itself. The Taylor path sums the step and
 * evaluation counts of all its propagations into one outcome.
 */
#include "with_stm.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/dynamics/models.hpp"
#include "core/integration/variational_rhs.hpp"
#include "core/integration/variational_run.hpp"
#include "uncontrolled.hpp"

namespace orvex {

namespace {

// One row of 6 seeds per model parameter, with entry (l, j) stored at l * 6 + j.
template <DynamicalModel M>
using Seeds = std::array<double, M::parameter_count * 6>;

// Accumulates counters so that the Taylor outcome reports the work of all 13 propagations, the
// nominal one and 12 perturbed ones.
void add_counts(StmOutcome& total, const StateOutcome& run) {
    total.evaluations += run.evaluations;
    total.steps += run.steps;
    total.rejected_steps += run.rejected_steps;
}

// The matrix by central differences of Taylor propagations: column j from the
// start values' column j (initial sensitivities S0 and seeds P), scaled so
// that no perturbed component moves by more than 3e-6 of its size (at least
// 1), which with the identity and zero seeds is an absolute step of 3e-6.
template <DynamicalModel M>
Result<StmOutcome> taylor_stm(const ModelRequest<M>& request, const IntegrationOptions& options,
                              const std::array<double, 36>& s0, const Seeds<M>& seeds) {
    constexpr std::size_t K = M::parameter_count;
    ORVEX_TRY(const StateOutcome nominal, taylor_propagate<M>(request, options));
    // The final state comes from the nominal run; the sensitivities start zeroed and are filled
    // one column per loop pass.
    StmOutcome outcome{nominal.final_time, {nominal.final_state, {}}, 0, 0, 0};
    add_counts(outcome, nominal);

    std::array<double, 6> state_scale;
    // Scales are the magnitudes with a floor of 1, so components near zero get an absolute step
    // instead of a vanishing relative one.
    for (std::size_t k = 0; k < 6; ++k) state_scale[k] = std::max(std::fabs(request.initial_state[k]), 1.0);
    std::array<double, K> parameter_scale;
    for (std::size_t l = 0; l < K; ++l) parameter_scale[l] = std::max(std::fabs(request.parameters[l]), 1.0);

    for (std::size_t j = 0; j < 6; ++j) {
        double a = 1.0;
        // a is the largest ratio of a column entry to its component's scale, with a minimum of 1.
        // Example: an entry of 10 on a state component of size 2 gives a = 5 and h = 6e-7, so that
        // component moves by 6e-6, which is 3e-6 of its size.
        for (std::size_t k = 0; k < 6; ++k) a = std::max(a, std::fabs(s0[k * 6 + j]) / state_scale[k]);
        for (std::size_t l = 0; l < K; ++l) a = std::max(a, std::fabs(seeds[l * 6 + j]) / parameter_scale[l]);
        const double h = 3e-6 / a;
        // Both the state and the parameters are moved along column j: the state by h times column
        // j of s0, and each parameter by h times its seed.
        ModelRequest<M> plus = request, minus = request;
        for (std::size_t k = 0; k < 6; ++k) {
            plus.initial_state[k] = request.initial_state[k] + h * s0[k * 6 + j];
            minus.initial_state[k] = request.initial_state[k] - h * s0[k * 6 + j];
        }
        for (std::size_t l = 0; l < K; ++l) {
            plus.parameters[l] = request.parameters[l] + h * seeds[l * 6 + j];
            minus.parameters[l] = request.parameters[l] - h * seeds[l * 6 + j];
        }
        ORVEX_TRY(const StateOutcome forward, taylor_propagate<M>(plus, options));
        ORVEX_TRY(const StateOutcome backward, taylor_propagate<M>(minus, options));
        for (std::size_t i = 0; i < 6; ++i) {
            // Central difference (f(+h) - f(-h)) / 2h gives entry (i, j) with an error of second
            // order in h.
            outcome.final_state.sensitivities[i * 6 + j] =
                (forward.final_state[i] - backward.final_state[i]) / (h + h);
        }
        add_counts(outcome, forward);
        add_counts(outcome, backward);
    }
    // A NaN or infinite entry from any perturbed run fails here instead of being returned.
    ORVEX_CHECK(check_sensitivities_finite(outcome.final_state.sensitivities, "sensitivities"));
    return outcome;
}

template <DynamicalModel M, class... Observer>
Result<StmOutcome> dop853_stm(const ModelRequest<M>& request, const IntegrationOptions& options,
                              const std::array<double, 36>& s0, const Seeds<M>& seeds, Observer&... observer) {
    // The variational right-hand side carries the seeds, and the integrated state pairs the
    // initial state with s0; an observer, if one is given, is wrapped in a bridge for the DOP853
    // run.
    VariationalRhs<M> rhs(M::constants(request.parameters), seeds);
    return run_variational_dop853(rhs, request.initial_time, request.final_time, StmState{request.initial_state, s0},
                                  options, Dop853ObserverBridge<StmState>{observer}...);
}

// Propagation from given start values: the initial sensitivities (6 x 6) and
// the parameter seeds (k x 6).
template <DynamicalModel M>
Result<StmOutcome> integrate_with_sensitivities(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                IntegrationBackend backend, const std::array<double, 36>& s0,
                                                const Seeds<M>& seeds) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    ORVEX_CHECK(check_sensitivities_finite(s0, "initial_sensitivities"));
    ORVEX_CHECK(check_parameter_seeds_finite(seeds));
    // Exact equality; zero duration returns s0 itself (not the identity) with zero counts, and no
    // backend is run.
    if (request.final_time == request.initial_time) {
        return StmOutcome{request.initial_time, {request.initial_state, s0}, 0, 0, 0};
    }
    if (backend == IntegrationBackend::Taylor) return taylor_stm<M>(request, options, s0, seeds);
    return dop853_stm<M>(request, options, s0, seeds);
}

}  // namespace

template <DynamicalModel M>
Result<StmOutcome> integrate_with_stm_observed(const std::array<double, 6>& initial_state,
                                               const ModelParameters<M>& parameters, const IntegrationOptions& options,
                                               double initial_time, double final_time,
                                               StepObserver<StmState>& observer) {
    // Built once: identity sensitivities and all-zero seeds make the result the plain
    // state-transition matrix.
    static constexpr std::array<double, 36> identity = identity_sensitivities<6, 6>();
    static constexpr Seeds<M> zero_seeds{};
    const ModelRequest<M> request{parameters, initial_time, initial_state, final_time};
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    // DOP853 is not run for zero duration, so the observer's start is called here and it sees the
    // same start it would see at the beginning of a real run.
    if (request.final_time == request.initial_time) {
        const StmState start{request.initial_state, identity};
        observer.start(initial_time, start);
        return StmOutcome{request.initial_time, start, 0, 0, 0};
    }
    return dop853_stm<M>(request, options, identity, zero_seeds, observer);
}

template <DynamicalModel M>
Result<StmOutcome> integrate_with_stm(const std::array<double, 6>& initial_state, const ModelParameters<M>& parameters,
                                      const IntegrationOptions& options, IntegrationBackend backend,
                                      double initial_time, double final_time) {
    static constexpr std::array<double, 36> identity = identity_sensitivities<6, 6>();
    static constexpr Seeds<M> zero_seeds{};
    const ModelRequest<M> request{parameters, initial_time, initial_state, final_time};
    return integrate_with_sensitivities<M>(request, options, backend, identity, zero_seeds);
}

// Explicit instantiations through decltype of each public function template, for every
// uncontrolled model.
#define ORVEX_INSTANTIATE(M)                                          \
    template decltype(integrate_with_stm<M>) integrate_with_stm<M>; \
    template decltype(integrate_with_stm_observed<M>) integrate_with_stm_observed<M>;
ORVEX_UNCONTROLLED_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
