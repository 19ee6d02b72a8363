// The type builder: every class of the module is described once, statically,
// and built with PyType_FromSpec on first use. Type objects are process-wide:
// built without waiting for other threads, the first one stored wins, and a
// failed build is retried on the next request.
//
// Instances hold their C++ record inline after the object header; they are
// immutable, have no instance dictionary and no weak-reference list, and no
// class can be subclassed.
#pragma once

#include "entry.hpp"

#include <atomic>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <vector>

namespace orvex::py {

// A class attribute whose value is made on first initialisation of the class.
struct ClassAttr {
    const char* name;
    PyObject* (*make)();  // new reference, or null with an exception set
};

// A read-only property; the closure of its getter.
struct PropertySpec {
    const char* name;
    const char* doc;
    NoArgBodyRef body;
};
template <const PropertySpec& S>
struct PropertyTypes {
    ORVEX_ENTRY_TYPES(nullptr, nullptr, nullptr, &S, {no_parameters, S.body.result});
};
template <const PropertySpec& S>
PyGetSetDef property_def() {
    static_cast<void>(PropertyTypes<S>::linked);
    return {S.name, property_entry, nullptr, S.doc, const_cast<PropertySpec*>(&S)};
}

struct ClassSpec {
    const char* name;
    const char* module;  // null: qualified under the package, "orvex_native", which re-exports every class
    const char* doc;
    int basicsize;
    destructor dealloc;
    std::span<PyMethodDef> methods;
    std::span<PyGetSetDef> properties;
    std::span<PyType_Slot> slots;  // the class's own slots, without tp_doc/base/dealloc
    std::span<const ClassAttr> class_attrs;
};

// The process-wide state of one class.
class TypeCell {
public:
    // The type object (borrowed), or null with an exception set.
    PyTypeObject* get(const ClassSpec& spec);
    // The type object for use inside a body: a failure to build it is an
    // internal fault.
    PyTypeObject* get_or_fault(const ClassSpec& spec);

private:
    PyTypeObject* build(const ClassSpec& spec);
    bool set_class_attrs(PyTypeObject* type, const ClassSpec& spec);

    std::atomic<PyTypeObject*> type_{nullptr};
    std::atomic<bool> attrs_done_{false};
    std::mutex mutex_;
    std::vector<std::thread::id> initialising_;
};

// An instance holding a record of type T inline.
template <class T>
struct Instance {
    PyObject_HEAD
    T value;
};

template <class T>
T& record(PyObject* self) {
    return reinterpret_cast<Instance<T>*>(self)->value;
}

template <class T>
void dealloc_instance(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    guard_unraisable([&] { std::destroy_at(&record<T>(self)); }, self);
    type->tp_free(self);
    Py_DECREF(type);
}

// A new instance of `type` holding `value`.
template <class T>
PyObject* new_instance(PyTypeObject* type, T&& value) {
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) return nullptr;
    ::new (&record<std::decay_t<T>>(self)) std::decay_t<T>(std::forward<T>(value));
    return self;
}

// Whether `o` is an instance of `type` (exact type first, then subtype).
inline bool is_instance(PyObject* o, PyTypeObject* type) {
    return Py_TYPE(o) == type || PyType_IsSubtype(Py_TYPE(o), type);
}

template <class T>
constexpr int instance_size() {
    return static_cast<int>(sizeof(Instance<T>));
}

}  // namespace orvex::py
