/*
 * Exposes the core dynamical-model right-hand sides, the CR3BP invariants, the thrusted
 * zero-order-hold models and the Pontryagin derivative, control and Hamiltonian evaluations as
 * Python functions. Each scalar entry converts a sequence to a fixed-length row, checks parameter
 * counts, calls the core function and returns its value or raises its error. Each batch entry
 * reads the rows of a 2-D array, releases the interpreter lock and spreads the cases over
 * `workers` through `batch_run` or `batch_map`, then builds a NumPy array or a list. Each `FnSpec`
 * pairs a Python name, a docstring and a typed body, and the two table functions at the end gather
 * them into static method tables.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "bind/numpy_bridge.hpp"
#include "classes.hpp"
#include "model_entries.hpp"
#include "pontryagin_models.hpp"
#include "docs/dynamics.hpp"

#include "core/batch.hpp"
#include "core/dynamics/models.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// --- Model entries -------------------------------------------------------------
//
// Every model entry evaluates one core right-hand side (or invariant) per
// state: the scalar forms on one converted sequence, the batch forms on the
// rows of an array under the batch rule. All are evaluated at time 0.0 except
// the bicircular model, which takes its times.

namespace models {

// A fixed-length vector, used both for a state of N numbers and for a parameter vector of N
// values.
template <std::size_t N>
using Row = std::array<double, N>;

// A core right-hand side reads the state, the parameter vector and the time, and writes the
// derivative into the last span, reporting failure through the returned Status. Passing it as a
// template argument gives each model its own instantiation of the helpers below.
template <std::size_t N, std::size_t K>
using RhsFn = Status (*)(std::span<const double, N>, std::span<const double, K>, double, std::span<double, N>);

// A right-hand side as a value: the derivative or the model's error.
template <std::size_t N, std::size_t K, RhsFn<N, K> Rhs>
Result<Row<N>> derivative(const Row<N>& state, const Row<K>& parameters, double time) {
    // Zero-initialised buffer that the core writes into; it becomes the value only when the status
    // is ok.
    Row<N> out{};
    Status status = Rhs(state, parameters, time, out);
    // The error is moved out of the Status, so a failed evaluation becomes the Result's error
    // instead of a half-written row.
    if (!status.ok()) return status.take_error();
    return out;
}

// Evaluates a right-hand side on every row in place, under the batch rule:
// case i reads its own state row and overwrites it with its derivative, so
// the copied states become the result without a second buffer. `parameters(i)`
// and `time(i)` give the case's parameter vector and time.
template <std::size_t N, std::size_t K, RhsFn<N, K> Rhs, class Parameters, class Time>
Result<Rows<N>> rhs_in_place(Rows<N>&& rows, std::uint64_t workers, Parameters&& parameters, Time&& time) {
    // Collects per-case failures by row index, so a failing case does not stop the other cases in
    // its range; the collected error is taken only after every range has run.
    FirstError errors(rows.size());
    auto body = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // The state is copied first because `rows[i]` is both input and output: without the
            // copy the core would read a state it is already overwriting with derivatives.
            const Row<N> state = rows[i];
            Status status = Rhs(state, parameters(i), time(i), rows[i]);
            // Recording instead of returning keeps the loop going, so every other case in this
            // range is still evaluated.
            if (!status.ok()) [[unlikely]] errors.record(i, status.take_error());
        }
    };
    // A failure of the run itself is returned before any per-case error is looked at.
    Status status = batch_run(rows.size(), workers, RangeFn(body));
    if (!status.ok()) return status.take_error();
    // Reached only when the run succeeded; any recorded case error takes precedence over the
    // computed rows.
    if (errors.failed()) return errors.take();
    fill_refused(rows.data());
    // The same buffer read at the start now holds one derivative per row, so it is moved out with
    // no second allocation.
    return std::move(rows);
}

// The in-place evaluation with the interpreter lock released, then the
// (N, K) result array or the raised error.
template <std::size_t N, std::size_t K, RhsFn<N, K> Rhs, class Parameters, class Time>
PyObject* rhs_batch_result(Rows<N>&& rows, std::uint64_t workers, Parameters&& parameters, Time&& time) {
    // Only C++ buffers are touched inside the lambda, so the lock can be released; building the
    // Python array or raising happens after it is held again.
    auto result = without_gil([&] { return rhs_in_place<N, K, Rhs>(std::move(rows), workers, parameters, time); });
    if (!result.ok()) return raise(result.take_error());
    return rows_to_array(std::move(result).value());
}

// Time source for the autonomous models: every case evaluates at 0.0 whatever its index.
constexpr auto time_zero = [](std::size_t) { return 0.0; };

// Raises a pending CoreError of a conversion step; false when it did.
template <class T>
bool take(Result<T>& result) {
    // Returns true for a value; otherwise it sets the Python error and returns false, so callers
    // can simply return nullptr.
    if (result.ok()) return true;
    raise(result.take_error());
    return false;
}
template <class T>
bool take(Result<T>&& result) {
    return take(result);
}

// The right-hand side of a model type: `name(state, <parameters>)` at time 0
// or, for a time-dependent model, `name(time, state, <parameters>)`; the
// batch forms over the rows of `states` (and one time each).
template <DynamicalModel M, class = ParameterIndices<M>>
struct ModelRhs;

// The index pack gives one `Float<I>` argument per model parameter, so a model's Python signature
// grows with its parameter list without handwritten overloads.
template <DynamicalModel M, std::size_t... I>
struct ModelRhs<M, std::index_sequence<I...>> {
    static constexpr std::size_t N = M::state_size;
    static constexpr std::size_t P = M::parameter_count;

    // The state length must equal N (the error names "state"); the parameters are packed in
    // argument order into a `Row<P>`.
    static PyObject* at_time(double time, std::vector<double> state, Float<I>... parameters) {
        auto row = fixed_row<N>(state, "state");
        if (!take(row)) return nullptr;
        return ret(derivative<N, P, evaluate_rhs<M>>(*row, {parameters...}, time));
    }
    // The autonomous form has no time argument and evaluates at 0.0.
    static PyObject* at_zero(std::vector<double> state, Float<I>... parameters) {
        return at_time(0.0, std::move(state), parameters...);
    }
    // One shared parameter row serves every case; it lives on this frame, which outlasts the
    // batch, so the lambda can capture it by reference.
    static PyObject* batch_at_zero(Array2 states, Float<I>... parameters, std::uint64_t workers) {
        auto rows = read_rows<N>(states, workers);
        if (!take(rows)) return nullptr;
        const Row<P> p{parameters...};
        return rhs_batch_result<N, P, evaluate_rhs<M>>(std::move(rows).value(), workers, [&](std::size_t) { return p; },
                                                       time_zero);
    }
    // Checked in order: the states' width, then that `times` has as many entries as `states` has
    // rows; only then are the times read.
    static PyObject* batch_at_time(Array1 times, Array2 states, Float<I>... parameters, std::uint64_t workers) {
        auto rows = read_rows<N>(states, workers);
        if (!take(rows)) return nullptr;
        if (!take(same_rows_as(states, times))) return nullptr;
        // The times are copied into a vector before the lock is released, so case i reads `t[i]`
        // with no Python access.
        const std::vector<double> t = read_values(times, workers);
        const Row<P> p{parameters...};
        return rhs_batch_result<N, P, evaluate_rhs<M>>(std::move(rows).value(), workers, [&](std::size_t) { return p; },
                                                       [&](std::size_t i) { return t[i]; });
    }
};

// The Python signature gains a leading `time` only when `M::time_dependent`; otherwise the
// zero-time form is bound.
template <DynamicalModel M>
constexpr BodyRef rhs = M::time_dependent ? typed_body<&ModelRhs<M>::at_time, "list[float]">
                                          : typed_body<&ModelRhs<M>::at_zero, "list[float]">;
// Same choice for the batch: time-dependent models take a 1-D `times` array before `states`.
template <DynamicalModel M>
constexpr BodyRef rhs_batch =
    M::time_dependent ? typed_body<&ModelRhs<M>::batch_at_time, "NDArray[np.float64]">
                      : typed_body<&ModelRhs<M>::batch_at_zero, "NDArray[np.float64]">;

// The CR3BP invariants: `name(state, mu)` and `name_batch(states, mu, workers=0)`.
Result<double> jacobi_constant_of(const Row<6>& state, double mu) { return jacobi_constant(state, mu); }
Result<double> effective_potential_of(const Row<6>& state, double mu) { return effective_potential(state, mu); }

template <auto Core>
PyObject* state_mu_scalar(std::vector<double> values, double mu) {
    // The state must hold exactly six numbers.
    auto state = fixed_row<6>(values, "state");
    if (!take(state)) return nullptr;
    return ret(Core(*state, mu));
}

// One scalar per row, so the result is a 1-D array whose length is the number of states.
template <auto Core>
PyObject* state_mu_batch(Array2 states, double mu, std::uint64_t workers) {
    auto rows = read_rows<6>(states, workers);
    if (!take(rows)) return nullptr;
    auto result = without_gil([&] {
        // Each case only reads its row and `mu`, so the cases can run in parallel without the
        // lock.
        return batch_map<double>(rows->size(), workers, [&](std::size_t i) { return Core((*rows)[i], mu); });
    });
    if (!take(result)) return nullptr;
    return values_to_array(std::move(result).value());
}

// The thrusted zero-order-hold models: `name(state, thrust, direction,
// <constants>)`, the direction's length checked before the state's; the
// batch form `name_batch(states, thrust, direction, <constants>, workers=0)`
// checks the widths (states, then directions), then the thrust count, then
// the direction count. One float per model constant.
template <ZohDynamicalModel M, class = std::make_index_sequence<M::constant_count>>
struct ThrustedRhs;

// The parameter vector is laid out as thrust, the three direction components, then the model
// constants; the static assertion ties the first four slots to the control.
template <ZohDynamicalModel M, std::size_t... I>
struct ThrustedRhs<M, std::index_sequence<I...>> {
    static constexpr std::size_t N = M::state_size;
    static constexpr std::size_t P = M::parameter_count;
    static_assert(M::control_size == 4, "a thrust and its direction");

    // Example: thrust 0.1, direction [1, 0, 0] and one constant c give {0.1, 1, 0, 0, c}.
    static Row<P> parameters(double thrust, const Row<3>& d, Float<I>... constants) {
        return {thrust, d[0], d[1], d[2], constants...};
    }

    static PyObject* scalar(Call& call, std::vector<double> values, double thrust, std::vector<double> direction,
                            Float<I>... constants) {
        // The direction is checked before the state, and its length error uses the Python name of
        // the third parameter.
        auto d = fixed_row<3>(direction, call.parameter_name(2));
        if (!take(d)) return nullptr;
        auto state = fixed_row<N>(values, "state");
        if (!take(state)) return nullptr;
        // Thrusted models are evaluated at time 0.0.
        return ret(derivative<N, P, evaluate_rhs<M>>(*state, parameters(thrust, *d, constants...), 0.0));
    }

    // Each case has its own thrust (1-D) and its own direction row (2-D, width 3), while the
    // constants are shared by all cases.
    static PyObject* batch(Array2 states, Array1 thrust, Array2 direction, Float<I>... constants,
                           std::uint64_t workers) {
        auto rows = read_rows<N>(states, workers);
        if (!take(rows)) return nullptr;
        auto directions = read_rows<3>(direction, workers);
        if (!take(directions)) return nullptr;
        // Run after both width checks: the thrust count, then the direction row count, must match
        // the number of states.
        if (!take(same_rows_as(states, thrust, direction))) return nullptr;
        // The thrusts are copied out before the lock is released; the direction rows already sit
        // in converted storage.
        const std::vector<double> thrusts = read_values(thrust, workers);
        // The parameter row is rebuilt per case from that case's thrust and direction plus the
        // shared constants.
        return rhs_batch_result<N, P, evaluate_rhs<M>>(
            std::move(rows).value(), workers,
            [&](std::size_t i) { return parameters(thrusts[i], (*directions)[i], constants...); }, time_zero);
    }
};

// Scalar thrusted entry; it returns the derivative as a list.
template <ZohDynamicalModel M>
constexpr BodyRef thrusted_rhs = typed_body<&ThrustedRhs<M>::scalar, "list[float]">;
// Batch thrusted entry; it returns an (N, state size) array.
template <ZohDynamicalModel M>
constexpr BodyRef thrusted_rhs_batch = typed_body<&ThrustedRhs<M>::batch, "NDArray[np.float64]">;

// `zoh_solar_sail_rhs_batch(states, alpha, beta, lightness, workers=0)`: the
// width, then the counts of alpha and beta.
PyObject* zoh_solar_sail_rhs_batch_body(Array2 states, Array1 alpha, Array1 beta, double lightness,
                                        std::uint64_t workers) {
    using M = ZohSolarSailDynamics;
    // Only the states' width is checked here; alpha and beta are 1-D, one value per case.
    auto rows = read_rows<M::state_size>(states, workers);
    if (!take(rows)) return nullptr;
    // Both angle arrays must have as many entries as `states` has rows.
    if (!take(same_rows_as(states, alpha, beta))) return nullptr;
    const std::vector<double> alphas = read_values(alpha, workers), betas = read_values(beta, workers);
    // Per case, the parameter row is {alpha[i], beta[i], lightness}; the lightness is shared by
    // every case.
    return rhs_batch_result<M::state_size, M::parameter_count, evaluate_rhs<M>>(
        std::move(rows).value(), workers, [&](std::size_t i) { return Row<3>{alphas[i], betas[i], lightness}; },
        time_zero);
}

}  // namespace models

// Each spec gives the Python name, its docstring and the body that parses the arguments and
// evaluates.
constexpr FnSpec kepler_rhs_spec{
    "kepler_rhs",
    doc::kepler_rhs,
    models::rhs<KeplerDynamics>};

constexpr FnSpec kepler_rhs_batch_spec{
    "kepler_rhs_batch",
    doc::kepler_rhs_batch,
    models::rhs_batch<KeplerDynamics>};

constexpr FnSpec cr3bp_rhs_spec{
    "cr3bp_rhs",
    doc::cr3bp_rhs,
    models::rhs<Cr3bpDynamics>};

constexpr FnSpec cr3bp_rhs_batch_spec{
    "cr3bp_rhs_batch",
    doc::cr3bp_rhs_batch,
    models::rhs_batch<Cr3bpDynamics>};

constexpr FnSpec bcp_rhs_spec{
    "bcp_rhs",
    doc::bcp_rhs,
    models::rhs<BcpDynamics>};

constexpr FnSpec bcp_rhs_batch_spec{
    "bcp_rhs_batch",
    doc::bcp_rhs_batch,
    models::rhs_batch<BcpDynamics>};

constexpr FnSpec cr3bp_effective_potential_spec{
    "cr3bp_effective_potential",
    doc::cr3bp_effective_potential,
    typed_body<models::state_mu_scalar<models::effective_potential_of>, "float">};

constexpr FnSpec cr3bp_effective_potential_batch_spec{
    "cr3bp_effective_potential_batch",
    doc::cr3bp_effective_potential_batch,
    typed_body<models::state_mu_batch<models::effective_potential_of>, "NDArray[np.float64]">};

constexpr FnSpec cr3bp_jacobi_constant_spec{
    "cr3bp_jacobi_constant",
    doc::cr3bp_jacobi_constant,
    typed_body<models::state_mu_scalar<models::jacobi_constant_of>, "float">};

constexpr FnSpec cr3bp_jacobi_constant_batch_spec{
    "cr3bp_jacobi_constant_batch",
    doc::cr3bp_jacobi_constant_batch,
    typed_body<models::state_mu_batch<models::jacobi_constant_of>, "NDArray[np.float64]">};

constexpr FnSpec zoh_kepler_rhs_spec{
    "zoh_kepler_rhs",
    doc::zoh_kepler_rhs,
    models::thrusted_rhs<ZohKeplerDynamics>};

constexpr FnSpec zoh_kepler_rhs_batch_spec{
    "zoh_kepler_rhs_batch",
    doc::zoh_kepler_rhs_batch,
    models::thrusted_rhs_batch<ZohKeplerDynamics>};

constexpr FnSpec zoh_cr3bp_rhs_spec{
    "zoh_cr3bp_rhs",
    doc::zoh_cr3bp_rhs,
    models::thrusted_rhs<ZohCr3bpDynamics>};

constexpr FnSpec zoh_cr3bp_rhs_batch_spec{
    "zoh_cr3bp_rhs_batch",
    doc::zoh_cr3bp_rhs_batch,
    models::thrusted_rhs_batch<ZohCr3bpDynamics>};

constexpr FnSpec zoh_equinoctial_rhs_spec{
    "zoh_equinoctial_rhs",
    doc::zoh_equinoctial_rhs,
    models::thrusted_rhs<ZohEquinoctialDynamics>};

constexpr FnSpec zoh_equinoctial_rhs_batch_spec{
    "zoh_equinoctial_rhs_batch",
    doc::zoh_equinoctial_rhs_batch,
    models::thrusted_rhs_batch<ZohEquinoctialDynamics>};

// The scalar sail entry uses the generic model body, because all of its parameters are plain
// floats; only its batch needs a custom body, since alpha and beta vary per case.
constexpr FnSpec zoh_solar_sail_rhs_spec{
    "zoh_solar_sail_rhs",
    doc::zoh_solar_sail_rhs,
    models::rhs<ZohSolarSailDynamics>};

constexpr FnSpec zoh_solar_sail_rhs_batch_spec{
    "zoh_solar_sail_rhs_batch",
    doc::zoh_solar_sail_rhs_batch,
    typed_body<models::zoh_solar_sail_rhs_batch_body, "NDArray[np.float64]">};

// Pontryagin entries: (state or states, optimality, parameters[, workers]);
// the state length or row width is checked, then the parameter-list length
// of the mode, then one core evaluation per state, at time 0.

namespace pontryagin {

// The state/costate derivatives, the minimizing control and the minimized
// Hamiltonian of a model.
struct Rhs {
    // The three core policies share the `of<M>(state, parameters)` shape, so `single` and `batch`
    // are written once and instantiated per policy and model.
    template <DynamicalModel M>
    static Result<PontryaginState> of(const PontryaginState& state, const ModelParameters<M>& parameters) {
        // Filled by the model's right-hand side, evaluated at time 0.0.
        PontryaginState out;
        ORVEX_CHECK(evaluate_rhs<M>(state, parameters, 0.0, out));
        return out;
    }
};
struct Control {
    template <DynamicalModel M>
    static Result<PontryaginControl> of(const PontryaginState& state, const ModelParameters<M>& parameters) {
        // The control is computed directly from the model from the same state and parameters.
        return M::control(state, parameters);
    }
};
struct Hamiltonian {
    template <DynamicalModel M>
    static Result<double> of(const PontryaginState& state, const ModelParameters<M>& parameters) {
        // The Hamiltonian is computed the same way and returns a single value.
        return M::hamiltonian(state, parameters);
    }
};

// (throttle, [d0, d1, d2], switching_function)
PyObject* result_to_py(const PontryaginControl& control) {
    // The control becomes a Python 3-tuple: throttle, direction list and switching function.
    return tuple_of({to_py(control.throttle), to_py(control.direction), to_py(control.switching_function)});
}
PyObject* result_to_py(const PontryaginState& derivatives) { return to_py(derivatives); }
PyObject* result_to_py(double value) { return to_py(value); }

// Overloads chosen by the batch value type: states become a 2-D array, scalars a 1-D array, and
// controls a list of tuples.
PyObject* batch_to_py(BatchVector<PontryaginState>&& rows) { return rows_to_array(std::move(rows)); }
PyObject* batch_to_py(BatchVector<double>&& values) { return values_to_array(std::move(values)); }
PyObject* batch_to_py(BatchVector<PontryaginControl>&& controls) {
    return batch_list_map(controls, [](const PontryaginControl& control) { return result_to_py(control); });
}

// pontryagin_<system>_<core>(state, optimality, parameters)
template <PontryaginSystem System, class Core>
PyObject* single(std::vector<double> values, OptimalityArg optimality, std::vector<double> parameters) {
    // `visit_optimality` picks the model for the given variant and instantiates the lambda with
    // it, so every check and evaluation below is specific to that model.
    return visit_optimality<System>(optimality, [&]<DynamicalModel M>() -> PyObject* {
        // The Pontryagin state has 14 entries; its length is checked before the parameters.
        auto state = fixed_row<14>(values, "state");
        if (!state.ok()) return raise(state.take_error());
        // The parameter list's length is checked against what the chosen model expects.
        auto list = pontryagin_parameters<M>(parameters);
        if (!list.ok()) return raise(list.take_error());
        auto result = Core::template of<M>(*state, *list);
        if (!result.ok()) return raise(result.take_error());
        return result_to_py(*result);
    });
}

// pontryagin_<system>_<core>_batch(states, optimality, parameters, workers=0)
template <PontryaginSystem System, class Core>
PyObject* batch(Array2 states, OptimalityArg optimality, std::vector<double> parameters, std::uint64_t workers) {
    return visit_optimality<System>(optimality, [&]<DynamicalModel M>() -> PyObject* {
        // The width is checked as 14 before the parameter list, matching the scalar order.
        auto rows = read_rows<14>(states, workers);
        if (!rows.ok()) return raise(rows.take_error());
        auto list = pontryagin_parameters<M>(parameters);
        if (!list.ok()) return raise(list.take_error());
        using Value = typename decltype(Core::template of<M>(PontryaginState{}, *list))::value_type;
        // The rows and the converted parameter list are ready before the lock is released; each
        // case reads only its own row.
        auto result = without_gil([&] {
            return batch_map<Value>(rows->size(), workers,
                                    [&](std::size_t i) { return Core::template of<M>((*rows)[i], *list); });
        });
        if (!result.ok()) return raise(result.take_error());
        return batch_to_py(std::move(result).value());
    });
}

}  // namespace pontryagin

// Binds `single` for one system and policy, with the given result annotation.
template <PontryaginSystem System, class Core, FixedString Result>
constexpr BodyRef pontryagin_body = typed_body<pontryagin::single<System, Core>, Result>;
// Binds `batch` the same way.
template <PontryaginSystem System, class Core, FixedString Result>
constexpr BodyRef pontryagin_batch_body = typed_body<pontryagin::batch<System, Core>, Result>;

// Short aliases for the two systems used in the specs below.
constexpr auto Cartesian = PontryaginSystem::Cartesian;
constexpr auto Equinoctial = PontryaginSystem::Equinoctial;

// Pontryagin specs: each system has rhs, control and Hamiltonian entries, each in a scalar and a
// batch form.
constexpr FnSpec pontryagin_cartesian_rhs_spec{
    "pontryagin_cartesian_rhs",
    doc::pontryagin_cartesian_rhs,
    pontryagin_body<Cartesian, pontryagin::Rhs, "list[float]">};

constexpr FnSpec pontryagin_cartesian_rhs_batch_spec{
    "pontryagin_cartesian_rhs_batch",
    doc::pontryagin_cartesian_rhs_batch,
    pontryagin_batch_body<Cartesian, pontryagin::Rhs, "NDArray[np.float64]">};

constexpr FnSpec pontryagin_equinoctial_rhs_spec{
    "pontryagin_equinoctial_rhs",
    doc::pontryagin_equinoctial_rhs,
    pontryagin_body<Equinoctial, pontryagin::Rhs, "list[float]">};

constexpr FnSpec pontryagin_equinoctial_rhs_batch_spec{
    "pontryagin_equinoctial_rhs_batch",
    doc::pontryagin_equinoctial_rhs_batch,
    pontryagin_batch_body<Equinoctial, pontryagin::Rhs, "NDArray[np.float64]">};

// The control entries return tuples (or a list of them) instead of arrays, since each control
// mixes scalars with a direction vector.
constexpr FnSpec pontryagin_cartesian_control_spec{
    "pontryagin_cartesian_control",
    doc::pontryagin_cartesian_control,
    pontryagin_body<Cartesian, pontryagin::Control, "tuple[float, list[float], float]">};

constexpr FnSpec pontryagin_cartesian_control_batch_spec{
    "pontryagin_cartesian_control_batch",
    doc::pontryagin_cartesian_control_batch,
    pontryagin_batch_body<Cartesian, pontryagin::Control, "list[tuple[float, list[float], float]]">};

constexpr FnSpec pontryagin_equinoctial_control_spec{
    "pontryagin_equinoctial_control",
    doc::pontryagin_equinoctial_control,
    pontryagin_body<Equinoctial, pontryagin::Control, "tuple[float, list[float], float]">};

constexpr FnSpec pontryagin_equinoctial_control_batch_spec{
    "pontryagin_equinoctial_control_batch",
    doc::pontryagin_equinoctial_control_batch,
    pontryagin_batch_body<Equinoctial, pontryagin::Control, "list[tuple[float, list[float], float]]">};

constexpr FnSpec pontryagin_cartesian_hamiltonian_spec{
    "pontryagin_cartesian_hamiltonian",
    doc::pontryagin_cartesian_hamiltonian,
    pontryagin_body<Cartesian, pontryagin::Hamiltonian, "float">};

constexpr FnSpec pontryagin_cartesian_hamiltonian_batch_spec{
    "pontryagin_cartesian_hamiltonian_batch",
    doc::pontryagin_cartesian_hamiltonian_batch,
    pontryagin_batch_body<Cartesian, pontryagin::Hamiltonian, "NDArray[np.float64]">};

constexpr FnSpec pontryagin_equinoctial_hamiltonian_spec{
    "pontryagin_equinoctial_hamiltonian",
    doc::pontryagin_equinoctial_hamiltonian,
    pontryagin_body<Equinoctial, pontryagin::Hamiltonian, "float">};

constexpr FnSpec pontryagin_equinoctial_hamiltonian_batch_spec{
    "pontryagin_equinoctial_hamiltonian_batch",
    doc::pontryagin_equinoctial_hamiltonian_batch,
    pontryagin_batch_body<Equinoctial, pontryagin::Hamiltonian, "NDArray[np.float64]">};

}  // namespace

// The static array is built on the first call, and the returned span stays valid for the life of
// the process.
std::span<PyMethodDef> dynamics_functions() {
    static PyMethodDef defs[] = {
        method_def<kepler_rhs_spec>(),
        method_def<kepler_rhs_batch_spec>(),
        method_def<cr3bp_rhs_spec>(),
        method_def<cr3bp_rhs_batch_spec>(),
        method_def<bcp_rhs_spec>(),
        method_def<bcp_rhs_batch_spec>(),
        method_def<cr3bp_effective_potential_spec>(),
        method_def<cr3bp_effective_potential_batch_spec>(),
        method_def<cr3bp_jacobi_constant_spec>(),
        method_def<cr3bp_jacobi_constant_batch_spec>(),
        method_def<zoh_kepler_rhs_spec>(),
        method_def<zoh_kepler_rhs_batch_spec>(),
        method_def<zoh_cr3bp_rhs_spec>(),
        method_def<zoh_cr3bp_rhs_batch_spec>(),
        method_def<zoh_equinoctial_rhs_spec>(),
        method_def<zoh_equinoctial_rhs_batch_spec>(),
        method_def<zoh_solar_sail_rhs_spec>(),
        method_def<zoh_solar_sail_rhs_batch_spec>(),
    };
    return defs;
}

// Method table for the Pontryagin entries, built on first call like the one above.
std::span<PyMethodDef> pontryagin_functions() {
    static PyMethodDef defs[] = {
        method_def<pontryagin_cartesian_rhs_spec>(),
        method_def<pontryagin_cartesian_rhs_batch_spec>(),
        method_def<pontryagin_equinoctial_rhs_spec>(),
        method_def<pontryagin_equinoctial_rhs_batch_spec>(),
        method_def<pontryagin_cartesian_control_spec>(),
        method_def<pontryagin_cartesian_control_batch_spec>(),
        method_def<pontryagin_equinoctial_control_spec>(),
        method_def<pontryagin_equinoctial_control_batch_spec>(),
        method_def<pontryagin_cartesian_hamiltonian_spec>(),
        method_def<pontryagin_cartesian_hamiltonian_batch_spec>(),
        method_def<pontryagin_equinoctial_hamiltonian_spec>(),
        method_def<pontryagin_equinoctial_hamiltonian_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
