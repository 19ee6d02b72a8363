// The batch rule: where the cases of a batch run.
#include "batch.hpp"

namespace orvex {

namespace {

// Runs the n cases on the calling thread, timing them now and then for the
// call site's record.
void run_here_timed(std::size_t n, RangeFn body, CaseCost& cost) {
    if (!cost.timing_due()) {
        body(0, n);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    body(0, n);
    cost.record(std::chrono::steady_clock::now() - start, n);
}

}  // namespace

bool try_batch_run(std::size_t n, std::uint64_t workers, RangeFn body) {
    if (n < 2 || workers == 1 || workers > MAXIMUM_WORKERS || inside_pool_worker()) return false;
    std::shared_ptr<WorkerPool> pool = existing_pool(workers);
    if (!pool || pool->size() < 2) return false;
    return pool->try_run(body, n);
}

Status batch_run(std::size_t n, std::uint64_t workers, RangeFn body, CaseCost* cost, SideWork side) {
    ORVEX_CHECK(check_workers(workers));
    if (n < 2 || workers == 1) {
        if (n > 0) body(0, n);
        return ok_status();
    }
    // Small by this call site's record: the calling thread runs it, as it
    // would inside a case, without touching the registry.
    if (workers == 0 && is_small_batch(cost, n) && default_pool_built()) {
        run_here_timed(n, body, *cost);
        return ok_status();
    }
    if (inside_pool_worker()) {
        body(0, n);
        return ok_status();
    }
    ORVEX_TRY(auto pool, workers == 0 ? default_pool() : worker_pool(workers));
    if (pool->size() < 2) {
        body(0, n);
    } else if (is_small_batch(cost, n)) {
        // Cheap enough, by the cost of this batch's cases last time, that
        // waking the pool would take longer than the whole batch.
        run_here_timed(n, body, *cost);
    } else {
        pool->run(body, n, cost, side);
    }
    return ok_status();
}

}  // namespace orvex
