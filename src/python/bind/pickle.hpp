// Pickling and copying. An instance pickles as a call of its class's
// constructor or one of its factories on plain arguments (or, where no public
// one rebuilds the record bit for bit, of a private one that checks every
// field as strictly), so that loading a pickle runs the very checks the
// constructors run: a pickle is input like any other. Instances are
// immutable: a copy, shallow or deep, is a new instance holding a copy of
// the record (records share nothing that can change).
//
// Each class lists the three entries in its method table:
//     method_def<reduce_spec<my_reduce>>(FLAGS_NOARG_METHOD),
//     method_def<copy_spec<Record>>(FLAGS_NOARG_METHOD),
//     method_def<deepcopy_spec<Record>>(FLAGS_METHOD),
#pragma once

#include "bodies.hpp"
#include "types.hpp"

namespace orvex::py {

// What __reduce__ returns: (callable, args), the callable being the class
// itself (`factory` null) or its attribute `factory`. Steals `args`, which
// may be null (then the result is null, its error set).
PyObject* reduce_to(PyTypeObject* type, const char* factory, PyObject* args);

// An argument taken as it is, borrowed for the call.
struct AnyObject {
    static constexpr const char* python_type = "Any";
    PyObject* object = nullptr;
};
inline bool convert(PyObject* o, AnyObject& out) {
    out.object = o;
    return true;
}

template <class T>
PyObject* copy_instance(PyObject* self) {
    return new_instance(Py_TYPE(self), T(record<T>(self)));
}

// The memo is not needed: a record holds no Python object.
template <class T>
PyObject* deepcopy_instance(Call& call, AnyObject) {
    return copy_instance<T>(call.self());
}

template <auto Reduce>
inline constexpr NoArgSpec reduce_spec{"__reduce__", "__reduce__($self)\n--\n\nHelper for pickle.",
                                              typed_body<Reduce, "tuple[Any, ...]">};

template <class T>
inline constexpr NoArgSpec copy_spec{
    "__copy__", "__copy__($self)\n--\n\nReturn a new instance equal to this one.",
    typed_body<copy_instance<T>, "Self">};

template <class T>
inline constexpr FnSpec deepcopy_spec{"__deepcopy__",
                                      "__deepcopy__($self, memo)\n--\n\nReturn a new instance equal to this one.",
                                      typed_body<deepcopy_instance<T>, "Self">};

}  // namespace orvex::py
