// One Python call: binds the arguments to the parameters of a Signature
// (vector form or tuple + dict form) with CPython's own wording for missing,
// duplicate and unexpected arguments, then converts them one by one for the
// body (an absent optional one leaves its value as it was).
//
// A failed conversion keeps the interpreter's exception and message and adds
// the note "while processing '<parameter>'".
#pragma once

#include "convert.hpp"
#include "signature.hpp"

namespace orvex::py {

class Call {
public:
    Call(const Signature& sig, const char* owner, PyObject* self) noexcept
        : sig_(sig), owner_(owner), self_(self) {}

    // Vector form; positional-only calls take the inline fast path.
    bool bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        const auto given = static_cast<std::size_t>(PyVectorcall_NARGS(nargs));
        if (kwnames || given < sig_.required || given > sig_.positional) {
            return bind_general(args, nargs, kwnames);
        }
        place_positional(args, given);
        return true;
    }
    bool bind(PyObject* args, PyObject* kwargs);

    PyObject* self() const noexcept { return self_; }
    // The name of parameter i, for a body's own errors about it.
    std::string_view parameter_name(std::size_t i) const noexcept { return sig_.params[i].name; }

    // Converts parameter i into `out`. Only the body templates of bodies.hpp
    // read parameters, and the compiler has held the parameters they read
    // against the signature, so i is always within it.
    // A conversion that names its argument in its own errors (arrays, float
    // sequences) is given the parameter's name.
    template <class T>
    [[gnu::always_inline]] bool arg(std::size_t i, T& out) {
        PyObject* o = slots_[i];
        if (!o) return true;
        if constexpr (requires { convert(o, out, sig_.params[i].name); }) {
            if (convert(o, out, sig_.params[i].name)) return true;
        } else {
            if (convert(o, out)) return true;
        }
        note_parameter(i);
        return false;
    }

    // Adds the note naming parameter i to the current exception.
    void note_parameter(std::size_t i) const;
    // "name()" or "Owner.name()" as CPython prints it in argument errors.
    std::string display_name() const;

private:
    [[gnu::cold, gnu::noinline]] bool too_many_positional(Py_ssize_t nargs) const;
    bool place_keyword(PyObject* key, PyObject* value);
    std::size_t find_param(PyObject* key) const;  // sig_.count when there is none
    [[gnu::cold, gnu::noinline]] bool unexpected_keyword(PyObject* key) const;
    [[gnu::cold, gnu::noinline]] bool duplicate_keyword(PyObject* key) const;
    bool bind_general(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
    // The first `given` slots from `args`, the others empty.
    void place_positional(PyObject* const* args, std::size_t given) {
        for (std::size_t i = 0; i < given; ++i) slots_[i] = args[i];
        for (std::size_t i = given; i < sig_.count; ++i) slots_[i] = nullptr;
    }
    bool check_required() const;
    [[gnu::cold, gnu::noinline]] bool report_missing() const;

    const Signature& sig_;
    const char* owner_;
    PyObject* self_;
    PyObject* slots_[MAX_PARAMS];  // the first sig_.count are set by bind()
};

}  // namespace orvex::py
