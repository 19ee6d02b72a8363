// The `events=` argument of the numerical propagations: its conversion into
// the core's event set, the bridge that evaluates Python event functions for
// a run, and the events found as Python objects.
//
// An event is either a mapping with a "kind" ("linear", "radial_velocity",
// "distance" or "function") and that kind's keys, or a callable g(t, state)
// whose optional attributes `terminal` and `direction` say the rest (as
// SciPy's solve_ivp reads its events).
#pragma once

#include "bind/convert.hpp"
#include "bind/ref.hpp"

#include "core/error.hpp"
#include "core/integration/events.hpp"

#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

namespace orvex::py {

// `events=None`: absent, or the events of a sequence.
struct EventsArg {
    static constexpr const char* python_type = "Sequence[_Event] | None";
    static constexpr bool takes_none = true;
    bool given = false;
    EventSet set;
    std::vector<Ref> functions;  // one per event: its Python function, or none
};
bool convert(PyObject* o, EventsArg& out, std::string_view name);

// Calls the Python event functions of one call (every case of a batch):
// each call takes the interpreter lock, and a function that raises has its
// exception kept for the case that called it, to be raised again with the
// lock held after the run.
class EventCalls {
public:
    EventCalls(const EventsArg& events, std::size_t cases);
    EventCalls(const EventCalls&) = delete;
    EventCalls& operator=(const EventCalls&) = delete;

    // The core's event set of case i: the specs, with this bridge as their function.
    EventSet for_case(std::size_t i) const;
    // With the lock held, for the error of case i: when one of its functions
    // raised, sets that exception again with a note naming the event and
    // time, and returns true.
    bool restore(std::size_t i, const CoreError& error);
    // For a batch's first error: when it is an event function's failure,
    // that of the first case whose function raised (the first failing case).
    bool restore_first(const CoreError& error);

private:
    struct Context {
        EventCalls* owner;
        std::size_t case_index;
    };
    static bool call(void* context, std::size_t index, double t, const double* state, std::size_t size, double& value);

    const EventsArg& events_;
    std::vector<Context> contexts_;
    std::vector<Ref> raised_;  // per case: the exception a function raised (values, 3.12 form)
};

// The `Events` type (borrowed), made when the module is first set up, and
// its addition to the module (not to `__all__`).
PyTypeObject* events_type_object();
bool add_events_type(PyObject* module);

// The crossings of one run as a list with one `Events` per given event (its
// times, states, matrices or None, and directions, in the run's order).
PyObject* events_to_py(const std::vector<EventRecord<std::array<double, 6>>>& records, std::size_t count);
PyObject* events_to_py(const std::vector<EventRecord<std::array<double, 7>>>& records, std::size_t count);
PyObject* events_to_py(const std::vector<EventRecord<std::array<double, 14>>>& records, std::size_t count);
PyObject* events_to_py(const std::vector<EventRecord<StmState>>& records, std::size_t count);

}  // namespace orvex::py
