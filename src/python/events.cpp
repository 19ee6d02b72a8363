/*
 * Reads the events= argument of the numerical propagations into the core's event specs and their
 * Python functions, calls those functions back for each case of a run, and turns the recorded
 * crossings into Python Events values. convert walks the sequence, reads each dict through
 * read_mapping and each callable through read_callable, and appends the spec and function in step,
 * so index k of both lists is event k. EventCalls gives each case a Context pointing back to
 * itself. Its static call takes the interpreter lock, calls the event's function with (t, state
 * array) and keeps the first exception of each case. restore and restore_first raise that
 * exception again after the run.
 */
#include "events.hpp"

#include "bind/numpy_bridge.hpp"
#include "docs/events.hpp"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace orvex::py {

namespace {

// Prefixes the event's position, giving for example "events[2]: 'radius' must be positive". It
// returns false so readers can return it directly.
bool fail(PyObject* exception, std::size_t index, const std::string& text) {
    const std::string message = "events[" + std::to_string(index) + "]: " + text;
    PyErr_SetString(exception, message.c_str());
    return false;
}

// A float, or fails with the conversion's error noted with the event.
bool read_float(PyObject* o, double& out, std::size_t index, const char* key) {
    // -1.0 is also a real value, so only a set error means failure. The note is added to the
    // conversion's own error rather than replacing it.
    out = PyFloat_AsDouble(o);
    if (out == -1.0 && PyErr_Occurred()) {
        const std::string note = "while processing events[" + std::to_string(index) + "]['" + key + "']";
        add_note_to_current(note.c_str());
        return false;
    }
    // NaN and both infinities are refused after a successful conversion.
    if (!std::isfinite(out)) return fail(PyExc_ValueError, index, std::string("'") + key + "' must be finite");
    return true;
}

// most is an upper bound. A nonzero exact also requires that count: point passes 3 and 3, while
// coefficients passes 0 and accepts up to MAXIMUM_EVENT_STATE. Slots of out beyond the values
// given are left as they were.
bool read_floats(PyObject* o, double* out, std::size_t most, std::size_t exact, std::size_t index, const char* key) {
    std::vector<double> values;
    if (!convert(o, values, key)) return false;
    if (values.size() > most || (exact != 0 && values.size() != exact)) {
        return fail(PyExc_ValueError, index,
                    std::string("'") + key + "' must hold " + (exact ? "" : "at most ") +
                        std::to_string(exact ? exact : most) + " values, got " + std::to_string(values.size()));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) return fail(PyExc_ValueError, index, std::string("'") + key + "' must be finite");
        out[i] = values[i];
    }
    return true;
}

// A direction: a number (its sign, as SciPy reads it) or "rising", "falling", "either".
bool read_direction(PyObject* o, EventDirection& out, std::size_t index) {
    if (PyUnicode_Check(o)) {
        const char* text = PyUnicode_AsUTF8(o);
        // A null return from PyUnicode_AsUTF8 has already set an error, which is passed on
        // unchanged.
        if (!text) return false;
        if (std::strcmp(text, "rising") == 0) out = EventDirection::Rising;
        else if (std::strcmp(text, "falling") == 0) out = EventDirection::Falling;
        else if (std::strcmp(text, "either") == 0) out = EventDirection::Either;
        else return fail(PyExc_ValueError, index, "direction must be 'rising', 'falling', 'either' or a number");
        return true;
    }
    double d;
    if (!read_float(o, d, index, "direction")) return false;
    // Only the sign counts: 2.5 is rising, -1 is falling, and 0 or -0.0 is either. NaN cannot get
    // here because read_float refuses it.
    out = d > 0.0 ? EventDirection::Rising : (d < 0.0 ? EventDirection::Falling : EventDirection::Either);
    return true;
}

// terminal: False/0 (recorded), True (the first crossing) or a count n >= 1.
bool read_terminal(PyObject* o, std::uint64_t& out, std::size_t index) {
    // Checked before the integer path because bool is a subclass of int. True is 1, meaning the
    // first crossing, and False is 0.
    if (PyBool_Check(o)) {
        out = o == Py_True ? 1 : 0;
        return true;
    }
    if (PyFloat_Check(o)) {
        // SciPy accepts a float flag; a whole one counts as its value.
        const double d = PyFloat_AsDouble(o);
        // Only whole, non-negative floats below 1e18, which fit uint64, are accepted. 2.0 gives 2,
        // while 1.5, -1.0 and NaN, which fails every comparison, are refused.
        if (!(d >= 0.0 && d == std::floor(d) && d < 1e18)) {
            return fail(PyExc_ValueError, index, "terminal must be a bool or a count of crossings");
        }
        out = static_cast<std::uint64_t>(d);
        return true;
    }
    // A negative or non-integer value leaves an error set. It is cleared and replaced by the
    // event's own ValueError.
    const unsigned long long n = PyLong_AsUnsignedLongLong(o);
    if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        return fail(PyExc_ValueError, index, "terminal must be a bool or a count of crossings");
    }
    out = n;
    return true;
}

bool read_mapping(PyObject* o, EventSpec& spec, Ref& function, std::size_t index) {
    // The kind is read first because it decides which of the other keys are allowed.
    PyObject* kind = PyDict_GetItemString(o, "kind");
    if (!kind || !PyUnicode_Check(kind)) return fail(PyExc_ValueError, index, "a mapping event needs a str 'kind'");
    const std::string_view k = PyUnicode_AsUTF8(kind);
    if (k == "linear") spec.kind = EventKind::Linear;
    else if (k == "radial_velocity") spec.kind = EventKind::RadialVelocity;
    else if (k == "distance") spec.kind = EventKind::Distance;
    else if (k == "function") spec.kind = EventKind::Function;
    else return fail(PyExc_ValueError, index, "unknown kind '" + std::string(k) +
                                              "' (expected 'linear', 'radial_velocity', 'distance' or 'function')");
    // Records whether radius was given, so the check after the loop can require it for distance
    // events.
    bool radius = false;
    PyObject *key, *value;
    Py_ssize_t position = 0;
    // Visits every key. kind is skipped because it was read above, and any key not allowed for the
    // kind fails with that key's name.
    while (PyDict_Next(o, &position, &key, &value)) {
        if (!PyUnicode_Check(key)) return fail(PyExc_ValueError, index, "keys must be str");
        const std::string_view name = PyUnicode_AsUTF8(key);
        const bool linear = spec.kind == EventKind::Linear, point = spec.kind == EventKind::RadialVelocity ||
                                                                     spec.kind == EventKind::Distance;
        bool ok;
        if (name == "kind") continue;
        else if (name == "direction") ok = read_direction(value, spec.direction, index);
        else if (name == "terminal") ok = read_terminal(value, spec.terminal, index);
        else if (linear && name == "coefficients")
            ok = read_floats(value, spec.coefficients.data(), MAXIMUM_EVENT_STATE, 0, index, "coefficients");
        else if (linear && name == "time_coefficient") ok = read_float(value, spec.time_coefficient, index, "time_coefficient");
        else if (linear && name == "constant") ok = read_float(value, spec.constant, index, "constant");
        else if (point && name == "point") ok = read_floats(value, spec.point.data(), 3, 3, index, "point");
        else if (spec.kind == EventKind::Distance && name == "radius") {
            double r;
            ok = read_float(value, r, index, "radius");
            if (ok && !(r > 0.0)) return fail(PyExc_ValueError, index, "'radius' must be positive");
            // The radius is stored negated in constant, so a radius of 7000 gives constant -7000.
            spec.constant = -r;
            radius = true;
        } else if (spec.kind == EventKind::Function && name == "function") {
            if (!PyCallable_Check(value)) return fail(PyExc_TypeError, index, "'function' must be callable");
            // Kept in function, which convert pushes alongside this spec.
            function = Ref::borrow(value);
            ok = true;
        } else {
            return fail(PyExc_ValueError, index,
                        "unexpected key '" + std::string(name) + "' for a '" + std::string(k) + "' event");
        }
        if (!ok) return false;
    }
    // Keys a kind requires are checked only after every key has been read.
    if (spec.kind == EventKind::Distance && !radius) return fail(PyExc_ValueError, index, "a distance event needs 'radius'");
    if (spec.kind == EventKind::Function && !function) {
        return fail(PyExc_ValueError, index, "a function event needs 'function'");
    }
    return true;
}

// A callable with SciPy's optional attributes.
bool read_callable(PyObject* o, EventSpec& spec, Ref& function, std::size_t index) {
    // A missing attribute leaves the default, because only AttributeError is cleared. Any other
    // error from the attribute lookup fails the event.
    spec.kind = EventKind::Function;
    function = Ref::borrow(o);
    for (const char* attribute : {"terminal", "direction"}) {
        Ref value(PyObject_GetAttrString(o, attribute));
        if (!value) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
            PyErr_Clear();
            continue;
        }
        // The first letter tells the two attribute names apart.
        const bool ok = attribute[0] == 't' ? read_terminal(value.get(), spec.terminal, index)
                                            : read_direction(value.get(), spec.direction, index);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool convert(PyObject* o, EventsArg& out, std::string_view) {
    // None leaves given false and the event set empty.
    if (o == Py_None) return true;
    out.given = true;
    // A lone str, dict or callable is refused up front, though a str or dict could otherwise be
    // walked as a sequence.
    if (PyUnicode_Check(o) || PyDict_Check(o) || PyCallable_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "events must be a sequence of events (mappings or callables)");
        return false;
    }
    std::size_t index = 0;
    // index counts the events read so far and appears in every message. An event that is not a
    // function pushes an empty Ref, which keeps functions aligned with specs.
    return for_each_sequence_item(o, [&](PyObject* item) {
        EventSpec spec;
        Ref function;
        bool ok;
        if (PyDict_Check(item)) ok = read_mapping(item, spec, function, index);
        else if (PyCallable_Check(item)) ok = read_callable(item, spec, function, index);
        else ok = fail(PyExc_TypeError, index, "an event is a dict with a 'kind' or a callable g(t, state)");
        if (!ok) return false;
        out.set.specs.push_back(spec);
        out.functions.push_back(std::move(function));
        ++index;
        return true;
    });
}

// One Context per case, holding this bridge and the case's index, and one empty exception slot per
// case. The vector is not resized afterwards, so the context addresses handed out by for_case stay
// valid.
EventCalls::EventCalls(const EventsArg& events, std::size_t cases) : events_(events), contexts_(cases), raised_(cases) {
    for (std::size_t i = 0; i < cases; ++i) contexts_[i] = {this, i};
}

// Each case gets its own copy of the specs. The function's context points into contexts_, so this
// EventCalls must outlive the run.
EventSet EventCalls::for_case(std::size_t i) const {
    EventSet set;
    set.specs = events_.set.specs;
    set.function = {&EventCalls::call, const_cast<Context*>(&contexts_[i])};
    return set;
}

bool EventCalls::call(void* context, std::size_t index, double t, const double* state, std::size_t size,
                      double& value) {
    const Context& c = *static_cast<const Context*>(context);
    // The run may call this without the interpreter lock, so the lock is taken for the whole
    // Python call.
    PyGILState_STATE lock = PyGILState_Ensure();
    bool ok = false;
    {
        Ref time(PyFloat_FromDouble(t));
        Ref array(time ? new_array_copy(state, ItemType::Float64, {static_cast<Py_ssize_t>(size)}) : nullptr);
        Ref result(array ? PyObject_CallFunctionObjArgs(c.owner->events_.functions[index].get(), time.get(),
                                                        array.get(), nullptr)
                         : nullptr);
        if (result) {
            value = PyFloat_AsDouble(result.get());
            ok = !(value == -1.0 && PyErr_Occurred());
        }
        // Only the first exception of each case is kept. The clear leaves no error set when the
        // lock is released, and the false return tells the core that the function failed.
        if (!ok && !c.owner->raised_[c.case_index]) c.owner->raised_[c.case_index] = Ref(take_current_exception());
        PyErr_Clear();
    }
    PyGILState_Release(lock);
    return ok;
}

bool EventCalls::restore_first(const CoreError& error) {
    // Only the tracker reports "event k failed at t = ...", and only after a
    // function raised in that case; the batch's first failing case is then
    // the first case that kept an exception.
    if (error.kind() != ErrorKind::Integration || error.text().rfind("event ", 0) != 0 ||
        error.text().find(" failed at t = ") == std::string::npos) {
        return false;
    }
    // Scans the cases in index order, so the lowest case holding an exception is the one raised.
    for (std::size_t i = 0; i < raised_.size(); ++i) {
        if (raised_[i]) return restore(i, error);
    }
    return false;
}

bool EventCalls::restore(std::size_t i, const CoreError& error) {
    // release takes the exception out of its slot, so a second restore for the same case returns
    // false.
    if (i >= raised_.size() || !raised_[i]) return false;
    PyObject* exception = raised_[i].release();
    // PyErr_Restore steals all three references. The type is given a new reference, and
    // PyException_GetTraceback returns a new one.
    PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(exception))), exception,
                  PyException_GetTraceback(exception));
    const std::string note = error.display();
    add_note_to_current(note.c_str());
    return true;
}

namespace {

// Written when the module sets the type up, and read with acquire ordering in events_type_object.
std::atomic<PyTypeObject*> events_type{nullptr};

PyStructSequence_Field events_fields[] = {
    {"t", doc::events_t},
    {"states", doc::events_states},
    {"stms", doc::events_stms},
    {"directions", doc::events_directions},
    {nullptr, nullptr},
};

// All four fields are visible in the sequence.
PyStructSequence_Desc events_desc = {"orvex_native.Events", doc::events, events_fields, 4};

template <class State>
PyObject* one_event(const std::vector<EventRecord<State>>& records, std::size_t event) {
    // with_stm is true when State is not the plain array, as for StmState. Only then are the 36
    // sensitivities of each record gathered.
    constexpr std::size_t n = ModelPart<State>::size;
    constexpr bool with_stm = !std::is_same_v<State, std::array<double, n>>;
    std::vector<double> t, states, stms;
    std::vector<std::int8_t> directions;
    // Keeps only the records of this event, in the run's order. Three crossings of a 6-value state
    // give t of shape (3,) and states of shape (3, 6).
    for (const auto& r : records) {
        if (r.event != event) continue;
        t.push_back(r.time);
        const double* x = ModelPart<State>::values(r.state);
        states.insert(states.end(), x, x + n);
        if constexpr (with_stm) stms.insert(stms.end(), r.state.sensitivities.begin(), r.state.sensitivities.end());
        // Stored as +1 for rising and -1 for any other direction.
        directions.push_back(r.direction == EventDirection::Rising ? 1 : -1);
    }
    const auto m = static_cast<Py_ssize_t>(t.size());
    Ref items[4] = {
        Ref(new_array_copy(t.data(), ItemType::Float64, {m})),
        Ref(new_array_copy(states.data(), ItemType::Float64, {m, static_cast<Py_ssize_t>(n)})),
        Ref(with_stm ? new_array_copy(stms.data(), ItemType::Float64, {m, 6, 6}) : Py_NewRef(Py_None)),
        Ref(new_array_copy(directions.data(), ItemType::Int8, {m})),
    };
    // All four items are built before any is checked, so a failure returns null and the Refs free
    // the items that were made.
    for (const Ref& item : items) {
        if (!item) return nullptr;
    }
    Ref out(PyStructSequence_New(events_type_object()));
    if (!out) return nullptr;
    // PyStructSequence_SetItem steals the reference, hence release.
    for (Py_ssize_t i = 0; i < 4; ++i) PyStructSequence_SetItem(out.get(), i, items[i].release());
    return out.release();
}

template <class State>
PyObject* all_events(const std::vector<EventRecord<State>>& records, std::size_t count) {
    // Every event index below count gets an entry, even one with no crossings, which gives arrays
    // of length zero.
    Ref list(PyList_New(static_cast<Py_ssize_t>(count)));
    if (!list) return nullptr;
    for (std::size_t e = 0; e < count; ++e) {
        PyObject* item = one_event(records, e);
        if (!item) return nullptr;
        // PyList_SET_ITEM steals item. On a later failure, dropping the list frees the items
        // already set.
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(e), item);
    }
    return list.release();
}

}  // namespace

PyTypeObject* events_type_object() { return events_type.load(std::memory_order_acquire); }

bool add_events_type(PyObject* module) { return add_struct_sequence_type(module, "Events", events_desc, events_type); }

// One overload per state type the core records. All four share the template above.
PyObject* events_to_py(const std::vector<EventRecord<std::array<double, 6>>>& records, std::size_t count) {
    return all_events(records, count);
}
PyObject* events_to_py(const std::vector<EventRecord<std::array<double, 7>>>& records, std::size_t count) {
    return all_events(records, count);
}
PyObject* events_to_py(const std::vector<EventRecord<std::array<double, 14>>>& records, std::size_t count) {
    return all_events(records, count);
}
PyObject* events_to_py(const std::vector<EventRecord<StmState>>& records, std::size_t count) {
    return all_events(records, count);
}

}  // namespace orvex::py
