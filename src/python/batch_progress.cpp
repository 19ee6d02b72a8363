// The hook behind orvex_native.batch_progress: the calling thread's progress
// callback, which the batches it runs report to (bind/batch_lock.hpp).
#include "registry.hpp"

#include "bind/bodies.hpp"

namespace orvex::py {

namespace {

// Any object, as given.
struct AnyObject {
    static constexpr const char* python_type = "Callable[[int, int], object] | None";
    PyObject* object = nullptr;
};

// Found by argument-dependent lookup from the binder.
bool convert(PyObject* o, AnyObject& out) {
    out.object = o;
    return true;
}

PyObject* batch_progress_hook(AnyObject callback) {
    PyObject* given = callback.object == Py_None ? nullptr : callback.object;
    if (given && !PyCallable_Check(given)) {
        PyErr_Format(PyExc_TypeError, "the progress callback must be callable or None, not '%s'",
                     Py_TYPE(given)->tp_name);
        return nullptr;
    }
    PyObject* before = swap_batch_progress(given);
    return before ? before : Py_NewRef(Py_None);
}

constexpr FnSpec batch_progress_hook_spec{
    "_batch_progress",
    "_batch_progress(callback)\n"
    "--\n"
    "\n"
    "Set the calling thread's progress callback (None: none); return the one it replaces.\n"
    "\n"
    "Private: use the context manager orvex_native.batch_progress.",
    typed_body<batch_progress_hook, "Callable[[int, int], object] | None">};

}  // namespace

std::span<PyMethodDef> private_functions() {
    static PyMethodDef defs[] = {
        method_def<batch_progress_hook_spec>(),
        entry_types_def(),
    };
    return defs;
}

}  // namespace orvex::py
