// Parameter lists, parsed at compile time from the text signature that opens
// every docstring ("name(a, b=1.0)\n--\n\n..."). The docstring is the single
// source of truth for names, order and which parameters are optional.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvex::py {

inline constexpr std::size_t MAX_PARAMS = 16;

struct Param {
    std::string_view name;
    bool optional = false;
    std::string_view default_text;  // as written after '=', for optional ones
    bool keyword_only = false;      // after a bare `*`
};

struct Signature {
    std::string_view name;  // the function or method name
    std::array<Param, MAX_PARAMS> params{};
    std::size_t count = 0;       // parameters, `$self` excluded
    std::size_t required = 0;    // leading parameters without a default
    std::size_t positional = 0;  // parameters before a bare `*` (all, without one)
    // Whether the last parameter is the keyword-only `status=False` of a
    // batch that reports a status per case: the entry reads it, not the body.
    bool status = false;

    // The parameters the body reads: all but `status`.
    constexpr Signature of_body() const {
        Signature body = *this;
        if (status) {
            --body.count;
            body.status = false;
        }
        return body;
    }
};

namespace detail {
constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }
constexpr std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace detail

// Throws (a compile error in constant evaluation) on a malformed signature.
consteval Signature parse_signature(std::string_view doc) {
    Signature sig;
    const std::size_t open = doc.find('(');
    if (open == std::string_view::npos) throw "docstring lacks a text signature";
    sig.name = doc.substr(0, open);
    std::size_t i = open + 1;
    std::size_t start = i;
    char quote = 0;
    bool seen_optional = false;
    bool seen_star = false;
    for (; i < doc.size(); ++i) {
        const char c = doc[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c != ',' && c != ')') continue;
        const std::string_view item = detail::trim(doc.substr(start, i - start));
        start = i + 1;
        if (item == "*") {
            if (seen_star) throw "a second bare `*`";
            seen_star = true;
            sig.positional = sig.count;
        } else if (!item.empty() && item.front() != '$') {
            const std::size_t eq = item.find('=');
            Param p;
            p.name = detail::trim(item.substr(0, eq));
            p.optional = eq != std::string_view::npos;
            p.keyword_only = seen_star;
            if (seen_star && !p.optional) throw "a keyword-only parameter without a default";
            if (p.optional) {
                p.default_text = detail::trim(item.substr(eq + 1));
                seen_optional = true;
            } else if (seen_optional) {
                throw "required parameter after an optional one";
            } else {
                ++sig.required;
            }
            if (sig.count == MAX_PARAMS) throw "too many parameters";
            sig.params[sig.count++] = p;
        }
        if (c == ')') break;
    }
    if (i == doc.size()) throw "unterminated text signature";
    if (!seen_star) sig.positional = sig.count;
    if (seen_star && sig.positional == sig.count) throw "a bare `*` without keyword-only parameters";
    if (sig.count > 0 && sig.params[sig.count - 1].name == "status") {
        const Param& last = sig.params[sig.count - 1];
        if (!last.keyword_only || last.default_text != "False") throw "`status` must be keyword-only, `status=False`";
        sig.status = true;
    }
    if (doc.substr(i + 1, 5) != "\n--\n\n") throw "text signature must be followed by \"\\n--\\n\\n\"";
    return sig;
}

}  // namespace orvex::py
