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

// SimsFlanaganLeg, SimsFlanaganAlphaLeg, ZohModel, ZohLeg, Optimality.
std::span<const ClassEntry> leading_classes();
// Planet, LambertSolution, LambertProblem.
std::span<const ClassEntry> mission_classes();
// Epoch.
std::span<const ClassEntry> epoch_classes();

}  // namespace orvex::py
