#include "registry.hpp"

#include "bind/bodies.hpp"
#include "bind/entry.hpp"
#include "bind/numpy_bridge.hpp"
#include "classes.hpp"
#include "model_entries.hpp"
#include "pontryagin_models.hpp"

#include "core/batch.hpp"
#include "core/integration/options.hpp"
#include "core/dynamics/zoh_propagation.hpp"
#include "core/propagation/pontryagin.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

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

namespace pontryagin {

// One state to one final time on the model's driver.
template <DynamicalModel M>
Result<PontryaginState> final_state(const ModelRequest<M>& request, const IntegrationOptions& options) {
    ORVEX_TRY(auto outcome, integrate_pontryagin<M>(request, options));
    return outcome.final_state;
}

IntegrationOptions options_of(Tolerance relative_tolerance, Tolerance absolute_tolerance,
                              std::optional<double> maximum_step) {
    return standard_integration_options(relative_tolerance.value, absolute_tolerance.value, maximum_step);
}

// propagate_pontryagin_<system>(state, final_time, optimality, parameters, initial_time=0.0,
// relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None): the state length,
// then the parameter-list length of the mode.
template <PontryaginSystem System>
PyObject* single(std::vector<double> values, double final_time, OptimalityArg optimality,
                 std::vector<double> parameters, double initial_time, Tolerance relative_tolerance,
                 Tolerance absolute_tolerance, std::optional<double> maximum_step) {
    const IntegrationOptions options = options_of(relative_tolerance, absolute_tolerance, maximum_step);
    return visit_optimality<System>(optimality, [&]<DynamicalModel M>() -> PyObject* {
        auto state = fixed_row<14>(values);
        if (!state.ok()) return raise(state.take_error());
        auto list = pontryagin_parameters<M>(parameters);
        if (!list.ok()) return raise(list.take_error());
        const ModelRequest<M> request{*list, initial_time, *state, final_time};
        auto result = without_gil([&] { return final_state<M>(request, options); });
        if (!result.ok()) return raise(result.take_error());
        return to_py(*result);
    });
}

// propagate_pontryagin_<system>_batch(states, final_times, optimality, parameters, ..., workers=0):
// the row width, the count of final times, then the parameter-list length.
template <PontryaginSystem System>
PyObject* batch(Array2 states, Array1 final_times, OptimalityArg optimality, std::vector<double> parameters,
                double initial_time, Tolerance relative_tolerance, Tolerance absolute_tolerance,
                std::optional<double> maximum_step, std::uint64_t workers) {
    const IntegrationOptions options = options_of(relative_tolerance, absolute_tolerance, maximum_step);
    return visit_optimality<System>(optimality, [&]<DynamicalModel M>() -> PyObject* {
        auto rows = read_rows<14>(states, workers);
        if (!rows.ok()) return raise(rows.take_error());
        if (final_times.rows() != rows->size()) {
            return raise(CoreError::dimension_mismatch(rows->size(), final_times.rows()));
        }
        auto list = pontryagin_parameters<M>(parameters);
        if (!list.ok()) return raise(list.take_error());
        const std::vector<double> times = read_values(final_times, workers);
        auto result = without_gil([&] {
            return batch_map<PontryaginState>(rows->size(), workers, [&](std::size_t i) {
                return final_state<M>(ModelRequest<M>{*list, initial_time, (*rows)[i], times[i]}, options);
            });
        });
        if (!result.ok()) return raise(result.take_error());
        return rows_to_array(std::move(result).value());
    });
}

}  // namespace pontryagin

constexpr FnSpec propagate_pontryagin_cartesian_spec{
    "propagate_pontryagin_cartesian",
    "propagate_pontryagin_cartesian(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate Cartesian Pontryagin state/costate dynamics.",
    typed_body<pontryagin::single<PontryaginSystem::Cartesian>>};

constexpr FnSpec propagate_pontryagin_cartesian_batch_spec{
    "propagate_pontryagin_cartesian_batch",
    "propagate_pontryagin_cartesian_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate Cartesian Pontryagin states.",
    typed_body<pontryagin::batch<PontryaginSystem::Cartesian>>};

constexpr FnSpec propagate_pontryagin_equinoctial_spec{
    "propagate_pontryagin_equinoctial",
    "propagate_pontryagin_equinoctial(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate modified-equinoctial Pontryagin state/costate dynamics.",
    typed_body<pontryagin::single<PontryaginSystem::Equinoctial>>};

constexpr FnSpec propagate_pontryagin_equinoctial_batch_spec{
    "propagate_pontryagin_equinoctial_batch",
    "propagate_pontryagin_equinoctial_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate modified-equinoctial Pontryagin states.",
    typed_body<pontryagin::batch<PontryaginSystem::Equinoctial>>};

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
