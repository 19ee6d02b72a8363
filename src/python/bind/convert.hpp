// Conversions of Python arguments into plain C++ values. Each returns false
// with the Python exception set; Call::arg adds the parameter note.
#pragma once

#include "ref.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvex::py {

// The Python type that a parameter read as T takes, as the package's type
// stub writes it (tools/generate_stubs.py reads it from the module, see
// entry_types.hpp): `T::python_type` for a conversion type with members, a
// specialisation of PythonType next to the conversion for the others. A body
// that reads a parameter of a type without one does not compile.
template <class T>
struct PythonType {
    static_assert(requires { T::python_type; }, "a conversion type states its Python type: `python_type`");
    static constexpr const char* value = T::python_type;
};
template <class T>
inline constexpr const char* python_type = PythonType<std::remove_cvref_t<T>>::value;
#define ORVEX_PYTHON_TYPE(T, text)                 \
    template <>                                    \
    struct PythonType<T> {                         \
        static constexpr const char* value = text; \
    }

// Exact floats directly, anything else through the float protocol; a
// complex number (NumPy's complex scalars included) is refused.
bool convert_float_protocol(PyObject* o, double& out);
inline bool convert(PyObject* o, double& out) {
    if (PyFloat_CheckExact(o)) {
        out = PyFloat_AS_DOUBLE(o);
        return true;
    }
    return convert_float_protocol(o, out);
}
ORVEX_PYTHON_TYPE(double, "float");
// None as absent, anything else as a float: the form of a float parameter
// whose default is None (in a typed body, the only form it may take).
inline bool convert(PyObject* o, std::optional<double>& out) {
    if (o == Py_None) {
        out.reset();
        return true;
    }
    double value = 0.0;
    if (!convert(o, value)) return false;
    out = value;
    return true;
}
ORVEX_PYTHON_TYPE(std::optional<double>, "float | None");
// int (or subclass) through the unsigned 64-bit conversion, anything else
// through __index__ first; negative or too large raises OverflowError.
bool convert(PyObject* o, std::uint64_t& out);
bool convert(PyObject* o, std::uint32_t& out);
bool convert(PyObject* o, std::int32_t& out);
// Any int the interpreter converts to a signed 64-bit integer (through
// __index__); beyond that range OverflowError.
bool convert(PyObject* o, std::int64_t& out);
ORVEX_PYTHON_TYPE(std::uint64_t, "int");
ORVEX_PYTHON_TYPE(std::uint32_t, "int");
ORVEX_PYTHON_TYPE(std::int32_t, "int");
ORVEX_PYTHON_TYPE(std::int64_t, "int");
// True, False and NumPy booleans; anything else (an int included) is refused.
bool convert(PyObject* o, bool& out);
ORVEX_PYTHON_TYPE(bool, "bool");
// A str, as UTF-8. The view stays valid while the str lives (for an
// argument: the whole call).
bool convert(PyObject* o, std::string_view& out);
ORVEX_PYTHON_TYPE(std::string_view, "str");
// Any sequence but a str, bytes or bytearray, items taken by iteration, each
// converted as a float. Bytes are refused with TypeError "{name}: expected a
// sequence of floats, got bytes": their items are the bytes' codes. An array
// (a buffer, anything with __array__) is read as an Array1 argument is, and
// refused as one is: complex, bool, object and byte buffers.
bool convert(PyObject* o, std::vector<double>& out, std::string_view name);
inline bool convert(PyObject* o, std::vector<double>& out) { return convert(o, out, "sequence"); }
ORVEX_PYTHON_TYPE(std::vector<double>, "_Floats");
// Any sequence but a str or bytes of such sequences; the rows may differ in
// length. An array is read as an Array2 argument is, its size known first.
bool convert(PyObject* o, std::vector<std::vector<double>>& out, std::string_view name);
inline bool convert(PyObject* o, std::vector<std::vector<double>>& out) { return convert(o, out, "sequence"); }
ORVEX_PYTHON_TYPE(std::vector<std::vector<double>>, "_FloatRows");

// Any sequence but a str, item by item in iteration order; `item(x, context)`
// returns false with the Python error set to stop.
bool for_each_sequence_item(PyObject* o, bool (*item)(PyObject* x, void* context), void* context);
template <class F>
bool for_each_sequence_item(PyObject* o, F&& item) {
    return for_each_sequence_item(
        o, [](PyObject* x, void* f) { return (*static_cast<std::remove_reference_t<F>*>(f))(x); },
        static_cast<void*>(&item));
}

// A float parameter whose default D is not zero: an omitted argument leaves
// D in place, a given one is converted as any float (None refused).
template <double D>
struct FloatOr {
    static constexpr double default_value = D;
    static constexpr const char* python_type = "float";
    double value = D;
};
template <double D>
bool convert(PyObject* o, FloatOr<D>& out) {
    return convert(o, out.value);
}

// A count parameter whose default D is not zero: an omitted argument leaves D
// in place, a given one is converted as any count.
template <std::uint64_t D>
struct CountOr {
    static constexpr std::uint64_t default_value = D;
    static constexpr const char* python_type = "int";
    std::uint64_t value = D;
};
template <std::uint64_t D>
bool convert(PyObject* o, CountOr<D>& out) {
    return convert(o, out.value);
}

// A str parameter whose default D is not empty: an omitted argument leaves D
// in place, a given one is converted as any str (None refused). The view is
// valid for the call.
template <std::size_t N>
struct FixedString {
    char chars[N]{};
    constexpr FixedString(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};
template <FixedString D>
struct StrOr {
    static constexpr std::string_view default_value = D.view();
    static constexpr const char* python_type = "str";
    std::string_view value = D.view();
};
template <FixedString D>
bool convert(PyObject* o, StrOr<D>& out) {
    return convert(o, out.value);
}

// An optional parameter whose default the body applies: set when the
// argument was given (an omitted one leaves `out` empty).
// Its Python type is T's: the stub writes the default itself.
template <class T>
struct PythonType<std::optional<T>> : PythonType<T> {};
template <class T>
bool convert(PyObject* o, std::optional<T>& out) {
    T value{};
    if (!convert(o, value)) return false;
    out = std::move(value);
    return true;
}

// The qualified name of an object's type, as the refusal texts print it;
// empty, with MemoryError set, when the interpreter cannot make it.
std::optional<std::string> type_name(PyObject* o);
// TypeError "'{}' object is not an instance of '{}'" ("'None' is not an
// instance of '{}'" for None).
void raise_not_instance(PyObject* o, const char* expected);

// Adds a note to the exception currently set (Python 3.11+ notes).
void add_note_to_current(const char* note);

// New Python objects for results.
inline PyObject* to_py(double v) { return PyFloat_FromDouble(v); }
inline PyObject* to_py(bool v) { return PyBool_FromLong(v); }
inline PyObject* to_py(std::int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* to_py(std::uint64_t v) { return PyLong_FromUnsignedLongLong(v); }
// None for an absent value, else a float.
inline PyObject* optional_to_py(const std::optional<double>& v) {
    if (!v) Py_RETURN_NONE;
    return PyFloat_FromDouble(*v);
}
inline PyObject* to_py(const std::string& v) {
    return PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size()));
}
// A new list of n empty items that the garbage collector does not track
// until reveal_list: an empty item must never be reachable from Python, and a
// tracked list is, from any thread, through gc.get_objects() or
// gc.get_referrers(), and from a finalizer that a collection runs while the
// items are made. Null with the error set when it cannot be made.
inline PyObject* new_hidden_list(std::size_t n) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(n));
    if (list) PyObject_GC_UnTrack(list);
    return list;
}
// Tracks a list from new_hidden_list once every item is in place; returns it.
inline PyObject* reveal_list(PyObject* list) {
    PyObject_GC_Track(list);
    return list;
}
// A list of floats.
PyObject* list_from(const double* values, std::size_t n);
// Fills items begin .. begin + count of a new list (from new_hidden_list, items
// still empty) with floats; false, with the error set and those items left
// empty, when one cannot be made.
bool set_floats(PyObject* list, std::size_t begin, const double* values, std::size_t count);
template <std::size_t N>
PyObject* to_py(const std::array<double, N>& v) {
    return list_from(v.data(), N);
}
inline PyObject* to_py(const std::vector<double>& v) { return list_from(v.data(), v.size()); }
// A list holding to_python(item) (a new reference, or null with the error
// set) for each item, in order.
template <class Items, class F>
PyObject* list_map(const Items& items, F&& to_python) {
    Ref list(new_hidden_list(items.size()));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyObject* item = to_python(items[i]);
        if (!item) return nullptr;
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return reveal_list(list.release());
}
// A row-major rows x cols matrix as a list of row lists.
PyObject* matrix_to_py(const double* values, std::size_t rows, std::size_t cols);
// A tuple of new references (steals them; null entries make the result null).
PyObject* tuple_of(std::initializer_list<PyObject*> items);

}  // namespace orvex::py
