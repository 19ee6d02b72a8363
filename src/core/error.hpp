// CoreError: the single error type of the computational core, and Result<T>,
// the value-or-error return type of every fallible core function.
//
// The core never touches Python; the binding layer turns a CoreError into the
// module's exception at the boundary. C++ exceptions are reserved for internal
// faults (broken invariants) and allocation failure.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvex {

enum class ErrorKind : std::uint8_t {
    Invalid,             // name, reason          "invalid {}: {}"
    NonFinite,           // name                  "{} must be finite"
    SingularGeometry,    // context [, reason]    "singular geometry in {}", or the reason's message
    NotConverged,        // algorithm, iterations "{} did not converge after {} iterations"
    DimensionMismatch,   // expected, got         "dimension mismatch: expected {}, got {}",
                         // or a message that names the argument (the binding layer's)
    Unsupported,         // capability, provider  "{provider} does not support {capability}"
    Overflow,            // context               "floating-point overflow in {}"
    Integration,         // system, reason        "integration of {} failed: {}"
    DatasetUnavailable,  // dataset               "required dataset is unavailable: {}"
    Interrupted,         //                       "interrupted": a batch its watch stopped (batch_watch.hpp)
};

// Why a refusal was made, for the callers that act on it rather than show
// it: lambert_scan's status codes and MIMA2's root search read the reason,
// never the text. Most errors carry none.
enum class Reason : std::uint8_t {
    Unspecified,
    NonFinitePosition,    // a Lambert position is not finite
    NonFiniteTime,        // a Lambert time of flight is not finite
    NonPositiveTime,      // a Lambert time of flight is zero or negative
    DegeneratePositions,  // a Lambert position is zero, or the two are the same
    CollinearPositions,   // the positions lie on one line through the centre
    PolarPlane,           // the transfer plane holds the z axis: no prograde sense
    TooManyRevolutions,   // more revolutions than the Lambert solver takes
    SingularPivot,        // a 6 x 6 system with a pivot the doubles refuse
};

// The message of a reason that is its error's whole text, or null where the
// error's own text stands.
const char* reason_message(Reason reason) noexcept;

class CoreError {
public:
    static CoreError invalid(const char* name, std::string reason) {
        return CoreError(ErrorKind::Invalid, name, std::move(reason));
    }
    static CoreError non_finite(const char* name) { return CoreError(ErrorKind::NonFinite, name); }
    static CoreError singular_geometry(const char* context) {
        return CoreError(ErrorKind::SingularGeometry, context);
    }
    static CoreError not_converged(const char* algorithm, std::uint64_t iterations) {
        CoreError e(ErrorKind::NotConverged, algorithm);
        e.first_ = iterations;
        return e;
    }
    static CoreError dimension_mismatch(std::uint64_t expected, std::uint64_t got) {
        CoreError e(ErrorKind::DimensionMismatch, "");
        e.first_ = expected;
        e.second_ = got;
        return e;
    }
    // A shape or length error of an argument the caller knows by name:
    // `message` is the whole display text.
    static CoreError dimension_mismatch(std::string message) {
        return CoreError(ErrorKind::DimensionMismatch, "", std::move(message));
    }
    // A sequence argument of the wrong length: "{name}: expected a sequence
    // of length {expected}[ to match {other}], got length {got}".
    static CoreError length_mismatch(std::string_view name, std::uint64_t expected, std::uint64_t got,
                                     std::string_view other = {});
    static CoreError unsupported(const char* capability, std::string provider) {
        return CoreError(ErrorKind::Unsupported, capability, std::move(provider));
    }
    static CoreError overflow(const char* context) { return CoreError(ErrorKind::Overflow, context); }
    static CoreError integration(const char* system, std::string reason) {
        return CoreError(ErrorKind::Integration, system, std::move(reason));
    }
    static CoreError dataset_unavailable(const char* dataset) {
        return CoreError(ErrorKind::DatasetUnavailable, dataset);
    }
    // A batch stopped by its watch: the caller that stopped it knows why.
    static CoreError interrupted() { return CoreError(ErrorKind::Interrupted, ""); }

    // A singular geometry whose reason says what is singular, in the
    // reason's own message; `context` names the check that refused.
    static CoreError refusal(const char* context, Reason reason) {
        CoreError e(ErrorKind::SingularGeometry, context, reason_message(reason));
        e.reason_ = reason;
        return e;
    }

    // The same error, carrying why.
    CoreError because(Reason reason) && {
        reason_ = reason;
        return std::move(*this);
    }

    ErrorKind kind() const noexcept { return kind_; }
    Reason reason() const noexcept { return reason_; }
    // The fixed text: name, context, algorithm, capability, system or dataset.
    const char* name() const noexcept { return name_; }
    // The owned text: reason (Invalid, Integration, SingularGeometry), provider
    // (Unsupported) or message (DimensionMismatch); empty where there is none.
    const std::string& text() const noexcept { return text_; }
    std::uint64_t iterations() const noexcept { return first_; }
    std::uint64_t expected() const noexcept { return first_; }
    std::uint64_t got() const noexcept { return second_; }

    // The display text, exactly as the exception shows it.
    std::string display() const;

    // The fixed text by content: equal errors may name one context from two
    // translation units, whose literals need not share an address.
    friend bool operator==(const CoreError& a, const CoreError& b) noexcept {
        return a.kind_ == b.kind_ && std::strcmp(a.name_, b.name_) == 0 && a.text_ == b.text_ &&
               a.first_ == b.first_ && a.second_ == b.second_ && a.reason_ == b.reason_;
    }

private:
    CoreError(ErrorKind kind, const char* name, std::string text = {})
        : kind_(kind), name_(name), text_(std::move(text)) {}

    ErrorKind kind_;
    const char* name_;
    std::string text_;
    std::uint64_t first_ = 0;
    std::uint64_t second_ = 0;
    Reason reason_ = Reason::Unspecified;
};

// Either a value or a CoreError. Cheap to move; the error path is the slow one.
template <class T>
class [[nodiscard]] Result {
public:
    using value_type = T;

    Result(const T& value) : state_(std::in_place_index<0>, value) {}
    Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(CoreError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value of a success, the error of a failure: reading the other side
    // is a bug, caught by an assertion in debug builds.
    T& value() & { return *held<0>(*this); }
    const T& value() const& { return *held<0>(*this); }
    T&& value() && { return std::move(*held<0>(*this)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return held<0>(*this); }
    const T* operator->() const { return held<0>(*this); }

    const CoreError& error() const& { return *held<1>(*this); }
    CoreError&& error() && { return std::move(*held<1>(*this)); }
    CoreError take_error() { return std::move(*held<1>(*this)); }

private:
    // Alternative I (0 the value, 1 the error) of a const or mutable result.
    template <std::size_t I, class Self>
    static auto* held(Self& self) {
        assert(self.state_.index() == I && "Result read on the wrong side");
        return std::get_if<I>(&self.state_);
    }

    std::variant<T, CoreError> state_;
};

// Success without a value.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace orvex

// Propagate an error out of the enclosing function, or bind the value.
//   ORVEX_TRY(auto x, compute());      // x is the value
//   ORVEX_CHECK(validate());           // for Status and results whose value is unused
#define ORVEX_CONCAT_INNER(a, b) a##b
#define ORVEX_CONCAT(a, b) ORVEX_CONCAT_INNER(a, b)
#define ORVEX_TRY_IMPL(tmp, decl, expr)   \
    auto tmp = (expr);                    \
    if (!tmp.ok()) return tmp.take_error(); \
    decl = std::move(tmp).value()
#define ORVEX_TRY(decl, expr) ORVEX_TRY_IMPL(ORVEX_CONCAT(orvex_try_, __COUNTER__), decl, expr)
#define ORVEX_CHECK_IMPL(tmp, expr)       \
    do {                                  \
        auto tmp = (expr);                \
        if (!tmp.ok()) return tmp.take_error(); \
    } while (false)
#define ORVEX_CHECK(expr) ORVEX_CHECK_IMPL(ORVEX_CONCAT(orvex_check_, __COUNTER__), expr)
