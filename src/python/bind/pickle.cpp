/*
 * Builds the (callable, args) pair that __reduce__ returns, taking ownership of args first so that
 * it is released on every failure path.
 */
#include "pickle.hpp"

namespace orvex::py {

PyObject* reduce_to(PyTypeObject* type, const char* factory, PyObject* args) {
    Ref arguments(args);
    if (!arguments) return nullptr;
    PyObject* cls = reinterpret_cast<PyObject*>(type);
    Ref callable = factory ? Ref(PyObject_GetAttrString(cls, factory)) : Ref::borrow(cls);
    if (!callable) return nullptr;
    return PyTuple_Pack(2, callable.get(), arguments.get());
}

}  // namespace orvex::py
