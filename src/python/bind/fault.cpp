/*
 * Makes the InternalFault exception class, a BaseException subclass, once, and converts failures
 * at the native boundary into it: C++ exceptions in flight become Python errors, and a pending
 * Python error becomes a thrown InternalFault. raise_fault needs make_fault_type to have succeeded
 * first.
 */
#include "fault.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace orvex::py {

namespace {
OnceCell fault_cell;
}

bool make_fault_type() {
    return fault_cell.get([] {
        return PyErr_NewExceptionWithDoc(
            "_orvex_native.InternalFault",
            "An internal invariant of the native core was broken; this is a bug in orvex_native.",
            PyExc_BaseException, nullptr);
    }) != nullptr;
}

PyObject* fault_type() noexcept { return fault_cell.peek(); }

void abort_at_boundary() noexcept {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::fflush(stderr);
    std::abort();
}

// With no fault class there is no exception to set, so the process aborts rather than return with
// no error.
void raise_fault(const char* text) {
    PyObject* type = fault_type();
    if (!type) abort_at_boundary();
    PyErr_SetString(type, text);
}

// Must run inside a catch handler, since the bare throw rethrows the exception in flight.
void raise_current_exception() {
    if (foreign_exception()) throw;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        raise_fault(e.what());
    } catch (...) {
        raise_fault("internal fault of unknown kind");
    }
}

void fault_from_python_error(const char* prefix) {
    std::string text(prefix);
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (value || type) {
        Ref shown(PyObject_Str(value ? value : type));
        if (shown) {
            const char* s = PyUnicode_AsUTF8(shown.get());
            if (s) {
                text.append(" ").append(s);
            }
        }
        // Drops any error that str() or UTF-8 conversion raised, leaving the prefix as the whole
        // text.
        PyErr_Clear();
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
    throw InternalFault(text);
}

}  // namespace orvex::py
