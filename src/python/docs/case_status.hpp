// The texts made from the table of case statuses (core/case_status.hpp): the
// `CaseStatus` enumeration's docstring and the lists of codes in the batches'
// docstrings. Written at compile time from the table, so that a code added
// there appears everywhere it is listed.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/case_status.hpp"
#include "join.hpp"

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
};

// `text` filled into lines of at most `width` characters, words never split.
// The caller has written the first line's start, up to `column`; each later
// line opens with `indent`.
consteval Text wrap(std::string_view text, std::string_view indent, std::size_t column, std::size_t width = 79) {
    Text out;
    bool line_empty = true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        if (!line_empty && column + 1 + word.size() > width) {
            out += '\n';
            out += indent;
            column = indent.size();
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_empty = false;
        at = end + 1;
    }
    return out;
}

consteval Text decimal(int value) {
    Text digits;
    do {
        digits.chars.insert(digits.chars.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value > 0);
    return digits;
}

// "1 Invalid, 2 NonFinite, ..." for the codes other than Answered that a
// case in `scopes` can get.
consteval Text code_list(unsigned scopes) {
    Text out;
    for (const CaseStatusInfo& info : case_statuses) {
        if (info.status == CaseStatus::Answered || !(info.scopes & scopes)) continue;
        if (!out.empty()) out += ", ";
        out += decimal(static_cast<int>(info.status));
        out += ' ';
        out += info.name;
    }
    return out;
}

// A batch's Returns entry for ``status=True``.
consteval Text status_returns(unsigned scopes) {
    Text text =
        "The results above, each refused case's values NaN (None where a case's result is an object or a "
        "list), and `status`, a numpy.ndarray of int8 of shape (N,) holding `CaseStatus` codes: 0 (Answered) "
        "for a case answered (its values bit for bit the scalar form's), else the code of the error the scalar "
        "form raises for it (";
    text += code_list(scopes);
    text +=
        "). Errors of the whole call still raise: shapes, `workers`, a shared value such as `mu` that no case "
        "can use, a capability the provider lacks.";
    Text out = "(results, status) : tuple, with ``status=True``\n    ";
    out += wrap(text, "    ", 4);
    return out;
}

// One line per code other than Answered that a case in `scopes` can get:
// "  1  Invalid: an argument outside its domain: ...", continued under the name.
consteval Text code_table(unsigned scopes) {
    Text out;
    for (const CaseStatusInfo& info : case_statuses) {
        if (info.status == CaseStatus::Answered || !(info.scopes & scopes)) continue;
        if (!out.empty()) out += '\n';
        const Text code = decimal(static_cast<int>(info.status));
        Text line = code.size() < 2 ? "   " : "  ";
        line += code;
        line += "  ";
        Text entry = info.name;
        entry += ": ";
        entry += info.meaning;
        line += wrap(entry, "      ", line.size());
        out += line;
    }
    return out;
}

// The enumeration's class docstring: what it is for, then every member.
consteval Text case_status_class_text() {
    Text out =
        "Why a case of a batch, or a cell of `lambert_scan`, has no result.\n"
        "\n";
    out += wrap(
        "The codes of the status arrays that every batch returns with ``status=True`` and that `lambert_scan` "
        "returns: one table for every batch, so that one code means one thing everywhere. The arrays are "
        "plain numpy.int8 arrays of these values: ``CaseStatus(code)`` names a code, and ``status == "
        "CaseStatus.NonFinite`` selects the cases it refused. A code keeps its meaning in every release.",
        "", 0);
    out +=
        "\n"
        "\n"
        "Parameters\n"
        "----------\n"
        "value : int\n"
        "    A code, as a status array holds it.\n"
        "\n"
        "Attributes\n"
        "----------\n";
    bool first = true;
    for (const CaseStatusInfo& info : case_statuses) {
        if (!first) out += '\n';
        first = false;
        out += info.name;
        out += " = ";
        out += decimal(static_cast<int>(info.status));
        out += '\n';
        out += "    ";
        Text meaning = info.meaning;
        meaning.chars[0] = static_cast<char>(meaning.chars[0] - 'a' + 'A');
        meaning += '.';
        out += wrap(meaning, "    ", 4);
    }
    out +=
        "\n"
        "\n"
        "Examples\n"
        "--------\n"
        ">>> import numpy as np\n"
        ">>> import orvex_native as ox\n"
        ">>> r1 = np.array([[1.0, 0.0, 0.0], [np.nan, 0.0, 0.0]])\n"
        ">>> r2 = np.array([[0.0, 1.0, 0.0], [0.0, 1.0, 0.0]])\n"
        ">>> problems, status = ox.lambert_problem_batch(r1, r2, [2.0, 2.0], 1.0, status=True)\n"
        ">>> [ox.CaseStatus(code).name for code in status]\n"
        "['Answered', 'NonFinitePosition']";
    return out;
}

// A text made at compile time by `Maker::make()` (a consteval function
// returning a Text), as a joinable array. The text is made once, into an
// array of the longest size such a text has here, and then cut to its size.
inline constexpr std::size_t made_capacity = 8192;

template <class Maker>
consteval std::array<char, made_capacity> made_buffer() {
    std::array<char, made_capacity> out{};
    const Text text = Maker::make();
    if (text.size() >= made_capacity) throw "a made text longer than made_capacity";
    const char* from = text.chars.data();
    char* to = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) to[i] = from[i];
    return out;
}

template <class Maker>
inline constexpr std::array<char, made_capacity> made_text = made_buffer<Maker>();

template <class Maker>
consteval auto made() {
    constexpr std::size_t size = std::string_view(made_text<Maker>.data()).size();
    std::array<char, size + 1> out{};
    for (std::size_t i = 0; i < size; ++i) out[i] = made_text<Maker>[i];
    return out;
}

struct BatchStatusReturns {
    static consteval Text make() { return status_returns(ForBatches); }
};
struct LambertBatchStatusReturns {
    static consteval Text make() { return status_returns(ForBatches | ForLambert); }
};
struct LambertScanCodes {
    static consteval Text make() { return code_table(ForScan); }
};
struct CaseStatusClass {
    static consteval Text make() { return case_status_class_text(); }
};

}  // namespace detail

// The Returns entry of ``status=True`` of every batch. The texts of the
// Lambert batch and scan and of the enumeration are made where they are used
// (mission.hpp, lambert_scan.hpp, case_status_class.hpp): a constant is made
// in every translation unit that includes its header.
inline constexpr auto batch_status_returns = detail::made<detail::BatchStatusReturns>();

}  // namespace orvex::py::doc
