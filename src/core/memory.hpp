// Byte counts of results planned before they are built, and the machine's
// physical memory to hold them against. The counts saturate instead of
// wrapping: a size past the largest 64-bit count is more than any machine has.
// Also the storage a thread must have before it can throw at the memory limit.
#pragma once

#include <cstdint>
#include <limits>

namespace orvex {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

// The machine's physical memory in bytes (pages times page size); the largest
// count when the system does not tell.
std::uint64_t physical_memory_bytes() noexcept;

namespace detail {
// Whether this thread has taken its storage. Initial-exec, which places all of
// this library's thread-locals in the block the C library sets up with each
// thread (and, at loading, in the threads already running) instead of
// allocating them at a thread's first use: reading the mark never allocates
// and costs one load, and no thread-local of ours needs memory to be reached
// (one with a destructor registers it at its first use, which its
// ThreadStorageHook makes). Loading then needs room in that block, a few
// dozen bytes, or the import fails.
extern constinit thread_local bool thread_storage_taken [[gnu::tls_model("initial-exec")]];
[[gnu::cold]] bool take_thread_storage() noexcept;
}  // namespace detail

// Per-thread storage that another piece must have taken before its code runs
// on a thread, because taking it later could fail where failing ends the
// process (a thread-local with a destructor: the C library allocates to
// register it at its first use). The piece registers it itself, with a
// namespace-scope hook built at load time, before any of our code runs, and
// every thread takes it when it takes its own (prepare_thread_storage); this
// floor names none of them.
//
//     void take_scratch() noexcept;  // touches the thread-local
//     const ThreadStorageHook scratch_hook{take_scratch};
class ThreadStorageHook {
public:
    explicit ThreadStorageHook(void (*take)() noexcept) noexcept;
    ThreadStorageHook(const ThreadStorageHook&) = delete;
    ThreadStorageHook& operator=(const ThreadStorageHook&) = delete;

private:
    friend bool detail::take_thread_storage() noexcept;
    void (*take_)() noexcept;
    const ThreadStorageHook* next_ = nullptr;
};

// Takes the storage a thread needs before it can throw, the C++ runtime's
// exception record, and what the hooks above register: once per thread,
// while memory is at hand; every later call is a check of the thread's mark.
// False, with nothing touched, when memory is short: the caller then reports
// running out of memory without throwing.
inline bool prepare_thread_storage() noexcept {
    return detail::thread_storage_taken || detail::take_thread_storage();
}

}  // namespace orvex
