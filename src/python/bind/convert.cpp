#include "convert.hpp"

#include "numpy_bridge.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace orvex::py {

// Only memory can fail here (a type's name is valid UTF-8): the refusal
// then raises MemoryError rather than a text of another form.
std::optional<std::string> type_name(PyObject* o) {
    Ref name(PyType_GetQualName(Py_TYPE(o)));
    const char* s = name ? PyUnicode_AsUTF8(name.get()) : nullptr;
    if (!s) return std::nullopt;
    return s;
}

void raise_not_instance(PyObject* o, const char* expected) {
    if (o == Py_None) {
        PyErr_Format(PyExc_TypeError, "'None' is not an instance of '%s'", expected);
    } else if (const auto name = type_name(o)) {
        PyErr_Format(PyExc_TypeError, "'%s' object is not an instance of '%s'", name->c_str(), expected);
    }
}

void add_note_to_current(const char* note) {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (!type) return;
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb && value) PyException_SetTraceback(value, tb);
    if (value) {
        Ref text(PyUnicode_FromString(note));
        Ref added(text ? PyObject_CallMethod(value, "add_note", "O", text.get()) : nullptr);
        // Out of memory, the call raises MemoryError, not the error without
        // its note; any other failure (a `__notes__` that is not a list)
        // leaves the original error as it was.
        if (!added && PyErr_ExceptionMatches(PyExc_MemoryError)) {
            Py_XDECREF(type);
            Py_XDECREF(value);
            Py_XDECREF(tb);
            return;
        }
        PyErr_Clear();
    }
    PyErr_Restore(type, value, tb);
}

bool convert_float_protocol(PyObject* o, double& out) {
    // A complex number has no real value of its own: NumPy's complex scalars
    // would give their real part, with only a warning.
    if (PyComplex_Check(o) || std::strncmp(Py_TYPE(o)->tp_name, "numpy.complex", 13) == 0) {
        if (const auto name = type_name(o)) PyErr_Format(PyExc_TypeError, "must be real number, not %s", name->c_str());
        return false;
    }
    const double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) return false;
    out = v;
    return true;
}

bool convert(PyObject* o, std::uint64_t& out) {
    if (PyLong_Check(o)) {
        const unsigned long long v = PyLong_AsUnsignedLongLong(o);
        if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
        out = v;
        return true;
    }
    Ref index(PyNumber_Index(o));
    if (!index) return false;
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    out = v;
    return true;
}

bool convert(PyObject* o, std::uint32_t& out) {
    std::uint64_t wide = 0;
    if (!convert(o, wide)) return false;
    if (wide > std::numeric_limits<std::uint32_t>::max()) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        return false;
    }
    out = static_cast<std::uint32_t>(wide);
    return true;
}

bool convert(PyObject* o, std::int64_t& out) {
    Ref index(PyNumber_Index(o));
    if (!index) return false;
    const long long v = PyLong_AsLongLong(index.get());
    if (v == -1 && PyErr_Occurred()) return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

bool convert(PyObject* o, std::int32_t& out) {
    std::int64_t v = 0;
    if (!convert(o, v)) return false;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

namespace {
bool is_numpy_bool_type(PyTypeObject* type) {
    const char* full = type->tp_name;  // "numpy.bool" or "numpy.bool_"
    return std::strcmp(full, "numpy.bool") == 0 || std::strcmp(full, "numpy.bool_") == 0;
}
}  // namespace

bool convert(PyObject* o, bool& out) {
    if (o == Py_True) {
        out = true;
        return true;
    }
    if (o == Py_False) {
        out = false;
        return true;
    }
    PyTypeObject* type = Py_TYPE(o);
    if (is_numpy_bool_type(type)) {
        auto nb_bool = reinterpret_cast<inquiry>(PyType_GetSlot(type, Py_nb_bool));
        if (!nb_bool) {
            PyErr_Clear();
            if (const auto name = type_name(o)) {
                PyErr_Format(PyExc_TypeError, "object of type '%s' does not define a '__bool__' conversion",
                             name->c_str());
            }
            return false;
        }
        const int v = nb_bool(o);
        if (v < 0) return false;
        out = v != 0;
        return true;
    }
    raise_not_instance(o, "bool");
    return false;
}

bool convert(PyObject* o, std::string_view& out) {
    if (!PyUnicode_Check(o)) {
        raise_not_instance(o, "str");
        return false;
    }
    Py_ssize_t size = 0;
    const char* s = PyUnicode_AsUTF8AndSize(o, &size);
    if (!s) return false;
    out = std::string_view(s, static_cast<std::size_t>(size));
    return true;
}


namespace {

bool check_sequence(PyObject* o) {
    if (PyUnicode_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "a str cannot be converted into a sequence of values");
        return false;
    }
    if (!PySequence_Check(o)) {
        raise_not_instance(o, "Sequence");
        return false;
    }
    return true;
}

// The reported length, only as a capacity hint: a sequence may report any
// length it likes, so the hint is capped.
std::size_t size_hint(PyObject* o) {
    const Py_ssize_t n = PySequence_Size(o);
    if (n < 0) {
        PyErr_Clear();
        return 0;
    }
    return std::min<std::size_t>(static_cast<std::size_t>(n), std::size_t{1} << 20);
}

// Lists and tuples whose items may be read in place. Without the global
// interpreter lock another thread may resize a list under us, so there only
// tuples qualify.
bool readable_in_place(PyObject* o) {
#ifdef Py_GIL_DISABLED
    return PyTuple_CheckExact(o);
#else
    return PyList_CheckExact(o) || PyTuple_CheckExact(o);
#endif
}

// Calls item(x) for every item of a sequence, lists and tuples directly.
template <class F>
bool for_each_item(PyObject* o, F&& item) {
    if (readable_in_place(o)) {
        const Py_ssize_t n = PySequence_Fast_GET_SIZE(o);
        for (Py_ssize_t i = 0; i < n; ++i) {
            // A list may change under a conversion that runs Python code:
            // re-read the size every time.
            if (i >= PySequence_Fast_GET_SIZE(o)) break;
            Ref x = Ref::borrow(PySequence_Fast_GET_ITEM(o, i));
            if (!item(x.get())) return false;
        }
        return true;
    }
    Ref iter(PyObject_GetIter(o));
    if (!iter) return false;
    while (Ref x{PyIter_Next(iter.get())}) {
        if (!item(x.get())) return false;
    }
    return !PyErr_Occurred();
}

// Whether `o` is an array rather than a plain sequence: anything with a
// buffer (an ndarray, a memoryview, an array.array) or an __array__ method (a
// pandas Series).
bool is_array_like(PyObject* o) {
    if (PyObject_CheckBuffer(o)) return true;
    Ref method(PyObject_GetAttrString(o, "__array__"));
    if (!method) PyErr_Clear();
    return static_cast<bool>(method);
}

// Bytes and bytearray are sequences of ints, and would pass as their codes.
bool refuse_bytes(PyObject* o, std::string_view name) {
    if (!PyBytes_Check(o) && !PyByteArray_Check(o)) return true;
    if (const auto type = type_name(o)) {
        PyErr_Format(PyExc_TypeError, "%s: expected a sequence of floats, got %s", std::string(name).c_str(),
                     type->c_str());
    }
    return false;
}

}  // namespace

bool convert(PyObject* o, std::vector<double>& out, std::string_view name) {
    if (readable_in_place(o)) {
        // The common case: exact floats are read in place, with no Python
        // code run and no reference taken.
        const Py_ssize_t n = PySequence_Fast_GET_SIZE(o);
        out.resize(static_cast<std::size_t>(n));
        PyObject** items = PySequence_Fast_ITEMS(o);
        Py_ssize_t i = 0;
        for (; i < n && PyFloat_CheckExact(items[i]); ++i) out[static_cast<std::size_t>(i)] = PyFloat_AS_DOUBLE(items[i]);
        if (i == n) return true;
        out.clear();
    } else if (read_float64_vector(o, out)) {
        return true;
    }
    if (!check_sequence(o) || !refuse_bytes(o, name)) return false;
    // Arrays of any kind are read as array arguments are, by one reader that
    // refuses what is not real (complex, bool, object, bytes).
    if (is_array_like(o)) return read_real_vector(o, out, name);
    out.clear();
    out.reserve(size_hint(o));
    return for_each_item(o, [&](PyObject* x) {
        double v = 0.0;
        if (!convert(x, v)) return false;
        out.push_back(v);
        return true;
    });
}

bool convert(PyObject* o, std::vector<std::vector<double>>& out, std::string_view name) {
    if (!check_sequence(o) || !refuse_bytes(o, name)) return false;
    // An array's rows are all of its width: read as a two-dimensional array
    // argument, its size known before anything is made.
    if (is_array_like(o)) return read_real_rows(o, out, name);
    out.clear();
    out.reserve(size_hint(o));
    return for_each_item(o, [&](PyObject* x) {
        std::vector<double> row;
        if (!convert(x, row, name)) return false;
        out.push_back(std::move(row));
        return true;
    });
}

bool for_each_sequence_item(PyObject* o, bool (*item)(PyObject* x, void* context), void* context) {
    if (!check_sequence(o)) return false;
    return for_each_item(o, [&](PyObject* x) { return item(x, context); });
}

namespace {

// What PyFloat_FromDouble does, less its look-up of the interpreter's free
// list of floats, which holds a hundred: a long list empties it at once.
PyObject* new_float(double value) {
    auto* x = static_cast<PyFloatObject*>(PyObject_Malloc(sizeof(PyFloatObject)));
    if (!x) return PyErr_NoMemory();
    PyObject_Init(reinterpret_cast<PyObject*>(x), &PyFloat_Type);
    x->ob_fval = value;
    return reinterpret_cast<PyObject*>(x);
}

// +0.0 as one float object for every list that holds it. Exact zeros are
// structural in several results (nine tenths of a throttle Jacobian):
// sharing them spares their memory, the time to make and free them, and the
// garbage collector's visits, which touch every item of a list it examines.
PyObject* shared_zero() {
    static OnceCell cell;
    return cell.get([] { return PyFloat_FromDouble(0.0); });
}

}  // namespace

namespace {

// Fills `count` empty items with floats of `values`, +0.0 as `zero`; false,
// with the error set and those items left empty, when one cannot be made.
// Inline in both callers, so that a matrix's rows take the shared zero once
// and make their floats without a call per row.
[[gnu::always_inline]] inline bool fill_floats(PyObject** items, PyObject* zero, const double* values,
                                               std::size_t count) {
    const bool long_run = count > 100;
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* x;
        if (std::bit_cast<std::uint64_t>(values[i]) == 0) {
            x = Py_NewRef(zero);
        } else {
            x = long_run ? new_float(values[i]) : PyFloat_FromDouble(values[i]);
        }
        if (!x) {
            // Py_CLEAR takes its argument more than once on older
            // interpreters: the index moves outside it.
            while (i > 0) {
                --i;
                Py_CLEAR(items[i]);
            }
            return false;
        }
        items[i] = x;
    }
    return true;
}

}  // namespace

bool set_floats(PyObject* list, std::size_t begin, const double* values, std::size_t count) {
    PyObject* zero = shared_zero();
    if (!zero) return false;
    return fill_floats(reinterpret_cast<PyListObject*>(list)->ob_item + begin, zero, values, count);
}

PyObject* list_from(const double* values, std::size_t n) {
    PyObject* list = new_hidden_list(n);
    if (!list) return nullptr;
    if (!set_floats(list, 0, values, n)) {
        Py_DECREF(list);
        return nullptr;
    }
    return reveal_list(list);
}

PyObject* matrix_to_py(const double* values, std::size_t rows, std::size_t cols) {
    PyObject* zero = shared_zero();
    if (!zero) return nullptr;
    // The outer list lives across the rows' allocations, any of which may
    // run a collection: it stays hidden until every row is in. A row is
    // filled as soon as it is made, and making floats runs no Python code and
    // no collection, so nothing can reach a row while items are empty: rows
    // need not be hidden.
    PyObject* list = new_hidden_list(rows);
    if (!list) return nullptr;
    for (std::size_t i = 0; i < rows; ++i) {
        PyObject* row = PyList_New(static_cast<Py_ssize_t>(cols));
        if (!row || !fill_floats(reinterpret_cast<PyListObject*>(row)->ob_item, zero, values + i * cols, cols)) {
            Py_XDECREF(row);
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), row);
    }
    return reveal_list(list);
}

PyObject* tuple_of(std::initializer_list<PyObject*> items) {
    bool ok = true;
    for (PyObject* x : items) ok = ok && x != nullptr;
    PyObject* tuple = ok ? PyTuple_New(static_cast<Py_ssize_t>(items.size())) : nullptr;
    Py_ssize_t i = 0;
    for (PyObject* x : items) {
        if (tuple) {
            PyTuple_SET_ITEM(tuple, i++, x);
        } else {
            Py_XDECREF(x);
        }
    }
    return tuple;
}

}  // namespace orvex::py
