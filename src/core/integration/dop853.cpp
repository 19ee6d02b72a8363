/*
 * Provides the solver's text helpers, the mapping from integration options to settings, and the
 * failure texts with their checks. debug_float_text feeds every message: located_failure prints
 * the time next to an already formatted state, and check_step_settings tests the signed initial
 * step against the interval and the step bounds in a fixed order, returning only the first
 * failure.
 */
#include "dop853.hpp"

#include "core/float_text.hpp"

namespace orvex {

std::string debug_float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    std::string digits;
    int exponent = 0;
    std::string out = shortest_digits(value, digits, exponent) ? "-" : "";
    const double magnitude = std::fabs(value);
    // Magnitudes below 1e-4 (other than zero) or at least 1e16 take exponent form. For example,
    // 1.5e16 gives digits "15" and exponent 16, so "1.5e16"; a single digit drops the point, as in
    // "1e-5".
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(exponent);
        return out;
    }
    // Below one: 0.00025 has digits "25" and exponent -4, so the text is "0.", then three zeros,
    // then "25".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    // Whole values get trailing zeros and ".0": 1200.0 has digits "12" and exponent 3, giving
    // "1200.0". Zero has digits "0" and exponent 0, giving "0.0", or "-0.0" when negative.
    if (integer_digits >= digits.size()) {
        out += digits;
        out.append(integer_digits - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, integer_digits);
        out += '.';
        out.append(digits, integer_digits);
    }
    return out;
}

std::string debug_state_text(const double* values, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += debug_float_text(values[i]);
    }
    out += ']';
    return out;
}

// The minimum step is always zero here. An absent initial step becomes zero, which solve reads as
// a request for the estimated starting step; an absent maximum step becomes infinity.
Dop853Settings dop853_settings(const IntegrationOptions& options) noexcept {
    Dop853Settings settings;
    settings.initial_step = options.initial_step.value_or(0.0);
    settings.maximum_step = options.maximum_step.value_or(std::numeric_limits<double>::infinity());
    settings.minimum_step = 0.0;
    settings.relative_tolerance = options.relative_tolerance;
    settings.absolute_tolerance = options.absolute_tolerance;
    settings.step_limit = options.maximum_steps;
    settings.rejection_limit = options.maximum_rejections;
    return settings;
}

namespace dop853_detail {

Dop853Failure bad_input(std::string detail) {
    return {Dop853FailureKind::BadInput,
            "Bad input: " + detail + ". Check your problem definition, dimensions, and solver options."};
}

// Each known kind gets its own hint after the same "(t, y)" location. Interrupted and BadInput
// both fall through to the Interrupted text.
Dop853Failure located_failure(Dop853FailureKind kind, double t, const std::string& state) {
    const std::string at = "(t, y) = (" + debug_float_text(t) + ", " + state + ").";
    switch (kind) {
        case Dop853FailureKind::MaximumSteps:
            return {kind, "Maximum step count reached at " + at +
                              " Try increasing max_steps, relaxing tolerances, or shortening the integration "
                              "interval."};
        case Dop853FailureKind::StepSizeTooSmall:
            return {kind, "Step size became too small at " + at +
                              " This often indicates stiffness or overly tight tolerances. Consider using a stiff "
                              "solver (DIRK/IRK), relaxing rtol/atol, or rescaling the problem."};
        case Dop853FailureKind::Stiffness:
            return {kind, "Stiffness detected at " + at +
                              " Switch to a stiff method (e.g., DIRK or IRK) or relax tolerances to improve "
                              "stability."};
        case Dop853FailureKind::Interrupted:
        case Dop853FailureKind::BadInput:
            break;
    }
    // The caller's right-hand side stopped the run; its own recorded error is
    // what the caller reports.
    return {Dop853FailureKind::Interrupted, "Right-hand side failed at " + at};
}

std::optional<Dop853Failure> check_step_settings(const Dop853Settings& s, double t0, double tf, double h) {
    const double span = tf - t0;
    const auto f = debug_float_text;
    // A NaN span means t0 or tf is NaN. It is tested first because every later comparison
    // involving it would be false, letting the remaining checks pass.
    if (std::isnan(span)) return bad_input("Final time tf must be different from initial time t0.");
    if (tf == t0) return bad_input("Invalid input: tf (" + f(tf) + ") cannot be equal to t0 (" + f(t0) + ")");
    // A zero h passes this test and the bound checks, unless minimum_step is positive, and is
    // caught only by the last test.
    if ((h > 0.0 && span < 0.0) || (h < 0.0 && span > 0.0)) {
        return bad_input("Invalid input: Initial step size (" + f(h) +
                         ") must have the same sign as the integration direction (sign of tf - t0 = " + f(span) +
                         ")");
    }
    if (s.minimum_step < 0.0) {
        return bad_input("Invalid input: Minimum step size (" + f(s.minimum_step) + ") must be non-negative");
    }
    if (s.maximum_step < 0.0) {
        return bad_input("Invalid input: Maximum step size (" + f(s.maximum_step) + ") must be non-negative");
    }
    if (s.minimum_step > s.maximum_step) {
        return bad_input("Invalid input: Minimum step size (" + f(s.minimum_step) +
                         ") must be less than or equal to maximum step size (" + f(s.maximum_step) + ")");
    }
    const double magnitude = std::fabs(h);
    if (magnitude < s.minimum_step) {
        return bad_input("Invalid input: Absolute value of initial step size (" + f(magnitude) +
                         ") must be greater than or equal to minimum step size (" + f(s.minimum_step) + ")");
    }
    if (magnitude > s.maximum_step) {
        return bad_input("Invalid input: Absolute value of initial step size (" + f(magnitude) +
                         ") must be less than or equal to maximum step size (" + f(s.maximum_step) + ")");
    }
    // Example: with t0 = 0, tf = 1 and h = 2, this check fails with the interval text even when
    // maximum_step is infinite.
    if (magnitude > std::fabs(span)) {
        return bad_input("Invalid input: Absolute value of initial step size (" + f(magnitude) +
                         ") must be less than or equal to the absolute value of the integration interval (tf - t0 = " +
                         f(span) + ")");
    }
    if (h == 0.0) return bad_input("Invalid input: Initial step size (" + f(h) + ") cannot be zero");
    return std::nullopt;
}

}  // namespace dop853_detail

}  // namespace orvex
