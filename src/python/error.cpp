// Exception classes of the module and the CoreError -> exception mapping.
#include "bind/batch_lock.hpp"
#include "bind/errors.hpp"

#include "bind/fault.hpp"
#include "docs/error.hpp"

namespace orvex::py {

namespace {

// One exception type, built lazily: its qualified name, its docstring and the cell that holds the
// type once it is made.
struct ExceptionClass {
    const char* qualified_name;
    const char* doc;
    OnceCell cell;
};

ExceptionClass orvex_error{"_orvex_native.OrvexError", doc::orvex_error_class, {}};
ExceptionClass convergence_error{"_orvex_native.ConvergenceError", doc::convergence_error_class, {}};
ExceptionClass singular_geometry_error{"_orvex_native.SingularGeometryError",
                                       doc::singular_geometry_error_class, {}};
ExceptionClass unsupported_capability_error{"_orvex_native.UnsupportedCapabilityError",
                                            doc::unsupported_capability_error_class, {}};
ExceptionClass integration_error{"_orvex_native.IntegrationError", doc::integration_error_class, {}};

// Resolves the base before creating the type, so asking for a subclass first also creates
// OrvexError. The resulting chain is RuntimeError, then OrvexError, then the four specific errors.
// A failure to create a type goes to fault_from_python_error.
PyObject* create(ExceptionClass& cls, PyObject* (*base)()) {
    return cls.cell.get([&]() -> PyObject* {
        PyObject* base_type = base();
        if (!base_type) return nullptr;
        Ref held = Ref::borrow(base_type);
        PyObject* created =
            PyErr_NewExceptionWithDoc(cls.qualified_name, cls.doc, held.get(), nullptr);
        if (!created) fault_from_python_error("Failed to initialize new exception type.");
        return created;
    });
}

// A function rather than a value, so RuntimeError fits the same base parameter that
// orvex_error_type fills for the other classes.
PyObject* runtime_error() { return PyExc_RuntimeError; }

}  // namespace

PyObject* orvex_error_type() { return create(orvex_error, runtime_error); }
PyObject* convergence_error_type() { return create(convergence_error, orvex_error_type); }
PyObject* singular_geometry_error_type() { return create(singular_geometry_error, orvex_error_type); }
PyObject* unsupported_capability_error_type() {
    return create(unsupported_capability_error, orvex_error_type);
}
PyObject* integration_error_type() { return create(integration_error, orvex_error_type); }

// Always returns null, so callers can write return raise(...) in any PyObject* function.
PyObject* raise(CoreError&& error) {
    // A batch stopped by its watch: the exception that stopped it (a signal
    // handler's, a progress callback's) is already set and is the call's.
    if (error.kind() == ErrorKind::Interrupted) {
        // raise_kept_interrupt may set the kept exception. Only if nothing is set after that does
        // a SystemError stand in, so the call never returns null without an error set.
        if (!PyErr_Occurred() && !raise_kept_interrupt()) {
            PyErr_SetString(PyExc_SystemError, "a batch was stopped without an exception");
        }
        return nullptr;
    }
    const std::string message = error.display();
    PyObject* cls = nullptr;
    switch (error.kind()) {
        case ErrorKind::Invalid:
        case ErrorKind::NonFinite:
        case ErrorKind::DimensionMismatch:
            cls = PyExc_ValueError;
            break;
        case ErrorKind::SingularGeometry:
            cls = singular_geometry_error_type();
            break;
        case ErrorKind::NotConverged:
            cls = convergence_error_type();
            break;
        case ErrorKind::Unsupported:
            cls = unsupported_capability_error_type();
            break;
        case ErrorKind::Overflow:
            cls = PyExc_OverflowError;
            break;
        case ErrorKind::Integration:
            cls = integration_error_type();
            break;
        case ErrorKind::DatasetUnavailable:
            cls = orvex_error_type();
            break;
        // Handled at the top already. The case is listed so the switch names every kind.
        case ErrorKind::Interrupted:
            break;
    }
    // A null class means creating the exception type failed, and no new error is set here.
    if (!cls) return nullptr;
    // Out of memory, the failed creation leaves MemoryError set: the call
    // raises that.
    Ref text(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
    if (text) PyErr_SetObject(cls, text.get());
    return nullptr;
}

}  // namespace orvex::py
