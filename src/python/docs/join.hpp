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

// A text grown at compile time. Not std::string: Clang cannot evaluate the
// short-string buffer of GCC 12's library in a constant expression.
struct Text {
    std::vector<char> chars;

    constexpr Text() = default;
    constexpr Text(std::string_view s) : chars(s.begin(), s.end()) {}
    constexpr Text(const char* s) : Text(std::string_view(s)) {}
    constexpr Text& operator+=(std::string_view s) {
        chars.insert(chars.end(), s.begin(), s.end());
        return *this;
    }
    constexpr Text& operator+=(char c) {
        chars.push_back(c);
        return *this;
    }
    constexpr operator std::string_view() const { return {chars.data(), chars.size()}; }
    constexpr std::size_t size() const { return chars.size(); }
    constexpr bool empty() const { return chars.empty(); }
    constexpr char operator[](std::size_t i) const { return chars[i]; }
};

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

// The Raises section of `text` (up to its first null) with the entries of
// each exception merged under its first, in order; the text shrinks, and
// the characters freed at its end become nulls.
template <std::size_t N>
consteval void merge_raises(std::array<char, N>& text) {
    const std::string_view all(text.data());
    constexpr std::string_view header = "Raises\n------\n";
    std::size_t start = all.find(header);
    if (start == std::string_view::npos || (start > 0 && all[start - 1] != '\n')) return;
    start += header.size();
    std::size_t end = all.find("\n\n", start);
    if (end == std::string_view::npos) end = all.size();
    std::vector<std::string_view> names;
    std::vector<Text> bodies;
    std::size_t current = 0;
    for (std::size_t at = start; at < end;) {
        std::size_t stop = all.find('\n', at);
        if (stop == std::string_view::npos || stop > end) stop = end;
        const std::string_view line = all.substr(at, stop - at);
        if (!line.empty() && line[0] != ' ') {
            current = names.size();
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (names[k] == line) current = k;
            }
            if (current == names.size()) {
                names.push_back(line);
                bodies.emplace_back();
            }
        } else if (!names.empty()) {
            bodies[current] += '\n';
            bodies[current] += line;
        }
        at = stop + 1;
    }
    Text rebuilt = all.substr(0, start);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) rebuilt += '\n';
        rebuilt += names[k];
        rebuilt += bodies[k];
    }
    rebuilt += all.substr(end);
    for (std::size_t i = 0; i < N; ++i) text[i] = i < rebuilt.size() ? rebuilt[i] : '\0';
}

}  // namespace detail

template <class... Parts>
consteval auto join(const Parts&... parts) {
    constexpr std::size_t size = (detail::part_length<Parts>::value + ... + 1);
    std::array<char, size> out{};
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
        for (char c : part) out[at++] = c;
    };
    (append(detail::chars(parts)), ...);
    out[at] = '\0';
    detail::merge_raises(out);
    return out;
}

}  // namespace orvex::py::doc
