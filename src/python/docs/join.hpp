// The one way docstrings are composed: join() copies its parts end to end
// into one null-terminated array at compile time, so each docstring stays a
// single constant whose text signature the binding layer can parse. A part
// is a string literal, a char array or another joined text; the shared
// sections (sections.hpp) are such parts, each written once.
//
// A Raises section lists each exception once: where the parts list one
// exception in more than one entry (a batch's own errors, then those of its
// scalar form's rows), join() puts their descriptions under its first entry.
//
// A docstring made of parts is declared as
//     inline constexpr auto name_text = join(R"doc(...)doc", section, R"doc(...)doc");
//     inline constexpr const char* name = name_text.data();
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace orvex::py::doc {

namespace detail {

// The characters of a part, without its terminating null.
template <std::size_t N>
constexpr std::string_view chars(const char (&part)[N]) {
    return {part, N - 1};
}
template <std::size_t N>
constexpr std::string_view chars(const std::array<char, N>& part) {
    return {part.data(), N - 1};
}

template <class Part>
struct part_length;
template <std::size_t N>
struct part_length<char[N]> {
    static constexpr std::size_t value = N - 1;
};
template <std::size_t N>
struct part_length<std::array<char, N>> {
    static constexpr std::size_t value = N - 1;
};

// Whether the `size` characters at `a` and at `b` are the same.
constexpr bool same(const char* a, const char* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The Raises section of `text` (up to its first null) with the entries of
// each exception merged under its first, in order; the text shrinks, and
// the characters freed at its end become nulls. Most texts list each
// exception once and are left as they are. Written as plain loops over the
// characters: the compiler interprets every call in a constant expression,
// and these texts are long.
template <std::size_t N>
consteval void merge_raises(std::array<char, N>& text) {
    char* const chars = text.data();
    constexpr char header[] = "Raises\n------\n";
    constexpr std::size_t header_size = sizeof header - 1;
    std::size_t length = 0;
    std::size_t start = N;
    for (; chars[length] != '\0'; ++length) {
        if (start == N && chars[length] == 'R' && (length == 0 || chars[length - 1] == '\n') &&
            same(chars + length, header, header_size)) {
            start = length + header_size;
        }
    }
    if (start == N) return;
    std::size_t end = start;
    while (end < length && !(chars[end] == '\n' && end + 1 < length && chars[end + 1] == '\n')) ++end;
    // The section's lines: an entry's name starts a line; its description's
    // lines are indented.
    struct Line {
        std::size_t at, size, entry;
    };
    std::vector<Line> lines;
    std::vector<Line> names;
    bool repeated = false;
    for (std::size_t at = start; at < end;) {
        std::size_t stop = at;
        while (stop < end && chars[stop] != '\n') ++stop;
        const std::size_t size = stop - at;
        if (size > 0 && chars[at] != ' ') {
            std::size_t entry = names.size();
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (names[k].size == size && same(chars + names[k].at, chars + at, size)) entry = k;
            }
            if (entry == names.size()) {
                names.push_back({at, size, entry});
            } else {
                repeated = true;
            }
            lines.push_back({at, size, entry});
        } else if (!names.empty()) {
            lines.push_back({at, size, lines.back().entry});
        }
        at = stop + 1;
    }
    if (!repeated) return;
    // Each entry's name once, then the description lines of all its
    // entries; then the rest of the text.
    std::array<char, N> merged{};
    char* to = merged.data();
    for (std::size_t k = 0; k < names.size(); ++k) {
        for (const Line& line : lines) {
            if (line.entry != k || (line.at != names[k].at && line.size > 0 && chars[line.at] != ' ')) continue;
            if (to != merged.data()) *to++ = '\n';
            for (std::size_t i = 0; i < line.size; ++i) *to++ = chars[line.at + i];
        }
    }
    for (std::size_t i = end; i < length; ++i) *to++ = chars[i];
    // The characters after the shorter text were nulls already up to
    // `length`'s; from there on they are.
    const char* from = merged.data();
    const std::size_t size = static_cast<std::size_t>(to - from);
    for (std::size_t i = 0; start + i < length; ++i) chars[start + i] = i < size ? from[i] : '\0';
}

}  // namespace detail

template <class... Parts>
consteval auto join(const Parts&... parts) {
    constexpr std::size_t size = (detail::part_length<Parts>::value + ... + 1);
    std::array<char, size> out{};
    char* at = out.data();
    const auto append = [&](std::string_view part) {
        const char* from = part.data();
        for (std::size_t i = 0; i < part.size(); ++i) *at++ = from[i];
    };
    (append(detail::chars(parts)), ...);
    *at = '\0';
    detail::merge_raises(out);
    return out;
}

}  // namespace orvex::py::doc
