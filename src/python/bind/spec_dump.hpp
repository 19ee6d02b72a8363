// The record that the stub generator reads (tools/generate_stubs.py): for
// every entry with parameters, the type each parameter of its body is read
// as. Only the generator's own build of the binding layer defines
// ORVEX_SPEC_DUMP (tools/spec_dump.cpp); in the module the hooks expand to
// nothing.
//
// An entry (fastcall_entry, new_entry) records its name, owner and body; a
// body (typed_body, typed_new and the ready-made bodies) records the types
// it reads, and its result's where the body template knows it. Both are
// recorded when the library is loaded, from static members that the entry
// and body templates instantiate.
#pragma once

#ifdef ORVEX_SPEC_DUMP

#include "convert.hpp"
#include "numpy_bridge.hpp"

#include "core/error.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::py::spec_dump {

using AnyFn = void (*)();

template <class F>
AnyFn erase(F f) {
    return reinterpret_cast<AnyFn>(f);
}

// Defined by the generator's build (tools/spec_dump.cpp).
bool record_entry(const char* name, const char* owner, AnyFn body);
bool record_body(AnyFn body, std::initializer_list<std::string> parameters, std::string result);

// The compiler's spelling of T, for the types the stub generator maps itself.
template <class T>
const char* pretty() {
    return __PRETTY_FUNCTION__;
}
template <class T>
std::string spelling() {
    const std::string_view text = pretty<T>();
    const std::size_t start = text.find("T = ");
    if (start == std::string_view::npos) return std::string(text);
    const std::size_t end = text.find_first_of(";]", start);
    return std::string(text.substr(start + 4, end - start - 4));
}

// The tag the generator maps to a Python type: the binding layer's own
// conversions by name, any other type by its C++ spelling after "cxx:".
template <class T>
struct Tag {
    static std::string get() { return "cxx:" + spelling<T>(); }
};
template <class T>
std::string tag() {
    return Tag<T>::get();
}
#define ORVEX_SPEC_TAG(type, text) \
    template <>                    \
    struct Tag<type> {             \
        static std::string get() { return text; } \
    }
ORVEX_SPEC_TAG(double, "float");
ORVEX_SPEC_TAG(std::optional<double>, "float_or_none");
ORVEX_SPEC_TAG(bool, "bool");
ORVEX_SPEC_TAG(std::uint64_t, "int");
ORVEX_SPEC_TAG(std::uint32_t, "int");
ORVEX_SPEC_TAG(std::int32_t, "int");
ORVEX_SPEC_TAG(std::int64_t, "int");
ORVEX_SPEC_TAG(std::string_view, "str");
ORVEX_SPEC_TAG(std::vector<double>, "float_sequence");
ORVEX_SPEC_TAG(std::vector<std::vector<double>>, "float_rows");
ORVEX_SPEC_TAG(Array1, "array1");
ORVEX_SPEC_TAG(Array2, "array2");
#undef ORVEX_SPEC_TAG
template <double D>
struct Tag<FloatOr<D>> : Tag<double> {};
template <std::uint64_t D>
struct Tag<CountOr<D>> : Tag<std::uint64_t> {};
template <FixedString D>
struct Tag<StrOr<D>> : Tag<std::string_view> {};
// An optional parameter whose default the body applies: the type it takes.
template <class T>
struct Tag<std::optional<T>> : Tag<T> {};
// Results the ready-made bodies know.
template <std::size_t N>
struct Tag<std::array<double, N>> {
    static std::string get() { return "float_list"; }
};
template <class T>
struct Tag<Result<T>> : Tag<T> {};

template <const auto& S>
const char* owner_of() {
    if constexpr (requires { S.owner; }) {
        return S.owner;
    } else {
        return nullptr;
    }
}

template <const auto& S>
struct EntryRecord {
    static inline const bool recorded = record_entry(S.name, owner_of<S>(), erase(S.body.fn));
};

// Result: the result's tag, or empty when the body does not say.
template <auto Body, class Result, class... P>
struct BodyRecord {
    static inline const bool recorded = record_body(erase(Body), {tag<P>()...}, Result::get());
};
struct UnknownResult {
    static std::string get() { return {}; }
};

// float_function<F>: one float per parameter of F, F's result.
template <class R, class... A>
bool record_float_function(AnyFn body, R (*)(A...)) {
    return record_body(body, {(static_cast<void>(sizeof(A*)), std::string("float"))...}, tag<R>());
}
template <auto Body, auto F>
struct FloatFunctionRecord {
    static inline const bool recorded = record_float_function(erase(Body), F);
};

// float_sequence_batch<F>: the values, one float per shared parameter of F,
// workers; a list of floats.
template <class R, class... A>
bool record_sequence_batch(AnyFn body, R (*)(double, A...)) {
    return record_body(body,
                       {tag<std::vector<double>>(), (static_cast<void>(sizeof(A*)), std::string("float"))...,
                        tag<std::uint64_t>()},
                       "float_list");
}
template <auto Body, auto F>
struct SequenceBatchRecord {
    static inline const bool recorded = record_sequence_batch(erase(Body), F);
};

}  // namespace orvex::py::spec_dump

#define ORVEX_SPEC_RECORD(...) static_cast<void>(__VA_ARGS__::recorded)

#else

#define ORVEX_SPEC_RECORD(...) static_cast<void>(0)

#endif
