#include "options.hpp"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvex {

namespace {

Status require_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    if (!(value > 0.0)) return CoreError::invalid(name, "must be greater than zero");
    return ok_status();
}

// True when each time follows the one before it strictly: t[k] - t[k-1] > 0
// forward, t[k-1] - t[k] > 0 backward (the exact negation, so the verdict of
// sign * (t[k] - t[k-1]) > 0; NaN fails it), with no branch per time (on
// x86-64 four times at a time in two pairs of lanes).
template <bool Forward>
bool strictly_monotone(const double* times, std::size_t count) {
    const auto onward = [](auto t, auto before) { return Forward ? t - before : before - t; };
    bool fine = true;
    std::size_t k = 1;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    __m128d passed = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    for (; k + 4 <= count; k += 4) {
        const __m128d t0 = _mm_loadu_pd(times + k), before0 = _mm_loadu_pd(times + k - 1);
        const __m128d t1 = _mm_loadu_pd(times + k + 2), before1 = _mm_loadu_pd(times + k + 1);
        const __m128d step0 = Forward ? _mm_sub_pd(t0, before0) : _mm_sub_pd(before0, t0);
        const __m128d step1 = Forward ? _mm_sub_pd(t1, before1) : _mm_sub_pd(before1, t1);
        passed = _mm_and_pd(passed, _mm_and_pd(_mm_cmpgt_pd(step0, zero), _mm_cmpgt_pd(step1, zero)));
    }
    fine = _mm_movemask_pd(passed) == 3;
#endif
    for (; k < count; ++k) fine &= onward(times[k], times[k - 1]) > 0.0;
    return fine;
}

// True when the times pass every rule of validate_evaluation_times for the
// interval [lo, hi] (both finite) and the direction `sign`: strictly
// monotone times lie in it when their first and last do (a NaN breaks the
// monotony, an infinite time fails the first or the last test, or the one
// after it). False says only that some rule fails somewhere; the checks in
// order name it.
bool all_times_fine(const double* times, std::size_t count, double sign, double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    const double first = times[0], last = times[count - 1];
    if (!(first >= lo && first <= hi && last >= lo && last <= hi)) return false;
    return sign > 0.0 ? strictly_monotone<true>(times, count) : strictly_monotone<false>(times, count);
}

}  // namespace

Status validate_integration_options(const IntegrationOptions& options) {
    ORVEX_CHECK(require_positive(options.relative_tolerance, "relative_tolerance"));
    ORVEX_CHECK(require_positive(options.absolute_tolerance, "absolute_tolerance"));
    if (options.initial_step) ORVEX_CHECK(require_positive(*options.initial_step, "initial_step"));
    if (options.maximum_step) ORVEX_CHECK(require_positive(*options.maximum_step, "maximum_step"));
    if (options.maximum_steps == 0) return CoreError::invalid("maximum_steps", "must be greater than zero");
    if (options.maximum_rejections == 0) {
        return CoreError::invalid("maximum_rejections", "must be greater than zero");
    }
    return ok_status();
}

Status validate_evaluation_times(const double* times, std::size_t count, double initial_time,
                                 double final_time) {
    if (count == 0) return CoreError::invalid("evaluation_times", "must contain at least one time");
    if (initial_time == final_time) {
        if (count != 1 || !(times[0] == initial_time)) {
            return CoreError::invalid("evaluation_times",
                                      "a zero-duration propagation accepts only the initial time");
        }
        return ok_status();
    }
    const double sign = final_time > initial_time ? 1.0 : -1.0;
    const double lo = std::fmin(initial_time, final_time);
    const double hi = std::fmax(initial_time, final_time);
    if (all_times_fine(times, count, sign, lo, hi)) return ok_status();
    for (std::size_t k = 0; k < count; ++k) {
        const double t = times[k];
        if (!std::isfinite(t)) return CoreError::non_finite("evaluation_time");
        if (t < lo || t > hi) {
            return CoreError::invalid("evaluation_times", "all times must lie in the closed propagation interval");
        }
        if (k > 0 && !(sign * (t - times[k - 1]) > 0.0)) {
            return CoreError::invalid("evaluation_times",
                                      "times must be strictly monotone in the propagation direction");
        }
    }
    return ok_status();
}

}  // namespace orvex
