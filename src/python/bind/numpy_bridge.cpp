// The only translation unit that includes NumPy's headers.
#define PY_ARRAY_UNIQUE_SYMBOL orvex_numpy_api
#include "numpy_bridge.hpp"

#include "convert.hpp"
#include "fault.hpp"

#include <numpy/arrayobject.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace orvex::py {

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

// `pin_needed`: whether the array is pinned for the life of `out`; not needed when
// it is read at once, with no Python code run in between.
template <int N>
bool bind_array(PyObject* o, ArrayArg<N>& out, bool pin_needed = true) {
    if (!ensure_numpy()) return false;
    if (!PyArray_Check(o)) {
        raise_not_instance(o, "ndarray");
        return false;
    }
    auto* arr = reinterpret_cast<PyArrayObject*>(o);
    if (PyArray_NDIM(arr) != N) {
        raise_not_instance(o, "ndarray");
        return false;
    }
    PyArray_Descr* f64 = PyArray_DescrFromType(NPY_FLOAT64);
    const bool equivalent = PyArray_EquivTypes(PyArray_DESCR(arr), f64);
    Py_DECREF(f64);
    if (!equivalent) {
        raise_not_instance(o, "ndarray");
        return false;
    }
    // A view (an array with a base) is never resized; only owners need the pin.
    Ref pin;
    if (pin_needed && (PyArray_FLAGS(arr) & NPY_ARRAY_OWNDATA) && PyArray_BASE(arr) == nullptr) {
        pin = Ref(PyWeakref_NewRef(o, nullptr));
        if (!pin) return false;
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

void free_capsule(PyObject* capsule) {
    auto* free_owner = reinterpret_cast<void (*)(void*)>(PyCapsule_GetContext(capsule));
    void* owner = PyCapsule_GetPointer(capsule, "orvex_native.buffer");
    if (owner && free_owner) free_owner(owner);
}

int type_number(ItemType type) { return type == ItemType::Int8 ? NPY_INT8 : NPY_FLOAT64; }
std::size_t item_size(ItemType type) { return type == ItemType::Int8 ? 1 : sizeof(double); }

}  // namespace

bool convert(PyObject* o, Array1& out) { return bind_array(o, out); }
bool convert(PyObject* o, Array2& out) { return bind_array(o, out); }

bool read_float64_vector(PyObject* o, std::vector<double>& out) {
    // Only an object that NumPy itself made can be an ndarray, so NumPy is
    // already imported whenever this path is taken.
    if (std::strncmp(Py_TYPE(o)->tp_name, "numpy.", 6) != 0 || !ensure_numpy()) {
        PyErr_Clear();
        return false;
    }
    if (!PyArray_Check(o)) return false;
    Array1 a;
    if (!bind_array(o, a, false)) {
        PyErr_Clear();
        return false;
    }
    out = read_values(a);
    return true;
}

void copy_cases(std::size_t n, std::size_t bytes, std::uint64_t workers, RangeFn copy) {
    constexpr std::size_t PARALLEL_COPY_BYTES = std::size_t{1} << 22;
    if (n == 0) return;
    // The interpreter lock is held: use the pool only if it is there and idle,
    // never wait behind another thread's batch.
    if (bytes < PARALLEL_COPY_BYTES || !try_batch_run(n, workers, copy)) copy(0, n);
}

std::vector<double> read_values(const Array1& a, std::uint64_t workers) {
    std::vector<double> values(a.rows());
    auto copy = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) values[i] = a.at(i);
    };
    copy_cases(values.size(), values.size() * sizeof(double), workers, RangeFn(copy));
    return values;
}

PyObject* new_array_copy(const void* data, ItemType type, std::initializer_list<Py_ssize_t> shape) {
    if (!ensure_numpy()) return nullptr;
    npy_intp dims[4] = {};
    int nd = 0;
    std::size_t count = 1;
    for (Py_ssize_t d : shape) {
        dims[nd++] = d;
        count *= static_cast<std::size_t>(d);
    }
    PyObject* array = PyArray_SimpleNew(nd, dims, type_number(type));
    if (array && count > 0) {
        std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array)), data, count * item_size(type));
    }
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
