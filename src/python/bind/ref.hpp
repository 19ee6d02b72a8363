// Owned Python references and the small lock helpers every body uses.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "batch_lock.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvex::py {

// Whether this thread is attached to the interpreter. It is not while a
// thread that tried to re-take the lock during finalisation is being ended
// by a forced unwind: then no reference may be touched.
inline bool thread_attached() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
    return PyThreadState_GetUnchecked() != nullptr;
#elif PY_VERSION_HEX >= 0x030C0000
    return _PyThreadState_UncheckedGet() != nullptr;
#else
    // Before 3.12 the current thread state is process-wide: it is the state
    // of whichever thread holds the lock (the finalising main thread, for a
    // thread being ended). This thread is attached only if that state is the
    // one it is bound to.
    PyThreadState* current = _PyThreadState_UncheckedGet();
    return current != nullptr && current == PyGILState_GetThisThreadState();
#endif
}

// Owns exactly one strong reference (or none).
class Ref {
public:
    Ref() noexcept = default;
    // Takes over a new reference (may be null).
    explicit Ref(PyObject* owned) noexcept : p_(owned) {}
    static Ref borrow(PyObject* borrowed) noexcept {
        Py_XINCREF(borrowed);
        return Ref(borrowed);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Py_XDECREF(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~Ref() {
        // A thread ended at finalisation leaves its references behind.
        if (p_ && thread_attached()) Py_DECREF(p_);
    }

    PyObject* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // Gives up ownership: the caller now owns the reference.
    PyObject* release() noexcept { return std::exchange(p_, nullptr); }

private:
    PyObject* p_ = nullptr;
};

// Takes the current exception off this thread: its normalised value, with
// the traceback attached (a new reference), or null where none is set.
inline PyObject* take_current_exception() noexcept {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    if (value && tb) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    return value;
}

// Adds the struct sequence type of `desc` to `module` as `name`. The type is
// made once per process and kept in `cell`; false, with the error set, where
// it cannot be made or added.
inline bool add_struct_sequence_type(PyObject* module, const char* name, PyStructSequence_Desc& desc,
                                     std::atomic<PyTypeObject*>& cell) {
    PyTypeObject* type = cell.load(std::memory_order_acquire);
    if (!type) {
        type = PyStructSequence_NewType(&desc);
        if (!type) return false;
        cell.store(type, std::memory_order_release);
    }
    return PyModule_AddObjectRef(module, name, reinterpret_cast<PyObject*>(type)) == 0;
}

// Runs f with the interpreter lock released and returns its result. The lock
// is re-taken outside any destructor, so that the forced unwind of a thread
// ended by finalisation passes up to the interpreter. The batches f runs are
// watched meanwhile (batch_lock.hpp): a signal whose handler raises, or a
// progress callback that raises, stops them.
template <class F>
decltype(auto) without_gil(F&& f) {
    using R = decltype(f());
    ReleasedLock lock;
    if constexpr (std::is_void_v<R>) {
        try {
            f();
        } catch (...) {
            lock.retake_after_exception();
            throw;
        }
        lock.retake();
    } else {
        std::optional<R> result;
        try {
            result.emplace(f());
        } catch (...) {
            lock.retake_after_exception();
            throw;
        }
        lock.retake();
        return R(std::move(*result));
    }
}

// A process-wide cell initialised exactly once. A thread that finds another
// thread initialising waits with the interpreter lock released, so the
// initialiser may itself let the lock go. A failed initialisation (null
// result, Python error set) leaves the cell empty for a later retry.
class OnceCell {
public:
    template <class Init>
    PyObject* get(Init&& init) {
        if (PyObject* p = value_.load(std::memory_order_acquire)) return p;
        PyThreadState* state = PyEval_SaveThread();
        std::unique_lock lock(mutex_);
        PyEval_RestoreThread(state);
        if (PyObject* p = value_.load(std::memory_order_acquire)) return p;
        PyObject* created = init();
        if (created) value_.store(created, std::memory_order_release);
        return created;
    }
    // The value, or null while none has been made; never makes one.
    PyObject* peek() const noexcept { return value_.load(std::memory_order_acquire); }

private:
    std::atomic<PyObject*> value_{nullptr};
    std::mutex mutex_;
};

}  // namespace orvex::py
