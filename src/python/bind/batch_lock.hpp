// The interpreter lock released for a batch, and the watch the batch's
// calling thread keeps on it meanwhile (core/batch_watch.hpp): on the main
// thread it checks for signals every SIGNAL_INTERVAL, so that a handler that
// raises (Ctrl-C's KeyboardInterrupt) stops the batch; on a thread with a
// progress callback (batch_progress) it reports the cases done. Either takes
// the lock only for that, on the calling thread, and an exception from
// either stops the batch: the body's `raise` of CoreError::interrupted()
// leaves it as the call's exception. Elsewhere nothing is watched and the
// batch runs as it always has.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <chrono>
#include <cstddef>

#include "core/batch_watch.hpp"

namespace orvex::py {

// How often the main thread checks for signals while a batch runs, and the
// least time between two reports of progress within a batch.
inline constexpr std::chrono::milliseconds SIGNAL_INTERVAL{25};
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{100};

// Finds the main thread, for the module's import: false with the Python
// error set if it cannot.
bool remember_main_thread();

// Installs `callback` (a callable, or null for none) as this thread's
// progress callback and returns the one it replaces (a new reference, or
// null for none). With the lock held.
PyObject* swap_batch_progress(PyObject* callback) noexcept;

// Signals that come while the lock is held for a long stretch of work (the
// copy of a large argument, the items of a long list) are looked for between
// its pieces. With the lock held: runs the handlers of the signals that came,
// on the main thread; a handler that raises has its exception kept aside,
// and false is returned. A kept exception is the call's: the entry raises it
// when the body returns, whatever the body gives, and every batch the body
// runs meanwhile fails before its first case (as interrupted).
bool check_signals_holding_lock();
// Between two pieces of such a stretch: lets the threads waiting for the
// lock have it for a moment (a long stretch would starve them, and a thread
// that sends a signal among them), then check_signals_holding_lock. May end
// the thread (finalisation), so never called from a destructor.
bool pause_holding_lock();
// How often a long stretch pauses so.
inline constexpr std::chrono::milliseconds PAUSE_INTERVAL{5};

// The pace of such a stretch: between two pieces, next() pauses
// (pause_holding_lock) where PAUSE_INTERVAL has passed since the last pause,
// and otherwise only looks for signals (check_signals_holding_lock); false
// where a handler raised.
class LockPacer {
public:
    bool next() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_pause_ < PAUSE_INTERVAL) return check_signals_holding_lock();
        last_pause_ = now;
        return pause_holding_lock();
    }

private:
    std::chrono::steady_clock::time_point last_pause_ = std::chrono::steady_clock::now();
};
// Whether an exception is kept aside on this thread.
bool interrupt_kept() noexcept;
// Sets the kept exception as the current one (replacing any), if there is
// one; returns whether there was.
bool raise_kept_interrupt() noexcept;

class ReleasedLock final : public BatchWatch {
public:
    // With the lock held: releases it, watching the batches this thread
    // submits until retake().
    ReleasedLock() : ReleasedLock(Setup::now()) {}
    ReleasedLock(const ReleasedLock&) = delete;
    ReleasedLock& operator=(const ReleasedLock&) = delete;
    ~ReleasedLock();

    // Re-takes the lock for good. May end the thread (finalisation) by a
    // forced unwind, so never called from a destructor.
    void retake();
    // After an exception: re-takes the lock unless the exception is a forced
    // unwind that came while re-taking it (then the thread holds nothing).
    void retake_after_exception();
    // Takes the lock for a while (to build results) and gives it back.
    void hold();
    void release();
    // Reports progress in `items` where the batch counts `groups` of cases
    // of ceil(items / groups) each (lists of floats built K at a time).
    void count_items(std::size_t items, std::size_t groups) noexcept {
        items_ = items;
        groups_ = groups;
    }
    // With the lock held (between hold() and release(), or after retake()):
    // check_signals_holding_lock, and a handler that raised stops the batch
    // at its next poll.
    bool check_signals() {
        if (check_signals_holding_lock()) return true;
        stop();
        return false;
    }
    // The same at the pace of a long stretch (LockPacer).
    bool pause() {
        if (pacer_.next()) return true;
        stop();
        return false;
    }

private:
    struct Setup {
        bool signals;        // whether this is the main thread, where signal handlers run
        PyObject* progress;  // a new reference to this thread's callback, or null
        static Setup now();
    };
    explicit ReleasedLock(Setup setup);

    bool poll(std::size_t done, std::size_t total) override;
    bool end(std::size_t total) override;
    // Calls the progress callback with (done, total), the lock held; false
    // with its exception set if it raises.
    bool report(std::size_t done, std::size_t total);

    enum { RELEASED, RETAKING, HELD } lock_ = RELEASED;
    PyThreadState* state_ = nullptr;
    bool signals_;
    PyObject* progress_;
    std::size_t items_ = 0, groups_ = 0;
    std::chrono::steady_clock::time_point last_report_;
    LockPacer pacer_;
    BatchWatchScope scope_;
};

}  // namespace orvex::py
