// Byte counts of results planned before they are built, and the machine's
// physical memory to hold them against. The counts saturate instead of
// wrapping: a size past the largest 64-bit count is more than any machine has.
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

}  // namespace orvex
