/*
 * Binds one Python call's arguments to the slots of a Signature, raising TypeError in CPython's
 * own wording when they do not fit. Positional arguments fill the first slots, the rest are
 * cleared, then each keyword is matched by name to a parameter and put in its slot if that slot is
 * still empty; last, the first sig_.required slots must all be set. The vector form and the
 * tuple-plus-dict form follow this same order, and every error helper returns false so a caller
 * can return its result directly.
 */
#include "call.hpp"

#include <cstring>
#include <string>

namespace orvex::py {

namespace {

// Equality of a keyword name with a parameter name, fast for the usual
// compact ASCII strings the interpreter hands us.
bool name_equals_slow(PyObject* key, std::string_view name) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(key, &size);
    // A key that cannot be encoded matches no parameter; its error is cleared so the search goes
    // on to the next name.
    if (!utf8) {
        PyErr_Clear();
        return false;
    }
    return std::string_view(utf8, static_cast<std::size_t>(size)) == name;
}

inline bool name_equals(PyObject* key, std::string_view name) {
    // The lengths are compared before memcmp, so memcmp never reads past either string.
    if (PyUnicode_IS_COMPACT_ASCII(key)) {
        return static_cast<std::size_t>(PyUnicode_GET_LENGTH(key)) == name.size() &&
               std::memcmp(PyUnicode_DATA(key), name.data(), name.size()) == 0;
    }
    return name_equals_slow(key, name);
}

std::string quoted(std::string_view s) {
    std::string out("'");
    out.append(s).append("'");
    return out;
}

}  // namespace

std::string Call::display_name() const {
    std::string out;
    if (owner_) out.append(owner_).append(".");
    out.append(sig_.name).append("()");
    return out;
}

void Call::note_parameter(std::size_t i) const {
    std::string note("while processing '");
    note.append(sig_.params[i].name).append("'");
    add_note_to_current(note.c_str());
}

bool Call::too_many_positional(Py_ssize_t nargs) const {
    std::string takes;
    // For example, required 1 and positional 3 give "from 1 to 3", while required 2 and positional
    // 2 give just "2".
    if (sig_.required == sig_.positional) {
        takes = std::to_string(sig_.positional);
    } else {
        takes = "from " + std::to_string(sig_.required) + " to " + std::to_string(sig_.positional);
    }
    PyErr_Format(PyExc_TypeError, "%s takes %s positional argument%s but %zd %s given",
                 display_name().c_str(), takes.c_str(), sig_.positional == 1 ? "" : "s", nargs,
                 nargs == 1 ? "was" : "were");
    return false;
}

std::size_t Call::find_param(PyObject* key) const {
    for (std::size_t i = 0; i < sig_.count; ++i) {
        if (name_equals(key, sig_.params[i].name)) return i;
    }
    // Returning sig_.count, one past the last index, is how callers tell there was no match.
    return sig_.count;
}

bool Call::unexpected_keyword(PyObject* key) const {
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'",
                 display_name().c_str(), key);
    return false;
}

bool Call::duplicate_keyword(PyObject* key) const {
    PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%U'", display_name().c_str(),
                 key);
    return false;
}

bool Call::place_keyword(PyObject* key, PyObject* value) {
    const std::size_t i = find_param(key);
    if (i == sig_.count) return unexpected_keyword(key);
    // A slot already set holds a positional argument or an earlier keyword, so this keyword would
    // be a second value.
    if (slots_[i]) return duplicate_keyword(key);
    slots_[i] = value;
    return true;
}

bool Call::check_required() const {
    for (std::size_t i = 0; i < sig_.required; ++i) {
        if (!slots_[i]) return report_missing();
    }
    return true;
}

bool Call::report_missing() const {
    std::size_t missing = 0;
    // The total is counted first because the separators depend on it.
    for (std::size_t i = 0; i < sig_.required; ++i) missing += slots_[i] ? 0 : 1;
    // 'a'; 'a' and 'b'; 'a', 'b', and 'c'
    std::string names;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < sig_.required; ++i) {
        if (slots_[i]) continue;
        ++seen;
        if (seen > 1) {
            // With three missing, the second name gets ", " and the last ", and ", since seen
            // equals missing only on the last name.
            if (missing == 2) {
                names += " and ";
            } else {
                names += seen == missing ? ", and " : ", ";
            }
        }
        names += quoted(sig_.params[i].name);
    }
    PyErr_Format(PyExc_TypeError, "%s missing %zu required positional argument%s: %s",
                 display_name().c_str(), missing, missing == 1 ? "" : "s", names.c_str());
    return false;
}

bool Call::bind_general(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Strips the offset flag from the count; keyword values follow the positional ones in args,
    // hence args[nargs + k].
    nargs = PyVectorcall_NARGS(nargs);
    const auto given = static_cast<std::size_t>(nargs);
    if (given > sig_.positional) return too_many_positional(nargs);
    place_positional(args, given);
    if (kwnames) {
        const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
        for (Py_ssize_t k = 0; k < nkw; ++k) {
            if (!place_keyword(PyTuple_GET_ITEM(kwnames, k), args[nargs + k])) return false;
        }
    }
    return check_required();
}

bool Call::bind(PyObject* args, PyObject* kwargs) {
    // A null tuple counts as zero positional arguments, and place_positional then reads nothing
    // from it.
    const Py_ssize_t nargs = args ? PyTuple_GET_SIZE(args) : 0;
    if (static_cast<std::size_t>(nargs) > sig_.positional) return too_many_positional(nargs);
    place_positional(args ? PySequence_Fast_ITEMS(args) : nullptr, static_cast<std::size_t>(nargs));
    if (kwargs) {
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t pos = 0;
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            // A dict unpacked with ** may hold non-string keys, which find_param cannot compare.
            if (!PyUnicode_Check(key)) {
                PyErr_Format(PyExc_TypeError, "%s keywords must be strings", display_name().c_str());
                return false;
            }
            if (!place_keyword(key, value)) return false;
        }
    }
    return check_required();
}

}  // namespace orvex::py
