// The module's exception classes and the mapping of CoreError onto them.
#pragma once

#include "ref.hpp"

#include "core/error.hpp"

namespace orvex::py {

// Process-wide exception classes, created on first use (borrowed references;
// null with the Python error set if creation failed).
PyObject* orvex_error_type();
PyObject* convergence_error_type();
PyObject* singular_geometry_error_type();
PyObject* unsupported_capability_error_type();
PyObject* integration_error_type();

// Sets the Python exception for a CoreError: the mapped class with the
// display text as its single argument. Always returns null, so a body can
// `return raise(std::move(error));`.
PyObject* raise(CoreError&& error);
inline PyObject* raise(const CoreError& error) { return raise(CoreError(error)); }

}  // namespace orvex::py
