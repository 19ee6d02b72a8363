/*
 * Defines the Trajectory struct-sequence type and the converters for `t_eval` arguments that feed
 * it. The convert overloads read evaluation times for one case or for a batch, leaving None as not
 * given. same_cases checks a per-case grid against the batch size. times_array and sampled_arrays
 * turn the stored times and samples into arrays, and new_trajectory packs five results into one
 * Trajectory. add_trajectory_type must run before new_trajectory, which reads the type from the
 * atomic pointer.
 */
#include "trajectory.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "bind/ref.hpp"
#include "docs/trajectory.hpp"

namespace orvex::py {

namespace {

// Made once, by the module's set-up (which the import lock serialises), and
// kept for the process like the module's other classes.
std::atomic<PyTypeObject*> trajectory_type{nullptr};

// The field order matches the slot order that new_trajectory fills: t, states, stms, events,
// final. The null entry ends the list.
PyStructSequence_Field trajectory_fields[] = {
    {"t", doc::trajectory_t},
    {"states", doc::trajectory_states},
    {"stms", doc::trajectory_stms},
    {"events", doc::trajectory_events},
    {"final", doc::trajectory_final},
    {nullptr, nullptr},
};

// All five fields are visible as tuple items.
PyStructSequence_Desc trajectory_desc = {
    "orvex_native.Trajectory",
    doc::trajectory,
    trajectory_fields,
    5,
};

// The times of a one-dimensional array, copied (at once where they lie side by side).
// An aligned array's are copied straight in, with no zeroing first.
std::vector<double> values_of(const Array1& a) {
    // A stride of exactly one double means the elements lie side by side.
    const bool side_by_side = a.strides[0] == static_cast<Py_ssize_t>(sizeof(double));
    // The data must also be aligned before it is read through a double pointer; otherwise
    // copy_values copies element by element.
    if (side_by_side && reinterpret_cast<std::uintptr_t>(a.data) % alignof(double) == 0) {
        const auto* first = reinterpret_cast<const double*>(a.data);
        return std::vector<double>(first, first + a.rows());
    }
    std::vector<double> out(a.rows());
    copy_values(a, out.data());
    return out;
}

}  // namespace

// None leaves `out` as it was, with `given` unset.
bool convert(PyObject* o, EvaluationTimesArg& out, std::string_view name) {
    if (o == Py_None) return true;
    double* times = nullptr;
    Ref array(new_float64_copy(o, name, &times, &out.times.size_));
    // On failure `out` is not modified, and false is returned.
    if (!array) return false;
    out.given = true;
    out.times.array_ = std::move(array);
    out.times.data_ = times;
    return true;
}

bool convert(PyObject* o, BatchEvaluationTimesArg& out, std::string_view name) {
    if (o == Py_None) return true;
    Array2 a;
    if (!convert(o, a, name)) return false;
    // A two-dimensional array gives one grid per case, flattened row by row: with count 3, a.at(1,
    // 2) lands at times[5].
    if (a.ndim == 2 && a.data) {
        out.given = true;
        out.per_case = true;
        out.rows = a.rows();
        out.count = static_cast<std::size_t>(a.shape[1]);
        out.times.resize(out.rows * out.count);
        for (std::size_t i = 0; i < out.rows; ++i) {
            for (std::size_t k = 0; k < out.count; ++k) out.times[i * out.count + k] = a.at(i, k);
        }
        return true;
    }
    // A one-dimensional array is one grid shared by every case, so `per_case` stays false.
    if (a.ndim == 1) {
        Array1 one;
        if (!convert(a.object.get(), one, name)) return false;
        out.given = true;
        out.times = values_of(one);
        out.count = out.times.size();
        return true;
    }
    // Any other shape raises ValueError with the expected shapes named.
    const std::string message = shape_error(name, "(K,) or (N, K)", a.object.get()).display();
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

Status same_cases(const BatchEvaluationTimesArg& t_eval, std::size_t n, std::string_view other) {
    // A shared grid fits any batch. A per-case grid must have n rows: n = 4 against shape (3, 10)
    // reports "(4, K) … got shape (3, 10)".
    if (!t_eval.per_case || t_eval.rows == n) return ok_status();
    std::string message = "t_eval: expected an array of shape (K,) or (" + std::to_string(n) + ", K) to match ";
    message.append(other).append(", got shape (").append(std::to_string(t_eval.rows)).append(", ");
    message.append(std::to_string(t_eval.count)).append(")");
    return CoreError::dimension_mismatch(std::move(message));
}

// Null until add_trajectory_type has stored the type.
PyTypeObject* trajectory_type_object() { return trajectory_type.load(std::memory_order_acquire); }

bool add_trajectory_type(PyObject* module) {
    return add_struct_sequence_type(module, "Trajectory", trajectory_desc, trajectory_type);
}

// Takes ownership of all five references. They are wrapped before any check, so if one is null the
// others are released.
PyObject* new_trajectory(PyObject* t, PyObject* states, PyObject* stms, PyObject* events, PyObject* final) {
    Ref items[] = {Ref(t), Ref(states), Ref(stms), Ref(events), Ref(final)};
    for (const Ref& item : items) {
        if (!item) return nullptr;
    }
    Ref out(PyStructSequence_New(trajectory_type_object()));
    if (!out) return nullptr;
    // PyStructSequence_SetItem steals its reference, hence the release.
    for (Py_ssize_t i = 0; i < 5; ++i) PyStructSequence_SetItem(out.get(), i, items[i].release());
    return out.release();
}

PyObject* times_array(const std::vector<double>& times) {
    return new_array_copy(times.data(), ItemType::Float64, {static_cast<Py_ssize_t>(times.size())});
}

PyObject* times_array(const BatchEvaluationTimesArg& t_eval) {
    if (!t_eval.per_case) return times_array(t_eval.times);
    return new_array_copy(t_eval.times.data(), ItemType::Float64,
                          {static_cast<Py_ssize_t>(t_eval.rows), static_cast<Py_ssize_t>(t_eval.count)});
}

// Splits each sample into its six state values and 36 sensitivities.
SampledArrays sampled_arrays(BatchVector<StmState>&& samples, std::size_t cases, std::size_t count, bool batch) {
    BatchVector<std::array<double, 6>> states(samples.size());
    BatchVector<std::array<double, 36>> stms(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        states[i] = samples[i].state;
        stms[i] = samples[i].sensitivities;
    }
    // Frees the samples before the arrays are built, so both copies are not held at once.
    samples = {};
    const auto n = static_cast<Py_ssize_t>(cases), k = static_cast<Py_ssize_t>(count);
    // A batch gives shape (n, k, 6), a single case (k, 6).
    PyObject* state_array = batch ? new_array(std::move(states), {n, k, 6}) : new_array(std::move(states), {k, 6});
    if (!state_array) return {nullptr, nullptr};
    // If this allocation fails, the null stms is returned beside state_array; new_trajectory then
    // rejects it and drops state_array.
    PyObject* stm_array = batch ? new_array(std::move(stms), {n, k, 6, 6}) : new_array(std::move(stms), {k, 6, 6});
    return {state_array, stm_array};
}

}  // namespace orvex::py
