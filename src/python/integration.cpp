#include "registry.hpp"

#include "bind/entry.hpp"
#include "bind/numpy_bridge.hpp"
#include "classes.hpp"

#include "core/batch.hpp"
#include "core/integration/options.hpp"
#include "core/dynamics/zoh_propagation.hpp"
#include "core/integration/pontryagin_integration.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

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
