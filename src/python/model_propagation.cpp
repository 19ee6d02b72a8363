// The propagation entries of the model types: plain (Taylor backend) and with
// the state-transition matrix (DOP853 backend), scalar and batch. One body per
// form, templated on the model; the sizes come from the type.
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "bind/numpy_bridge.hpp"
#include "model_entries.hpp"
#include "traced.hpp"
#include "trajectory.hpp"
#include "docs/model_propagation.hpp"

#include "core/batch.hpp"
#include "core/dynamics/models.hpp"
#include "core/integration/options.hpp"
#include "core/propagation/dense_output.hpp"
#include "core/propagation/traced_run.hpp"
#include "core/propagation/taylor_kepler.hpp"
#include "core/propagation/uncontrolled.hpp"
#include "core/propagation/with_stm.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// One state to one final time on the entries' backend: Taylor for the plain
// propagation, DOP853 with the matrix.
template <DynamicalModel M>
Result<std::array<double, 6>> final_state(const ModelRequest<M>& request, const IntegrationOptions& options) {
    // Plain propagation always runs on the Taylor backend; ORVEX_TRY returns the integration error
    // unchanged.
    ORVEX_TRY(auto outcome, integrate_dynamics<M>(IntegrationBackend::Taylor, request, options));
    return outcome.final_state;
}
template <DynamicalModel M>
Result<StmState> final_state_with_stm(const ModelRequest<M>& request, const IntegrationOptions& options) {
    // The matrix form runs on DOP853 and takes the state, parameters and times from the request
    // separately.
    ORVEX_TRY(auto outcome, integrate_with_stm<M>(request.initial_state, request.parameters, options,
                                                  IntegrationBackend::Dop853, request.initial_time, request.final_time));
    return outcome.final_state;
}

// The same, sampled at validated times into out (dense output).
template <DynamicalModel M>
Result<std::array<double, 6>> sampled_final_state(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                  std::span<const double> times, std::array<double, 6>* out) {
    // Inputs are validated before run_sampled, so a bad request fails without starting a
    // propagation.
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    // run_sampled gives the callback a sampler observing the Taylor run; the run's final state is
    // returned, while samples at the given times go to out.
    return run_sampled(times, request.initial_time, request.final_time, out,
                       [&](auto& sampler) -> Result<std::array<double, 6>> {
                           ORVEX_TRY(auto outcome, taylor_propagate_observed<M>(request, options, sampler));
                           return outcome.final_state;
                       });
}
template <DynamicalModel M>
Result<StmState> sampled_final_state_with_stm(const ModelRequest<M>& request, const IntegrationOptions& options,
                                              std::span<const double> times, StmState* out) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    // Same pattern as the plain sampled run, but the observed integration also carries the
    // state-transition matrix.
    return run_sampled(times, request.initial_time, request.final_time, out, [&](auto& sampler) -> Result<StmState> {
        ORVEX_TRY(auto outcome, integrate_with_stm_observed<M>(request.initial_state, request.parameters, options,
                                                               request.initial_time, request.final_time, sampler));
        return outcome.final_state;
    });
}

// The same with events (and perhaps sampled: times may be empty).
template <DynamicalModel M>
Result<std::array<double, 6>> traced_final_state(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                 std::span<const double> times, std::array<double, 6>* out,
                                                 const EventSet& events,
                                                 std::vector<EventRecord<std::array<double, 6>>>& records) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    // Events are checked against a state of dimension 6.
    ORVEX_CHECK(validate_events(events, 6));
    // run_with_events fills records with the events met; times may be empty, in which case only
    // events are traced.
    return run_with_events(events, M::name, records, times, out, request.initial_time, request.final_time,
                           [&](auto& observer) -> Result<std::array<double, 6>> {
                               ORVEX_TRY(auto outcome, taylor_propagate_observed<M>(request, options, observer));
                               return outcome.final_state;
                           });
}
template <DynamicalModel M>
Result<StmState> traced_final_state_with_stm(const ModelRequest<M>& request, const IntegrationOptions& options,
                                             std::span<const double> times, StmState* out, const EventSet& events,
                                             std::vector<EventRecord<StmState>>& records) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    ORVEX_CHECK(validate_events(events, 6));
    // Same as the plain traced run, with the matrix-carrying integration in place of the Taylor
    // one.
    return run_with_events(events, M::name, records, times, out, request.initial_time, request.final_time,
                           [&](auto& observer) -> Result<StmState> {
                               ORVEX_TRY(auto outcome,
                                         integrate_with_stm_observed<M>(request.initial_state, request.parameters,
                                                                        options, request.initial_time,
                                                                        request.final_time, observer));
                               return outcome.final_state;
                           });
}

// What the cases of a batch share, and each case's request.
template <DynamicalModel M>
struct Batch {
    // One 6-wide row per case.
    Rows<6> states;
    // One final time per case, in the same order as the states.
    std::vector<double> final_times;
    // Holds what every case shares, such as the model parameters and the initial time; its state
    // and final time are replaced per case.
    ModelRequest<M> shared;
    IntegrationOptions options;

    // Builds case i's request on demand instead of storing N requests: a copy of shared with that
    // case's state and final time.
    ModelRequest<M> request(std::size_t i) const {
        ModelRequest<M> request = shared;
        request.initial_state = states[i];
        request.final_time = final_times[i];
        return request;
    }
};

// The rows of `states` (width first), then the count of `final_times`.
template <DynamicalModel M>
Result<Batch<M>> read_batch(const Array2& states, const Array1& final_times, const ModelRequest<M>& shared,
                            const IntegrationOptions& options, std::uint64_t workers) {
    // The width of the state rows is checked first, then the row counts; the final times are read
    // only once both pass.
    ORVEX_TRY(auto rows, read_rows<6>(states, workers));
    ORVEX_CHECK(same_rows_as(states, final_times));
    return Batch<M>{std::move(rows), read_values(final_times, workers), shared, options};
}

// Tolerance defaults to 1e-12 when the argument is omitted, and maximum_step may be absent.
IntegrationOptions options_of(Tolerance relative_tolerance, Tolerance absolute_tolerance,
                              std::optional<double> maximum_step) {
    return standard_integration_options(relative_tolerance.value, absolute_tolerance.value, maximum_step);
}

// The results of a batch as they are, or split into final states and matrices
// (still without the interpreter lock); then as Python objects.
struct Plain {
    using State = std::array<double, 6>;
    // Plain results need no split, so the buffer is passed straight through.
    static BatchVector<std::array<double, 6>> gather(BatchVector<std::array<double, 6>>&& states) {
        return std::move(states);
    }
    static PyObject* to_python(const std::array<double, 6>& state) { return to_py(state); }
    static PyObject* to_python(BatchVector<std::array<double, 6>>&& states) { return rows_to_array(std::move(states)); }
};
struct WithStm {
    using State = StmState;
    struct Split {
        BatchVector<std::array<double, 6>> states;
        BatchVector<std::array<double, 36>> matrices;
    };
    // Copies each StmState into two contiguous buffers so that states and matrices can each become
    // a NumPy array.
    static Split gather(BatchVector<StmState>&& results) {
        Split out;
        out.states.resize(results.size());
        out.matrices.resize(results.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            out.states[i] = results[i].state;
            out.matrices[i] = results[i].sensitivities;
        }
        return out;
    }
    // (final state, 6 x 6 list of rows)
    static PyObject* to_python(const StmState& result) {
        // A 2-tuple of the final state list and the 6x6 matrix as six lists of six floats.
        return tuple_of({to_py(result.state), matrix_to_py(result.sensitivities.data(), 6, 6)});
    }
    // ((N, 6) final states, (N, 6, 6) matrices, the buffers handed to NumPy as they are)
    static PyObject* to_python(Split&& split) {
        return tuple_of({rows_to_array(std::move(split.states)), matrices_to_array<6, 6>(std::move(split.matrices))});
    }
};

// A batch watched on the calling thread runs in steps of this many cases at
// least (about a twentieth of a second of GTO propagations), so that the
// lanes refill from a range rather than run a lone case; fewer where cases
// are so costly that this many would hold up a stop (GRAIN_TIME).
constexpr std::size_t LANE_GRAIN = 64;

// The plain two-body batch: four propagations at a time in SIMD lanes, each
// with the bits of its own scalar run; a case the lanes leave (a failure)
// runs alone and reports its error.
Result<BatchVector<std::array<double, 6>>> kepler_batch(const Batch<KeplerDynamics>& in, std::uint64_t workers) {
    // out has one slot per case; lanes and lone runs write into it in place.
    const std::size_t n = in.states.size();
    BatchVector<std::array<double, 6>> out(n);
    // batch_over_ranges hands out ranges [begin, end) of at least LANE_GRAIN cases; errors.record
    // keeps the error together with its case index.
    ORVEX_CHECK(batch_over_ranges(n, workers, [&](std::size_t begin, std::size_t end, FirstError& errors) {
        // BLOCK bounds the done flags kept on the stack. For example, a range of 600 cases runs as
        // blocks of 256, 256 and 88.
        constexpr std::size_t BLOCK = 256;
        bool done[BLOCK];
        for (std::size_t first = begin; first < end; first += BLOCK) {
            const std::size_t count = std::min(BLOCK, end - first);
            // A single case runs alone.
            std::fill(done, done + count, false);
            if (count > 1) {
                // The lanes use only the first model parameter and the shared initial time; they
                // write final states into out and set done for each case they finish.
                kepler_taylor_lanes(in.shared.parameters[0], in.shared.initial_time, in.options, count,
                                    in.states.data() + first, in.final_times.data() + first, out.data() + first,
                                    done);
            }
            for (std::size_t i = first; i < first + count; ++i) {
                // Every case the lanes did not mark done is rerun alone. Its result fills out, or
                // its error is recorded under index i.
                if (done[i - first]) continue;
                auto r = final_state<KeplerDynamics>(in.request(i), in.options);
                if (r.ok()) {
                    out[i] = *r;
                } else {
                    errors.record(i, r.take_error());
                }
            }
        }
    }, LANE_GRAIN));
    fill_refused(out.data());
    return out;
}

// The default argument gives one index per model parameter, so the specialization below can
// declare one double per parameter.
template <DynamicalModel M, class = ParameterIndices<M>>
struct Entries;

template <DynamicalModel M, std::size_t... I>
struct Entries<M, std::index_sequence<I...>> {
    // The braces follow ModelRequest's member order: parameters, initial time, an empty member,
    // then the final time. The state is set by the callers.
    static ModelRequest<M> request(double final_time, Float<I>... parameters, double initial_time) {
        return {{parameters...}, initial_time, {}, final_time};
    }

    // propagate_<model>[_with_stm](state, final_time, <parameters>,
    // initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12,
    // maximum_step=None, *, t_eval=None)
    template <auto Case, auto Sampled, auto Traced, class Out>
    static PyObject* single(std::vector<double> state, double final_time, Float<I>... parameters, double initial_time,
                            Tolerance relative_tolerance, Tolerance absolute_tolerance,
                            std::optional<double> maximum_step, EvaluationTimesArg t_eval, EventsArg events) {
        ModelRequest<M> r = request(final_time, parameters..., initial_time);
        const IntegrationOptions options = options_of(relative_tolerance, absolute_tolerance, maximum_step);
        // The state must have exactly six values; the error names it "state".
        auto row = fixed_row<6>(state, "state");
        if (!row.ok()) return raise(row.take_error());
        r.initial_state = *row;
        // Events take precedence over t_eval; when both are given, the traced call also samples at
        // the given times.
        if (events.given) {
            using State = typename Out::State;
            return traced_call<State>(
                t_eval, events,
                [&](std::span<const double> times, State* out, const EventSet& set,
                    std::vector<EventRecord<State>>& records) { return Traced(r, options, times, out, set, records); },
                [](const State& final) { return Out::to_python(final); });
        }
        // Sampling alone, with no events.
        if (t_eval.given) {
            using State = typename Out::State;
            return sampled_call<State>(
                t_eval.times, [&](std::span<const double> times, State* out) { return Sampled(r, options, times, out); },
                [](const State& final) { return Out::to_python(final); });
        }
        // The plain run releases the interpreter lock, and its result is converted only after the
        // lock is back.
        auto result = without_gil([&] { return Case(r, options); });
        if (!result.ok()) return raise(result.take_error());
        return Out::to_python(*result);
    }

    // propagate_<model>[_with_stm]_batch(states, final_times, <parameters>, ..., workers=0, *, t_eval=None)
    template <auto Case, auto Sampled, auto Traced, class Out>
    static PyObject* batch(Array2 states, Array1 final_times, Float<I>... parameters, double initial_time,
                           Tolerance relative_tolerance, Tolerance absolute_tolerance,
                           std::optional<double> maximum_step, std::uint64_t workers, BatchEvaluationTimesArg t_eval,
                           EventsArg events) {
        const IntegrationOptions options = options_of(relative_tolerance, absolute_tolerance, maximum_step);
        // Every case's final time is replaced by Batch::request, so the final time passed here is
        // never used.
        auto in = read_batch<M>(states, final_times, request(0.0, parameters..., initial_time), options, workers);
        if (!in.ok()) return raise(in.take_error());
        using Value = typename decltype(Case(in->shared, options))::value_type;
        // The order of dispatch is events, then t_eval, then the Kepler lanes, then the generic
        // per-case map.
        if (events.given) {
            using State = typename Out::State;
            return traced_batch<Value, State>(
                in->states.size(), workers, t_eval, events, states.name,
                [&](std::size_t i, std::span<const double> times, State* out, const EventSet& set,
                    std::vector<EventRecord<State>>& records) {
                    return Traced(in->request(i), in->options, times, out, set, records);
                },
                [](BatchVector<Value>&& values) { return Out::gather(std::move(values)); },
                [](auto&& gathered) { return Out::to_python(std::move(gathered)); });
        }
        if (t_eval.given) {
            using State = typename Out::State;
            return sampled_batch<Value, State>(
                in->states.size(), workers, t_eval, states.name,
                [&](std::size_t i, std::span<const double> times, State* out) {
                    return Sampled(in->request(i), in->options, times, out);
                },
                [](BatchVector<Value>&& values) { return Out::gather(std::move(values)); },
                [](auto&& gathered) { return Out::to_python(std::move(gathered)); });
        }
        // Only plain Kepler batches without events or sampling use the SIMD lanes. if constexpr
        // keeps kepler_batch from being instantiated for other models or for WithStm.
        if constexpr (std::is_same_v<M, KeplerDynamics> && std::is_same_v<Out, Plain>) {
            auto result = without_gil([&] { return kepler_batch(*in, workers); });
            if (!result.ok()) return raise(result.take_error());
            return Out::to_python(std::move(result).value());
        }
        auto result = without_gil([&]() -> Result<decltype(Out::gather(BatchVector<Value>{}))> {
            ORVEX_TRY(auto values, batch_map<Value>(in->states.size(), workers, [&](std::size_t i) {
                return Case(in->request(i), in->options);
            }));
            return Out::gather(std::move(values));
        });
        if (!result.ok()) return raise(result.take_error());
        return Out::to_python(std::move(result).value());
    }
};

// Binds each model to scalar or batch and to plain or matrix output, together with the Python
// return annotation of each form.
template <DynamicalModel M>
constexpr BodyRef propagate =
    typed_body<&Entries<M>::template single<final_state<M>, sampled_final_state<M>, traced_final_state<M>, Plain>, "list[float]">;
template <DynamicalModel M>
constexpr BodyRef propagate_batch =
    typed_body<&Entries<M>::template batch<final_state<M>, sampled_final_state<M>, traced_final_state<M>, Plain>, "NDArray[np.float64]">;
template <DynamicalModel M>
constexpr BodyRef propagate_with_stm =
    typed_body<&Entries<M>::template single<final_state_with_stm<M>, sampled_final_state_with_stm<M>, traced_final_state_with_stm<M>, WithStm>,
               "tuple[list[float], list[list[float]]]">;
template <DynamicalModel M>
constexpr BodyRef propagate_with_stm_batch =
    typed_body<&Entries<M>::template batch<final_state_with_stm<M>, sampled_final_state_with_stm<M>, traced_final_state_with_stm<M>, WithStm>,
               "tuple[NDArray[np.float64], NDArray[np.float64]]">;

// Each spec pairs a Python name and docstring with one of the four bodies for one model.
constexpr FnSpec propagate_kepler_dynamics_spec{
    "propagate_kepler_dynamics",
    doc::propagate_kepler_dynamics,
    propagate<KeplerDynamics>};

constexpr FnSpec propagate_kepler_dynamics_batch_spec{
    "propagate_kepler_dynamics_batch",
    doc::propagate_kepler_dynamics_batch,
    propagate_batch<KeplerDynamics>};

constexpr FnSpec propagate_cr3bp_spec{
    "propagate_cr3bp",
    doc::propagate_cr3bp,
    propagate<Cr3bpDynamics>};

constexpr FnSpec propagate_cr3bp_batch_spec{
    "propagate_cr3bp_batch",
    doc::propagate_cr3bp_batch,
    propagate_batch<Cr3bpDynamics>};

constexpr FnSpec propagate_bcp_spec{
    "propagate_bcp",
    doc::propagate_bcp,
    propagate<BcpDynamics>};

constexpr FnSpec propagate_bcp_batch_spec{
    "propagate_bcp_batch",
    doc::propagate_bcp_batch,
    propagate_batch<BcpDynamics>};

constexpr FnSpec propagate_kepler_dynamics_with_stm_spec{
    "propagate_kepler_dynamics_with_stm",
    doc::propagate_kepler_dynamics_with_stm,
    propagate_with_stm<KeplerDynamics>};

constexpr FnSpec propagate_kepler_dynamics_with_stm_batch_spec{
    "propagate_kepler_dynamics_with_stm_batch",
    doc::propagate_kepler_dynamics_with_stm_batch,
    propagate_with_stm_batch<KeplerDynamics>};

constexpr FnSpec propagate_cr3bp_with_stm_spec{
    "propagate_cr3bp_with_stm",
    doc::propagate_cr3bp_with_stm,
    propagate_with_stm<Cr3bpDynamics>};

constexpr FnSpec propagate_cr3bp_with_stm_batch_spec{
    "propagate_cr3bp_with_stm_batch",
    doc::propagate_cr3bp_with_stm_batch,
    propagate_with_stm_batch<Cr3bpDynamics>};

constexpr FnSpec propagate_bcp_with_stm_spec{
    "propagate_bcp_with_stm",
    doc::propagate_bcp_with_stm,
    propagate_with_stm<BcpDynamics>};

constexpr FnSpec propagate_bcp_with_stm_batch_spec{
    "propagate_bcp_with_stm_batch",
    doc::propagate_bcp_with_stm_batch,
    propagate_with_stm_batch<BcpDynamics>};

}  // namespace

std::span<PyMethodDef> numerical_propagation_functions() {
    // Built once, on the first call; the span stays valid because the array is static.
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

}  // namespace orvex::py
