// The lock released for a batch and the watch on it: signals on the main
// thread, the thread's progress callback.
#include "batch_lock.hpp"

#include "ref.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace orvex::py {

namespace {

// This thread's progress callback: a strong reference, or null.
constinit thread_local PyObject* progress_callback [[gnu::tls_model("initial-exec")]] = nullptr;

// The main thread's identity, as the module's import found it (0: none
// known). A forked child's main thread is the one that forked, as the
// interpreter's own after-fork handling makes it.
std::atomic<unsigned long> main_thread_ident{0};

void main_thread_forked() { main_thread_ident.store(PyThread_get_thread_ident(), std::memory_order_relaxed); }

// Whether this thread is the main thread, where signal handlers run.
bool on_main_thread() noexcept {
    const unsigned long main = main_thread_ident.load(std::memory_order_relaxed);
    return main != 0 && main == PyThread_get_thread_ident();
}

// An exception a signal handler raised while the lock was held for a long
// stretch of work (check_signals_holding_lock): its normalised value, the
// traceback attached, or null.
constinit thread_local PyObject* kept_interrupt [[gnu::tls_model("initial-exec")]] = nullptr;

}  // namespace

bool check_signals_holding_lock() {
    if (kept_interrupt) return false;
    if (PyErr_CheckSignals() == 0) return true;
    PyObject* value = take_current_exception();
    // A handler that raised with no exception (not possible through the
    // interpreter's own machinery) still stops the work.
    kept_interrupt = value ? value : Py_NewRef(PyExc_KeyboardInterrupt);
    return false;
}

bool pause_holding_lock() {
    PyThreadState* state = PyEval_SaveThread();
    PyEval_RestoreThread(state);  // may end the thread (finalisation)
    return check_signals_holding_lock();
}

bool interrupt_kept() noexcept { return kept_interrupt != nullptr; }

bool raise_kept_interrupt() noexcept {
    PyObject* value = std::exchange(kept_interrupt, nullptr);
    if (!value) return false;
    if (PyExceptionInstance_Check(value)) {
        PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(value))), value, PyException_GetTraceback(value));
    } else {
        PyErr_SetNone(value);
        Py_DECREF(value);
    }
    return true;
}

bool remember_main_thread() {
    static std::atomic<bool> at_fork{false};
    if (!at_fork.exchange(true)) pthread_atfork(nullptr, nullptr, main_thread_forked);
    // The C function where there is one (3.13): the import may run on
    // another thread, and threading may have been imported on one too.
    Ref thread_module(PyImport_ImportModule("_thread"));
    if (!thread_module) return false;
    Ref ident;
    if (PyObject_HasAttrString(thread_module.get(), "_get_main_thread_ident")) {
        ident = Ref(PyObject_CallMethod(thread_module.get(), "_get_main_thread_ident", nullptr));
    } else {
        Ref threading(PyImport_ImportModule("threading"));
        Ref thread(threading ? PyObject_CallMethod(threading.get(), "main_thread", nullptr) : nullptr);
        ident = Ref(thread ? PyObject_GetAttrString(thread.get(), "ident") : nullptr);
    }
    if (!ident) return false;
    const unsigned long main = PyLong_AsUnsignedLong(ident.get());
    if (PyErr_Occurred()) return false;
    main_thread_ident.store(main, std::memory_order_relaxed);
    return true;
}

PyObject* swap_batch_progress(PyObject* callback) noexcept {
    Py_XINCREF(callback);
    return std::exchange(progress_callback, callback);
}

ReleasedLock::Setup ReleasedLock::Setup::now() {
    Py_XINCREF(progress_callback);
    return {on_main_thread(), progress_callback};
}

ReleasedLock::ReleasedLock(Setup setup)
    : BatchWatch(setup.signals ? std::chrono::nanoseconds(SIGNAL_INTERVAL) : std::chrono::nanoseconds(PROGRESS_INTERVAL),
                 setup.progress != nullptr),
      signals_(setup.signals),
      progress_(setup.progress),
      // Read only where there is a callback: a clock read costs more than
      // the rest of a watch.
      last_report_(setup.progress ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{}),
      scope_(setup.signals || setup.progress || kept_interrupt ? this : nullptr) {
    // Interrupted before the batch (while its arguments were read): it stops
    // before its first case.
    if (kept_interrupt) stop();
    state_ = PyEval_SaveThread();
}

ReleasedLock::~ReleasedLock() = default;

void ReleasedLock::hold() {
    lock_ = RETAKING;
    PyEval_RestoreThread(state_);  // may end the thread (finalisation)
    lock_ = HELD;
}

void ReleasedLock::release() {
    state_ = PyEval_SaveThread();
    lock_ = RELEASED;
}

void ReleasedLock::retake() {
    hold();
    Py_CLEAR(progress_);
}

void ReleasedLock::retake_after_exception() {
    if (lock_ == RELEASED) hold();
    if (lock_ == HELD) Py_CLEAR(progress_);
}

bool ReleasedLock::poll(std::size_t done, std::size_t total) {
    if (stopped()) return false;
    hold();
    bool go_on = true;
    if (signals_ && PyErr_CheckSignals() < 0) {
        go_on = false;
    } else if (progress_ && std::chrono::steady_clock::now() - last_report_ >= PROGRESS_INTERVAL) {
        go_on = report(done, total);
    }
    release();
    return go_on;
}

bool ReleasedLock::end(std::size_t total) {
    if (stopped()) return false;
    hold();
    const bool go_on = report(total, total);
    release();
    return go_on;
}

bool ReleasedLock::report(std::size_t done, std::size_t total) {
    last_report_ = std::chrono::steady_clock::now();
    if (groups_ != 0 && total == groups_) {
        const std::size_t each = (items_ + groups_ - 1) / groups_;
        done = done == total ? items_ : std::min(items_, done * each);
        total = items_;
    }
    PyObject* args[2] = {PyLong_FromSize_t(done), PyLong_FromSize_t(total)};
    PyObject* result = args[0] && args[1] ? PyObject_Vectorcall(progress_, args, 2, nullptr) : nullptr;
    Py_XDECREF(args[0]);
    Py_XDECREF(args[1]);
    Py_XDECREF(result);
    return result != nullptr;
}

}  // namespace orvex::py
