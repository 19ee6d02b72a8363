/*
 * Builds each class's type object from its static ClassSpec with PyType_FromSpec, then fills in
 * its class attributes. get builds the type and publishes it with a compare-exchange, then runs
 * set_class_attrs until the attributes are done; get_or_fault turns a failure into an internal
 * fault. set_class_attrs makes every value before setting any, and records threads that are
 * part-way through, so that a reentrant request from the same thread gets the bare type. Each
 * failure is rewrapped as RuntimeError, with the original exception as its cause.
 */
#include "types.hpp"

#include <algorithm>
#include <string>

namespace orvex::py {

namespace {

// Wraps the current exception in RuntimeError(message) with it as the cause.
void wrap_current_error(const std::string& message) {
    // The original must be taken off first because PyErr_SetString replaces the error indicator;
    // the new error is then fetched back so that it can be normalised and given the cause.
    PyObject* value = take_current_exception();
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
    PyObject *type2 = nullptr, *value2 = nullptr, *tb2 = nullptr;
    PyErr_Fetch(&type2, &value2, &tb2);
    PyErr_NormalizeException(&type2, &value2, &tb2);
    if (value && value2) {
        PyException_SetCause(value2, value);  // steals value
        value = nullptr;
    }
    // Releases the original only when no cause took it, that is, when either value is null.
    Py_XDECREF(value);
    PyErr_Restore(type2, value2, tb2);
}

}  // namespace

// Slots go in this order: the doc when it is non-empty, the spec's own slots, methods and getsets
// when present, then base, dealloc and the zero terminator that PyType_FromSpec requires.
PyTypeObject* TypeCell::build(const ClassSpec& spec) {
    std::vector<PyType_Slot> slots;
    if (spec.doc && spec.doc[0]) slots.push_back({Py_tp_doc, const_cast<char*>(spec.doc)});
    bool has_new = false;
    for (const PyType_Slot& s : spec.slots) {
        has_new = has_new || s.slot == Py_tp_new;
        slots.push_back(s);
    }
    if (!spec.methods.empty()) slots.push_back({Py_tp_methods, spec.methods.data()});
    if (!spec.properties.empty()) slots.push_back({Py_tp_getset, spec.properties.data()});
    slots.push_back({Py_tp_base, &PyBaseObject_Type});
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(spec.dealloc)});
    slots.push_back({0, nullptr});

    // With module null, a class named Epoch becomes orvex_native.Epoch.
    const std::string full_name =
        std::string(spec.module ? spec.module : "orvex_native") + "." + spec.name;
    PyType_Spec type_spec{};
    type_spec.name = full_name.c_str();
    type_spec.basicsize = spec.basicsize;
    type_spec.itemsize = 0;
    // Without a Py_tp_new slot the class cannot be instantiated from Python; Py_TPFLAGS_BASETYPE
    // is never set, so no class can be subclassed.
    type_spec.flags = has_new ? Py_TPFLAGS_DEFAULT
                              : (Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION);
    type_spec.slots = slots.data();
    return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
}

bool TypeCell::set_class_attrs(PyTypeObject* type, const ClassSpec& spec) {
    const auto self_id = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex_);
        if (std::find(initialising_.begin(), initialising_.end(), self_id) != initialising_.end()) {
            // A class attribute asking for its own class while it makes a
            // variant object: hand out the type without its attributes.
            return true;
        }
        initialising_.push_back(self_id);
    }
    auto forget_self = [&] {
        std::lock_guard lock(mutex_);
        std::erase(initialising_, self_id);
    };
    // All values are made before any is set, so a failed value leaves the type with none of them.
    std::vector<std::pair<const char*, Ref>> values;
    for (const ClassAttr& attr : spec.class_attrs) {
        Ref value(attr.make());
        if (!value) {
            forget_self();
            wrap_current_error(std::string("An error occurred while initializing `") + spec.name + "." +
                               attr.name + "`");
            return false;
        }
        values.emplace_back(attr.name, std::move(value));
    }
    // Another thread may have finished while this one made its values; its attributes stay and
    // these are dropped.
    if (attrs_done_.load(std::memory_order_acquire)) {
        forget_self();
        return true;
    }
    for (auto& [name, value] : values) {
        if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), name, value.get()) < 0) {
            forget_self();
            wrap_current_error(std::string("An error occurred while initializing `") + spec.name +
                               ".__dict__`");
            return false;
        }
    }
    PyType_Modified(type);
    std::lock_guard lock(mutex_);
    // Clears every thread's entry, not only this one's; other threads still making values then see
    // attrs_done_ and discard theirs.
    initialising_.clear();
    attrs_done_.store(true, std::memory_order_release);
    return true;
}

PyTypeObject* TypeCell::get(const ClassSpec& spec) {
    PyTypeObject* type = type_.load(std::memory_order_acquire);
    if (!type) {
        PyTypeObject* built = build(spec);
        if (!built) {
            wrap_current_error(std::string("An error occurred while initializing class ") + spec.name);
            return nullptr;
        }
        PyTypeObject* expected = nullptr;
        // Two threads may both build: the first store wins, the loser releases its own copy, and
        // the stored type is never replaced.
        if (type_.compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
            type = built;  // kept for the rest of the process
        } else {
            Py_DECREF(built);
            type = expected;
        }
    }
    // While attrs_done_ is unset, each call retries set_class_attrs, so a failing attribute keeps
    // the stored type reported as a failure.
    if (spec.class_attrs.empty() || attrs_done_.load(std::memory_order_acquire)) return type;
    if (!set_class_attrs(type, spec)) {
        wrap_current_error(std::string("An error occurred while initializing class ") + spec.name);
        return nullptr;
    }
    return type;
}

PyTypeObject* TypeCell::get_or_fault(const ClassSpec& spec) {
    PyTypeObject* type = get(spec);
    if (!type) {
        // Reporting the error as unraisable clears it before InternalFault is thrown.
        PyErr_WriteUnraisable(nullptr);
        throw InternalFault(std::string("failed to create type object for `") + spec.name + "`");
    }
    return type;
}

}  // namespace orvex::py
