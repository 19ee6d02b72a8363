// The process-wide registry of worker pools: the default pool and the pools
// cached by worker count, a bound on their threads together, and a fresh
// registry in a forked child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "error.hpp"

namespace orvex {

inline constexpr std::uint64_t MAXIMUM_WORKERS = 1024;
// The most threads that all worker pools of the process may have together.
inline constexpr std::size_t MAXIMUM_POOL_THREADS = 4096;

class WorkerPool;

// Checks the workers limit.
Status check_workers(std::uint64_t workers);

// The cached pool of exactly `workers` threads (2..=1024), built on first use.
Result<std::shared_ptr<WorkerPool>> worker_pool(std::uint64_t workers);

// The process-wide default pool, built on first use.
Result<std::shared_ptr<WorkerPool>> default_pool();

// Whether the default pool is built: a small batch may then run on the
// calling thread without taking the registry's lock.
bool default_pool_built() noexcept;

// Size of the default pool: ORVEX_NUM_THREADS where it is set (an integer
// from 1 to MAXIMUM_WORKERS, else an Invalid error naming the variable and
// its text), else the number of CPUs this process may use (its affinity, and
// a CPU quota where one is set; see usable_processors.hpp), at most
// MAXIMUM_WORKERS.
Result<std::size_t> default_pool_size();

// The pool that `workers` (at most MAXIMUM_WORKERS) selects if it exists and
// the registry's lock is free right now, else null: never builds a pool or
// waits.
std::shared_ptr<WorkerPool> existing_pool(std::uint64_t workers);

}  // namespace orvex
