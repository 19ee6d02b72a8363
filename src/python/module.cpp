// Module start-up: the definition handed to the interpreter and the exec
// function that fills the module, in a fixed order that `__all__` records.
#include "bind/batch_lock.hpp"
#include "bind/bodies.hpp"
#include "bind/errors.hpp"
#include "bind/fault.hpp"
#include "case_status.hpp"
#include "classes.hpp"
#include "docs/module.hpp"
#include "registry.hpp"
#include "trajectory.hpp"
#include "events.hpp"

#include "core/constants.hpp"

namespace orvex::py {

namespace {

PyObject* port_status(PyObject*) { return PyUnicode_FromString("phase 18: release candidate"); }

constexpr NoArgSpec port_status_spec{
    "port_status", doc::port_status, typed_body<port_status, "str">};

PyMethodDef port_status_def = method_def<port_status_spec>();

// Appends `name` to `__all__` (creating the list on first use), then sets
// the attribute.
bool add(PyObject* module, PyObject* name, PyObject* value) {
    // `__all__` is looked up on each call, so one list grows across all the calls. A missing
    // attribute shows as AttributeError, and only that error means "not created yet". Any other
    // lookup error is returned as false with its exception left set.
    Ref all(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
        PyErr_Clear();
        // The new empty list is stored on the module at once, so the next call finds it through
        // the lookup above instead of building another.
        all = Ref(PyList_New(0));
        if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
    } else if (!PyList_Check(all.get())) {
        raise_not_instance(all.get(), "list");
        return false;
    }
    // The name is appended before the attribute is set, so the order of names in `__all__` follows
    // the order of the calls in populate_module.
    if (PyList_Append(all.get(), name) < 0) {
        PyErr_Clear();
        throw InternalFault("could not append __name__ to __all__");
    }
    // PyObject_SetAttr does not steal `value`, so the caller's Ref still owns its own reference.
    return PyObject_SetAttr(module, name, value) == 0;
}

// Null results from interpreter allocations are turned into an InternalFault, after the pending
// exception is reported as unraisable, instead of being passed up as false. A non-null object is
// adopted by the returned Ref.
Ref checked(PyObject* created) {
    if (!created) {
        PyErr_WriteUnraisable(nullptr);
        throw InternalFault("the interpreter could not create a module attribute");
    }
    return Ref(created);
}

bool add_named(PyObject* module, const char* name, PyObject* value) {
    // The key string belongs to this Ref and is released on return. The list and the module
    // attribute take references of their own.
    Ref key = checked(PyUnicode_FromString(name));
    return add(module, key.get(), value);
}

bool add_function(PyObject* module, PyObject* module_name, PyMethodDef* def) {
    // The function is bound to the module object as its self, and it records module_name as its
    // `__module__`.
    Ref fn(PyCMethod_New(def, module, module_name, nullptr));
    if (!fn) return false;
    // The name is read back from the created function rather than from def->ml_name, so `__all__`
    // gets exactly the name the function reports.
    Ref name(PyObject_GetAttrString(fn.get(), "__name__"));
    if (!name) return false;
    if (!PyUnicode_Check(name.get())) {
        raise_not_instance(name.get(), "str");
        return false;
    }
    return add(module, name.get(), fn.get());
}

// Population stops at the first failure. Functions already added stay on the module and in
// `__all__`.
bool add_functions(PyObject* module, PyObject* module_name, std::span<PyMethodDef> defs) {
    for (PyMethodDef& def : defs) {
        if (!add_function(module, module_name, &def)) return false;
    }
    return true;
}

// A null type from the getter counts as failure, and whatever exception the getter left is kept. A
// type object is a PyObject, so the cast is only a change of view.
bool add_class(PyObject* module, const char* name, PyTypeObject* (*getter)()) {
    PyTypeObject* type = getter();
    if (!type) return false;
    return add_named(module, name, reinterpret_cast<PyObject*>(type));
}

// Each constant becomes a Python float, and the table order is the order in which the names enter
// `__all__`.
bool add_constants(PyObject* module) {
    namespace c = orvex::constants;
    const struct {
        const char* name;
        double value;
    } table[] = {
        {"PI", c::PI},
        {"HALF_PI", c::HALF_PI},
        {"ASTRONOMICAL_UNIT", c::ASTRONOMICAL_UNIT},
        {"CAVENDISH_CONSTANT", c::CAVENDISH_CONSTANT},
        {"MU_SUN", c::MU_SUN},
        {"MU_EARTH", c::MU_EARTH},
        {"MU_MOON", c::MU_MOON},
        {"EARTH_ORBITAL_VELOCITY", c::earth_orbital_velocity()},
        {"EARTH_J2", c::EARTH_J2},
        {"EARTH_RADIUS", c::EARTH_RADIUS},
        {"DEGREES_TO_RADIANS", c::DEGREES_TO_RADIANS},
        {"RADIANS_TO_DEGREES", c::RADIANS_TO_DEGREES},
        {"DAY_TO_SECONDS", c::DAY_TO_SECONDS},
        {"SECONDS_TO_DAY", c::SECONDS_TO_DAY},
        {"JULIAN_YEAR_DAYS", c::JULIAN_YEAR_DAYS},
        {"DAYS_TO_JULIAN_YEAR", c::DAYS_TO_JULIAN_YEAR},
        {"STANDARD_GRAVITY", c::STANDARD_GRAVITY},
        {"CR3BP_MU_EARTH_MOON", c::CR3BP_MU_EARTH_MOON},
        {"BCP_MU_EARTH_MOON", c::BCP_MU_EARTH_MOON},
        {"BCP_MU_SUN", c::BCP_MU_SUN},
        {"BCP_SUN_DISTANCE", c::BCP_SUN_DISTANCE},
        {"BCP_SUN_ANGULAR_VELOCITY", c::BCP_SUN_ANGULAR_VELOCITY},
    };
    for (const auto& entry : table) {
        // If the float cannot be allocated, checked escalates this to an InternalFault instead of
        // returning false.
        Ref value = checked(PyFloat_FromDouble(entry.value));
        if (!add_named(module, entry.name, value.get())) return false;
    }
    return true;
}

bool add_exceptions(PyObject* module) {
    const struct {
        const char* name;
        PyObject* (*getter)();
    } table[] = {
        {"OrvexError", orvex_error_type},
        {"ConvergenceError", convergence_error_type},
        {"SingularGeometryError", singular_geometry_error_type},
        {"UnsupportedCapabilityError", unsupported_capability_error_type},
        {"IntegrationError", integration_error_type},
    };
    for (const auto& entry : table) {
        PyObject* cls = entry.getter();
        // A null class from a getter stops population with false.
        if (!cls || !add_named(module, entry.name, cls)) return false;
    }
    return true;
}

// The order of calls below fixes the order of `__all__`: port_status, then the exceptions and
// constants, then the alternating function and class groups. New names go at the end so that no
// earlier name changes position.
bool populate_module(PyObject* module) {
    // This new reference stays alive for every function created below, and each of those functions
    // records it as its module name.
    Ref module_name(PyModule_GetNameObject(module));
    if (!module_name) return false;
    PyObject* name = module_name.get();
    if (!add_function(module, name, &port_status_def)) return false;
    if (!add_exceptions(module) || !add_constants(module)) return false;
    for (auto table : {time_scale_functions(), stumpff_functions(), kepler_equation_functions(),
                       vector_functions()}) {
        if (!add_functions(module, name, table)) return false;
    }
    for (const ClassEntry& cls : low_thrust_classes()) {
        if (!add_class(module, cls.name, cls.getter)) return false;
    }
    for (auto table : {dynamics_functions(), schedule_propagation_functions(),
                       numerical_propagation_functions(), pontryagin_functions(),
                       pontryagin_propagation_functions(), element_functions()}) {
        if (!add_functions(module, name, table)) return false;
    }
    for (const ClassEntry& cls : planet_and_lambert_classes()) {
        if (!add_class(module, cls.name, cls.getter)) return false;
    }
    if (!add_functions(module, name, mission_functions())) return false;
    if (!add_functions(module, name, propagation_functions())) return false;
    for (const ClassEntry& cls : epoch_classes()) {
        if (!add_class(module, cls.name, cls.getter)) return false;
    }
    if (!add_functions(module, name, anomaly_functions())) return false;
    // Added after the others, so that no earlier name moves in `__all__`.
    if (!add_functions(module, name, lambert_scan_functions())) return false;
    // The codes of every batch's statuses, after the scan, moving no name.
    PyObject* case_status = case_status_type();
    if (!case_status || !add_named(module, "CaseStatus", case_status)) return false;
    // Not in `__all__`: the result type of the propagations given `t_eval`
    // (the package exports it).
    if (!add_trajectory_type(module)) return false;
    // Not in `__all__`: the crossings of one event, in a Trajectory given `events`.
    if (!add_events_type(module)) return false;
    // Not in `__all__`.
    for (PyMethodDef& def : private_functions()) {
        // These go straight through PyModule_AddObjectRef, bypassing `add`, so they become
        // attributes under def.ml_name without entering `__all__`.
        Ref fn(PyCMethod_New(&def, module, name, nullptr));
        if (!fn || PyModule_AddObjectRef(module, def.ml_name, fn.get()) < 0) return false;
    }
    return true;
}

// Exec slot of multi-phase initialisation: it returns 0 on success and -1 on failure.
int module_exec(PyObject* module) {
    return guard([&]() -> int {
        // Classes, exception classes and caches are process-wide objects of
        // the main interpreter. The slot below keeps isolated interpreters
        // out, but an interpreter of the legacy kind skips that check, so
        // every interpreter but the main one is refused here.
        if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
            PyErr_SetString(PyExc_ImportError,
                            "module _orvex_native does not support loading in subinterpreters");
            return -1;
        }
        // When the module is null and no exception is pending, a SystemError is set so that -1 is
        // never returned without one.
        if (!module) {
            if (!PyErr_Occurred()) {
                PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
            }
            return -1;
        }
        if (!PyModule_Check(module)) {
            // The TypeError is only formatted when type_name yields a name.
            if (const auto name = type_name(module)) {
                PyErr_Format(PyExc_TypeError, "'%s' object is not an instance of '%s'", name->c_str(),
                             "module");
            }
            return -1;
        }
        // Before anything that may fault: raising the fault class must not
        // need memory then.
        if (!make_fault_type()) return -1;
        // Because of `&&`, populate_module runs only after remember_main_thread succeeds, and 0
        // needs both to succeed.
        return remember_main_thread() && populate_module(module) ? 0 : -1;
    });
}

// The array ends with the {0, nullptr} sentinel. The import machinery calls module_exec after
// creating the module object.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
#if PY_VERSION_HEX >= 0x030C0000
    // The classes are process-wide: a sub-interpreter must not share them.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#endif
#if PY_VERSION_HEX >= 0x030D0000
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

// An m_size of 0 means there is no per-module state. Everything lives in process-wide objects,
// which fits the main-interpreter-only check.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_orvex_native",
    "Native extension module for the `orvex_native` Python package.",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace orvex::py

// PyModuleDef_Init returns the definition rather than a module. Creation and the exec slot then
// run under the import machinery.
PyMODINIT_FUNC PyInit__orvex_native() { return PyModuleDef_Init(&orvex::py::module_def); }
