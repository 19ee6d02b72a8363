/*
 * Binds the analytic two-body propagators and their state transition matrices to Python. Each
 * entry is an FnSpec whose typed body converts the arguments, checks lengths, runs the core
 * function, and turns its Result into a Python object or a raised error. Scalar bodies take one
 * six-element state. Batch bodies read an (N, 6) states array with one duration per row, then
 * release the interpreter lock for the work. The plain batch propagators overwrite the copied rows
 * through a BatchKernel over ranges; the matrix batch and the grid collect their results with
 * batch_map or batch_for_each.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/propagation.hpp"
#include "bind/numpy_bridge.hpp"

#include "core/astro/propagation/keplerian.hpp"
#include "core/astro/propagation/lagrangian.hpp"
#include "core/astro/propagation/stm.hpp"
#include "core/astro/propagation/universal.hpp"
#include "core/batch.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// The per-case signature shared by the three analytic propagators.
using Propagator = Result<CartesianState> (*)(const CartesianState&, double, double);
// A batch kernel: replaces rows [begin, end) by their final states and
// records the failures.
using BatchKernel = void (*)(std::span<CartesianState>, std::span<const double>, std::size_t, std::size_t, double,
                             FirstError&);

// Adapts a per-case Propagator into a BatchKernel. A row whose case fails keeps its initial state,
// and the failure is handed to `errors` under its row index.
template <Propagator Core>
void propagate_each_in_place(std::span<CartesianState> rows, std::span<const double> durations, std::size_t begin,
                             std::size_t end, double mu, FirstError& errors) {
    for (std::size_t i = begin; i < end; ++i) {
        // rows[i] is paired with durations[i], so `durations` must reach at least `end`.
        auto result = Core(rows[i], durations[i], mu);
        if (result.ok()) {
            rows[i] = *result;
        } else {
            errors.record(i, result.take_error());
        }
    }
}

// --- Batch drivers: pure C++, run with the interpreter lock released ---------

// Every grid point is propagated from the state at the grid's first entry.
Result<BatchVector<CartesianState>> batch_driver_propagate_lagrangian_grid(
    const CartesianState& state, const std::vector<double>& grid, std::uint64_t workers, double mu) {
    // Returns before grid[0] is read, which would be out of range on an empty grid.
    if (grid.empty()) return BatchVector<CartesianState>{};
    // Durations are offsets from the first entry: a grid {10, 15, 40} propagates by 0, 5 and 30,
    // so point 0 reproduces the state.
    const double t0 = grid[0];
    // Sized up front so each index writes only its own slot out[i], and no worker grows the
    // vector.
    BatchVector<CartesianState> out(grid.size());
    // A failing status from batch_for_each is checked here, so `out` is returned only when the
    // loop succeeded.
    ORVEX_CHECK(batch_for_each(grid.size(), workers, [&](std::size_t i) {
        return two_body_final_state_to(state, grid[i] - t0, mu, out[i]);
    }));
    return out;
}

// --- Bodies ------------------------------------------------------------------

// The state rows and one duration per row, or the pending error: six columns
// first, then the count of durations.
struct StatesAndTimes {
    Rows<6> states;
    std::vector<double> durations;
};
// Width is checked first (read_rows<6>), then the row counts; durations are read only after both
// checks pass.
Result<StatesAndTimes> read_state_and_time_arrays(const Array2& states, const Array1& times,
                                                  std::uint64_t workers) {
    auto rows = read_rows<6>(states, workers);
    if (!rows.ok()) return rows.take_error();
    ORVEX_CHECK(same_rows_as(states, times));
    // The rows are moved out of their Result instead of copied.
    return StatesAndTimes{std::move(rows).value(), read_values(times, workers)};
}

// core(state, duration) for every row under the batch rule; the row counts
// were matched when the arrays were read. Runs with the lock released.
template <class T, class F>
Result<BatchVector<T>> per_state(const StatesAndTimes& rows, std::uint64_t workers, F&& core) {
    // Indexes both vectors by the same i, which relies on the row counts matched in
    // read_state_and_time_arrays.
    return batch_map<T>(rows.states.size(), workers,
                        [&](std::size_t i) { return core(rows.states[i], rows.durations[i]); });
}

// Bodies are typed: every argument is converted before a state's length or an
// array's width is checked.

template <Propagator Core>
PyObject* propagate_scalar(std::vector<double> state, double time, double mu) {
    // A list whose length is not six becomes an error naming `state`, raised before the core
    // function runs.
    auto row = fixed_row<6>(state, "state");
    if (!row.ok()) return raise(row.take_error());
    // `ret` turns the core's Result into the Python return value or a raised error.
    return ret(Core(*row, time, mu));
}

// Each case overwrites its own copied row with its final state, and the rows
// become the result array: no second buffer of the batch's size to fault in.
template <BatchKernel Kernel>
PyObject* run_propagation_batch(Array2 states, Array1 times, double mu, std::uint64_t workers) {
    auto rows = read_state_and_time_arrays(states, times, workers);
    if (!rows.ok()) return raise(rows.take_error());
    // The kernel runs over index ranges without the lock. `rows` belongs to this frame, so it
    // outlives every worker.
    auto status = without_gil([&] {
        return batch_over_ranges(rows->states.size(), workers,
                                 [&](std::size_t begin, std::size_t end, FirstError& errors) {
                                     Kernel(rows->states, rows->durations, begin, end, mu, errors);
                                 });
    });
    if (!status.ok()) return raise(status.take_error());
    // Runs after the lock is held again and before the rows are handed to the result array.
    fill_refused(rows->states.data());
    return rows_to_array(std::move(rows->states));
}

// One core call gives both the final state and the 6×6 matrix, returned together as a tuple.
PyObject* propagate_lagrangian_with_stm_body(std::vector<double> state, double time, double mu) {
    auto row = fixed_row<6>(state, "state");
    if (!row.ok()) return raise(row.take_error());
    auto result = state_transition_matrix_lagrangian(*row, time, mu);
    if (!result.ok()) return raise(result.take_error());
    return tuple_of({to_py(result->final_state), matrix_to_py(result->stm.data(), 6, 6)});
}

// Same core call as above; only the matrix is returned and the final state is dropped.
PyObject* state_transition_matrix_lagrangian_body(std::vector<double> state, double time, double mu) {
    auto row = fixed_row<6>(state, "state");
    if (!row.ok()) return raise(row.take_error());
    auto result = state_transition_matrix_lagrangian(*row, time, mu);
    if (!result.ok()) return raise(result.take_error());
    return matrix_to_py(result->stm.data(), 6, 6);
}

// Needs both end states. Initial is checked before final, so a caller with both wrong sees the
// `initial_state` error.
PyObject* state_transition_matrix_reynolds_body(std::vector<double> initial_values,
                                                std::vector<double> final_values, double time, double mu) {
    auto initial_state = fixed_row<6>(initial_values, "initial_state");
    if (!initial_state.ok()) return raise(initial_state.take_error());
    auto final_state = fixed_row<6>(final_values, "final_state");
    if (!final_state.ok()) return raise(final_state.take_error());
    auto result = state_transition_matrix_reynolds(initial_state.value(), final_state.value(), time, mu);
    if (!result.ok()) return raise(result.take_error());
    return matrix_to_py(result->data(), 6, 6);
}

// Each row yields a LagrangianStm. The states and matrices are then split into two vectors, still
// inside the lock-free section.
PyObject* propagate_lagrangian_with_stm_batch_body(Array2 states, Array1 times, double mu,
                                                   std::uint64_t workers) {
    auto rows = read_state_and_time_arrays(states, times, workers);
    if (!rows.ok()) return raise(rows.take_error());
    BatchVector<CartesianState> final_states;
    BatchVector<Matrix6x6> matrices;
    // A batch_map failure returns before any split, leaving both output vectors empty.
    auto status = without_gil([&]() -> Status {
        auto result = per_state<LagrangianStm>(*rows, workers, [&](const CartesianState& state, double duration) {
            return state_transition_matrix_lagrangian(state, duration, mu);
        });
        if (!result.ok()) return result.take_error();
        // Reserving the full count means the push_back calls below never reallocate.
        final_states.reserve(result->size());
        matrices.reserve(result->size());
        for (const LagrangianStm& item : result.value()) {
            final_states.push_back(item.final_state);
            matrices.push_back(item.stm);
        }
        return ok_status();
    });
    if (!status.ok()) return raise(status.take_error());
    // The two arrays share the row order of the input: final states as rows of six, matrices as
    // 6×6 blocks.
    return tuple_of({rows_to_array(std::move(final_states)), matrices_to_array<6, 6>(std::move(matrices))});
}

// Propagates one state to every time of the grid; the times are copied into a vector before the
// lock is released.
PyObject* propagate_lagrangian_grid_body(std::vector<double> values, Array1 time_grid, double mu,
                                         std::uint64_t workers) {
    auto state = fixed_row<6>(values, "state");
    if (!state.ok()) return raise(state.take_error());
    const std::vector<double> grid = read_values(time_grid);
    auto result = without_gil(
        [&] { return batch_driver_propagate_lagrangian_grid(state.value(), grid, workers, mu); });
    if (!result.ok()) return raise(result.take_error());
    return rows_to_array(std::move(result).value());
}

// Each spec pairs a Python name and docstring with a typed body and the annotation string of its
// return.
constexpr FnSpec propagate_lagrangian_spec{
    "propagate_lagrangian",
    doc::propagate_lagrangian,
    typed_body<propagate_scalar<two_body_final_state>, "list[float]">};

constexpr FnSpec propagate_universal_spec{
    "propagate_universal",
    doc::propagate_universal,
    typed_body<propagate_scalar<propagate_universal>, "list[float]">};

constexpr FnSpec propagate_keplerian_spec{
    "propagate_keplerian",
    doc::propagate_keplerian,
    typed_body<propagate_scalar<propagate_keplerian>, "list[float]">};

constexpr FnSpec propagate_lagrangian_with_stm_spec{
    "propagate_lagrangian_with_stm",
    doc::propagate_lagrangian_with_stm,
    typed_body<propagate_lagrangian_with_stm_body, "tuple[list[float], list[list[float]]]">};

constexpr FnSpec state_transition_matrix_lagrangian_spec{
    "state_transition_matrix_lagrangian",
    doc::state_transition_matrix_lagrangian,
    typed_body<state_transition_matrix_lagrangian_body, "list[list[float]]">};

constexpr FnSpec state_transition_matrix_reynolds_spec{
    "state_transition_matrix_reynolds",
    doc::state_transition_matrix_reynolds,
    typed_body<state_transition_matrix_reynolds_body, "list[list[float]]">};

// The Lagrangian and universal batches use dedicated in-place kernels. The Keplerian batch below
// wraps its scalar core with propagate_each_in_place.
constexpr FnSpec propagate_lagrangian_batch_spec{
    "propagate_lagrangian_batch",
    doc::propagate_lagrangian_batch,
    typed_body<run_propagation_batch<two_body_final_states_in_place>, "NDArray[np.float64]">};

constexpr FnSpec propagate_universal_batch_spec{
    "propagate_universal_batch",
    doc::propagate_universal_batch,
    typed_body<run_propagation_batch<propagate_universal_in_place>, "NDArray[np.float64]">};

constexpr FnSpec propagate_keplerian_batch_spec{
    "propagate_keplerian_batch",
    doc::propagate_keplerian_batch,
    typed_body<run_propagation_batch<propagate_each_in_place<propagate_keplerian>>, "NDArray[np.float64]">};

constexpr FnSpec propagate_lagrangian_with_stm_batch_spec{
    "propagate_lagrangian_with_stm_batch",
    doc::propagate_lagrangian_with_stm_batch,
    typed_body<propagate_lagrangian_with_stm_batch_body, "tuple[NDArray[np.float64], NDArray[np.float64]]">};

constexpr FnSpec propagate_lagrangian_grid_spec{
    "propagate_lagrangian_grid",
    doc::propagate_lagrangian_grid,
    typed_body<propagate_lagrangian_grid_body, "NDArray[np.float64]">};

}  // namespace

std::span<PyMethodDef> propagation_functions() {
    // Static, so the table lives for the whole process and the returned span stays valid.
    static PyMethodDef defs[] = {
        method_def<propagate_lagrangian_spec>(),
        method_def<propagate_universal_spec>(),
        method_def<propagate_keplerian_spec>(),
        method_def<propagate_lagrangian_with_stm_spec>(),
        method_def<state_transition_matrix_lagrangian_spec>(),
        method_def<state_transition_matrix_reynolds_spec>(),
        method_def<propagate_lagrangian_batch_spec>(),
        method_def<propagate_universal_batch_spec>(),
        method_def<propagate_keplerian_batch_spec>(),
        method_def<propagate_lagrangian_with_stm_batch_spec>(),
        method_def<propagate_lagrangian_grid_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
