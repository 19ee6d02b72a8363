// What every entry says of its Python types, readable from the running
// module: `_orvex_native._entry_types()` (not in `__all__`) returns
// {qualified name: (parameter types, result type)}, which
// tools/generate_stubs.py writes into the package's type stub.
//
// A body states its parameters' types through their conversions
// (`python_type`, convert.hpp) and its result where it is declared
// (`typed_body<body, "list[float]">`, bodies.hpp); the entry templates
// (entry.hpp, types.hpp) hold one EntryTypes record per entry, constant data
// but for the link that chains every record into one list as the module is
// loaded (a pointer written per entry, nothing allocated). Nothing else is
// made before the first call of `_entry_types()`, which walks the module and
// looks its entries up in that list.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace orvex::py {

// The Python types of one body: one per parameter in order, then null; and
// its result's (null for a constructor, whose result is the class).
struct BodyTypes {
    const char* const* parameters;
    const char* result;
};

inline constexpr const char* no_parameters[] = {nullptr};

using FastcallFn = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// One entry's record; the entry is found by the one of the first four it
// is (its function, or the spec a property's getter receives as closure).
struct EntryTypes {
    FastcallFn fastcall;
    PyCFunction noarg;
    newfunc constructor;
    const void* property;
    BodyTypes types;
    const EntryTypes* next = nullptr;  // set by link_entry_types
};

// Puts a record at the head of the list of every entry's record; returns
// true. Each entry template's record is linked once, as the module is loaded.
bool link_entry_types(EntryTypes& record) noexcept;

// An entry template's record, `Entry::record`, and its link: an entry uses
// `Entry::linked`, which makes the compiler emit both.
#define ORVEX_ENTRY_TYPES(...)                                        \
    static constinit inline EntryTypes record{__VA_ARGS__};           \
    static inline const bool linked = link_entry_types(record)

// The private function `_entry_types()`, listed with the module's private ones.
PyMethodDef entry_types_def();

}  // namespace orvex::py
