// The module's classes, grouped by where the start-up adds them.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <span>

namespace orvex::py {

struct ClassEntry {
    const char* name;
    PyTypeObject* (*getter)();  // borrowed; null with an exception set on failure
};

// Type-object getters: borrowed, process-wide; null with an exception set
// if the class cannot be built.
PyTypeObject* epoch_type_object();
PyTypeObject* zoh_model_type_object();
PyTypeObject* sims_flanagan_leg_type_object();
PyTypeObject* sims_flanagan_alpha_leg_type_object();
PyTypeObject* zoh_leg_type_object();
PyTypeObject* lambert_problem_type_object();
PyTypeObject* lambert_solution_type_object();
PyTypeObject* optimality_type_object();
PyTypeObject* planet_type_object();

// An argument that must be an Optimality instance (an int is refused with
// TypeError); holds its variant number, 0 for Mass and 1 for Time.
struct OptimalityArg {
    static constexpr const char* python_type = "Optimality";
    int variant = 0;
};
bool convert(PyObject* o, OptimalityArg& out);

// An argument that must be a ZohModel instance (an int is refused with
// TypeError); holds its variant number 0..3.
struct ZohModelArg {
    static constexpr const char* python_type = "ZohModel";
    int variant = 0;
};
bool convert(PyObject* o, ZohModelArg& out);
// The cached ZohModel object of a variant 0..3 (new reference).
PyObject* zoh_model_object(int variant);

// SimsFlanaganLeg, SimsFlanaganAlphaLeg, ZohModel, ZohLeg, Optimality.
std::span<const ClassEntry> low_thrust_classes();
// Planet, LambertSolution, LambertProblem.
std::span<const ClassEntry> planet_and_lambert_classes();
// Epoch.
std::span<const ClassEntry> epoch_classes();

}  // namespace orvex::py
