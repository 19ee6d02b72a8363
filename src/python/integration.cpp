#include "registry.hpp"

#include "bind/entry.hpp"
#include "bind/numpy_bridge.hpp"
#include "classes.hpp"

#include "core/batch.hpp"
#include "core/integration/driver.hpp"
#include "core/integration/options.hpp"
#include "core/dynamics/zoh_propagation.hpp"
#include "core/integration/pontryagin_integration.hpp"
#include "core/integration/stm_propagation.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// --- Plain propagation of the uncontrolled models ---------------------------

// The arguments that follow the model parameters in every signature:
// initial_time, relative_tolerance, absolute_tolerance, maximum_step (None or
// omitted: no maximum step).
bool read_integration_tail(Call& call, std::size_t first, double& initial_time, IntegrationOptions& options) {
    double relative_tolerance = 1e-12, absolute_tolerance = 1e-12;
    std::optional<double> maximum_step;
    if (!call.arg(first, initial_time) || !call.arg(first + 1, relative_tolerance) ||
        !call.arg(first + 2, absolute_tolerance) || !call.arg(first + 3, maximum_step)) {
        return false;
    }
    options = standard_integration_options(relative_tolerance, absolute_tolerance, maximum_step);
    return true;
}

template <UncontrolledModel M>
bool read_request_tail(Call& call, std::size_t first, ModelRequest<M>& request, IntegrationOptions& options) {
    return read_integration_tail(call, first, request.initial_time, options);
}

template <UncontrolledModel M>
bool read_parameters(Call& call, ModelRequest<M>& request) {
    for (std::size_t i = 0; i < request.parameters.size(); ++i) {
        if (!call.arg(2 + i, request.parameters[i])) return false;
    }
    return true;
}

// The arguments of a single form, converted in signature order, then the
// state's length; false with the Python error set.
template <UncontrolledModel M>
bool read_single_request(Call& call, ModelRequest<M>& request, IntegrationOptions& options) {
    std::vector<double> values;
    if (!call.arg(0, values) || !call.arg(1, request.final_time) || !read_parameters<M>(call, request) ||
        !read_request_tail<M>(call, 2 + request.parameters.size(), request, options)) {
        return false;
    }
    auto state = fixed_row<6>(values);
    if (!state.ok()) {
        raise(state.take_error());
        return false;
    }
    request.initial_state = state.value();
    return true;
}

// The arguments of a batch form: the state rows with one final time each, and
// what the cases share.
template <UncontrolledModel M>
struct BatchRequest {
    Rows<6> states;
    std::vector<double> final_times;
    ModelRequest<M> shared;
    IntegrationOptions options;
    std::uint64_t workers = 0;

    // Case i's request.
    ModelRequest<M> request(std::size_t i) const {
        ModelRequest<M> request = shared;
        request.initial_state = states[i];
        request.final_time = final_times[i];
        return request;
    }
};

// Converts in signature order, then checks the width of `states` and the count
// of `final_times`; false with the Python error set.
template <UncontrolledModel M>
bool read_batch_request(Call& call, BatchRequest<M>& batch) {
    Array2 states;
    Array1 final_times;
    const std::size_t tail = 2 + batch.shared.parameters.size();
    if (!call.arg(0, states) || !call.arg(1, final_times) || !read_parameters<M>(call, batch.shared) ||
        !read_request_tail<M>(call, tail, batch.shared, batch.options) || !call.arg(tail + 4, batch.workers)) {
        return false;
    }
    auto rows = read_rows<6>(states, batch.workers);
    if (!rows.ok()) {
        raise(rows.take_error());
        return false;
    }
    if (final_times.rows() != rows->size()) {
        raise(CoreError::dimension_mismatch(rows->size(), final_times.rows()));
        return false;
    }
    batch.states = std::move(rows).value();
    batch.final_times = read_values(final_times, batch.workers);
    return true;
}

template <UncontrolledModel M>
using ModelDriver = Result<StateOutcome> (*)(IntegrationBackend, const ModelRequest<M>&, const IntegrationOptions&);

// propagate_<model>(state, final_time, <parameters>, initial_time, relative_tolerance,
// absolute_tolerance, maximum_step)
template <UncontrolledModel M, ModelDriver<M> Integrate>
PyObject* propagate_body(Call& call) {
    ModelRequest<M> request;
    IntegrationOptions options;
    if (!read_single_request<M>(call, request, options)) return nullptr;
    auto result = without_gil([&] { return Integrate(IntegrationBackend::Taylor, request, options); });
    if (!result.ok()) return raise(result.take_error());
    return to_py(result->final_state);
}

// propagate_<model>_batch(states, final_times, <parameters>, initial_time,
// relative_tolerance, absolute_tolerance, maximum_step, workers)
template <UncontrolledModel M, ModelDriver<M> Integrate>
PyObject* propagate_batch_body(Call& call) {
    BatchRequest<M> batch;
    if (!read_batch_request<M>(call, batch)) return nullptr;
    auto result = without_gil([&] {
        return batch_map<std::array<double, 6>>(batch.states.size(), batch.workers,
                                                [&](std::size_t i) -> Result<std::array<double, 6>> {
            auto outcome = Integrate(IntegrationBackend::Taylor, batch.request(i), batch.options);
            if (!outcome.ok()) return outcome.take_error();
            return outcome->final_state;
        });
    });
    if (!result.ok()) return raise(result.take_error());
    return rows_to_array(std::move(result).value());
}

// --- Propagation with state-transition matrices ------------------------------

template <UncontrolledModel M>
using StmDriver = Result<StmOutcome> (*)(const std::array<double, 6>&, const std::array<double, MODEL_PARAMETER_COUNT<M>>&,
                                         const IntegrationOptions&, IntegrationBackend, double, double);

// One propagation on the DOP853 backend: the final state with its matrix.
template <UncontrolledModel M, StmDriver<M> Integrate>
Result<StmState> integrate_stm_case(const ModelRequest<M>& request, const IntegrationOptions& options) {
    auto outcome = Integrate(request.initial_state, request.parameters, options, IntegrationBackend::Dop853,
                             request.initial_time, request.final_time);
    if (!outcome.ok()) return outcome.take_error();
    return outcome->final_state;
}

// propagate_<model>_with_stm(...): (final state, 6 x 6 list of rows).
template <UncontrolledModel M, StmDriver<M> Integrate>
PyObject* propagate_with_stm_body(Call& call) {
    ModelRequest<M> request;
    IntegrationOptions options;
    if (!read_single_request<M>(call, request, options)) return nullptr;
    auto result = without_gil([&] { return integrate_stm_case<M, Integrate>(request, options); });
    if (!result.ok()) return raise(result.take_error());
    return tuple_of({to_py(result->state), matrix_to_py(result->sensitivities.data(), 6, 6)});
}

// propagate_<model>_with_stm_batch(...): ((N, 6) final states, (N, 6, 6)
// matrices, the matrices' buffer handed to NumPy as it is).
template <UncontrolledModel M, StmDriver<M> Integrate>
PyObject* propagate_with_stm_batch_body(Call& call) {
    BatchRequest<M> batch;
    if (!read_batch_request<M>(call, batch)) return nullptr;
    BatchVector<std::array<double, 6>> final_states;
    BatchVector<std::array<double, 36>> matrices;
    auto status = without_gil([&]() -> Status {
        auto result = batch_map<StmState>(batch.states.size(), batch.workers, [&](std::size_t i) {
            return integrate_stm_case<M, Integrate>(batch.request(i), batch.options);
        });
        if (!result.ok()) return result.take_error();
        final_states.resize(result->size());
        matrices.resize(result->size());
        for (std::size_t i = 0; i < result->size(); ++i) {
            final_states[i] = (*result)[i].state;
            matrices[i] = (*result)[i].sensitivities;
        }
        return ok_status();
    });
    if (!status.ok()) return raise(status.take_error());
    return tuple_of({rows_to_array(std::move(final_states)), matrices_to_array<6, 6>(std::move(matrices))});
}

// --- Piecewise-constant (zero-order-hold) schedules ----------------------------

// The schedule propagation of one model (propagate_zoh_schedule_<model>),
// its C constants passed from an array, after the schedule arguments.
template <auto Propagate, std::size_t N, std::size_t C>
Result<std::array<double, N>> propagate_schedule(std::vector<double> boundaries,
                                                 std::vector<std::vector<double>> controls,
                                                 const std::array<double, N>& state, bool backward,
                                                 const IntegrationOptions& options,
                                                 const std::array<double, C>& constants) {
    return std::apply(
        [&](auto... k) {
            return Propagate(std::move(boundaries), std::move(controls), state, backward, options, k...);
        },
        constants);
}

// The arguments after the schedule: the constants, backward,
// relative_tolerance, absolute_tolerance, maximum_step.
template <std::size_t C>
bool read_schedule_tail(Call& call, std::array<double, C>& constants, bool& backward, IntegrationOptions& options) {
    for (std::size_t i = 0; i < C; ++i) {
        if (!call.arg(3 + i, constants[i])) return false;
    }
    double relative_tolerance = 1e-12, absolute_tolerance = 1e-12;
    std::optional<double> maximum_step;
    if (!call.arg(3 + C, backward) || !call.arg(4 + C, relative_tolerance) || !call.arg(5 + C, absolute_tolerance) ||
        !call.arg(6 + C, maximum_step)) {
        return false;
    }
    options = standard_integration_options(relative_tolerance, absolute_tolerance, maximum_step);
    return true;
}

// propagate_zoh_<model>(state, boundaries, controls, <constants>, backward,
// relative_tolerance, absolute_tolerance, maximum_step)
template <std::size_t N, std::size_t C, auto Propagate>
PyObject* propagate_zoh_body(Call& call) {
    std::vector<double> values;
    std::vector<double> boundaries;
    std::vector<std::vector<double>> controls;
    std::array<double, C> constants{};
    bool backward = false;
    IntegrationOptions options;
    if (!call.arg(0, values) || !call.arg(1, boundaries) || !call.arg(2, controls) ||
        !read_schedule_tail<C>(call, constants, backward, options)) {
        return nullptr;
    }
    auto state = fixed_row<N>(values);
    if (!state.ok()) return raise(state.take_error());
    auto result = without_gil([&] {
        return propagate_schedule<Propagate>(std::move(boundaries), std::move(controls), state.value(), backward,
                                             options, constants);
    });
    if (!result.ok()) return raise(result.take_error());
    return to_py(result.value());
}

// One control-row list per case: a sequence of row sequences.
bool read_case_controls(Call& call, std::size_t index, std::vector<std::vector<std::vector<double>>>& out) {
    bool ok = for_each_sequence_item(call[index], [&](PyObject* item) {
        std::vector<std::vector<double>> rows;
        if (!convert(item, rows)) return false;
        out.push_back(std::move(rows));
        return true;
    });
    if (!ok) call.note_parameter(index);
    return ok;
}

// propagate_zoh_<model>_batch(states, boundaries, controls, <constants>,
// backward, relative_tolerance, absolute_tolerance, maximum_step, workers):
// one schedule per state.
template <std::size_t N, std::size_t C, auto Propagate>
PyObject* propagate_zoh_batch_body(Call& call) {
    Array2 states;
    std::vector<std::vector<double>> boundaries;
    std::vector<std::vector<std::vector<double>>> controls;
    std::array<double, C> constants{};
    bool backward = false;
    IntegrationOptions options;
    std::uint64_t workers = 0;
    if (!call.arg(0, states) || !call.arg(1, boundaries) || !read_case_controls(call, 2, controls) ||
        !read_schedule_tail<C>(call, constants, backward, options) || !call.arg(7 + C, workers)) {
        return nullptr;
    }
    auto rows = read_rows<N>(states, workers);
    if (!rows.ok()) return raise(rows.take_error());
    const std::size_t n = rows->size();
    if (boundaries.size() != n) return raise(CoreError::dimension_mismatch(n, boundaries.size()));
    if (controls.size() != n) return raise(CoreError::dimension_mismatch(n, controls.size()));
    auto result = without_gil([&] {
        return batch_map<std::array<double, N>>(n, workers, [&](std::size_t i) {
            return propagate_schedule<Propagate>(boundaries[i], controls[i], (*rows)[i], backward, options, constants);
        });
    });
    if (!result.ok()) return raise(result.take_error());
    return rows_to_array(std::move(result).value());
}

constexpr FnSpec propagate_zoh_kepler_spec{
    "propagate_zoh_kepler",
    "propagate_zoh_kepler(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant low-thrust Kepler schedule.",
    propagate_zoh_body<7, 1, propagate_zoh_schedule_kepler>};

constexpr FnSpec propagate_zoh_kepler_batch_spec{
    "propagate_zoh_kepler_batch",
    "propagate_zoh_kepler_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant low-thrust Kepler schedules.",
    propagate_zoh_batch_body<7, 1, propagate_zoh_schedule_kepler>};

constexpr FnSpec propagate_zoh_cr3bp_spec{
    "propagate_zoh_cr3bp",
    "propagate_zoh_cr3bp(state, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant low-thrust CR3BP schedule.",
    propagate_zoh_body<7, 2, propagate_zoh_schedule_cr3bp>};

constexpr FnSpec propagate_zoh_cr3bp_batch_spec{
    "propagate_zoh_cr3bp_batch",
    "propagate_zoh_cr3bp_batch(states, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant low-thrust CR3BP schedules.",
    propagate_zoh_batch_body<7, 2, propagate_zoh_schedule_cr3bp>};

constexpr FnSpec propagate_zoh_equinoctial_spec{
    "propagate_zoh_equinoctial",
    "propagate_zoh_equinoctial(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant modified-equinoctial low-thrust schedule.",
    propagate_zoh_body<7, 1, propagate_zoh_schedule_equinoctial>};

constexpr FnSpec propagate_zoh_equinoctial_batch_spec{
    "propagate_zoh_equinoctial_batch",
    "propagate_zoh_equinoctial_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant equinoctial schedules.",
    propagate_zoh_batch_body<7, 1, propagate_zoh_schedule_equinoctial>};

constexpr FnSpec propagate_zoh_solar_sail_spec{
    "propagate_zoh_solar_sail",
    "propagate_zoh_solar_sail(state, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant ideal solar-sail attitude schedule.",
    propagate_zoh_body<6, 1, propagate_zoh_schedule_solar_sail>};

constexpr FnSpec propagate_zoh_solar_sail_batch_spec{
    "propagate_zoh_solar_sail_batch",
    "propagate_zoh_solar_sail_batch(states, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant ideal solar-sail schedules.",
    propagate_zoh_batch_body<6, 1, propagate_zoh_schedule_solar_sail>};

constexpr FnSpec propagate_kepler_dynamics_spec{
    "propagate_kepler_dynamics",
    "propagate_kepler_dynamics(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Adaptively propagate evaluated two-body dynamics.",
    propagate_body<UncontrolledModel::Kepler, integrate_kepler_dynamics>};

constexpr FnSpec propagate_kepler_dynamics_batch_spec{
    "propagate_kepler_dynamics_batch",
    "propagate_kepler_dynamics_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate evaluated two-body dynamics.",
    propagate_batch_body<UncontrolledModel::Kepler, integrate_kepler_dynamics>};

constexpr FnSpec propagate_cr3bp_spec{
    "propagate_cr3bp",
    "propagate_cr3bp(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Adaptively propagate CR3BP dynamics.",
    propagate_body<UncontrolledModel::Cr3bp, integrate_cr3bp_dynamics>};

constexpr FnSpec propagate_cr3bp_batch_spec{
    "propagate_cr3bp_batch",
    "propagate_cr3bp_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate CR3BP dynamics.",
    propagate_batch_body<UncontrolledModel::Cr3bp, integrate_cr3bp_dynamics>};

constexpr FnSpec propagate_bcp_spec{
    "propagate_bcp",
    "propagate_bcp(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Adaptively propagate time-dependent bicircular dynamics.",
    propagate_body<UncontrolledModel::Bcp, integrate_bcp_dynamics>};

constexpr FnSpec propagate_bcp_batch_spec{
    "propagate_bcp_batch",
    "propagate_bcp_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate bicircular dynamics.",
    propagate_batch_body<UncontrolledModel::Bcp, integrate_bcp_dynamics>};

constexpr FnSpec propagate_kepler_dynamics_with_stm_spec{
    "propagate_kepler_dynamics_with_stm",
    "propagate_kepler_dynamics_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate evaluated two-body dynamics with a 6 × 6 STM.",
    propagate_with_stm_body<UncontrolledModel::Kepler, integrate_kepler_with_stm>};

constexpr FnSpec propagate_kepler_dynamics_with_stm_batch_spec{
    "propagate_kepler_dynamics_with_stm_batch",
    "propagate_kepler_dynamics_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate evaluated two-body dynamics and STMs.",
    propagate_with_stm_batch_body<UncontrolledModel::Kepler, integrate_kepler_with_stm>};

constexpr FnSpec propagate_cr3bp_with_stm_spec{
    "propagate_cr3bp_with_stm",
    "propagate_cr3bp_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate CR3BP dynamics with a 6 × 6 STM.",
    propagate_with_stm_body<UncontrolledModel::Cr3bp, integrate_cr3bp_with_stm>};

constexpr FnSpec propagate_cr3bp_with_stm_batch_spec{
    "propagate_cr3bp_with_stm_batch",
    "propagate_cr3bp_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate CR3BP dynamics and STMs.",
    propagate_with_stm_batch_body<UncontrolledModel::Cr3bp, integrate_cr3bp_with_stm>};

constexpr FnSpec propagate_bcp_with_stm_spec{
    "propagate_bcp_with_stm",
    "propagate_bcp_with_stm(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate bicircular dynamics with a 6 × 6 STM.",
    propagate_with_stm_body<UncontrolledModel::Bcp, integrate_bcp_with_stm>};

constexpr FnSpec propagate_bcp_with_stm_batch_spec{
    "propagate_bcp_with_stm_batch",
    "propagate_bcp_with_stm_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate bicircular dynamics and STMs.",
    propagate_with_stm_batch_body<UncontrolledModel::Bcp, integrate_bcp_with_stm>};

// --- Pontryagin state/costate propagation ----------------------------------

// What every case of a call shares: the parameter list of the mode, the
// initial time and the options.
struct PontryaginShared {
    PontryaginParameterList list;
    double initial_time = 0.0;
    IntegrationOptions options;
};

using PontryaginMassDriver = Result<PontryaginOutcome> (*)(const PontryaginMassRequest&, const IntegrationOptions&);
using PontryaginTimeDriver = Result<PontryaginOutcome> (*)(const PontryaginTimeRequest&, const IntegrationOptions&);

// One state to one final time, on the driver of the mode.
template <PontryaginMassDriver Mass, PontryaginTimeDriver Time>
Result<PontryaginState> propagate_pontryagin_case(const PontryaginShared& shared, const PontryaginState& state,
                                                  double final_time) {
    auto run = [&](auto driver, const auto& parameters) -> Result<PontryaginState> {
        PontryaginRequest<std::tuple_size_v<std::remove_cvref_t<decltype(parameters)>>> request{
            parameters, shared.initial_time, state, final_time};
        ORVEX_TRY(auto outcome, driver(request, shared.options));
        return outcome.final_state;
    };
    if (shared.list.optimality == Optimality::Time) return run(Time, shared.list.time_optimal());
    return run(Mass, shared.list.mass_optimal());
}

// optimality, parameters, initial_time, relative_tolerance, absolute_tolerance,
// maximum_step from parameter 2 on; the parameter list is checked later,
// after the state.
bool read_pontryagin_shared(Call& call, Optimality& optimality, std::vector<double>& parameters,
                            PontryaginShared& shared) {
    OptimalityArg arg;
    if (!call.arg(2, arg) || !call.arg(3, parameters)) return false;
    optimality = arg.variant == 1 ? Optimality::Time : Optimality::Mass;
    return read_integration_tail(call, 4, shared.initial_time, shared.options);
}

// propagate_pontryagin_<system>(state, final_time, optimality, parameters, initial_time,
// relative_tolerance, absolute_tolerance, maximum_step)
template <PontryaginMassDriver Mass, PontryaginTimeDriver Time>
PyObject* propagate_pontryagin_body(Call& call) {
    std::vector<double> values;
    double final_time = 0.0;
    Optimality optimality = Optimality::Mass;
    std::vector<double> parameters;
    PontryaginShared shared;
    if (!call.arg(0, values) || !call.arg(1, final_time) ||
        !read_pontryagin_shared(call, optimality, parameters, shared)) {
        return nullptr;
    }
    auto state = fixed_row<14>(values);
    if (!state.ok()) return raise(state.take_error());
    auto list = parameters_to_array(optimality, parameters);
    if (!list.ok()) return raise(list.take_error());
    shared.list = *list;
    auto result = without_gil([&] { return propagate_pontryagin_case<Mass, Time>(shared, *state, final_time); });
    if (!result.ok()) return raise(result.take_error());
    return to_py(*result);
}

// propagate_pontryagin_<system>_batch(states, final_times, optimality, parameters,
// initial_time, relative_tolerance, absolute_tolerance, maximum_step, workers)
template <PontryaginMassDriver Mass, PontryaginTimeDriver Time>
PyObject* propagate_pontryagin_batch_body(Call& call) {
    Array2 states;
    Array1 final_times;
    Optimality optimality = Optimality::Mass;
    std::vector<double> parameters;
    PontryaginShared shared;
    std::uint64_t workers = 0;
    if (!call.arg(0, states) || !call.arg(1, final_times) ||
        !read_pontryagin_shared(call, optimality, parameters, shared) || !call.arg(8, workers)) {
        return nullptr;
    }
    auto rows = read_rows<14>(states, workers);
    if (!rows.ok()) return raise(rows.take_error());
    if (final_times.rows() != rows->size()) return raise(CoreError::dimension_mismatch(rows->size(), final_times.rows()));
    auto list = parameters_to_array(optimality, parameters);
    if (!list.ok()) return raise(list.take_error());
    shared.list = *list;
    const std::vector<double> times = read_values(final_times, workers);
    auto result = without_gil([&] {
        return batch_map<PontryaginState>(rows->size(), workers, [&](std::size_t i) {
            return propagate_pontryagin_case<Mass, Time>(shared, (*rows)[i], times[i]);
        });
    });
    if (!result.ok()) return raise(result.take_error());
    return rows_to_array(std::move(result).value());
}

constexpr FnSpec propagate_pontryagin_cartesian_spec{
    "propagate_pontryagin_cartesian",
    "propagate_pontryagin_cartesian(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate Cartesian Pontryagin state/costate dynamics.",
    propagate_pontryagin_body<integrate_pontryagin_cartesian_mass, integrate_pontryagin_cartesian_time>};

constexpr FnSpec propagate_pontryagin_cartesian_batch_spec{
    "propagate_pontryagin_cartesian_batch",
    "propagate_pontryagin_cartesian_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate Cartesian Pontryagin states.",
    propagate_pontryagin_batch_body<integrate_pontryagin_cartesian_mass, integrate_pontryagin_cartesian_time>};

constexpr FnSpec propagate_pontryagin_equinoctial_spec{
    "propagate_pontryagin_equinoctial",
    "propagate_pontryagin_equinoctial(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate modified-equinoctial Pontryagin state/costate dynamics.",
    propagate_pontryagin_body<integrate_pontryagin_equinoctial_mass, integrate_pontryagin_equinoctial_time>};

constexpr FnSpec propagate_pontryagin_equinoctial_batch_spec{
    "propagate_pontryagin_equinoctial_batch",
    "propagate_pontryagin_equinoctial_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate modified-equinoctial Pontryagin states.",
    propagate_pontryagin_batch_body<integrate_pontryagin_equinoctial_mass, integrate_pontryagin_equinoctial_time>};

}  // namespace

std::span<PyMethodDef> schedule_propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_zoh_kepler_spec>(),
        method_def<propagate_zoh_kepler_batch_spec>(),
        method_def<propagate_zoh_cr3bp_spec>(),
        method_def<propagate_zoh_cr3bp_batch_spec>(),
        method_def<propagate_zoh_equinoctial_spec>(),
        method_def<propagate_zoh_equinoctial_batch_spec>(),
        method_def<propagate_zoh_solar_sail_spec>(),
        method_def<propagate_zoh_solar_sail_batch_spec>(),
    };
    return defs;
}

std::span<PyMethodDef> numerical_propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_kepler_dynamics_spec>(),
        method_def<propagate_kepler_dynamics_batch_spec>(),
        method_def<propagate_cr3bp_spec>(),
        method_def<propagate_cr3bp_batch_spec>(),
        method_def<propagate_bcp_spec>(),
        method_def<propagate_bcp_batch_spec>(),
        method_def<propagate_kepler_dynamics_with_stm_spec>(),
        method_def<propagate_kepler_dynamics_with_stm_batch_spec>(),
        method_def<propagate_cr3bp_with_stm_spec>(),
        method_def<propagate_cr3bp_with_stm_batch_spec>(),
        method_def<propagate_bcp_with_stm_spec>(),
        method_def<propagate_bcp_with_stm_batch_spec>(),
    };
    return defs;
}

std::span<PyMethodDef> pontryagin_propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_pontryagin_cartesian_spec>(),
        method_def<propagate_pontryagin_cartesian_batch_spec>(),
        method_def<propagate_pontryagin_equinoctial_spec>(),
        method_def<propagate_pontryagin_equinoctial_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
