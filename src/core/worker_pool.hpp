// Worker pools: fixed-size pools whose threads are started once and then
// wait for work. A job is a range of cases handed out in chunks through an
// atomic counter; the thread that submits it runs the first cases itself
// and, while the pool's threads run the rest, its own side work. The
// choices the pool makes on the way (when to hand cases over, how long to
// spin, how many threads compute) are batch_policy.hpp's.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "batch_policy.hpp"
#include "batch_watch.hpp"
#include "error.hpp"

namespace orvex {

// A non-owning reference to a callable run over [begin, end) ranges of cases.
class RangeFn {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RangeFn>)
    RangeFn(F& f) noexcept
        : object_(&f), call_([](void* o, std::size_t b, std::size_t e) { (*static_cast<F*>(o))(b, e); }) {}
    void operator()(std::size_t begin, std::size_t end) const { call_(object_, begin, end); }

private:
    void* object_;
    void (*call_)(void*, std::size_t, std::size_t);
};

// Other work for the thread that submits a batch to a pool, taken up while
// the pool's threads run its cases: called again at once while it finds
// some, and after short sleeps while it does not, until the cases are done.
// It returns whether it did something; false means nothing is to be done
// yet. A pool with at least as many threads as there are processors runs
// the cases of a batch whose side work is worth a processor of its own (by
// its cost per case) on one thread fewer than the processors. It may throw
// only a forced unwind (the thread being ended), after which the submitter
// waits for the pool's threads to finish before passing it on.
class SideWork {
public:
    static constexpr std::uint64_t UNKNOWN = UNKNOWN_COST;

    SideWork() noexcept = default;
    // `per_case_ns`: what the side work of one case cost when last measured.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, SideWork>)
    SideWork(F& f, std::uint64_t per_case_ns = UNKNOWN) noexcept
        : object_(&f), call_([](void* o) { return (*static_cast<F*>(o))(); }), per_case_ns_(per_case_ns) {}
    explicit operator bool() const noexcept { return call_ != nullptr; }
    bool operator()() const { return call_(object_); }
    std::uint64_t per_case_ns() const noexcept { return per_case_ns_; }

private:
    void* object_ = nullptr;
    bool (*call_)(void*) = nullptr;
    std::uint64_t per_case_ns_ = UNKNOWN;
};

namespace detail {
extern constinit thread_local bool inside_pool_worker;
}  // namespace detail

// True on the threads of every pool, and on a submitter while it runs cases:
// a batch started from inside a case runs inline there, since waiting on a
// pool from one of its own threads (or on another pool that may be waiting
// on this one) could never end.
inline bool inside_pool_worker() noexcept { return detail::inside_pool_worker; }

// The watch's poll and end (batch_watch.hpp), run as on a pool thread: a
// batch started by what the watch calls (a signal handler, a progress
// callback) runs inline on this thread, unwatched, never waiting on a pool
// that this thread's own batch holds.
bool poll_watch(BatchWatch& watch, std::size_t done, std::size_t total);
bool end_watch(BatchWatch& watch, std::size_t total);

// A fixed set of threads running one job at a time. Cases are handed out in
// chunks through an atomic counter, so no lock is taken on the hot path;
// submitters from several threads queue on `submit_mutex_`. Destroying an
// idle pool stops and joins its threads.
class WorkerPool {
public:
    // Starts `threads` threads, named "orvex-batch-{threads}-{index}" when
    // `named`, and waits until each has its per-thread storage. If any thread
    // cannot start or cannot have its storage, those already started are
    // stopped and joined, and the pool-creation error is returned.
    static Result<std::shared_ptr<WorkerPool>> start(std::size_t threads, bool named);

    // The error of a pool that could not be created, for `reason`.
    static CoreError creation_failure(const std::string& reason);

    ~WorkerPool();

    std::size_t size() const { return threads_; }

    // Runs the job on the pool's threads; blocks until every case is done.
    // With a watch, the calling thread polls it while the pool computes and
    // the cases run in steps (StepPacing); when the watch stops the batch,
    // the cases not started are skipped and this returns false once those
    // under way have ended.
    // `grain`: the fewest cases of a chunk, and of a step while so many fit
    // in GRAIN_TIME, but the last (for bodies that work on several cases at
    // once).
    bool run(RangeFn body, std::size_t n, CaseCost* cost = nullptr, SideWork side = {},
             BatchWatch* watch = nullptr, std::size_t grain = 1) {
        std::unique_lock submit(submit_mutex_);
        return run_submitted(body, n, cost, side, watch, grain);
    }

    // Runs the job only if no other job holds the pool; false if it is busy.
    bool try_run(RangeFn body, std::size_t n) {
        std::unique_lock submit(submit_mutex_, std::try_to_lock);
        if (!submit.owns_lock()) return false;
        run_submitted(body, n);
        return true;
    }

private:
    struct Job;
    struct WithdrawOnUnwind;

    explicit WorkerPool(std::size_t threads);

    bool run_submitted(RangeFn body, std::size_t n, CaseCost* cost = nullptr, SideWork side = {},
                       BatchWatch* watch = nullptr, std::size_t grain = 1);
    void wait_for_previous_batch();
    Job& publish(RangeFn body, std::size_t n, std::size_t runner_limit, bool watched, std::size_t grain);
    static bool probe_then_hand_over(Job& job, CaseCost* cost);
    static void keep_rest(Job& job);
    static bool side_work_until_complete(Job& job, SideWork side, WatchPacing* watch);
    static bool wait_until_complete(Job& job, WatchPacing* watch);
    static bool watch_says_go_on(Job& job, WatchPacing& watch, std::chrono::steady_clock::time_point now);
    static void cancel(Job& job);
    void record_pooled_time(const Job& job, CaseCost* cost) const;
    void withdraw();
    static bool wait_for_opening(Job& job);
    static bool run_range(Job& job, std::size_t begin, std::size_t end);
    static bool skip_range(Job& job, std::size_t begin, std::size_t end);
    static bool run_chunks(Job& job);
    static bool run_chunks_in_steps(Job& job);
    void wake_sleepers();
    void stop();
    bool await_prepared();
    void work();

    // One batch submitted to a pool. It lives in the pool and is reset for each
    // batch once no worker holds it any longer: a worker that arrives late to a
    // finished batch finds nothing left to take, and the submitter does not wait
    // for it.
    struct Job {
        enum : int { PROBING, OPEN, CLOSED };

        static inline auto no_cases = [](std::size_t, std::size_t) {};

        RangeFn body{no_cases};
        std::size_t n = 0;
        std::size_t chunk = 1;
        std::size_t grain = 1;  // the fewest cases of a step
        bool watched = false;  // run in steps, each followed by a look at `cancelled`
        std::chrono::steady_clock::time_point open_at;
        alignas(64) std::atomic<int> state{CLOSED};  // read by idle workers; apart from the counters
        alignas(64) std::atomic<std::size_t> next{0};  // first case not yet handed out
        std::atomic<std::size_t> done{0};  // cases finished or skipped
        std::atomic<bool> cancelled{false};  // cases not started are skipped
        std::atomic<std::uint64_t> case_ns{UNKNOWN_COST};  // a case's time by the probe
        std::atomic<int> complete{0};
        std::atomic<int> awaited{0};  // whether a thread may sleep until `complete`
        std::size_t runner_limit = 0;  // pool threads that may run cases
        std::atomic<std::size_t> runners{0};  // pool threads that came to run cases
        // When the first pool thread joined and when the job completed, in
        // steady-clock nanoseconds (0 until then): how long its cases took.
        std::atomic<std::int64_t> first_joined_ns{0};
        std::atomic<std::int64_t> completed_ns{0};
        std::mutex fault_mutex;
        std::exception_ptr fault;

        // Sleeps until the job is complete, or at most about `timeout` when one
        // is given.
        void await_completion(const std::chrono::nanoseconds* timeout = nullptr);
        // Marks the job complete; returns whether a thread may sleep until then,
        // to be woken by wake_all(complete).
        bool mark_complete();
        // Whether a pool thread that comes to the job may run its cases.
        bool join();
        void reset(RangeFn b, std::size_t count, std::size_t chunk_size, std::size_t limit, bool watch,
                   std::size_t least);
    };

    const std::size_t threads_;
    std::vector<std::thread> workers_;
    std::mutex prepare_mutex_;  // over the three below, while the pool starts
    std::condition_variable prepared_cv_;
    std::size_t prepared_ = 0;  // threads that have tried to take their storage
    bool unprepared_ = false;   // whether one could not
    std::atomic<bool> stopping_{false};
    std::mutex submit_mutex_;  // one job at a time
    IdleSpin idle_spin_;       // under submit_mutex_
    std::atomic<std::int64_t> idle_spin_ns_{std::chrono::nanoseconds(SPIN_TIME).count()};
    Job job_storage_;
    std::atomic<Job*> job_{nullptr};            // the job being run, if any
    std::atomic<std::uint64_t> generation_{0};  // counts published jobs
    std::atomic<std::size_t> active_{0};        // workers that may hold job_
    std::atomic<int> wake_word_{0};             // changed for each generation and the stop
    std::atomic<std::size_t> sleepers_{0};
};

}  // namespace orvex
