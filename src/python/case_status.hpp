// The module's `CaseStatus` enumeration (case_status.cpp).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace orvex::py {

// The class, made on first use; null with a Python error set on failure.
PyObject* case_status_type();

}  // namespace orvex::py
