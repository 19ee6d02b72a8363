/*
 * Assembles the display text of a CoreError from its kind, fixed name, owned text and counts. It
 * also holds the fixed messages of refusal reasons and the wording of length mismatches, which are
 * built ahead of time and stored as text.
 */
#include "error.hpp"

namespace orvex {

// Only CollinearPositions has a message of its own. Every other reason gives an empty string, so a
// refusal with one of them stores empty text and display falls back to "singular geometry in
// {context}".
const char* reason_message(Reason reason) noexcept {
    switch (reason) {
        case Reason::CollinearPositions:
            return "the positions lie on one line through the centre; the transfer plane is undefined";
        default: return "";
    }
}

// ("times", 3, 2, "positions") gives "times: expected a sequence of length 3 to match positions,
// got length 2". An empty other drops the "to match" part, and display returns the stored message
// whole.
CoreError CoreError::length_mismatch(std::string_view name, std::uint64_t expected, std::uint64_t got,
                                     std::string_view other) {
    std::string message(name);
    message.append(": expected a sequence of length ").append(std::to_string(expected));
    if (!other.empty()) message.append(" to match ").append(other);
    message.append(", got length ").append(std::to_string(got));
    return dimension_mismatch(std::move(message));
}

std::string CoreError::display() const {
    std::string out;
    switch (kind_) {
        case ErrorKind::Invalid:
            out.append("invalid ").append(name_).append(": ").append(text_);
            break;
        case ErrorKind::NonFinite:
            out.append(name_).append(" must be finite");
            break;
        case ErrorKind::SingularGeometry:
            if (!text_.empty()) return text_;
            out.append("singular geometry in ").append(name_);
            break;
        case ErrorKind::NotConverged:
            // not_converged("VSOP2013 eccentric longitude", 20) shows as "VSOP2013 eccentric
            // longitude did not converge after 20 iterations".
            out.append(name_)
                .append(" did not converge after ")
                .append(std::to_string(first_))
                .append(" iterations");
            break;
        case ErrorKind::DimensionMismatch:
            if (!text_.empty()) return text_;
            out.append("dimension mismatch: expected ")
                .append(std::to_string(first_))
                .append(", got ")
                .append(std::to_string(second_));
            break;
        case ErrorKind::Unsupported:
            out.append(text_).append(" does not support ").append(name_);
            break;
        case ErrorKind::Overflow:
            out.append("floating-point overflow in ").append(name_);
            break;
        case ErrorKind::Integration:
            out.append("integration of ").append(name_).append(" failed: ").append(text_);
            break;
        case ErrorKind::DatasetUnavailable:
            out.append("required dataset is unavailable: ").append(name_);
            break;
        case ErrorKind::Interrupted:
            out.append("interrupted");
            break;
    }
    return out;
}

}  // namespace orvex
