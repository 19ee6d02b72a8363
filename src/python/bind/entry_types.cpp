// `_entry_types()`: the module's own account of the Python types of its
// entries (entry_types.hpp), built when asked for, never at import.
#include "entry_types.hpp"

#include "bodies.hpp"
#include "ref.hpp"

#include <atomic>

namespace orvex::py {

namespace {

constinit std::atomic<const EntryTypes*> first_record{nullptr};

// The record of an entry, looked up by what it is; null for an object of
// the module that is no entry of this layer (a slot, a private helper).
template <class Key>
const EntryTypes* find(Key EntryTypes::*member, Key key) {
    // The acquire load pairs with the release exchange in link_entry_types, so each record
    // reached, and its next pointer, is fully written. Records are pushed at the head, so the walk
    // runs from the latest linked to the first, and the first match wins.
    for (const EntryTypes* record = first_record.load(std::memory_order_acquire); record; record = record->next) {
        if (record->*member == key) return record;
    }
    return nullptr;
}

const EntryTypes* find_method(const PyMethodDef* def) {
    // The METH_NOARGS flag picks the key: a no-argument entry is recorded under its noarg pointer,
    // any other under its fastcall pointer, cast back through void(*)() as method_def cast it.
    if (def->ml_flags & METH_NOARGS) return find(&EntryTypes::noarg, def->ml_meth);
    return find(&EntryTypes::fastcall, reinterpret_cast<FastcallFn>(reinterpret_cast<void (*)()>(def->ml_meth)));
}

// The record behind a member of a class's dictionary, if it has one.
const EntryTypes* find_member(PyObject* value) {
    // Method and class-method descriptors hold their PyMethodDef directly, so the lookup goes by
    // its function pointer.
    if (Py_IS_TYPE(value, &PyMethodDescr_Type) || Py_IS_TYPE(value, &PyClassMethodDescr_Type)) {
        return find_method(reinterpret_cast<PyMethodDescrObject*>(value)->d_method);
    }
    if (Py_IS_TYPE(value, &PyGetSetDescr_Type)) {
        const PyGetSetDef* def = reinterpret_cast<PyGetSetDescrObject*>(value)->d_getset;
        // Only a getter that is property_entry has a PropertySpec as its closure; any other getset
        // gets no record.
        return def->get == property_entry ? find(&EntryTypes::property, static_cast<const void*>(def->closure))
                                          : nullptr;
    }
    if (Py_IS_TYPE(value, &PyStaticMethod_Type)) {
        // A static method wraps a builtin function, reached through __func__. A failure is cleared
        // so that one odd member is skipped rather than failing the whole listing.
        Ref function(PyObject_GetAttrString(value, "__func__"));
        if (!function) {
            PyErr_Clear();
            return nullptr;
        }
        if (PyCFunction_Check(function.get())) {
            return find_method(reinterpret_cast<PyCFunctionObject*>(function.get())->m_ml);
        }
    }
    return nullptr;
}

// (parameter types, result type or None) as Python objects.
PyObject* types_to_py(const BodyTypes& types) {
    Ref parameters(PyList_New(0));
    if (!parameters) return nullptr;
    // The parameter types are a null-terminated array; an empty one gives an empty tuple.
    for (const char* const* p = types.parameters; *p; ++p) {
        Ref text(PyUnicode_FromString(*p));
        if (!text || PyList_Append(parameters.get(), text.get()) < 0) return nullptr;
    }
    // A null result type, as a constructor has, becomes None.
    Ref result(types.result ? PyUnicode_FromString(types.result) : Py_NewRef(Py_None));
    if (!result) return nullptr;
    Ref tuple(PyList_AsTuple(parameters.get()));
    if (!tuple) return nullptr;
    // PyTuple_Pack takes references of its own, so the Refs still release theirs when they go out
    // of scope.
    return PyTuple_Pack(2, tuple.get(), result.get());
}

bool add(PyObject* out, PyObject* name, const EntryTypes* record) {
    // A null record is an object with no entry, not an error: true lets the caller go on.
    if (!record) return true;
    Ref value(types_to_py(record->types));
    return value && PyDict_SetItem(out, name, value.get()) == 0;
}

// Every entry of a class: its constructor as "Class.__new__", its methods
// and properties as "Class.name".
bool add_class(PyObject* out, PyObject* class_name, PyTypeObject* type) {
    // A constructor is found by its tp_new pointer, so a class whose tp_new is no new_entry gets
    // no "__new__" name.
    if (const EntryTypes* record = find(&EntryTypes::constructor, type->tp_new)) {
        Ref name(PyUnicode_FromFormat("%U.__new__", class_name));
        if (!name || !add(out, name.get(), record)) return false;
    }
    Ref members(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__dict__"));
    if (!members) return false;
    Ref items(PyMapping_Items(members.get()));
    if (!items) return false;
    // PyMapping_Items gives a list of (name, value) pairs, so the loop indexes it with the list
    // and tuple macros.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
        PyObject* item = PyList_GET_ITEM(items.get(), i);
        PyObject* member = PyTuple_GET_ITEM(item, 0);
        const EntryTypes* record = find_member(PyTuple_GET_ITEM(item, 1));
        if (!record) continue;
        Ref name(PyUnicode_FromFormat("%U.%U", class_name, member));
        if (!name || !add(out, name.get(), record)) return false;
    }
    return true;
}

PyObject* entry_types(PyObject*) {
    Ref module(PyImport_ImportModule("_orvex_native"));
    if (!module) return nullptr;
    Ref names(PyObject_GetAttrString(module.get(), "__all__"));
    if (!names) return nullptr;
    // Names in __all__ that are neither builtin functions nor classes leave ok true and add
    // nothing.
    Ref sequence(PySequence_Fast(names.get(), "__all__ must be a sequence"));
    if (!sequence) return nullptr;
    Ref out(PyDict_New());
    if (!out) return nullptr;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(sequence.get()); ++i) {
        PyObject* name = PySequence_Fast_GET_ITEM(sequence.get(), i);
        Ref value(PyObject_GetAttr(module.get(), name));
        if (!value) return nullptr;
        bool ok = true;
        if (PyCFunction_Check(value.get())) {
            ok = add(out.get(), name, find_method(reinterpret_cast<PyCFunctionObject*>(value.get())->m_ml));
        } else if (PyType_Check(value.get())) {
            ok = add_class(out.get(), name, reinterpret_cast<PyTypeObject*>(value.get()));
        }
        if (!ok) return nullptr;
    }
    return out.release();
}

constexpr NoArgSpec entry_types_spec{
    "_entry_types",
    "_entry_types()\n"
    "--\n"
    "\n"
    "The Python types of the module's entries: {qualified name: (parameter types, result type)}.\n"
    "\n"
    "Private: tools/generate_stubs.py writes them into the package's type stub. A constructor\n"
    "is named \"Class.__new__\" and has no result type (None).",
    typed_body<entry_types, "dict[str, tuple[tuple[str, ...], str | None]]">};

}  // namespace

bool link_entry_types(EntryTypes& record) noexcept {
    // Pushes at the head. A failed exchange reloads record.next with the current head and retries.
    // The release order publishes the record's fields before any reader can reach it.
    record.next = first_record.load(std::memory_order_relaxed);
    while (!first_record.compare_exchange_weak(record.next, &record, std::memory_order_release,
                                               std::memory_order_relaxed)) {
    }
    return true;
}

// method_def's default flags make this a static function that takes no arguments.
PyMethodDef entry_types_def() { return method_def<entry_types_spec>(); }

}  // namespace orvex::py
