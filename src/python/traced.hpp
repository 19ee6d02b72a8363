// Calls given `events=` (and perhaps `t_eval=`): one case or a batch run
// with their events recorded, and the Trajectory built from them.
#pragma once

#include "events.hpp"
#include "trajectory.hpp"

#include "core/batch.hpp"
#include "core/batch_status.hpp"
#include "core/integration/events.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace orvex::py {

// One case: `run(times, out, events, records)` -> Result<final value> without
// the interpreter lock (times empty without `t_eval`); then the Trajectory
// with its events, `final` being `final_to_python(value)`.
template <class State, class Run, class FinalToPython>
PyObject* traced_call(const EvaluationTimesArg& t_eval, const EventsArg& events, Run&& run,
                      FinalToPython&& final_to_python) {
    EventCalls calls(events, 1);
    const EventSet set = calls.for_case(0);
    std::vector<EventRecord<State>> records;
    const std::size_t k = t_eval.times.size();
    BatchVector<State> samples(k);
    auto result = without_gil([&] { return run(std::span<const double>(t_eval.times), samples.data(), set, records); });
    if (!result.ok()) {
        if (calls.restore(0, result.error())) return nullptr;
        return raise(result.take_error());
    }
    Ref final(final_to_python(*result));
    if (!final) return nullptr;
    Ref found(events_to_py(records, events.set.specs.size()));
    if (!found) return nullptr;
    if (!t_eval.given) {
        return new_trajectory(Py_NewRef(Py_None), Py_NewRef(Py_None), Py_NewRef(Py_None), found.release(),
                              final.release());
    }
    Ref t(times_array(t_eval.times));
    if (!t) return nullptr;
    SampledArrays arrays = sampled_arrays(std::move(samples), 1, k, false);
    return new_trajectory(t.release(), arrays.states, arrays.stms, found.release(), final.release());
}

// A batch of n cases: case i runs `traced_case(i, times, out, events, records)`
// -> Result<Value> under the batch rule (its status request, its first
// failure); then `gather`, `to_python` as for sampled_batch, and per case the
// list of its events (None for a refused case).
template <class Value, class State, class Case, class Gather, class ToPython>
PyObject* traced_batch(std::size_t n, std::uint64_t workers, const BatchEvaluationTimesArg& t_eval,
                       const EventsArg& events, std::string_view cases_name, Case&& traced_case, Gather&& gather,
                       ToPython&& to_python) {
    if (auto same = same_cases(t_eval, n, cases_name); !same.ok()) return raise(same.take_error());
    const std::size_t k = t_eval.given ? t_eval.count : 0;
    BatchVector<State> samples(n * k);
    std::vector<std::vector<EventRecord<State>>> records(n);
    EventCalls calls(events, n);
    auto result = without_gil([&]() -> Result<decltype(gather(BatchVector<Value>{}))> {
        ORVEX_TRY(auto values, batch_map<Value>(n, workers, [&](std::size_t i) {
            const EventSet set = calls.for_case(i);
            return traced_case(i, t_eval.given ? t_eval.row(i) : std::span<const double>(), samples.data() + i * k,
                               set, records[i]);
        }));
        if (k != 0) fill_refused_samples(samples, k);
        return gather(std::move(values));
    });
    if (!result.ok()) {
        if (calls.restore_first(result.error())) return nullptr;
        return raise(result.take_error());
    }
    Ref final(to_python(std::move(result).value()));
    if (!final) return nullptr;
    const StatusRequest* request = status_request();
    const bool statuses = request && request->taken();
    Ref found(PyList_New(static_cast<Py_ssize_t>(n)));
    if (!found) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* item = statuses && request->codes()[i] != 0 ? Py_NewRef(Py_None)
                                                              : events_to_py(records[i], events.set.specs.size());
        if (!item) return nullptr;
        PyList_SET_ITEM(found.get(), static_cast<Py_ssize_t>(i), item);
    }
    if (!t_eval.given) {
        return new_trajectory(Py_NewRef(Py_None), Py_NewRef(Py_None), Py_NewRef(Py_None), found.release(),
                              final.release());
    }
    Ref t(times_array(t_eval));
    if (!t) return nullptr;
    SampledArrays arrays = sampled_arrays(std::move(samples), n, k, true);
    return new_trajectory(t.release(), arrays.states, arrays.stms, found.release(), final.release());
}

}  // namespace orvex::py
