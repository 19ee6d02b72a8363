// The only translation unit that includes NumPy's headers.
#define PY_ARRAY_UNIQUE_SYMBOL orvex_numpy_api
#include "numpy_bridge.hpp"

#include "batch_lock.hpp"
#include "convert.hpp"
#include "fault.hpp"

#include <numpy/arrayobject.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace orvex::py {

// ValueError with shape_error's text; false.
bool raise_shape_error(std::string_view name, const std::string& expected, PyObject* array);

namespace {

std::atomic<bool> api_ready{false};
std::mutex api_mutex;

// Imports NumPy's C API once. The import runs Python code that may let the
// interpreter lock go, so waiting threads wait without it.
bool ensure_numpy() {
    if (api_ready.load(std::memory_order_acquire)) return true;
    PyThreadState* state = PyEval_SaveThread();
    std::unique_lock lock(api_mutex);
    PyEval_RestoreThread(state);
    if (api_ready.load(std::memory_order_relaxed)) return true;
    if (_import_array() < 0) return false;
    api_ready.store(true, std::memory_order_release);
    return true;
}

// Reads a native float64 ndarray of N dimensions in place; false, with no
// error set, for anything else. `pin_needed`: whether the array is pinned
// for the life of `out`; not needed when it is read at once, with no Python
// code run in between.
template <int N>
bool bind_float64(PyObject* o, ArrayArg<N>& out, bool pin_needed) {
    if (!PyArray_Check(o)) return false;
    auto* arr = reinterpret_cast<PyArrayObject*>(o);
    if (PyArray_NDIM(arr) != N) return false;
    PyArray_Descr* f64 = PyArray_DescrFromType(NPY_FLOAT64);
    const bool equivalent = PyArray_EquivTypes(PyArray_DESCR(arr), f64);
    Py_DECREF(f64);
    if (!equivalent) return false;
    // A view (an array with a base) is never resized; only owners need the pin.
    Ref pin;
    if (pin_needed && (PyArray_FLAGS(arr) & NPY_ARRAY_OWNDATA) && PyArray_BASE(arr) == nullptr) {
        pin = Ref(PyWeakref_NewRef(o, nullptr));
        if (!pin) {
            // Only memory fails here; the caller sees the error through
            // PyErr_Occurred.
            return false;
        }
    }
    out.object = Ref::borrow(o);
    out.pin = std::move(pin);
    out.data = static_cast<const char*>(PyArray_DATA(arr));
    for (int d = 0; d < N; ++d) {
        out.shape[d] = PyArray_DIM(arr, d);
        out.strides[d] = PyArray_STRIDE(arr, d);
    }
    return true;
}

std::string shape_text(PyArrayObject* arr) {
    const int nd = PyArray_NDIM(arr);
    std::string out("(");
    for (int d = 0; d < nd; ++d) {
        if (d > 0) out.append(", ");
        out.append(std::to_string(PyArray_DIM(arr, d)));
    }
    return out.append(nd == 1 ? ",)" : ")");
}

// TypeError "{name}: expected an array of real numbers, got {what}": the
// type of `o`, and the dtype NumPy reads it with where that is what is wrong.
void raise_not_real(std::string_view name, PyObject* o, PyArrayObject* read) {
    const auto type = type_name(o);
    if (!type) return;
    std::string what = o == Py_None ? std::string("None") : *type;
    if (read && (PyArray_Check(o) || PyArray_NDIM(read) > 0)) {
        Ref dtype(PyObject_Str(reinterpret_cast<PyObject*>(PyArray_DESCR(read))));
        const char* text = dtype ? PyUnicode_AsUTF8(dtype.get()) : nullptr;
        if (!text) return;
        what.append(" of dtype ").append(text);
    }
    PyErr_Format(PyExc_TypeError, "%s: expected an array of real numbers, got %s", std::string(name).c_str(),
                 what.c_str());
}

// Whether `o` exports a buffer of bytes (a memoryview of bytes, an
// array.array('B')): NumPy would read their codes as numbers.
bool holds_bytes(PyObject* o) {
    if (!PyObject_CheckBuffer(o)) return false;
    Py_buffer view;
    if (PyObject_GetBuffer(o, &view, PyBUF_FORMAT | PyBUF_STRIDES) < 0) {
        PyErr_Clear();  // NumPy's own reading reports it
        return false;
    }
    std::string_view format = view.format ? view.format : "B";
    PyBuffer_Release(&view);
    if (!format.empty() && std::strchr("@=<>!", format.front())) format.remove_prefix(1);
    return format == "B" || format == "c";
}

// NumPy's reading of `o` as an array of any dtype; its ValueError or
// TypeError (a ragged list, a failing item) gains the name in front.
Ref read_any_array(PyObject* o, std::string_view name) {
    if (PyArray_Check(o)) return Ref::borrow(o);
    Ref arr(PyArray_FromAny(o, nullptr, 0, 0, 0, nullptr));
    if (arr || !(PyErr_ExceptionMatches(PyExc_ValueError) || PyErr_ExceptionMatches(PyExc_TypeError))) return arr;
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    Ref owned_type(type), cause(value), owned_tb(tb);
    Ref text(cause ? PyObject_Str(cause.get()) : nullptr);
    if (!text) return {};
    PyErr_Format(type, "%s: cannot be read as an array: %U", std::string(name).c_str(), text.get());
    // The new error keeps NumPy's as its cause.
    PyObject *new_type = nullptr, *new_value = nullptr, *new_tb = nullptr;
    PyErr_Fetch(&new_type, &new_value, &new_tb);
    PyErr_NormalizeException(&new_type, &new_value, &new_tb);
    if (new_value) PyException_SetCause(new_value, cause.release());
    PyErr_Restore(new_type, new_value, new_tb);
    return {};
}

// Any real array-like as a float64 array: refused as raise_not_real says,
// else NumPy's own float64 reading of it (no copy where it already is one).
Ref read_real_array(PyObject* o, std::string_view name) {
    if (o == Py_None || PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o)) {
        raise_not_real(name, o, nullptr);
        return {};
    }
    if (!PyArray_Check(o) && holds_bytes(o)) {
        if (const auto type = type_name(o)) {
            PyErr_Format(PyExc_TypeError, "%s: expected an array of real numbers, got %s of bytes",
                         std::string(name).c_str(), type->c_str());
        }
        return {};
    }
    Ref any = read_any_array(o, name);
    if (!any) return {};
    auto* arr = reinterpret_cast<PyArrayObject*>(any.get());
    // Booleans are refused: a mask is rarely meant as the numbers 0 and 1.
    const char kind = PyArray_DESCR(arr)->kind;
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        raise_not_real(name, o, arr);
        return {};
    }
    // A long double rounds to float64 as a float() of it would: allowed.
    return Ref(PyArray_FromAny(any.get(), PyArray_DescrFromType(NPY_FLOAT64), 0, 0,
                               NPY_ARRAY_CARRAY_RO | NPY_ARRAY_FORCECAST, nullptr));
}

template <int N>
bool bind_array(PyObject* o, ArrayArg<N>& out, std::string_view name) {
    out.name = name;
    if (!ensure_numpy()) return false;
    if (bind_float64(o, out, true)) return true;
    if (PyErr_Occurred()) return false;
    Ref read = read_real_array(o, name);
    if (!read) return false;
    auto* arr = reinterpret_cast<PyArrayObject*>(read.get());
    out.ndim = PyArray_NDIM(arr);
    if (out.ndim != N) {
        if constexpr (N == 1) return raise_shape_error(name, "(N,)", read.get());
        // read_rows reports it, with the width it wants.
        out.object = std::move(read);
        return true;
    }
    // NumPy's own copy: nothing else holds it, so nothing can resize it.
    if (!bind_float64(read.get(), out, false)) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "NumPy's float64 reading is not float64");
        return false;
    }
    return true;
}

void free_capsule(PyObject* capsule) {
    auto* free_owner = reinterpret_cast<void (*)(void*)>(PyCapsule_GetContext(capsule));
    void* owner = PyCapsule_GetPointer(capsule, "orvex_native.buffer");
    if (owner && free_owner) free_owner(owner);
}

int type_number(ItemType type) { return type == ItemType::Int8 ? NPY_INT8 : NPY_FLOAT64; }
std::size_t item_size(ItemType type) { return type == ItemType::Int8 ? 1 : sizeof(double); }

}  // namespace

bool convert(PyObject* o, Array1& out, std::string_view name) { return bind_array(o, out, name); }
bool convert(PyObject* o, Array2& out, std::string_view name) { return bind_array(o, out, name); }

CoreError shape_error(std::string_view name, const std::string& expected, PyObject* array) {
    std::string message(name);
    message.append(": expected an array of shape ").append(expected).append(", got shape ");
    message.append(shape_text(reinterpret_cast<PyArrayObject*>(array)));
    return CoreError::dimension_mismatch(std::move(message));
}

bool raise_shape_error(std::string_view name, const std::string& expected, PyObject* array) {
    const std::string message = shape_error(name, expected, array).display();
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

CoreError length_error(std::string_view name, std::size_t expected, std::size_t given, std::string_view other) {
    return CoreError::length_mismatch(name, expected, given, other);
}

bool read_real_vector(PyObject* o, std::vector<double>& out, std::string_view name) {
    Array1 a;
    if (!convert(o, a, name)) return false;
    out = read_values(a);
    return true;
}

bool read_real_rows(PyObject* o, std::vector<std::vector<double>>& out, std::string_view name) {
    Array2 a;
    if (!convert(o, a, name)) return false;
    // An empty one-dimensional array is no rows, as an empty list is.
    const bool empty = a.ndim == 1 && PyArray_DIM(reinterpret_cast<PyArrayObject*>(a.object.get()), 0) == 0;
    if (a.ndim != 2 && !empty) return raise_shape_error(name, "(N, M)", a.object.get());
    out.clear();
    if (empty) return true;
    // The rows' count is known: a view too large to hold fails here, at once,
    // as an array argument's rows do.
    out.reserve(a.rows());
    // Millions of rows (a broadcast view) take a while with the lock held:
    // the read looks for signals at the pace of the other long stretches,
    // and a handler that raises ends it with that exception.
    LockPacer pacer;
    for (std::size_t i = 0; i < a.rows(); ++i) {
        if (i % 4096 == 4095 && !pacer.next()) {
            raise_kept_interrupt();
            return false;
        }
        std::vector<double>& row = out.emplace_back(static_cast<std::size_t>(a.shape[1]));
        for (std::size_t j = 0; j < row.size(); ++j) row[j] = a.at(i, j);
    }
    return true;
}

bool read_float64_vector(PyObject* o, std::vector<double>& out) {
    // Only an object that NumPy itself made can be an ndarray, so NumPy is
    // already imported whenever this path is taken.
    if (std::strncmp(Py_TYPE(o)->tp_name, "numpy.", 6) != 0 || !ensure_numpy()) {
        PyErr_Clear();
        return false;
    }
    Array1 a;
    if (!bind_float64(o, a, false)) {
        PyErr_Clear();
        return false;
    }
    out = read_values(a);
    return true;
}

void copy_cases(std::size_t n, std::size_t bytes, std::uint64_t workers, RangeFn copy) {
    constexpr std::size_t PARALLEL_COPY_BYTES = std::size_t{1} << 22;
    // A copy of a large argument (a broadcast view of millions of rows) runs
    // in pieces of some tens of milliseconds, with a pause after each
    // (pause_holding_lock): a signal handler that raises ends it, and the call.
    constexpr std::size_t PIECE_BYTES = std::size_t{1} << 26;
    if (n == 0 || interrupt_kept()) return;
    const std::size_t case_bytes = std::max<std::size_t>(1, bytes / n);
    const std::size_t piece = std::max<std::size_t>(1, PIECE_BYTES / case_bytes);
    for (std::size_t at = 0; at < n;) {
        const std::size_t to = std::min(n, at + piece);
        auto part = [&](std::size_t begin, std::size_t end) { copy(at + begin, at + end); };
        // The interpreter lock is held: use the pool only if it is there and
        // idle, never wait behind another thread's batch.
        if ((to - at) * case_bytes < PARALLEL_COPY_BYTES || !try_batch_run(to - at, workers, RangeFn(part))) {
            copy(at, to);
        }
        at = to;
        if (at < n && !pause_holding_lock()) return;
    }
}

std::vector<double> read_values(const Array1& a, std::uint64_t workers) {
    // Interrupted while an argument before was copied: nothing more is read
    // (the call raises that, whatever the body makes of an empty array).
    if (interrupt_kept()) return {};
    std::vector<double> values(a.rows());
    auto copy = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) values[i] = a.at(i);
    };
    copy_cases(values.size(), values.size() * sizeof(double), workers, RangeFn(copy));
    return values;
}

PyObject* new_empty_array(ItemType type, std::initializer_list<Py_ssize_t> shape, void** data) {
    if (!ensure_numpy()) return nullptr;
    npy_intp dims[4] = {};
    int nd = 0;
    for (Py_ssize_t d : shape) dims[nd++] = d;
    PyObject* array = PyArray_SimpleNew(nd, dims, type_number(type));
    if (array) *data = PyArray_DATA(reinterpret_cast<PyArrayObject*>(array));
    return array;
}

PyObject* new_float64_copy(PyObject* o, std::string_view name, double** data, std::size_t* count) {
    if (!ensure_numpy()) return nullptr;
    // The new array first, then a native float64 array read and copied at
    // once: nothing runs in between, so no pin is needed. Anything else
    // (another dtype or shape, an array-like) is read as Array1 reads it.
    Array1 a;
    void* items = nullptr;
    Ref out;
    if (PyArray_Check(o) && PyArray_NDIM(reinterpret_cast<PyArrayObject*>(o)) == 1) {
        const npy_intp n = PyArray_DIM(reinterpret_cast<PyArrayObject*>(o), 0);
        out = Ref(new_empty_array(ItemType::Float64, {n}, &items));
        if (!out) return nullptr;
        // Read only now, and of the length made (read unpinned, it sets no error).
        if (!bind_float64(o, a, false) || a.shape[0] != n) out = Ref();
    }
    if (!out) {
        if (!convert(o, a, name)) return nullptr;
        out = Ref(new_empty_array(ItemType::Float64, {a.shape[0]}, &items));
        if (!out) return nullptr;
    }
    *data = static_cast<double*>(items);
    *count = a.rows();
    copy_values(a, *data);
    return out.release();
}

void copy_values(const Array1& a, double* out) {
    const std::size_t n = a.rows();
    if (n > 0 && a.strides[0] == static_cast<Py_ssize_t>(sizeof(double))) {
        std::memcpy(out, a.data, n * sizeof(double));
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = a.at(i);
}

PyObject* new_array_copy(const void* data, ItemType type, std::initializer_list<Py_ssize_t> shape) {
    std::size_t count = 1;
    for (Py_ssize_t d : shape) count *= static_cast<std::size_t>(d);
    void* items = nullptr;
    PyObject* array = new_empty_array(type, shape, &items);
    if (array && count > 0) std::memcpy(items, data, count * item_size(type));
    return array;
}

PyObject* new_array_over(void* data, ItemType type, std::initializer_list<Py_ssize_t> shape, void* owner,
                         void (*free_owner)(void*)) {
    // The owner first, so that every failure below still frees the buffer.
    Ref capsule(PyCapsule_New(owner, "orvex_native.buffer", free_capsule));
    if (!capsule) {
        free_owner(owner);
        return nullptr;
    }
    if (PyCapsule_SetContext(capsule.get(), reinterpret_cast<void*>(free_owner)) < 0) {
        free_owner(owner);
        return nullptr;
    }
    if (!ensure_numpy()) return nullptr;
    npy_intp dims[4] = {};
    int nd = 0;
    for (Py_ssize_t d : shape) dims[nd++] = d;
    static double empty_buffer = 0.0;
    Ref array(PyArray_New(&PyArray_Type, nd, dims, type_number(type), nullptr,
                          data ? data : &empty_buffer, 0,
                          NPY_ARRAY_CARRAY, nullptr));
    if (!array) return nullptr;
    if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(array.get()), capsule.release()) < 0) {
        return nullptr;
    }
    return array.release();
}

}  // namespace orvex::py
