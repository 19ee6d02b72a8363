// The method tables of each area, in the order in which the module start-up
// adds them. Each table is static data living for the whole process.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <span>

namespace orvex::py {

std::span<PyMethodDef> time_scale_functions();
std::span<PyMethodDef> stumpff_functions();
std::span<PyMethodDef> kepler_equation_functions();
std::span<PyMethodDef> vector_functions();
std::span<PyMethodDef> dynamics_functions();
std::span<PyMethodDef> pontryagin_functions();
std::span<PyMethodDef> schedule_propagation_functions();
std::span<PyMethodDef> numerical_propagation_functions();
std::span<PyMethodDef> pontryagin_propagation_functions();
std::span<PyMethodDef> element_functions();
std::span<PyMethodDef> mission_functions();
std::span<PyMethodDef> propagation_functions();
std::span<PyMethodDef> anomaly_functions();
std::span<PyMethodDef> lambert_scan_functions();
// Functions of the module that the package uses and `__all__` does not list.
std::span<PyMethodDef> private_functions();

}  // namespace orvex::py
