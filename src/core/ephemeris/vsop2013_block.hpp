// The VSOP2013 coefficient block embedded in the module image
// (vsop2013_block.S).
#pragma once

#include <cstdint>
#include <span>

extern "C" {
[[gnu::visibility("hidden")]] extern const std::uint8_t orvex_vsop2013_block_begin[];
[[gnu::visibility("hidden")]] extern const std::uint64_t orvex_vsop2013_block_size;
}

namespace orvex {

inline std::span<const std::uint8_t> vsop2013_embedded_block() noexcept {
    return {orvex_vsop2013_block_begin, static_cast<std::size_t>(orvex_vsop2013_block_size)};
}

}  // namespace orvex
