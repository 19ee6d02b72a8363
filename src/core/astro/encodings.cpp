/*
 * Converts leg durations to and from the eta and alpha encodings, and each function rejects empty
 * input, non-finite entries and out-of-range values before any arithmetic. The eta pair walks the
 * legs in index order against a running remaining time, so each entry depends on every earlier
 * one. The alpha pair encodes through exponentials of each leg's share of the total and decodes
 * through logarithms.
 */
#include "core/astro/encodings.hpp"

#include <cmath>

namespace orvex {

namespace {

bool any_non_finite(std::span<const double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return true;
    }
    return false;
}

// Plain sequential accumulation with no compensation, so rounding follows the left-to-right rule;
// an empty span sums to 0.
double left_sum(std::span<const double> values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum;
}

}  // namespace

Result<std::vector<double>> direct_to_eta(std::span<const double> times, double maximum_time) {
    if (times.empty()) return CoreError::invalid("times", "must be non-empty");
    if (any_non_finite(times)) return CoreError::non_finite("times");
    if (!std::isfinite(maximum_time)) return CoreError::non_finite("maximum_time");
    bool negative = false;
    for (double t : times) negative = negative || t < 0.0;
    // A sum exactly equal to maximum_time passes: times {2, 3} with maximum 5 give etas 2/5 = 0.4,
    // then 3/3 = 1.
    if (maximum_time <= 0.0 || negative || left_sum(times) > maximum_time) {
        return CoreError::invalid("times", "durations must be non-negative and sum to at most maximum_time");
    }
    std::vector<double> etas(times.size());
    double remaining = maximum_time;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Once the time is used up, only zero legs may follow; any other would need a division by
        // zero remaining time.
        if (remaining == 0.0) {
            if (times[i] != 0.0) return CoreError::singular_geometry("direct_to_eta");
            etas[i] = 0.0;
            continue;
        }
        // The remaining time is formed by repeated subtraction and may round
        // below a duration that the sum test admitted: keep the eta decodable.
        const double eta = times[i] / remaining;
        etas[i] = eta > 1.0 ? 1.0 : (eta < 0.0 ? 0.0 : eta);
        remaining = remaining - times[i];
    }
    return etas;
}

Result<std::vector<double>> eta_to_direct(std::span<const double> etas, double maximum_time) {
    if (etas.empty()) return CoreError::invalid("etas", "must be non-empty");
    if (any_non_finite(etas)) return CoreError::non_finite("etas");
    if (!std::isfinite(maximum_time)) return CoreError::non_finite("maximum_time");
    bool outside = false;
    for (double e : etas) outside = outside || e < 0.0 || e > 1.0;
    if (maximum_time <= 0.0 || outside) {
        return CoreError::invalid("etas", "etas must be in [0, 1] and maximum_time must be positive");
    }
    std::vector<double> times(etas.size());
    double remaining = maximum_time;
    for (std::size_t i = 0; i < etas.size(); ++i) {
        // Each leg takes its eta's share of what the earlier legs left: etas {0.4, 1} with maximum
        // 5 give 2, then 1 times 3 = 3.
        times[i] = remaining * etas[i];
        remaining = remaining - times[i];
    }
    return times;
}

Result<std::vector<double>> alpha_to_direct(std::span<const double> alphas, double total_time) {
    if (alphas.empty()) return CoreError::invalid("alphas", "must be non-empty");
    if (any_non_finite(alphas)) return CoreError::non_finite("alphas");
    if (!std::isfinite(total_time)) return CoreError::non_finite("total_time");
    bool outside = false;
    // The open interval keeps every log finite and negative: alpha 0 would give minus infinity and
    // alpha 1 a zero duration.
    for (double a : alphas) outside = outside || !(a > 0.0 && a < 1.0);
    if (total_time <= 0.0 || outside) {
        return CoreError::invalid("alphas", "alphas must satisfy 0 < alpha < 1 and total_time must be positive");
    }
    std::vector<double> logs(alphas.size());
    for (std::size_t i = 0; i < alphas.size(); ++i) logs[i] = std::log(alphas[i]);
    const double sum = left_sum(logs);
    if (sum == 0.0) return CoreError::singular_geometry("alpha_to_direct");
    for (double& l : logs) {
        // Each duration is total_time times its log's share of the log sum: alphas {e^-1, e^-3}
        // with total 8 give logs -1 and -3, sum -4, durations 2 and 6.
        l = (total_time * l) / sum;
        if (!std::isfinite(l)) return CoreError::overflow("alpha_to_direct");
    }
    return logs;
}

Result<AlphaEncoding> direct_to_alpha(std::span<const double> times) {
    if (times.empty()) return CoreError::invalid("times", "must be non-empty");
    if (any_non_finite(times)) return CoreError::non_finite("times");
    for (double t : times) {
        // The negated test also refuses zero durations, which would encode as alpha 1.
        if (!(t > 0.0)) return CoreError::invalid("times", "all durations must be greater than zero");
    }
    const double total = left_sum(times);
    // Finite positive durations can still sum past the largest double, and this is caught before
    // the division.
    if (!std::isfinite(total)) return CoreError::overflow("direct_to_alpha");
    std::vector<double> alphas(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Only the ratios of the logs matter on decoding: times {2, 6} give total 8 and alphas
        // e^-0.25 and e^-0.75, which decode back to 2 and 6.
        alphas[i] = std::exp((-times[i]) / total);
        if (!std::isfinite(alphas[i])) return CoreError::overflow("direct_to_alpha");
    }
    return AlphaEncoding{std::move(alphas), total};
}

}  // namespace orvex
