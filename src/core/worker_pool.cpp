// The worker pool's mechanism: its threads, their futex sleeps and wake-ups,
// and the steps of a batch: publish, run, wait, withdraw.
#include "worker_pool.hpp"

#include "memory.hpp"
#include "platform.hpp"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

namespace orvex {

constinit thread_local bool detail::inside_pool_worker = false;
constinit thread_local BatchWatch* detail::batch_watch [[gnu::tls_model("initial-exec")]] = nullptr;

namespace {

// Sleeps while `word` holds `expected`, at most about `timeout` when one is
// given; may return early. Woken by wake_all.
void wait_while(std::atomic<int>& word, int expected, const std::chrono::nanoseconds* timeout) {
#if defined(__linux__)
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    timespec ts{};
    if (timeout) {
        ts.tv_sec = static_cast<time_t>(timeout->count() / 1000000000);
        ts.tv_nsec = static_cast<long>(timeout->count() % 1000000000);
    }
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, timeout ? &ts : nullptr,
            nullptr, 0);
#else
    if (!timeout) {
        word.wait(expected);
    } else if (word.load() == expected) {
        std::this_thread::sleep_for(*timeout);
    }
#endif
}

void wake_all(std::atomic<int>& word) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    word.notify_all();
#endif
}

inline std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until `ready()` or `time` has passed; returns ready().
template <class Ready>
bool spin_until(Ready ready, std::chrono::nanoseconds time = SPIN_TIME) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return ready();
    }
}

// Cases run on the submitter behave as on a pool thread while it is in
// scope: a batch they start runs inline.
class AsPoolThread {
public:
    AsPoolThread() : was_inside_(detail::inside_pool_worker) { detail::inside_pool_worker = true; }
    ~AsPoolThread() { detail::inside_pool_worker = was_inside_; }
    AsPoolThread(const AsPoolThread&) = delete;
    AsPoolThread& operator=(const AsPoolThread&) = delete;

private:
    bool was_inside_;
};

}  // namespace

// Watches

BatchWatch* batch_watch() noexcept { return inside_pool_worker() ? nullptr : detail::batch_watch; }

bool poll_watch(BatchWatch& watch, std::size_t done, std::size_t total) {
    const AsPoolThread as_pool_thread;
    return watch.poll(done, total);
}

bool end_watch(BatchWatch& watch, std::size_t total) {
    const AsPoolThread as_pool_thread;
    return watch.end(total);
}

bool WatchPacing::poll(std::size_t done, std::size_t total) {
    const bool go_on = poll_watch(watch_, done, total);
    next_ = std::chrono::steady_clock::now() + watch_.interval();
    return go_on;
}

// Job

inline void WorkerPool::Job::await_completion(const std::chrono::nanoseconds* timeout) {
    awaited.store(1, std::memory_order_seq_cst);
    // One of the two sees the other: this thread the completion, or the
    // completing one that this thread may sleep.
    while (complete.load(std::memory_order_seq_cst) == 0) {
        wait_while(complete, 0, timeout);
        if (timeout) return;
    }
}

inline bool WorkerPool::Job::mark_complete() {
    completed_ns.store(steady_ns(), std::memory_order_relaxed);
    complete.store(1, std::memory_order_seq_cst);
    return awaited.load(std::memory_order_seq_cst) != 0;
}

inline bool WorkerPool::Job::join() {
    if (runners.fetch_add(1, std::memory_order_relaxed) >= runner_limit) return false;
    std::int64_t none = 0;
    first_joined_ns.compare_exchange_strong(none, steady_ns(), std::memory_order_relaxed);
    return true;
}

inline void WorkerPool::Job::reset(RangeFn b, std::size_t count, std::size_t chunk_size, std::size_t limit,
                                   bool watch, std::size_t least) {
    body = b;
    n = count;
    chunk = chunk_size;
    grain = least;
    watched = watch;
    runner_limit = limit;
    runners.store(0, std::memory_order_relaxed);
    first_joined_ns.store(0, std::memory_order_relaxed);
    completed_ns.store(0, std::memory_order_relaxed);
    open_at = std::chrono::steady_clock::now() + PROBE_TIME;
    state.store(PROBING, std::memory_order_relaxed);
    next.store(0, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    cancelled.store(false, std::memory_order_relaxed);
    case_ns.store(UNKNOWN_COST, std::memory_order_relaxed);
    complete.store(0, std::memory_order_relaxed);
    awaited.store(0, std::memory_order_relaxed);
    fault = nullptr;
}

// Starting and stopping

WorkerPool::WorkerPool(std::size_t threads) : threads_(threads) {}

WorkerPool::~WorkerPool() { stop(); }

CoreError WorkerPool::creation_failure(const std::string& reason) {
    return CoreError::invalid("workers", "could not create the worker pool: " + reason);
}

Result<std::shared_ptr<WorkerPool>> WorkerPool::start(std::size_t threads, bool named) {
    auto pool = std::shared_ptr<WorkerPool>(new WorkerPool(threads));
    pool->workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        std::string name;
        if (named) {
            name = "orvex-batch-" + std::to_string(threads) + "-" + std::to_string(i);
            name.resize(std::min<std::size_t>(name.size(), 15));  // Linux limit, NUL excluded
        }
        try {
            std::thread& thread = pool->workers_.emplace_back([p = pool.get()] { p->work(); });
            // Named from here, so that every name is in place when the pool is handed out.
            if (!name.empty()) platform::name_thread(thread, name);
        } catch (const std::system_error& e) {
            pool->stop();
            return creation_failure(e.what());
        }
    }
    if (!pool->await_prepared()) {
        pool->stop();
        return creation_failure(std::strerror(ENOMEM));
    }
    return pool;
}

// Ends and joins every started thread. Called on an idle pool only.
inline void WorkerPool::stop() {
    stopping_.store(true, std::memory_order_seq_cst);
    wake_sleepers();
    for (std::thread& thread : workers_) {
        if (thread.joinable()) thread.join();
    }
    workers_.clear();
}

// Whether every started thread has its per-thread storage; waits until
// each has tried.
inline bool WorkerPool::await_prepared() {
    std::unique_lock lock(prepare_mutex_);
    prepared_cv_.wait(lock, [&] { return prepared_ == workers_.size(); });
    return !unprepared_;
}

// Submitting a batch

// Should the side work or the watch be ended by a forced unwind, the pool's
// threads may still be running cases on the caller's data: the unwinding
// skips the cases not started and waits for those under way.
struct WorkerPool::WithdrawOnUnwind {
    WorkerPool& pool;
    Job& job;
    bool armed = true;
    ~WithdrawOnUnwind() {
        if (!armed) return;
        cancel(job);
        job.await_completion();
        pool.withdraw();
    }
};

// Runs a job; the caller holds submit_mutex_. The calling thread runs the
// first cases alone and keeps the rest too when they are cheap; otherwise it
// hands them to the pool's threads and waits, doing its side work while
// there is some: a pool of `workers` threads has `workers` threads computing
// (fewer when the sit-out applies). With a watch, the submitter polls it
// while it waits or does its side work; once it says stop, the cases not
// started are skipped, and the batch ends (false) when those under way have.
bool WorkerPool::run_submitted(RangeFn body, std::size_t n, CaseCost* cost, SideWork side, BatchWatch* watch,
                               std::size_t grain) {
    const auto start = std::chrono::steady_clock::now();
    wait_for_previous_batch();
    idle_spin_ns_.store(idle_spin_.at_batch_start(start).count(), std::memory_order_relaxed);
    std::optional<WatchPacing> pacing;
    if (watch) pacing.emplace(*watch, start);
    WatchPacing* const watching = pacing ? &*pacing : nullptr;
    Job& job = publish(body, n, computing_threads(threads_, cost, static_cast<bool>(side), side.per_case_ns()),
                       watching != nullptr, grain);
    WithdrawOnUnwind unwinding{*this, job};
    bool go_on = true;
    {
        const AsPoolThread as_pool_thread;
        // Closed once the submitter keeps the cases; an open job stays
        // open, for workers yet to look at it must join.
        if (!probe_then_hand_over(job, cost)) job.state.store(Job::CLOSED, std::memory_order_release);
        if (side) go_on = side_work_until_complete(job, side, watching);
    }
    if (go_on) go_on = wait_until_complete(job, watching);
    if (!go_on) {
        cancel(job);
        job.await_completion();
    }
    unwinding.armed = false;
    if (go_on) record_pooled_time(job, cost);
    withdraw();
    idle_spin_.at_batch_end(std::chrono::steady_clock::now());
    if (job.fault) std::rethrow_exception(std::exchange(job.fault, nullptr));
    return go_on;
}

// Waits for every worker still holding the previous batch: spinning
// briefly, then giving up the processor, for the one awaited may be waiting
// for it (the worker that completed the batch and woke this thread, on its
// own processor).
inline void WorkerPool::wait_for_previous_batch() {
    for (int spins = 0; active_.load(std::memory_order_seq_cst) != 0; ++spins) {
        if (spins < 256) {
            cpu_relax();
        } else {
            std::this_thread::yield();
        }
    }
}

// Sets the job up for the batch and wakes the pool's threads to it, of which
// `runner_limit` may run its cases.
inline WorkerPool::Job& WorkerPool::publish(RangeFn body, std::size_t n, std::size_t runner_limit, bool watched,
                                            std::size_t grain) {
    const std::size_t chunk = std::max<std::size_t>(grain, n / (threads_ * 16));
    Job& job = job_storage_;
    job.reset(body, n, chunk, runner_limit, watched, grain);
    job_.store(&job, std::memory_order_seq_cst);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    wake_sleepers();
    return job;
}

// The submitter runs cases alone, one at a time, until the probe's verdict:
// then it either opens the job to the pool's threads (true) or keeps the
// rest (false). False too when it has run every case during the probe.
inline bool WorkerPool::probe_then_hand_over(Job& job, CaseCost* cost) {
    const std::size_t n = job.n;
    const auto start = std::chrono::steady_clock::now();
    std::size_t ran = 0;
    for (;;) {
        const std::size_t begin = job.next.fetch_add(1, std::memory_order_relaxed);
        if (begin >= n) return false;
        if (run_range(job, begin, begin + 1)) wake_all(job.complete);
        ++ran;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (cost) cost->record(elapsed, ran);
        switch (probe_verdict(elapsed, ran, n - std::min(n, begin + 1))) {
            case ProbeVerdict::GO_ON:
                continue;
            case ProbeVerdict::KEEP_REST:
                keep_rest(job);
                return false;
            case ProbeVerdict::HAND_OVER:
                job.case_ns.store(static_cast<std::uint64_t>(
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / ran,
                                  std::memory_order_relaxed);
                job.state.store(Job::OPEN, std::memory_order_release);
                return true;
        }
    }
}

// The submitter closes the job to the pool's threads and runs every case not
// yet handed out.
inline void WorkerPool::keep_rest(Job& job) {
    job.state.store(Job::CLOSED, std::memory_order_release);
    const std::size_t rest = job.next.exchange(job.n, std::memory_order_relaxed);
    if (rest < job.n && run_range(job, rest, job.n)) wake_all(job.complete);
}

// Side work while the pool's threads compute: at once again while it finds
// some, else after a sleep as SideWorkPacing sets it, which the job's
// completion (or the watch's next poll) cuts short. False: the watch said
// stop.
inline bool WorkerPool::side_work_until_complete(Job& job, SideWork side, WatchPacing* watch) {
    SideWorkPacing pacing;
    while (job.complete.load(std::memory_order_acquire) == 0) {
        std::chrono::steady_clock::time_point now;
        if (watch) {
            now = std::chrono::steady_clock::now();
            if (!watch_says_go_on(job, *watch, now)) return false;
        }
        if (side()) continue;
        std::chrono::nanoseconds sleep = pacing.next_sleep(job.done.load(std::memory_order_relaxed), job.n);
        if (watch) sleep = std::clamp<std::chrono::nanoseconds>(watch->next() - now, std::chrono::nanoseconds(0), sleep);
        job.await_completion(&sleep);
    }
    return true;
}

// Spins for the job's completion, then sleeps until it, waking for the
// watch's polls. False: the watch said stop.
inline bool WorkerPool::wait_until_complete(Job& job, WatchPacing* watch) {
    const auto complete = [&] { return job.complete.load(std::memory_order_acquire) != 0; };
    if (spin_until(complete)) return true;
    if (!watch) {
        job.await_completion();
        return true;
    }
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!watch_says_go_on(job, *watch, now)) return false;
        const auto sleep = std::max<std::chrono::nanoseconds>(watch->next() - now, std::chrono::nanoseconds(1000));
        job.await_completion(&sleep);
        if (complete()) return true;
    }
}

// Polls the watch if a poll is due and cases remain; false: stop.
inline bool WorkerPool::watch_says_go_on(Job& job, WatchPacing& watch, std::chrono::steady_clock::time_point now) {
    if (!watch.due(now)) return true;
    const std::size_t done = job.done.load(std::memory_order_relaxed);
    return done >= job.n || watch.poll(done, job.n);
}

// Skips the cases not yet handed out; the workers of a job run in steps stop
// at their step's end. The job completes when the cases under way have.
inline void WorkerPool::cancel(Job& job) {
    job.cancelled.store(true, std::memory_order_relaxed);
    const std::size_t rest = job.next.exchange(job.n, std::memory_order_relaxed);
    if (rest < job.n) skip_range(job, rest, job.n);
}

// Records at the call site how long a case took on the pool's threads, if
// any joined.
inline void WorkerPool::record_pooled_time(const Job& job, CaseCost* cost) const {
    const std::int64_t first = job.first_joined_ns.load(std::memory_order_relaxed);
    if (cost && first != 0) {
        const std::int64_t last = job.completed_ns.load(std::memory_order_relaxed);
        cost->record_pooled(std::chrono::nanoseconds(std::max<std::int64_t>(0, last - first)), job.n,
                            std::min(threads_, job.runner_limit));
    }
}

// Withdraws the job; workers still holding it find nothing to take.
inline void WorkerPool::withdraw() { job_.store(nullptr, std::memory_order_seq_cst); }

// The pool's threads

// While the submitter probes the job alone: true once it opens the job
// or the probe time has passed, false if it keeps the whole job.
inline bool WorkerPool::wait_for_opening(Job& job) {
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            const int state = job.state.load(std::memory_order_acquire);
            if (state != Job::PROBING) return state == Job::OPEN;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= job.open_at) return true;
    }
}

// After a new generation or the stop: wakes the sleeping threads, all at
// once (one by one through a mutex, the last started a hundred
// microseconds after the first).
inline void WorkerPool::wake_sleepers() {
    wake_word_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) wake_all(wake_word_);
}

// Runs cases [begin, end); returns whether they completed the job and a
// thread sleeping until then must be woken.
inline bool WorkerPool::run_range(Job& job, std::size_t begin, std::size_t end) {
    try {
        job.body(begin, end);
    } catch (...) {
        std::lock_guard lock(job.fault_mutex);
        if (!job.fault) job.fault = std::current_exception();
    }
    return job.done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == job.n &&
           job.mark_complete();
}

// Counts cases [begin, end) as done without running them; returns whether
// they completed the job and a thread sleeping until then must be woken.
inline bool WorkerPool::skip_range(Job& job, std::size_t begin, std::size_t end) {
    return job.done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == job.n &&
           job.mark_complete();
}

// Runs chunks until none is left; returns run_range's wake-up, if any.
inline bool WorkerPool::run_chunks(Job& job) {
    if (job.watched) return run_chunks_in_steps(job);
    bool wake = false;
    for (;;) {
        const std::size_t begin = job.next.fetch_add(job.chunk, std::memory_order_relaxed);
        if (begin >= job.n) return wake;
        wake = run_range(job, begin, std::min(job.n, begin + job.chunk)) || wake;
    }
}

// run_chunks for a watched job: each chunk in steps, and once the job is
// cancelled the rest of the chunk skipped.
inline bool WorkerPool::run_chunks_in_steps(Job& job) {
    bool wake = false;
    StepPacing steps(job.case_ns.load(std::memory_order_relaxed));
    for (;;) {
        const std::size_t begin = job.next.fetch_add(job.chunk, std::memory_order_relaxed);
        if (begin >= job.n) return wake;
        const std::size_t end = std::min(job.n, begin + job.chunk);
        for (std::size_t at = begin; at < end;) {
            if (job.cancelled.load(std::memory_order_relaxed)) {
                wake = skip_range(job, at, end) || wake;
                break;
            }
            const std::size_t step = steps.next(end - at, job.grain);
            wake = run_range(job, at, at + step) || wake;
            steps.ran(step);
            at += step;
        }
    }
}

inline void WorkerPool::work() {
    const bool prepared = prepare_thread_storage();
    {
        std::lock_guard lock(prepare_mutex_);
        ++prepared_;
        unprepared_ = unprepared_ || !prepared;
    }
    prepared_cv_.notify_one();
    if (!prepared) return;
    detail::inside_pool_worker = true;
    std::uint64_t seen = 0;
    for (;;) {
        auto fresh = [&] {
            return generation_.load(std::memory_order_acquire) != seen || stopping_.load(std::memory_order_acquire);
        };
        if (!spin_until(fresh, std::chrono::nanoseconds(idle_spin_ns_.load(std::memory_order_relaxed)))) {
            // Counted a sleeper before the last look at the generation:
            // either this thread sees the new one, or its publisher sees
            // the sleeper and changes the wake word, on which the sleep
            // waits only while it is unchanged.
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            for (;;) {
                const int word = wake_word_.load(std::memory_order_seq_cst);
                if (fresh()) break;
                wait_while(wake_word_, word, nullptr);
            }
            sleepers_.fetch_sub(1, std::memory_order_seq_cst);
        }
        if (stopping_.load(std::memory_order_acquire)) return;
        seen = generation_.load(std::memory_order_acquire);
        active_.fetch_add(1, std::memory_order_seq_cst);
        Job* job = job_.load(std::memory_order_seq_cst);
        const bool wake = job && wait_for_opening(*job) && job->join() && run_chunks(*job);
        active_.fetch_sub(1, std::memory_order_seq_cst);
        // The submitter is woken only now: woken earlier, it could take
        // this thread's processor and then wait for this thread to let go
        // of the job before its next batch. The job may be reset by then;
        // a wake-up it did not need costs its waiter nothing.
        if (wake) wake_all(job->complete);
    }
}

}  // namespace orvex
