// Internal faults at the Python boundary.
//
// A body reports a broken internal invariant by throwing (InternalFault or any
// other C++ exception). The entry guards turn std::bad_alloc into MemoryError
// and every other escaping exception into the fault exception, a class derived
// from BaseException so that ordinary `except Exception` handlers do not
// swallow it. If even that fails the process aborts: a crash with a clear
// message beats unwinding through the interpreter.
//
// One unwind is let through everywhere: a thread that re-takes the
// interpreter lock while the interpreter is finalising is ended by the
// interpreter with a forced unwind. It must pass every frame of ours up to
// the interpreter's own (never swallowed, never stopped by a `noexcept`
// frame), or the process aborts. The entry guards and everything that may
// re-take the lock are therefore not `noexcept`.
#pragma once

#include <exception>

#include "batch_lock.hpp"
#include "ref.hpp"
#include "core/memory.hpp"

#include <cxxabi.h>

#include <new>
#include <stdexcept>
#include <string>

namespace orvex::py {

class InternalFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the fault exception class ("_orvex_native.InternalFault", not
// exported), once per process: the module's exec does it before anything
// that may fault, so that raising it never needs memory it may not get.
// False, with the Python error set, when it cannot be made.
bool make_fault_type();

// The fault exception class; null only before make_fault_type succeeded.
PyObject* fault_type() noexcept;

// Raises the fault exception with `text` (MemoryError instead when the
// message cannot be made); aborts if the class was never made.
void raise_fault(const char* text);

// Prints "uncaught panic at ffi boundary" and aborts.
[[noreturn]] void abort_at_boundary() noexcept;

// Whether the exception being handled is not a C++ exception: the forced
// unwind of a thread ended at interpreter exit is such a one (so is any
// other foreign unwind). Every `catch (...)` rethrows it. Tested this way,
// not with a handler for abi::__forced_unwind, which binds a reference to
// an object that does not exist. std::current_exception() is empty exactly
// for a foreign exception (the runtime cannot share one); the type query is
// not usable here, since for a foreign exception it reads a header that the
// exception does not have.
inline bool foreign_exception() { return !std::current_exception(); }

// Maps the exception in flight to a Python exception. Call from a catch block.
void raise_current_exception();

// Runs f (returning PyObject* or an int status) and converts any escaping
// C++ exception into a Python exception; returns null / -1 then. A forced
// unwind passes. Every entry from the interpreter comes through here, so this
// is where a thread takes the storage it needs to throw, on its first entry
// (a check of the thread's mark on every later one): when it cannot, memory
// is out and the entry raises MemoryError before any of our code runs.
template <class F>
auto guard(F&& f) -> decltype(f()) {
    if (prepare_thread_storage()) [[likely]] {
        try {
            auto result = f();
            // A signal handler raised while the body held the lock for a long
            // copy: its exception is the call's, whatever the body gave.
            if (interrupt_kept()) [[unlikely]] {
                if constexpr (std::is_pointer_v<decltype(f())>) Py_XDECREF(result);
                raise_kept_interrupt();
            } else {
                return result;
            }
        } catch (...) {
            if (foreign_exception()) throw;
            raise_current_exception();
        }
    } else {
        PyErr_NoMemory();
    }
    if constexpr (std::is_pointer_v<decltype(f())>) {
        return nullptr;
    } else {
        return -1;
    }
}

// For slots that cannot report an error (deallocation): a fault is written as
// unraisable and goes no further.
template <class F>
void guard_unraisable(F&& f, PyObject* context) {
    try {
        f();
    } catch (...) {
        if (foreign_exception()) throw;
        raise_current_exception();
        PyErr_WriteUnraisable(context);
    }
}

// Turns the current Python error into an internal fault whose text is
// `prefix` followed by the description of that error.
[[noreturn]] void fault_from_python_error(const char* prefix);

}  // namespace orvex::py
