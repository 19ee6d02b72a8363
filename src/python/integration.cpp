/*
 * Exposes to Python the propagation of states under piecewise-constant control schedules for four
 * zero-order-hold models, and of 14-element Pontryagin state/costate vectors for two systems, each
 * in a single-state and a batch form. Every entry point converts and checks its arguments, then
 * takes one of three paths. If events are given, traced helpers record events and may also sample.
 * If only evaluation times are given, the run is sampled through dense output. Otherwise the plain
 * propagator runs inside without_gil. Batch forms first require every per-case input to have one
 * entry per state row, then map rows to results over the requested workers and pack them into a
 * 2-D array. The FnSpec constants bind each body to its Python name and docstring, and the two
 * exported functions return static method tables built from them.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "bind/entry.hpp"
#include "bind/numpy_bridge.hpp"
#include "classes.hpp"
#include "model_entries.hpp"
#include "pontryagin_models.hpp"
#include "traced.hpp"
#include "trajectory.hpp"
#include "docs/integration.hpp"

#include "core/batch.hpp"
#include "core/integration/options.hpp"
#include "core/propagation/dense_output.hpp"
#include "core/propagation/traced_run.hpp"
#include "core/propagation/pontryagin.hpp"
#include "core/propagation/zoh.hpp"

#include <array>
#include <cmath>
#include <span>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// --- Piecewise-constant (zero-order-hold) schedules ----------------------------

// One control-row list per case: a sequence of row sequences.
struct CaseControls {
    // Python annotation text for this argument kind: either a sequence of row lists or a floating
    // array, converted by the convert overload below.
    static constexpr const char* python_type = "Sequence[_FloatRows] | NDArray[np.floating[Any]]";
    // Indexed case, then row, then control value; in the batch form cases[i] is paired with the
    // i-th state row.
    std::vector<std::vector<std::vector<double>>> cases;
};
// Builds out.cases from the items of o, one at a time. Each item must itself convert to a list of
// float rows, and the first item that fails stops the loop and makes the whole conversion return
// false.
bool convert(PyObject* o, CaseControls& out, std::string_view name) {
    // An array's length is known: a view of more cases than memory holds is
    // refused at once (MemoryError), not read case by case.
    if (PyObject_CheckBuffer(o)) {
        const Py_ssize_t n = PySequence_Size(o);
        // A negative size means the length query failed; the error is cleared so that the item
        // loop below reports the real problem, if there is one.
        if (n < 0) PyErr_Clear();
        // Only a positive length reserves; an empty array skips the reservation and goes straight
        // to the item loop.
        if (n > 0) out.cases.reserve(static_cast<std::size_t>(n));
    }
    return for_each_sequence_item(o, [&](PyObject* item) {
        std::vector<std::vector<double>> rows;
        // The outer argument name is passed down so that an error in any inner row names the
        // argument the caller actually supplied.
        if (!py::convert(item, rows, name)) return false;
        out.cases.push_back(std::move(rows));
        return true;
    });
}

// propagate_zoh_<model>(state, boundaries, controls, <constants>, backward=False,
// relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None) and
// its batch form over one schedule per state; one float per model constant.
template <ZohDynamicalModel M, class = std::make_index_sequence<M::constant_count>>
struct ZohSchedules;

// The index pack exists only to expand one Float<I> parameter per model constant in single and
// batch, so the Python signature carries exactly M::constant_count constants; a model with two
// constants gets Float<0> and Float<1>.
template <ZohDynamicalModel M, std::size_t... I>
struct ZohSchedules<M, std::index_sequence<I...>> {
    static constexpr std::size_t N = M::state_size;
    using State = std::array<double, N>;

    // One schedule sampled at validated times into out (dense output). The
    // interval runs from the first boundary to the last (backward: the
    // reverse); boundaries that cannot bound one leave the times to the
    // schedule's own check, which fails first.
    static Result<State> sampled(std::vector<double> boundaries, std::vector<std::vector<double>> controls,
                                 const State& state, bool backward, const IntegrationOptions& options,
                                 const ZohConstants<M>& constants, std::span<const double> times, State* out) {
        // The lambda moves boundaries and controls into the propagator, so it can run only once;
        // each branch below calls it exactly once.
        auto run = [&](StepObserver<State>& observer) {
            return propagate_zoh_schedule_observed<M>(std::move(boundaries), std::move(controls), state, backward,
                                                      options, constants, observer);
        };
        // Fewer than two boundaries, or a non-finite first or last boundary, leaves no interval.
        // The 0.0 and 1.0 here are placeholders, and as the note above says, the schedule's own
        // check fails before they matter.
        if (boundaries.size() < 2 || !std::isfinite(boundaries.front()) || !std::isfinite(boundaries.back())) {
            DenseSampler<State> sampler(times, 0.0, 1.0, out);
            ORVEX_TRY(State final_state, run(sampler));
            // Reached only if the run succeeded; the sampler is given the final state to close out
            // its samples.
            sampler.finish(final_state);
            return final_state;
        }
        // Backward runs sample from the last boundary down to the first: boundaries [0, 10, 25]
        // with backward set give first 25 and last 0.
        const double first = backward ? boundaries.back() : boundaries.front();
        const double last = backward ? boundaries.front() : boundaries.back();
        return run_sampled(times, first, last, out, run);
    }

    // The same with events (and perhaps sampled: times may be empty).
    static Result<State> traced(std::vector<double> boundaries, std::vector<std::vector<double>> controls,
                                const State& state, bool backward, const IntegrationOptions& options,
                                const ZohConstants<M>& constants, std::span<const double> times, State* out,
                                const EventSet& events, std::vector<EventRecord<State>>& records) {
        // The state width N is passed to the event check, and the third argument is false only for
        // ZohEquinoctialDynamics; invalid events fail before any propagation starts.
        ORVEX_CHECK(validate_events(events, N, !std::is_same_v<M, ZohEquinoctialDynamics>));
        auto run = [&](StepObserver<State>& observer) {
            return propagate_zoh_schedule_observed<M>(std::move(boundaries), std::move(controls), state, backward,
                                                      options, constants, observer);
        };
        // The same placeholder interval as in sampled. Here records and times are never touched,
        // so the error from the schedule check is what the caller gets back.
        if (boundaries.size() < 2 || !std::isfinite(boundaries.front()) || !std::isfinite(boundaries.back())) {
            EventObserver<State> observer(events, M::name, 0.0, 1.0);
            return run(observer);
        }
        const double first = backward ? boundaries.back() : boundaries.front();
        const double last = backward ? boundaries.front() : boundaries.back();
        return run_with_events(events, M::name, records, times, out, first, last, run);
    }

    // Builds the options and checks that the state has exactly N values. Events take precedence:
    // when both events and t_eval are given, the traced path handles both, since t_eval is passed
    // along to it. With t_eval alone the run is sampled, and otherwise the plain propagator
    // returns only the final state. The constants are packed, in declared order, into one
    // ZohConstants<M>.
    static PyObject* single(std::vector<double> values, std::vector<double> boundaries,
                            std::vector<std::vector<double>> controls, Float<I>... constants, bool backward,
                            Tolerance relative_tolerance, Tolerance absolute_tolerance,
                            std::optional<double> maximum_step, EvaluationTimesArg t_eval, EventsArg events) {
        const IntegrationOptions options =
            standard_integration_options(relative_tolerance.value, absolute_tolerance.value, maximum_step);
        // A state whose length is not N raises here, before any schedule is examined.
        auto state = fixed_row<N>(values, "state");
        if (!state.ok()) return raise(state.take_error());
        if (events.given) {
            return traced_call<State>(
                t_eval, events,
                [&](std::span<const double> times, State* out, const EventSet& set,
                    std::vector<EventRecord<State>>& records) {
                    return traced(std::move(boundaries), std::move(controls), state.value(), backward, options,
                                  {constants...}, times, out, set, records);
                },
                [](const State& final) { return to_py(final); });
        }
        if (t_eval.given) {
            return sampled_call<State>(
                t_eval.times,
                [&](std::span<const double> times, State* out) {
                    return sampled(std::move(boundaries), std::move(controls), state.value(), backward, options,
                                   {constants...}, times, out);
                },
                [](const State& final) { return to_py(final); });
        }
        // No sampling and no events: only the final state is computed, and a failure becomes a
        // Python exception through raise.
        auto result = without_gil([&] {
            return propagate_zoh_schedule<M>(std::move(boundaries), std::move(controls), state.value(), backward,
                                             options, {constants...});
        });
        if (!result.ok()) return raise(result.take_error());
        return to_py(result.value());
    }

    // Checks run in a fixed order. The state rows are read first, each N wide. Then the count of
    // boundary lists must equal the row count, and then so must the count of control cases. Three
    // state rows with two boundary lists fail at the boundaries check, before the controls are
    // looked at; each error names the states argument.
    static PyObject* batch(Array2 states, std::vector<std::vector<double>> boundaries, CaseControls controls,
                           Float<I>... constants, bool backward, Tolerance relative_tolerance,
                           Tolerance absolute_tolerance, std::optional<double> maximum_step, std::uint64_t workers,
                           BatchEvaluationTimesArg t_eval, EventsArg events) {
        const IntegrationOptions options =
            standard_integration_options(relative_tolerance.value, absolute_tolerance.value, maximum_step);
        auto rows = read_rows<N>(states, workers);
        if (!rows.ok()) return raise(rows.take_error());
        const std::size_t n = rows->size();
        if (auto same = same_length("boundaries", boundaries.size(), n, states.name); !same.ok()) {
            return raise(same.take_error());
        }
        if (auto same = same_length("controls", controls.cases.size(), n, states.name); !same.ok()) {
            return raise(same.take_error());
        }
        // Built once and shared by reference with every case, since all cases use the same
        // constants.
        const ZohConstants<M> shared{constants...};
        if (events.given) {
            return traced_batch<State, State>(
                n, workers, t_eval, events, states.name,
                [&](std::size_t i, std::span<const double> times, State* out, const EventSet& set,
                    std::vector<EventRecord<State>>& records) {
                    // boundaries[i] and controls.cases[i] are lvalues bound to by-value
                    // parameters, so each case receives its own copies. The inner lambda can then
                    // move from them without disturbing the shared batch inputs that other workers
                    // read.
                    return traced(boundaries[i], controls.cases[i], (*rows)[i], backward, options, shared, times, out,
                                  set, records);
                },
                [](BatchVector<State>&& values) { return std::move(values); },
                [](BatchVector<State>&& values) { return rows_to_array(std::move(values)); });
        }
        if (t_eval.given) {
            return sampled_batch<State, State>(
                n, workers, t_eval, states.name,
                [&](std::size_t i, std::span<const double> times, State* out) {
                    // The same per-case copies as in the traced branch, for the same reason.
                    return sampled(boundaries[i], controls.cases[i], (*rows)[i], backward, options, shared, times, out);
                },
                [](BatchVector<State>&& values) { return std::move(values); },
                [](BatchVector<State>&& values) { return rows_to_array(std::move(values)); });
        }
        auto result = without_gil([&] {
            // One independent propagation per row i, each with its own boundaries and controls and
            // the shared options and constants.
            return batch_map<std::array<double, N>>(n, workers, [&](std::size_t i) {
                return propagate_zoh_schedule<M>(boundaries[i], controls.cases[i], (*rows)[i], backward, options,
                                                 shared);
            });
        });
        if (!result.ok()) return raise(result.take_error());
        return rows_to_array(std::move(result).value());
    }
};

// Single-state body; the string is the return annotation given for the Python function.
template <ZohDynamicalModel M>
constexpr BodyRef propagate_zoh = typed_body<&ZohSchedules<M>::single, "list[float]">;
// Batch body, which returns a 2-D float array with one row per input state.
template <ZohDynamicalModel M>
constexpr BodyRef propagate_zoh_batch = typed_body<&ZohSchedules<M>::batch, "NDArray[np.float64]">;

// Each spec pairs a Python name and its docstring with the body instantiated for one model; the
// table below lists all eight.
constexpr FnSpec propagate_zoh_kepler_spec{
    "propagate_zoh_kepler",
    doc::propagate_zoh_kepler,
    propagate_zoh<ZohKeplerDynamics>};

constexpr FnSpec propagate_zoh_kepler_batch_spec{
    "propagate_zoh_kepler_batch",
    doc::propagate_zoh_kepler_batch,
    propagate_zoh_batch<ZohKeplerDynamics>};

constexpr FnSpec propagate_zoh_cr3bp_spec{
    "propagate_zoh_cr3bp",
    doc::propagate_zoh_cr3bp,
    propagate_zoh<ZohCr3bpDynamics>};

constexpr FnSpec propagate_zoh_cr3bp_batch_spec{
    "propagate_zoh_cr3bp_batch",
    doc::propagate_zoh_cr3bp_batch,
    propagate_zoh_batch<ZohCr3bpDynamics>};

constexpr FnSpec propagate_zoh_equinoctial_spec{
    "propagate_zoh_equinoctial",
    doc::propagate_zoh_equinoctial,
    propagate_zoh<ZohEquinoctialDynamics>};

constexpr FnSpec propagate_zoh_equinoctial_batch_spec{
    "propagate_zoh_equinoctial_batch",
    doc::propagate_zoh_equinoctial_batch,
    propagate_zoh_batch<ZohEquinoctialDynamics>};

constexpr FnSpec propagate_zoh_solar_sail_spec{
    "propagate_zoh_solar_sail",
    doc::propagate_zoh_solar_sail,
    propagate_zoh<ZohSolarSailDynamics>};

constexpr FnSpec propagate_zoh_solar_sail_batch_spec{
    "propagate_zoh_solar_sail_batch",
    doc::propagate_zoh_solar_sail_batch,
    propagate_zoh_batch<ZohSolarSailDynamics>};

// --- Pontryagin state/costate propagation ----------------------------------

namespace pontryagin {

// One state to one final time on the model's driver.
template <DynamicalModel M>
Result<PontryaginState> final_state(const ModelRequest<M>& request, const IntegrationOptions& options) {
    // Runs the DOP853 driver and keeps only the final state, dropping the rest of the outcome.
    ORVEX_TRY(auto outcome, dop853_propagate<M>(request, options));
    return outcome.final_state;
}

// Shared by single and batch so that both build their options from the tolerances in the same way.
IntegrationOptions options_of(Tolerance relative_tolerance, Tolerance absolute_tolerance,
                              std::optional<double> maximum_step) {
    return standard_integration_options(relative_tolerance.value, absolute_tolerance.value, maximum_step);
}

// propagate_pontryagin_<system>(state, final_time, optimality, parameters, initial_time=0.0,
// relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None): the state length,
// then the parameter-list length of the mode.
// The same, sampled at validated times into out (dense output).
template <DynamicalModel M>
Result<PontryaginState> sampled_final_state(const ModelRequest<M>& request, const IntegrationOptions& options,
                                            std::span<const double> times, PontryaginState* out) {
    // The request and options are checked before run_sampled, so a bad request fails before any
    // sampling begins.
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    return run_sampled(times, request.initial_time, request.final_time, out,
                       [&](auto& sampler) -> Result<PontryaginState> {
                           ORVEX_TRY(auto outcome, dop853_propagate_observed<M>(request, options, sampler));
                           return outcome.final_state;
                       });
}

// The same with events (and perhaps sampled: times may be empty).
template <DynamicalModel M>
Result<PontryaginState> traced_final_state(const ModelRequest<M>& request, const IntegrationOptions& options,
                                           std::span<const double> times, PontryaginState* out,
                                           const EventSet& events, std::vector<EventRecord<PontryaginState>>& records) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    // PontryaginState has 14 entries, hence the width 14; the third argument is true only for the
    // Cartesian system.
    ORVEX_CHECK(validate_events(events, 14, M::system == PontryaginSystem::Cartesian));
    return run_with_events(events, M::name, records, times, out, request.initial_time, request.final_time,
                           [&](auto& observer) -> Result<PontryaginState> {
                               ORVEX_TRY(auto outcome, dop853_propagate_observed<M>(request, options, observer));
                               return outcome.final_state;
                           });
}

// visit_optimality picks the concrete model M from System and the optimality argument, and the
// lambda is instantiated once for each model. Inside it the state must have 14 values and the
// parameters must convert for that model, whose list length depends on the mode. After that,
// dispatch follows the same three paths as the zero-order-hold bodies, with events taking
// precedence over t_eval.
template <PontryaginSystem System>
PyObject* single(std::vector<double> values, double final_time, OptimalityArg optimality,
                 std::vector<double> parameters, double initial_time, Tolerance relative_tolerance,
                 Tolerance absolute_tolerance, std::optional<double> maximum_step, EvaluationTimesArg t_eval,
                 EventsArg events) {
    const IntegrationOptions options = options_of(relative_tolerance, absolute_tolerance, maximum_step);
    return visit_optimality<System>(optimality, [&]<DynamicalModel M>() -> PyObject* {
        auto state = fixed_row<14>(values, "state");
        if (!state.ok()) return raise(state.take_error());
        auto list = pontryagin_parameters<M>(parameters);
        if (!list.ok()) return raise(list.take_error());
        // Field order: parameter list, initial time, state, final time.
        const ModelRequest<M> request{*list, initial_time, *state, final_time};
        if (events.given) {
            return traced_call<PontryaginState>(
                t_eval, events,
                [&](std::span<const double> times, PontryaginState* out, const EventSet& set,
                    std::vector<EventRecord<PontryaginState>>& records) {
                    return traced_final_state<M>(request, options, times, out, set, records);
                },
                [](const PontryaginState& final) { return to_py(final); });
        }
        if (t_eval.given) {
            return sampled_call<PontryaginState>(
                t_eval.times,
                [&](std::span<const double> times, PontryaginState* out) {
                    return sampled_final_state<M>(request, options, times, out);
                },
                [](const PontryaginState& final) { return to_py(final); });
        }
        // No events and no sampling: a plain propagation to final_time inside without_gil.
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
                std::optional<double> maximum_step, std::uint64_t workers, BatchEvaluationTimesArg t_eval,
                EventsArg events) {
    const IntegrationOptions options = options_of(relative_tolerance, absolute_tolerance, maximum_step);
    return visit_optimality<System>(optimality, [&]<DynamicalModel M>() -> PyObject* {
        auto rows = read_rows<14>(states, workers);
        if (!rows.ok()) return raise(rows.take_error());
        // Compares the row count of final_times with that of states; a mismatch raises before the
        // parameters are converted.
        if (auto same = same_rows_as(states, final_times); !same.ok()) return raise(same.take_error());
        auto list = pontryagin_parameters<M>(parameters);
        if (!list.ok()) return raise(list.take_error());
        // Read once up front, so the workers index a plain vector.
        const std::vector<double> times = read_values(final_times, workers);
        if (events.given) {
            return traced_batch<PontryaginState, PontryaginState>(
                rows->size(), workers, t_eval, events, states.name,
                [&](std::size_t i, std::span<const double> at, PontryaginState* out, const EventSet& set,
                    std::vector<EventRecord<PontryaginState>>& records) {
                    // A fresh request is built inside the worker for each row, so no request
                    // object is shared between cases.
                    return traced_final_state<M>(ModelRequest<M>{*list, initial_time, (*rows)[i], times[i]}, options,
                                                 at, out, set, records);
                },
                [](BatchVector<PontryaginState>&& values) { return std::move(values); },
                [](BatchVector<PontryaginState>&& values) { return rows_to_array(std::move(values)); });
        }
        if (t_eval.given) {
            return sampled_batch<PontryaginState, PontryaginState>(
                rows->size(), workers, t_eval, states.name,
                [&](std::size_t i, std::span<const double> at, PontryaginState* out) {
                    return sampled_final_state<M>(ModelRequest<M>{*list, initial_time, (*rows)[i], times[i]}, options,
                                                  at, out);
                },
                [](BatchVector<PontryaginState>&& values) { return std::move(values); },
                [](BatchVector<PontryaginState>&& values) { return rows_to_array(std::move(values)); });
        }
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

// Each Pontryagin spec binds the body instantiated for one system; the table below holds four
// entries.
constexpr FnSpec propagate_pontryagin_cartesian_spec{
    "propagate_pontryagin_cartesian",
    doc::propagate_pontryagin_cartesian,
    typed_body<pontryagin::single<PontryaginSystem::Cartesian>, "list[float]">};

constexpr FnSpec propagate_pontryagin_cartesian_batch_spec{
    "propagate_pontryagin_cartesian_batch",
    doc::propagate_pontryagin_cartesian_batch,
    typed_body<pontryagin::batch<PontryaginSystem::Cartesian>, "NDArray[np.float64]">};

constexpr FnSpec propagate_pontryagin_equinoctial_spec{
    "propagate_pontryagin_equinoctial",
    doc::propagate_pontryagin_equinoctial,
    typed_body<pontryagin::single<PontryaginSystem::Equinoctial>, "list[float]">};

constexpr FnSpec propagate_pontryagin_equinoctial_batch_spec{
    "propagate_pontryagin_equinoctial_batch",
    doc::propagate_pontryagin_equinoctial_batch,
    typed_body<pontryagin::batch<PontryaginSystem::Equinoctial>, "NDArray[np.float64]">};

}  // namespace

// The static array is built on the first call and the same storage is returned afterwards; it has
// no terminating entry, so its extent is carried by the returned span.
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

// The same pattern for the four Pontryagin entries.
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
