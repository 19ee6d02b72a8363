// Entry trampolines: the glue between the interpreter's calling conventions
// and the bodies. A trampoline binds the arguments against the signature
// parsed from the docstring, runs the body and converts any escaping C++
// exception (see fault.hpp). It holds no logic of its own.
//
// A body of a function or method with parameters declares them (bodies.hpp:
// `typed_body`, `typed_new`, the ready-made bodies), and the compiler holds
// them against the text signature. A body without parameters:
//     PyObject* body(PyObject* self);         // self is null for static methods and functions
// is registered as `typed_body<body, "result type">` too. Every body states
// its Python types (entry_types.hpp).
#pragma once

#include "call.hpp"
#include "errors.hpp"
#include "fault.hpp"
#include "entry_types.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvex::py {

using Body = PyObject* (*)(Call&);
using NoArgBody = PyObject* (*)(PyObject* self);

// A body as registered: the function that reads the bound call, and a check
// of the parameter list it reads against the text signature, run at compile
// time. Only `typed_body` / `typed_new` and the ready-made body templates
// (bodies.hpp) make one, so a docstring that disagrees with its body does not
// compile. Every entry has a body: a null one does not compile. The body's
// Python types go with it.
template <class Fn>
struct BodyOf {
    Fn fn;
    bool (*check)(const Signature&);
    BodyTypes types;
    // The parameters read as one value (a number, a str), not an array or a
    // sequence of cases: bit i for parameter i. A batch's case that refuses
    // one of them refuses the whole call (call_with_statuses).
    std::uint32_t shared = 0;

    constexpr BodyOf(Fn body, bool (*checked)(const Signature&), BodyTypes python, std::uint32_t shared_values = 0)
        : fn(body), check(checked), types(python), shared(shared_values) {}
    BodyOf(std::nullptr_t) = delete;
};
using BodyRef = BodyOf<Body>;

// A body without parameters: no signature to hold it against; its result's
// Python type (`typed_body<body, "str">`, bodies.hpp).
struct NoArgBodyRef {
    NoArgBody fn;
    const char* result;

    constexpr NoArgBodyRef(NoArgBody body, const char* python_result) : fn(body), result(python_result) {}
    NoArgBodyRef(std::nullptr_t) = delete;
};

// A function or method with parameters. `doc` opens with its text signature.
struct FnSpec {
    const char* name;
    const char* doc;
    BodyRef body;
    const char* owner = nullptr;  // class name for methods, for error messages
};

// A function or method without parameters.
struct NoArgSpec {
    const char* name;
    const char* doc;
    NoArgBodyRef body;
};

inline constexpr int FLAGS_FUNCTION = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;  // 0xa2
inline constexpr int FLAGS_NOARG_FUNCTION = METH_NOARGS | METH_STATIC;                // 0x24
inline constexpr int FLAGS_METHOD = METH_FASTCALL | METH_KEYWORDS;                    // 0x82
inline constexpr int FLAGS_NOARG_METHOD = METH_NOARGS;                                // 0x04

// Runs a batch's body, reading its keyword-only `status` (parameter
// `index`): false, the body's result as it is; true, the body run under a
// status request (core/batch_status.hpp) and the pair (result, int8 codes,
// one per case). The parameters of `shared` (BodyOf::shared) are shared by
// every case: an invalid or non-finite one fails the call, as without
// statuses.
PyObject* call_with_statuses(Call& call, std::size_t index, Body body, std::uint32_t shared);

template <const FnSpec& S>
PyObject* fastcall_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
template <const NoArgSpec& S>
PyObject* noarg_entry(PyObject* self, PyObject*);

// The entries' records of their Python types (entry_types.hpp).
template <const FnSpec& S>
struct FastcallTypes {
    ORVEX_ENTRY_TYPES(fastcall_entry<S>, nullptr, nullptr, nullptr, S.body.types);
};
template <const NoArgSpec& S>
struct NoArgTypes {
    ORVEX_ENTRY_TYPES(nullptr, noarg_entry<S>, nullptr, nullptr, {no_parameters, S.body.result});
};

template <const FnSpec& S>
PyObject* fastcall_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    static constexpr Signature sig = parse_signature(S.doc);
    static_assert(sig.name == std::string_view(S.name), "name differs from the text signature");
    static_assert(S.body.check(sig.of_body()), "the body's parameters differ from the text signature");
    static_cast<void>(FastcallTypes<S>::linked);
    return guard([&]() -> PyObject* {
        Call call(sig, S.owner, self);
        if (!call.bind(args, nargs, kwnames)) return nullptr;
        if constexpr (sig.status) {
            return call_with_statuses(call, sig.count - 1, S.body.fn, S.body.shared);
        } else {
            return S.body.fn(call);
        }
    });
}

template <const NoArgSpec& S>
PyObject* noarg_entry(PyObject* self, PyObject*) {
    static_cast<void>(NoArgTypes<S>::linked);
    return guard([&] { return S.body.fn(self); });
}

// Method table entries; `flags` picks function, static method or method.
template <const FnSpec& S>
PyMethodDef method_def(int flags = FLAGS_FUNCTION) {
    return {S.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fastcall_entry<S>)),
            flags, S.doc};
}
template <const NoArgSpec& S>
PyMethodDef method_def(int flags = FLAGS_NOARG_FUNCTION) {
    return {S.name, noarg_entry<S>, flags, S.doc};
}

// Constructor (tp_new) body: receives the subtype and the bound call.
using NewBody = PyObject* (*)(PyTypeObject* subtype, Call& call);
using NewBodyRef = BodyOf<NewBody>;
struct NewSpec {
    const char* name;  // the class name
    const char* doc;   // the class docstring, opening with the constructor's signature
    NewBodyRef body;
};
template <const NewSpec& S>
PyObject* new_entry(PyTypeObject* subtype, PyObject* args, PyObject* kwargs);
template <const NewSpec& S>
struct NewTypes {
    ORVEX_ENTRY_TYPES(nullptr, nullptr, new_entry<S>, nullptr, S.body.types);
};
template <const NewSpec& S>
PyObject* new_entry(PyTypeObject* subtype, PyObject* args, PyObject* kwargs) {
    static constexpr Signature sig = parse_signature(S.doc);
    static_assert(S.body.check(sig), "the constructor's parameters differ from the text signature");
    static_cast<void>(NewTypes<S>::linked);
    return guard([&]() -> PyObject* {
        Call call(sig, nullptr, nullptr);
        if (!call.bind(args, kwargs)) return nullptr;
        return S.body.fn(subtype, call);
    });
}

// Unary slots (tp_repr, tp_str, nb_int) and binary operator / comparison slots.
template <PyObject* (*Body)(PyObject*)>
PyObject* unary_entry(PyObject* self) {
    return guard([&] { return Body(self); });
}
template <PyObject* (*Body)(PyObject*, PyObject*)>
PyObject* binary_entry(PyObject* left, PyObject* right) {
    return guard([&] { return Body(left, right); });
}
template <PyObject* (*Body)(PyObject*, PyObject*, int)>
PyObject* richcompare_entry(PyObject* self, PyObject* other, int op) {
    return guard([&] { return Body(self, other, op); });
}

// Read-only property getter: the closure is the property's PropertySpec.
PyObject* property_entry(PyObject* self, void* closure);


// Converts a Result: the value through to_py, or raises the mapped error.
template <class T>
PyObject* ret(Result<T>&& result) {
    if (!result.ok()) return raise(result.take_error());
    return to_py(std::move(result).value());
}

}  // namespace orvex::py
