// The batch rule shared by every `_batch` function, and the worker pools
// behind it.
//
//   workers > 1024         -> CoreError::Invalid("workers", "must not exceed 1024"), always first
//   n < 2 or workers == 1  -> cases run in order on the calling thread
//   called from a case     -> the same, on the pool thread running that case
//   workers == 0           -> the process-wide default pool
//   otherwise              -> a cached pool of exactly `workers` named threads
//
// Every case is evaluated, even after another has failed; the error of the
// lowest-index failing case is the batch's error, so the outcome never depends
// on the number of workers or on thread timing. The caller must have released
// the interpreter lock: nothing here touches Python.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "error.hpp"

namespace orvex {

inline constexpr std::uint64_t MAXIMUM_WORKERS = 1024;
// The most threads that all worker pools of the process may have together.
inline constexpr std::size_t MAXIMUM_POOL_THREADS = 4096;

class WorkerPool;

// Storage of batch vectors. Buffers of 4 MiB and more are aligned to 2 MiB
// and offered to the kernel for transparent huge pages, as NumPy does for its
// own large arrays: first touching a fresh buffer then costs one fault per
// 2 MiB instead of one per 4 KiB page.
void* allocate_batch_storage(std::size_t bytes);
void free_batch_storage(void* p) noexcept;

// An allocator that default-initialises: a vector of plain numbers is not
// zero-filled on the calling thread before the workers overwrite every
// element, so its pages are first touched, in parallel, by the cases.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() noexcept = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate_batch_storage(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { free_batch_storage(p); }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

// The result vector of a batch: one element per case, in input order.
template <class T>
using BatchVector = std::vector<T, DefaultInitAllocator<T>>;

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
// yet. A pool with as many threads as there are processors leaves one of
// them out of a batch whose side work is worth a processor of its own (by
// its cost per case). It may throw only a forced unwind (the thread being
// ended), after which the submitter waits for the pool's threads to finish
// before passing it on.
class SideWork {
public:
    static constexpr std::uint64_t UNKNOWN = UINT64_MAX;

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

// Checks the workers limit.
Status check_workers(std::uint64_t workers);

// The cached pool of exactly `workers` threads (2..=1024), built on first use.
Result<std::shared_ptr<WorkerPool>> worker_pool(std::uint64_t workers);

// Size of the default pool: ORVEX_NUM_THREADS when it holds a positive
// integer, else the number of online processors; at most MAXIMUM_WORKERS.
std::size_t default_pool_size();

// Runs `body` over the n cases on the pool that `workers` selects, but only
// if that pool exists and is idle right now: returns false, having run
// nothing, rather than build a pool or wait for one. For work done while a
// lock that others may need is held (the interpreter lock).
bool try_batch_run(std::size_t n, std::uint64_t workers, RangeFn body);

// The time one case of a batch took when last measured, kept per call site:
// a batch that pooled threads would finish later than the calling thread
// alone runs there without waking the pool. Such batches are timed only now
// and then: two clock reads would cost more than a small batch of cheap
// cases gains by staying on the calling thread.
class CaseCost {
public:
    void record(std::chrono::steady_clock::duration elapsed, std::size_t cases) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        nanoseconds_.store(static_cast<std::uint64_t>(ns) / cases, std::memory_order_relaxed);
    }
    // A pooled batch's cases took `elapsed` from their start to the last
    // one's end on `threads` threads.
    void record_pooled(std::chrono::steady_clock::duration elapsed, std::size_t cases, std::size_t threads) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        pooled_ns_.store(static_cast<std::uint64_t>(ns) * threads / cases, std::memory_order_relaxed);
    }
    // The time of one case by the last pooled batch, UINT64_MAX when unknown:
    // a steadier measure than the first cases' timing, which a cold start
    // inflates.
    std::uint64_t pooled_per_case_ns() const { return pooled_ns_.load(std::memory_order_relaxed); }
    bool total_below(std::size_t cases, std::chrono::nanoseconds limit) const {
        const std::uint64_t each = nanoseconds_.load(std::memory_order_relaxed);
        std::uint64_t total;
        return !__builtin_mul_overflow(each, static_cast<std::uint64_t>(cases), &total) &&
               total < static_cast<std::uint64_t>(limit.count());
    }
    // Whether this run on the calling thread is one to time: every
    // TIMING_PERIOD-th. Concurrent callers may both count the same call;
    // that only moves the next timing.
    bool timing_due() {
        const std::uint32_t calls = untimed_.load(std::memory_order_relaxed);
        const bool due = calls + 1 >= TIMING_PERIOD;
        untimed_.store(due ? 0 : calls + 1, std::memory_order_relaxed);
        return due;
    }

private:
    static constexpr std::uint32_t TIMING_PERIOD = 8;
    std::atomic<std::uint64_t> nanoseconds_{UINT64_MAX};  // unknown
    std::atomic<std::uint64_t> pooled_ns_{UINT64_MAX};
    std::atomic<std::uint32_t> untimed_{0};
};

// Batches expected to take less than this run on the calling thread.
inline constexpr std::chrono::nanoseconds SMALL_BATCH_TIME{20000};

// Runs `body` over all n cases under the batch rule. An internal fault (C++
// exception) thrown by a case is carried back and rethrown on this thread
// after every case has finished. `cost`, when given, is the call site's
// record of what a case costs; `side`, when given, is what the calling thread
// does while a pool runs the cases (nothing when they run on this thread).
Status batch_run(std::size_t n, std::uint64_t workers, RangeFn body, CaseCost* cost = nullptr,
                 SideWork side = {});

// Keeps the error of the lowest-index failing case.
class FirstError {
public:
    void record(std::size_t index, CoreError&& error) {
        std::lock_guard lock(mutex_);
        if (!error_ || index < index_) {
            index_ = index;
            error_ = std::make_unique<CoreError>(std::move(error));
        }
    }
    bool failed() const { return error_ != nullptr; }
    CoreError take() { return std::move(*error_); }

private:
    std::mutex mutex_;
    std::size_t index_ = 0;
    std::unique_ptr<CoreError> error_;
};

namespace detail {
// Cases [begin, end) of a batch_map: each value into its slot, each error to
// `errors`. Returns whether every case succeeded.
template <class T, class F>
bool map_cases(F& f, BatchVector<T>& out, FirstError& errors, std::size_t begin, std::size_t end) {
    bool succeeded = true;
    for (std::size_t i = begin; i < end; ++i) {
        auto r = f(i);
        if (r.ok()) {
            out[i] = std::move(r).value();
        } else {
            succeeded = false;
            errors.record(i, r.take_error());
        }
    }
    return succeeded;
}
}  // namespace detail

// Evaluates f(i) -> Result<T> for every case; returns the values in input
// order or the error of the lowest failing case.
template <class T, class F>
Result<BatchVector<T>> batch_map(std::size_t n, std::uint64_t workers, F&& f) {
    BatchVector<T> out(n);
    FirstError errors;
    auto body = [&](std::size_t begin, std::size_t end) { detail::map_cases(f, out, errors, begin, end); };
    static CaseCost cost;
    Status status = batch_run(n, workers, RangeFn(body), &cost);
    if (!status.ok()) return status.take_error();
    if (errors.failed()) return errors.take();
    return out;
}

// Runs f(begin, end, errors) over ranges of the n cases under the batch rule,
// for cases that store their own results and record their failures in
// `errors`; returns the error of the lowest failing case.
template <class F>
Status batch_over_ranges(std::size_t n, std::uint64_t workers, F&& f) {
    FirstError errors;
    auto body = [&](std::size_t begin, std::size_t end) { f(begin, end, errors); };
    static CaseCost cost;
    ORVEX_CHECK(batch_run(n, workers, RangeFn(body), &cost));
    if (errors.failed()) return errors.take();
    return ok_status();
}

// Evaluates f(i) -> Status for every case, where each case stores its own
// result; returns the error of the lowest failing case.
template <class F>
Status batch_for_each(std::size_t n, std::uint64_t workers, F&& f) {
    return batch_over_ranges(n, workers, [&](std::size_t begin, std::size_t end, FirstError& errors) {
        for (std::size_t i = begin; i < end; ++i) {
            auto r = f(i);
            if (!r.ok()) errors.record(i, r.take_error());
        }
    });
}

// batch_map whose results the calling thread may take up in input order while
// the pool still runs the batch: take(begin, end, values) is called on this
// thread while the pool's threads compute, for the next run [begin, end) of cases
// that have all succeeded (values[i] is the result of case begin + i), as
// long as no case has failed and take keeps returning true. Cases it has not
// taken when the call returns are the caller's to do.
template <class T, class F, class Take>
Result<BatchVector<T>> batch_map(std::size_t n, std::uint64_t workers, F&& f, Take&& take) {
    // Finished cases are counted per block of consecutive cases; a few
    // hundred blocks, so that little is left to take once the pool is done.
    const std::size_t block = std::clamp<std::size_t>(n / 256, 16, 1024);
    BatchVector<T> out(n);
    FirstError errors;
    std::atomic<bool> failed{false};
    const std::size_t blocks = (n + block - 1) / block;
    std::unique_ptr<std::atomic<std::size_t>[]> finished(new std::atomic<std::size_t>[blocks]);
    for (std::size_t b = 0; b < blocks; ++b) finished[b].store(0, std::memory_order_relaxed);
    auto body = [&](std::size_t begin, std::size_t end) {
        if (!detail::map_cases(f, out, errors, begin, end)) failed.store(true, std::memory_order_relaxed);
        // Publishes the results (and any failure) to the taker.
        for (std::size_t b = begin / block; b * block < end; ++b) {
            const std::size_t from = std::max(begin, b * block);
            const std::size_t to = std::min(end, (b + 1) * block);
            finished[b].fetch_add(to - from, std::memory_order_release);
        }
    };
    std::size_t taken = 0;
    bool taking = true;
    static std::atomic<std::uint64_t> take_ns{SideWork::UNKNOWN};  // per case, as last measured
    auto side = [&] {
        if (!taking) return false;
        std::size_t ready = taken;
        for (std::size_t b = ready / block; b < blocks; ++b) {
            const std::size_t size = std::min(n, (b + 1) * block) - b * block;
            if (finished[b].load(std::memory_order_acquire) != size) break;
            ready = std::min(n, (b + 1) * block);
        }
        if (ready == taken) return false;
        const auto start = std::chrono::steady_clock::now();
        if (failed.load(std::memory_order_relaxed) || !take(taken, ready, out.data() + taken)) {
            taking = false;
            return false;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        take_ns.store(static_cast<std::uint64_t>(ns.count()) / (ready - taken), std::memory_order_relaxed);
        taken = ready;
        return true;
    };
    static CaseCost cost;
    Status status = batch_run(n, workers, RangeFn(body), &cost, SideWork(side, take_ns.load(std::memory_order_relaxed)));
    if (!status.ok()) return status.take_error();
    if (errors.failed()) return errors.take();
    return out;
}

}  // namespace orvex
