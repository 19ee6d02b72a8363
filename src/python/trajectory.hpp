// Trajectories from the numerical propagations: the `t_eval` arguments, the
// `Trajectory` result and the arrays of sampled states.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "bind/errors.hpp"
#include "bind/numpy_bridge.hpp"
#include "bind/ref.hpp"
#include "core/batch.hpp"
#include "core/batch_status.hpp"
#include "core/batch_storage.hpp"
#include "core/integration/augmented_state.hpp"

namespace orvex::py {

struct EvaluationTimesArg;

// The times of a scalar propagation's `t_eval`, copied once into the array
// that its Trajectory returns as `t` (no times without `t_eval`).
class EvaluationTimes {
public:
    const double* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    operator std::span<const double>() const noexcept { return {data_, size_}; }
    // A new reference to the array of the times.
    PyObject* array() const { return Py_XNewRef(array_.get()); }

private:
    friend bool convert(PyObject* o, EvaluationTimesArg& out, std::string_view name);
    Ref array_;
    const double* data_ = nullptr;
    std::size_t size_ = 0;
};

// A scalar propagation's `t_eval=None`: absent, or the times of a
// one-dimensional array-like.
struct EvaluationTimesArg {
    static constexpr const char* python_type = "_RealArray1D | None";
    static constexpr bool takes_none = true;
    bool given = false;
    EvaluationTimes times;
};
bool convert(PyObject* o, EvaluationTimesArg& out, std::string_view name);

// A batch's `t_eval=None`: absent, the times of every case (shape (K,)) or
// one row of times per case (shape (N, K)).
struct BatchEvaluationTimesArg {
    static constexpr const char* python_type = "_RealArray1D | _RealArray2D | None";
    static constexpr bool takes_none = true;
    bool given = false;
    bool per_case = false;
    std::size_t rows = 0;   // N when per case
    std::size_t count = 0;  // K
    std::vector<double> times;

    std::span<const double> row(std::size_t i) const {
        return {times.data() + (per_case ? i * count : 0), count};
    }
};
bool convert(PyObject* o, BatchEvaluationTimesArg& out, std::string_view name);
// An error unless a per-case `t_eval` has one row per case.
Status same_cases(const BatchEvaluationTimesArg& t_eval, std::size_t n, std::string_view other);

// The `Trajectory` type (borrowed), made when the module is first set up.
PyTypeObject* trajectory_type_object();
// Adds `Trajectory` to the module (not to `__all__`).
bool add_trajectory_type(PyObject* module);

// A new Trajectory(t, states, stms, events, final); steals every reference,
// and a null one fails it (its error set).
PyObject* new_trajectory(PyObject* t, PyObject* states, PyObject* stms, PyObject* events, PyObject* final);

// The times as an array: (K,), or (N, K) for a batch's rows.
PyObject* times_array(const std::vector<double>& times);
inline PyObject* times_array(const EvaluationTimes& times) { return times.array(); }
PyObject* times_array(const BatchEvaluationTimesArg& t_eval);

// Sampled states as arrays of shape (lead..., K, width) and, for states with
// the transition matrix, (lead..., K, 6, 6); `lead` is empty for one case,
// {N} for a batch. Plain states give None for the matrices.
struct SampledArrays {
    PyObject* states = nullptr;
    PyObject* stms = nullptr;
};
template <std::size_t W>
SampledArrays sampled_arrays(BatchVector<std::array<double, W>>&& samples, std::size_t cases, std::size_t count,
                             bool batch) {
    const auto n = static_cast<Py_ssize_t>(cases), k = static_cast<Py_ssize_t>(count), w = static_cast<Py_ssize_t>(W);
    PyObject* states = batch ? new_array(std::move(samples), {n, k, w}) : new_array(std::move(samples), {k, w});
    return {states, Py_NewRef(Py_None)};
}
SampledArrays sampled_arrays(BatchVector<StmState>&& samples, std::size_t cases, std::size_t count, bool batch);

// After a batch that took a status request: the K samples of each refused
// case NaN.
template <class State>
void fill_refused_samples(BatchVector<State>& samples, std::size_t count) {
    const StatusRequest* request = status_request();
    if (!request || !request->taken()) return;
    const auto& codes = request->codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) continue;
        for (std::size_t k = 0; k < count; ++k) fill_refused(samples[i * count + k]);
    }
}

// The width of a plain state (an array of doubles); 0 for any other.
namespace detail {
template <class T>
inline constexpr std::size_t plain_width = 0;  // not a plain state
template <std::size_t W>
inline constexpr std::size_t plain_width<std::array<double, W>> = W;
}  // namespace detail

// One case given `t_eval`: `run(times, out)` -> Result<final value> samples
// the run into out[0 .. K) without the interpreter lock; then the
// Trajectory, `final` being `final_to_python(value)`, the call's result
// without `t_eval`. Plain states are sampled straight into the array of
// the result.
template <class State, class Run, class FinalToPython>
PyObject* sampled_call(const EvaluationTimes& times, Run&& run, FinalToPython&& final_to_python) {
    const std::size_t k = times.size();
    if constexpr (constexpr std::size_t width = detail::plain_width<State>; width > 0) {
        void* items = nullptr;
        Ref states(new_empty_array(ItemType::Float64,
                                   {static_cast<Py_ssize_t>(k), static_cast<Py_ssize_t>(width)},
                                   &items));
        if (!states) return nullptr;
        auto result = without_gil([&] { return run(std::span<const double>(times), static_cast<State*>(items)); });
        if (!result.ok()) return raise(result.take_error());
        PyObject* final = final_to_python(*result);
        return new_trajectory(times.array(), states.release(), Py_NewRef(Py_None), Py_NewRef(Py_None), final);
    } else {
        BatchVector<State> samples(k);
        auto result = without_gil([&] { return run(std::span<const double>(times), samples.data()); });
        if (!result.ok()) return raise(result.take_error());
        Ref final(final_to_python(*result));
        if (!final) return nullptr;
        SampledArrays arrays = sampled_arrays(std::move(samples), 1, k, false);
        return new_trajectory(times.array(), arrays.states, arrays.stms, Py_NewRef(Py_None), final.release());
    }
}

// A batch of n cases given `t_eval`: case i samples its run at t_eval.row(i)
// into its K slots, `sampled_case(i, times, out)` -> Result<Value>, under
// the batch rule (batch_map: its status request, its first failure); a
// refused case's samples NaN. `gather(values)` makes the final results
// without the lock, `to_python(gathered)` their object, the call's result
// without `t_eval`.
template <class Value, class State, class Case, class Gather, class ToPython>
PyObject* sampled_batch(std::size_t n, std::uint64_t workers, const BatchEvaluationTimesArg& t_eval,
                        std::string_view cases_name, Case&& sampled_case, Gather&& gather, ToPython&& to_python) {
    if (auto same = same_cases(t_eval, n, cases_name); !same.ok()) return raise(same.take_error());
    const std::size_t k = t_eval.count;
    BatchVector<State> samples(n * k);
    auto result = without_gil([&]() -> Result<decltype(gather(BatchVector<Value>{}))> {
        ORVEX_TRY(auto values, batch_map<Value>(n, workers, [&](std::size_t i) {
            return sampled_case(i, t_eval.row(i), samples.data() + i * k);
        }));
        fill_refused_samples(samples, k);
        return gather(std::move(values));
    });
    if (!result.ok()) return raise(result.take_error());
    Ref final(to_python(std::move(result).value()));
    if (!final) return nullptr;
    Ref t(times_array(t_eval));
    if (!t) return nullptr;
    SampledArrays arrays = sampled_arrays(std::move(samples), n, k, true);
    return new_trajectory(t.release(), arrays.states, arrays.stms, Py_NewRef(Py_None), final.release());
}

}  // namespace orvex::py
