/*
 * Runs a model's uncontrolled propagation on the Taylor integrator, or hands it to the DOP853
 * path, for each model in ORVEX_UNCONTROLLED_MODELS. taylor_run checks the request and builds a
 * TaylorRun holding the model's series and constants. It then picks a stepper at compile time:
 * dedicated steppers for Kepler, CR3BP and BCP, and a generic table stepper over the TaylorRun for
 * any other model. The plain and observed entries share that one routine and differ only in
 * whether an observer is passed on, so both take the same steps.
 */
#include "uncontrolled.hpp"

#include <type_traits>

#include "core/dynamics/models.hpp"
#include "core/integration/taylor/integrator.hpp"
#include "dop853_propagate.hpp"
#include "taylor_series.hpp"

namespace orvex {

namespace {

// The Taylor integrator's source over one run: the model's series, and the
// check of each new point against the run's constants.
template <DynamicalModel M>
struct TaylorRun {
    TaylorSeries<M> series;
    typename M::Constants constants;

    // Fills the coefficient table up to `order` at the point (t, x) by calling the model's series;
    // this call is what lets TaylorRun serve as the table stepper's source.
    void operator()(double t, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        series(t, x, order, table);
    }
    // Each new point is checked against the run's constants; only the status is kept, so a failed
    // check becomes the run's error.
    Status check(double t, const std::array<double, 6>& x) const { return M::check_point(constants, x, t).status(); }
};

// The run on the model's stepper, seen by `observer` (StepObserver& or none).
template <DynamicalModel M, class... Observer>
Result<StateOutcome> taylor_run(const ModelRequest<M>& request, const IntegrationOptions& options,
                                Observer&... observer) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    // Built once per run and captured by reference in the lambda below, so whichever stepper
    // branch is compiled sees the same series and constants.
    const TaylorRun<M> run{TaylorSeries<M>(request.parameters), M::constants(request.parameters)};
    auto integrate = [&](auto& stepper) {
        return taylor_integrate_with(M::name, stepper, run, request.initial_time, request.initial_state,
                                     request.final_time, options, observer...);
    };
    // if constexpr instantiates only the chosen branch; the Kepler stepper takes only the first
    // parameter, while the CR3BP and BCP steppers take the whole parameter array.
    if constexpr (std::is_same_v<M, KeplerDynamics>) {
        KeplerAxesStepper stepper(request.parameters[0]);
        return integrate(stepper);
    } else if constexpr (std::is_same_v<M, Cr3bpDynamics>) {
        Cr3bpAxesStepper stepper(request.parameters);
        return integrate(stepper);
    } else if constexpr (std::is_same_v<M, BcpDynamics>) {
        BcpAxesStepper stepper(request.parameters);
        return integrate(stepper);
    } else {
        // Any other model gets the generic stepper, which draws its coefficients and point checks
        // from the TaylorRun.
        TaylorTableStepper<TaylorRun<M>> stepper{run};
        return integrate(stepper);
    }
}

}  // namespace

template <DynamicalModel M>
Result<StateOutcome> taylor_propagate(const ModelRequest<M>& request, const IntegrationOptions& options) {
    return taylor_run<M>(request, options);
}

template <DynamicalModel M>
Result<StateOutcome> taylor_propagate_observed(const ModelRequest<M>& request, const IntegrationOptions& options,
                                               StepObserver<std::array<double, 6>>& observer) {
    return taylor_run<M>(request, options, observer);
}

template <DynamicalModel M>
Result<StateOutcome> integrate_dynamics(IntegrationBackend backend, const ModelRequest<M>& request,
                                        const IntegrationOptions& options) {
    // Any backend other than Taylor goes to DOP853.
    if (backend == IntegrationBackend::Taylor) return taylor_propagate<M>(request, options);
    return dop853_propagate<M>(request, options);
}

#define ORVEX_INSTANTIATE(M)                                                                      \
    template Result<StateOutcome> taylor_propagate<M>(const ModelRequest<M>&, const IntegrationOptions&); \
    template Result<StateOutcome> taylor_propagate_observed<M>(const ModelRequest<M>&, const IntegrationOptions&, \
                                                               StepObserver<std::array<double, 6>>&);           \
    template Result<StateOutcome> integrate_dynamics<M>(IntegrationBackend, const ModelRequest<M>&,   \
                                                        const IntegrationOptions&);
// Explicit instantiations of all three entries for each listed model, since the templates are
// defined only in this file.
ORVEX_UNCONTROLLED_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
