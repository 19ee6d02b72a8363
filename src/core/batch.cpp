// Worker pools for the batch rule: fixed-size pools whose threads are
// started once and then wait for work; a job is a range of cases handed out
// in chunks through an atomic counter.
#include "batch.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cxxabi.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace orvex {

void* allocate_batch_storage(std::size_t bytes) {
    constexpr std::size_t LARGE = std::size_t{4} << 20;
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    if (bytes < LARGE) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    // No block that large exists; refused before the round-up can wrap.
    if (bytes > SIZE_MAX - (HUGE_PAGE - 1)) throw std::bad_alloc();
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* p = std::aligned_alloc(HUGE_PAGE, rounded);
    if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
    return p;
}

void free_batch_storage(void* p) noexcept { std::free(p); }

namespace {

// How long the submitter of a job runs its first cases alone. Handing cases
// to other threads costs microseconds; a batch of cheap cases is over sooner
// on the submitting thread, which finds that out in this time. The pool's
// threads join when it has passed (or at once, when the submitter sees the
// batch is worth sharing), so a long case delays the others by no more.
constexpr auto PROBE_TIME = std::chrono::microseconds(2);
// Below this much work left, at the rate measured, the submitter keeps it.
constexpr auto HAND_OVER_COST = SMALL_BATCH_TIME;

inline auto no_cases = [](std::size_t, std::size_t) {};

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

// One batch submitted to a pool. It lives in the pool and is reset for each
// batch once no worker holds it any longer: a worker that arrives late to a
// finished batch finds nothing left to take, and the submitter does not wait
// for it.
struct Job {
    enum : int { PROBING, OPEN, CLOSED };

    RangeFn body{no_cases};
    std::size_t n = 0;
    std::size_t chunk = 1;
    std::chrono::steady_clock::time_point open_at;
    alignas(64) std::atomic<int> state{CLOSED};  // read by idle workers; apart from the counters
    alignas(64) std::atomic<std::size_t> next{0};  // first case not yet handed out
    std::atomic<std::size_t> done{0};  // cases finished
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
    void await_completion(const std::chrono::nanoseconds* timeout = nullptr) {
        awaited.store(1, std::memory_order_seq_cst);
        // One of the two sees the other: this thread the completion, or the
        // completing one that this thread may sleep.
        while (complete.load(std::memory_order_seq_cst) == 0) {
            wait_while(complete, 0, timeout);
            if (timeout) return;
        }
    }

    // Marks the job complete; returns whether a thread may sleep until then,
    // to be woken by wake_all(complete).
    bool mark_complete() {
        completed_ns.store(steady_ns(), std::memory_order_relaxed);
        complete.store(1, std::memory_order_seq_cst);
        return awaited.load(std::memory_order_seq_cst) != 0;
    }

    // Whether a pool thread that comes to the job may run its cases.
    bool join() {
        if (runners.fetch_add(1, std::memory_order_relaxed) >= runner_limit) return false;
        std::int64_t none = 0;
        first_joined_ns.compare_exchange_strong(none, steady_ns(), std::memory_order_relaxed);
        return true;
    }

    void reset(RangeFn b, std::size_t count, std::size_t chunk_size, std::size_t limit) {
        body = b;
        n = count;
        chunk = chunk_size;
        runner_limit = limit;
        runners.store(0, std::memory_order_relaxed);
        first_joined_ns.store(0, std::memory_order_relaxed);
        completed_ns.store(0, std::memory_order_relaxed);
        open_at = std::chrono::steady_clock::now() + PROBE_TIME;
        state.store(PROBING, std::memory_order_relaxed);
        next.store(0, std::memory_order_relaxed);
        done.store(0, std::memory_order_relaxed);
        complete.store(0, std::memory_order_relaxed);
        awaited.store(0, std::memory_order_relaxed);
        fault = nullptr;
    }
};

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long an idle thread keeps looking for work, and a submitter for its
// result, before sleeping: a wake-up through the kernel costs tens of
// microseconds, which would dominate small batches.
constexpr auto SPIN_TIME = std::chrono::microseconds(200);
// How long idle threads look for work when batches come further apart than
// SPIN_TIME: enough for one that follows at once.
constexpr auto SHORT_SPIN_TIME = std::chrono::microseconds(10);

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

// The processors online (one when unknown), read once.
std::size_t online_processors() {
    static const std::size_t count = [] {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<std::size_t>(online) : std::size_t{1};
    }();
    return count;
}

Result<std::shared_ptr<WorkerPool>> creation_failure(const std::string& reason) {
    return CoreError::invalid("workers", "could not create the worker pool: " + reason);
}

// True on the threads of every pool: a batch started from inside a case runs
// inline there, since waiting on a pool from one of its own threads (or on
// another pool that may be waiting on this one) could never end.
thread_local bool inside_pool_worker = false;

// The storage a thread needs before it can throw: the C++ runtime's
// exception record and this library's thread-locals. Both live in libraries
// loaded after the thread may have started (the interpreter links neither),
// so the C library allocates them on a thread's first use, and ends the
// process when it cannot: a bad_alloc thrown at the memory limit would never
// reach its handler. Taken while memory is at hand, first making sure that
// some is (a reserve larger than both, given back at once): false, with
// nothing touched, when it is not.
bool prepare_thread_storage() noexcept {
    constexpr std::size_t RESERVE = std::size_t{64} << 10;
    void* reserve = std::malloc(RESERVE);
    if (reserve == nullptr) return false;
    std::free(reserve);
    bool* own = &inside_pool_worker;
    void* runtime = abi::__cxa_get_globals();
    // Kept: the runtime declares its accessor free of side effects.
    asm volatile("" : : "r"(own), "r"(runtime) : "memory");
    return true;
}

}  // namespace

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
    static Result<std::shared_ptr<WorkerPool>> start(std::size_t threads, bool named) {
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
                if (!name.empty()) pthread_setname_np(thread.native_handle(), name.c_str());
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

    ~WorkerPool() { stop(); }

    std::size_t size() const { return threads_; }

    // Runs the job on the pool's threads; blocks until every case is done.
    void run(RangeFn body, std::size_t n, CaseCost* cost = nullptr, SideWork side = {}) {
        std::unique_lock submit(submit_mutex_);
        run_submitted(body, n, cost, side);
    }

    // Runs the job only if no other job holds the pool; false if it is busy.
    bool try_run(RangeFn body, std::size_t n) {
        std::unique_lock submit(submit_mutex_, std::try_to_lock);
        if (!submit.owns_lock()) return false;
        run_submitted(body, n);
        return true;
    }

private:
    explicit WorkerPool(std::size_t threads) : threads_(threads) {}

    // Runs a job; the caller holds submit_mutex_. The calling thread runs the
    // first cases alone and keeps the rest too when they are cheap; otherwise
    // it hands them to the pool's threads and waits, doing its side work while
    // there is some: a pool of `workers` threads has `workers` threads
    // computing.
    void run_submitted(RangeFn body, std::size_t n, CaseCost* cost = nullptr, SideWork side = {}) {
        const std::size_t chunk = std::max<std::size_t>(1, n / (threads_ * 16));
        // Wait for every worker still holding the previous batch: spinning
        // briefly, then giving up the processor, for the one awaited may be
        // waiting for it (the worker that completed the batch and woke this
        // thread, on its own processor).
        for (int spins = 0; active_.load(std::memory_order_seq_cst) != 0; ++spins) {
            if (spins < 256) {
                cpu_relax();
            } else {
                std::this_thread::yield();
            }
        }
        // Idle threads look for the next batch as long as twice the last
        // pause between batches, up to SPIN_TIME: when batches come further
        // apart, spinning for them only burns the processor.
        const auto started = std::chrono::steady_clock::now();
        if (batches_++ > 0) {
            const auto pause = started - last_end_;
            idle_spin_ns_.store(pause < SPIN_TIME ? std::min<std::chrono::nanoseconds>(2 * pause, SPIN_TIME).count()
                                                  : std::chrono::nanoseconds(SHORT_SPIN_TIME).count(),
                                std::memory_order_relaxed);
        }
        Job& job = job_storage_;
        job.reset(body, n, chunk, side_leaves_one_out(cost, side) ? online_processors() - 1 : threads_);
        job_.store(&job, std::memory_order_seq_cst);
        generation_.fetch_add(1, std::memory_order_seq_cst);
        wake_sleepers();
        // Should the side work be ended by a forced unwind, the pool's threads
        // may still be running cases on the caller's data: the unwinding waits
        // for them.
        struct Withdraw {
            WorkerPool& pool;
            Job& job;
            bool armed = true;
            ~Withdraw() {
                if (!armed) return;
                job.await_completion();
                pool.job_.store(nullptr, std::memory_order_seq_cst);
            }
        } withdraw{*this, job};
        {
            // Cases run here behave as on a pool thread: a batch they start runs inline.
            const bool was_inside = inside_pool_worker;
            inside_pool_worker = true;
            struct Restore {
                bool value;
                ~Restore() { inside_pool_worker = value; }
            } restore{was_inside};
            const auto start = std::chrono::steady_clock::now();
            std::size_t ran = 0;
            bool opened = false;
            for (;;) {
                const std::size_t begin = job.next.fetch_add(1, std::memory_order_relaxed);
                if (begin >= n) break;
                if (run_range(job, begin, begin + 1)) wake_all(job.complete);
                ++ran;
                const auto elapsed = std::chrono::steady_clock::now() - start;
                if (cost) cost->record(elapsed, ran);
                if (elapsed < PROBE_TIME) continue;
                const std::size_t left = n - std::min(n, begin + 1);
                if (elapsed / ran * left < HAND_OVER_COST) {
                    job.state.store(Job::CLOSED, std::memory_order_release);
                    const std::size_t rest = job.next.exchange(n, std::memory_order_relaxed);
                    if (rest < n && run_range(job, rest, n)) wake_all(job.complete);
                } else {
                    job.state.store(Job::OPEN, std::memory_order_release);
                    opened = true;
                }
                break;
            }
            // An open job stays open: workers yet to look at it must join.
            if (!opened) job.state.store(Job::CLOSED, std::memory_order_release);
            if (side) side_work_until_complete(job, side);
        }
        withdraw.armed = false;
        if (!spin_until([&] { return job.complete.load(std::memory_order_acquire) != 0; })) {
            job.await_completion();
        }
        const std::int64_t first = job.first_joined_ns.load(std::memory_order_relaxed);
        if (cost && first != 0) {
            const std::int64_t last = job.completed_ns.load(std::memory_order_relaxed);
            cost->record_pooled(std::chrono::nanoseconds(std::max<std::int64_t>(0, last - first)), n,
                                std::min(threads_, job.runner_limit));
        }
        // Withdraw the job; workers still holding it find nothing to take.
        job_.store(nullptr, std::memory_order_seq_cst);
        last_end_ = std::chrono::steady_clock::now();
        if (job.fault) std::rethrow_exception(std::exchange(job.fault, nullptr));
    }

    // Ends and joins every started thread. Called on an idle pool only.
    void stop() {
        stopping_.store(true, std::memory_order_seq_cst);
        wake_sleepers();
        for (std::thread& thread : workers_) {
            if (thread.joinable()) thread.join();
        }
        workers_.clear();
    }

    // Whether every started thread has its per-thread storage; waits until
    // each has tried.
    bool await_prepared() {
        std::unique_lock lock(prepare_mutex_);
        prepared_cv_.wait(lock, [&] { return prepared_ == workers_.size(); });
        return !unprepared_;
    }

    void work() {
        const bool prepared = prepare_thread_storage();
        {
            std::lock_guard lock(prepare_mutex_);
            ++prepared_;
            unprepared_ = unprepared_ || !prepared;
        }
        prepared_cv_.notify_one();
        if (!prepared) return;
        inside_pool_worker = true;
        std::uint64_t seen = 0;
        for (;;) {
            auto fresh = [&] {
                return generation_.load(std::memory_order_acquire) != seen ||
                       stopping_.load(std::memory_order_acquire);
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

    // While the submitter probes the job alone: true once it opens the job
    // or the probe time has passed, false if it keeps the whole job.
    static bool wait_for_opening(Job& job) {
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                const int state = job.state.load(std::memory_order_acquire);
                if (state != Job::PROBING) return state == Job::OPEN;
                cpu_relax();
            }
            if (std::chrono::steady_clock::now() >= job.open_at) return true;
        }
    }

    // Whether one pool thread sits out a batch with side work. With as many
    // threads computing as there are processors P, the submitter gets a
    // processor only as they finish: the batch takes C / P + S, its cases'
    // time C, then its side work S after them. With one thread out it takes
    // about max(C / (P - 1), S), the side work done beside the cases: less
    // when S > C / (P (P - 1)). Costs per case as last measured at the call
    // site; a side work of unknown cost counts as large.
    bool side_leaves_one_out(const CaseCost* cost, SideWork side) const {
        const std::size_t processors = online_processors();
        if (!side || processors < 2 || threads_ < processors) return false;
        const std::uint64_t side_ns = side.per_case_ns();
        const std::uint64_t case_ns = cost ? cost->pooled_per_case_ns() : SideWork::UNKNOWN;
        if (side_ns == SideWork::UNKNOWN) return true;
        return case_ns != SideWork::UNKNOWN && side_ns > case_ns / (processors * (processors - 1));
    }

    // After a new generation or the stop: wakes the sleeping threads, all at
    // once (one by one through a mutex, the last started a hundred
    // microseconds after the first).
    void wake_sleepers() {
        wake_word_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) wake_all(wake_word_);
    }

    // Runs cases [begin, end); returns whether they completed the job and a
    // thread sleeping until then must be woken.
    static bool run_range(Job& job, std::size_t begin, std::size_t end) {
        try {
            job.body(begin, end);
        } catch (...) {
            std::lock_guard lock(job.fault_mutex);
            if (!job.fault) job.fault = std::current_exception();
        }
        return job.done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == job.n &&
               job.mark_complete();
    }

    // Runs chunks until none is left; returns run_range's wake-up, if any.
    static bool run_chunks(Job& job) {
        bool wake = false;
        for (;;) {
            const std::size_t begin = job.next.fetch_add(job.chunk, std::memory_order_relaxed);
            if (begin >= job.n) return wake;
            wake = run_range(job, begin, std::min(job.n, begin + job.chunk)) || wake;
        }
    }

    // Side work while the pool's threads compute: at once again while it
    // finds some, else after a sleep, which the job's completion cuts short.
    // A sleep lasts about an eighth of the time the job still needs at its
    // pace so far, but at most twice the one before (the first 20 us; at most
    // 2 ms): the submitter wakes up a few dozen times however long the job,
    // more often towards its end, and little side work is left when it
    // completes.
    static void side_work_until_complete(Job& job, SideWork side) {
        constexpr std::chrono::nanoseconds SHORTEST = std::chrono::microseconds(20);
        constexpr std::chrono::nanoseconds LONGEST = std::chrono::milliseconds(2);
        const auto start = std::chrono::steady_clock::now();
        std::chrono::nanoseconds sleep = SHORTEST / 2;
        while (job.complete.load(std::memory_order_acquire) == 0) {
            if (side()) continue;
            const std::size_t done = job.done.load(std::memory_order_relaxed);
            auto pace = LONGEST;
            if (done > 0 && done < job.n) {
                const double left = static_cast<double>(job.n - done) / static_cast<double>(done);
                const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
                pace = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed * (left / 8.0));
            }
            sleep = std::clamp(std::min(2 * sleep, pace), SHORTEST, LONGEST);
            job.await_completion(&sleep);
        }
    }

    const std::size_t threads_;
    std::vector<std::thread> workers_;
    std::mutex prepare_mutex_;  // over the three below, while the pool starts
    std::condition_variable prepared_cv_;
    std::size_t prepared_ = 0;  // threads that have tried to take their storage
    bool unprepared_ = false;   // whether one could not
    std::atomic<bool> stopping_{false};
    std::mutex submit_mutex_;                  // one job at a time
    std::uint64_t batches_ = 0;                // submitted so far; under submit_mutex_
    std::chrono::steady_clock::time_point last_end_;  // of the last batch; under submit_mutex_
    std::atomic<std::int64_t> idle_spin_ns_{std::chrono::nanoseconds(SPIN_TIME).count()};
    Job job_storage_;
    std::atomic<Job*> job_{nullptr};           // the job being run, if any
    std::atomic<std::uint64_t> generation_{0};  // counts published jobs
    std::atomic<std::size_t> active_{0};       // workers that may hold job_
    std::atomic<int> wake_word_{0};            // changed for each generation and the stop
    std::atomic<std::size_t> sleepers_{0};
};

std::size_t default_pool_size() {
    if (const char* env = std::getenv("ORVEX_NUM_THREADS")) {
        // Decimal digits only, and a value that fits: anything else is ignored.
        std::size_t v = 0;
        bool valid = *env != '\0';
        for (const char* c = env; valid && *c; ++c) {
            valid = *c >= '0' && *c <= '9' && !__builtin_mul_overflow(v, 10, &v) &&
                    !__builtin_add_overflow(v, static_cast<std::size_t>(*c - '0'), &v);
        }
        if (valid && v > 0) return std::min<std::size_t>(v, MAXIMUM_WORKERS);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? std::min<std::size_t>(static_cast<std::size_t>(online), MAXIMUM_WORKERS) : 1;
}

Status check_workers(std::uint64_t workers) {
    if (workers > MAXIMUM_WORKERS) {
        return CoreError::invalid("workers", "must not exceed " + std::to_string(MAXIMUM_WORKERS));
    }
    return ok_status();
}

namespace {

// Every pool of the process. A forked child has none of the parent's
// threads, so it starts from an empty registry (the parent's is left as it
// is: its mutex may have been held by a thread that does not exist there).
//
// Pools are cached by worker count, but the threads of all pools together
// are bounded: before a pool is built that would pass MAXIMUM_POOL_THREADS,
// cached pools that no batch is using are retired, least recently used
// first. The default pool counts, but is never retired.
struct PoolRegistry {
    struct Entry {
        std::shared_ptr<WorkerPool> pool;
        std::uint64_t last_use = 0;
    };
    std::mutex mutex;
    std::map<std::uint64_t, Entry> sized;
    std::shared_ptr<WorkerPool> default_pool;
    std::size_t threads = 0;  // of every pool above
    std::uint64_t uses = 0;   // clock for last_use

    // Retires idle cached pools until `more` threads fit; false when they cannot.
    bool make_room(std::size_t more) {
        while (threads + more > MAXIMUM_POOL_THREADS) {
            auto oldest = sized.end();
            for (auto it = sized.begin(); it != sized.end(); ++it) {
                // Only the registry hands out references, under this mutex:
                // a count of one means no batch holds the pool or can get it.
                const bool idle = it->second.pool.use_count() == 1;
                if (idle && (oldest == sized.end() || it->second.last_use < oldest->second.last_use)) oldest = it;
            }
            if (oldest == sized.end()) return false;
            threads -= oldest->second.pool->size();
            sized.erase(oldest);  // stops and joins its threads
        }
        return true;
    }

    Result<std::shared_ptr<WorkerPool>> build(std::size_t size, bool named) {
        if (!make_room(size)) {
            return creation_failure("the process-wide limit of " + std::to_string(MAXIMUM_POOL_THREADS) +
                                    " pool threads is reached");
        }
        ORVEX_TRY(auto pool, WorkerPool::start(size, named));
        threads += size;
        return pool;
    }
};

std::atomic<PoolRegistry*> current_registry{nullptr};
// Whether the current registry has built its default pool; lets a small
// batch skip the registry's lock.
std::atomic<bool> default_pool_built{false};

PoolRegistry& registry() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork(nullptr, nullptr, [] {
            default_pool_built.store(false);
            // Inside fork(), where no exception may pass: without the memory
            // the child starts with none, and its first batch makes one.
            current_registry.store(new (std::nothrow) PoolRegistry);
        });
    });
    if (PoolRegistry* pools = current_registry.load()) return *pools;
    auto fresh = std::make_unique<PoolRegistry>();
    PoolRegistry* existing = nullptr;
    if (current_registry.compare_exchange_strong(existing, fresh.get())) return *fresh.release();
    return *existing;
}

Result<std::shared_ptr<WorkerPool>> default_pool() {
    PoolRegistry& pools = registry();
    std::lock_guard lock(pools.mutex);
    if (!pools.default_pool) {
        ORVEX_TRY(pools.default_pool, pools.build(default_pool_size(), false));
        default_pool_built.store(true, std::memory_order_release);
    }
    return pools.default_pool;
}

}  // namespace

Result<std::shared_ptr<WorkerPool>> worker_pool(std::uint64_t workers) {
    ORVEX_CHECK(check_workers(workers));
    PoolRegistry& pools = registry();
    std::lock_guard lock(pools.mutex);
    const std::uint64_t now = ++pools.uses;
    if (auto it = pools.sized.find(workers); it != pools.sized.end()) {
        it->second.last_use = now;
        return it->second.pool;
    }
    ORVEX_TRY(auto pool, pools.build(static_cast<std::size_t>(workers), true));
    pools.sized.emplace(workers, PoolRegistry::Entry{pool, now});
    return pool;
}

bool try_batch_run(std::size_t n, std::uint64_t workers, RangeFn body) {
    if (n < 2 || workers == 1 || workers > MAXIMUM_WORKERS || inside_pool_worker) return false;
    PoolRegistry& pools = registry();
    std::shared_ptr<WorkerPool> pool;
    {
        std::unique_lock lock(pools.mutex, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        if (workers == 0) {
            pool = pools.default_pool;
        } else if (auto it = pools.sized.find(workers); it != pools.sized.end()) {
            it->second.last_use = ++pools.uses;
            pool = it->second.pool;
        }
    }
    if (!pool || pool->size() < 2) return false;
    prepare_thread_storage();  // as in batch_run
    return pool->try_run(body, n);
}

Status batch_run(std::size_t n, std::uint64_t workers, RangeFn body, CaseCost* cost, SideWork side) {
    ORVEX_CHECK(check_workers(workers));
    if (n < 2 || workers == 1) {
        if (n > 0) body(0, n);
        return ok_status();
    }
    const auto run_here = [&] {
        if (!cost->timing_due()) {
            body(0, n);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        body(0, n);
        cost->record(std::chrono::steady_clock::now() - start, n);
    };
    // Small by this call site's record: the calling thread runs it, as it
    // would inside a case, without touching the registry.
    if (workers == 0 && cost && cost->total_below(n, SMALL_BATCH_TIME) &&
        default_pool_built.load(std::memory_order_acquire)) {
        run_here();
        return ok_status();
    }
    if (inside_pool_worker) {
        body(0, n);
        return ok_status();
    }
    ORVEX_TRY(auto pool, workers == 0 ? default_pool() : worker_pool(workers));
    // A case's failure is rethrown here: this thread too must be able to
    // throw at the memory limit. (Where memory is already out, the batch
    // runs all the same.)
    prepare_thread_storage();
    if (pool->size() < 2) {
        body(0, n);
    } else if (cost && cost->total_below(n, SMALL_BATCH_TIME)) {
        // Cheap enough, by the cost of this batch's cases last time, that
        // waking the pool would take longer than the whole batch.
        run_here();
    } else {
        pool->run(body, n, cost, side);
    }
    return ok_status();
}

}  // namespace orvex
