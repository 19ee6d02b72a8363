// Docstrings assembled at compile time from shared sections: join() copies
// string literals (and char arrays) end to end into one null-terminated
// array, so each text stays a single constant whose text signature the
// binding layer can parse.
#pragma once

#include <array>
#include <cstddef>

namespace orvex::py::doc {

template <std::size_t... N>
consteval auto join(const char (&... parts)[N]) {
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    std::size_t at = 0;
    const auto append = [&](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i) out[at++] = part[i];
    };
    (append(parts, N), ...);
    out[at] = '\0';
    return out;
}

}  // namespace orvex::py::doc
