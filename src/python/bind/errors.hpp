// The module's exception classes and the mapping of CoreError onto them.
#pragma once

#include "ref.hpp"

#include "core/error.hpp"

namespace orvex::py {

// Process-wide exception classes (borrowed references). The module's exec
// makes them all, so that raising one never needs memory it may not get; a
// class still missing is made on use (null with the Python error set if that
// fails).
PyObject* orvex_error_type();
PyObject* convergence_error_type();
PyObject* singular_geometry_error_type();
PyObject* unsupported_capability_error_type();
PyObject* integration_error_type();

// Sets the Python exception for a CoreError: the mapped class with the
// display text as its single argument, or MemoryError when the interpreter
// cannot make that text. Always returns null, so a body can
// `return raise(std::move(error));`.
PyObject* raise(CoreError&& error);
inline PyObject* raise(const CoreError& error) { return raise(CoreError(error)); }

}  // namespace orvex::py
