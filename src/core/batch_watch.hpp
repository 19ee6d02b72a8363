// A watch on the batches a thread submits: who may stop them and who follows
// their progress, seen from the core as a plain callback. The caller installs
// one for the batches it runs (BatchWatchScope); while a batch runs, its
// calling thread alone (never a pool's thread) asks the watch every interval
// whether to go on, with the count of cases finished so far. A batch the
// watch stops skips the cases not started, lets those under way finish,
// discards every result and fails with CoreError::interrupted().
//
// A batch with no watch runs exactly as it would without this file.
#pragma once

#include <chrono>
#include <cstddef>

namespace orvex {

class BatchWatch {
public:
    // `interval`: how often a running batch polls; `wants_end`: whether the
    // watch is told when a batch has run every case (end()), which costs a
    // call even for a batch too short to be polled.
    constexpr BatchWatch(std::chrono::nanoseconds interval, bool wants_end) noexcept
        : interval_(interval), wants_end_(wants_end) {}

    // Called on the batch's calling thread, about every interval while the
    // batch runs, with `done` of its `total` cases finished (done < total,
    // never decreasing within a batch). False stops the batch. It may throw
    // only a forced unwind (the thread being ended), after which the batch
    // is stopped and waited for before it passes on.
    virtual bool poll(std::size_t done, std::size_t total) = 0;
    // Called once when a batch has run all its `total` cases (whether or not
    // they succeeded), if wants_end(). False fails the batch as stopped.
    virtual bool end(std::size_t total) = 0;

    std::chrono::nanoseconds interval() const noexcept { return interval_; }
    bool wants_end() const noexcept { return wants_end_; }
    // Whether the watch has already decided to stop whatever batch it is
    // asked about next (its caller was interrupted between batches, or while
    // taking a batch's results): such a batch fails at once, before any case
    // runs, and a running one at its next poll.
    bool stopped() const noexcept { return stopped_; }

protected:
    ~BatchWatch() = default;
    void stop() noexcept { stopped_ = true; }

private:
    std::chrono::nanoseconds interval_;
    bool wants_end_;
    bool stopped_ = false;
};

namespace detail {
// Initial-exec, like the thread-locals of memory.hpp: one load to read.
extern constinit thread_local BatchWatch* batch_watch [[gnu::tls_model("initial-exec")]];
}  // namespace detail

// The watch on the batches this thread submits, if any. Batches started from
// inside a case (or from inside a poll) run unwatched, like every nested
// batch runs inline: see worker_pool.hpp.
BatchWatch* batch_watch() noexcept;

// Installs `watch` (null: none) for the batches this thread submits while in
// scope; restores the one before.
class BatchWatchScope {
public:
    explicit BatchWatchScope(BatchWatch* watch) noexcept : before_(detail::batch_watch) {
        detail::batch_watch = watch;
    }
    ~BatchWatchScope() { detail::batch_watch = before_; }
    BatchWatchScope(const BatchWatchScope&) = delete;
    BatchWatchScope& operator=(const BatchWatchScope&) = delete;

private:
    BatchWatch* before_;
};

// Paces the polls of one batch on its calling thread: due() once the watch's
// interval has passed since the start or the last poll.
class WatchPacing {
public:
    WatchPacing(BatchWatch& watch, std::chrono::steady_clock::time_point start) noexcept
        : watch_(watch), next_(start + watch.interval()) {}
    bool due(std::chrono::steady_clock::time_point now) const noexcept { return now >= next_; }
    std::chrono::steady_clock::time_point next() const noexcept { return next_; }
    // Polls the watch (done < total) and schedules the next poll; false: stop.
    bool poll(std::size_t done, std::size_t total);

private:
    BatchWatch& watch_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace orvex
