/*
 * Copies the requested times and stably sorts them in the direction the propagation runs, giving a
 * cursor that starts at the first time met.
 */
#include "sample_times.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace orvex {

SampleCursor sorted_sample_times(std::span<const double> times, double initial_time, double final_time) {
    const double difference = final_time - initial_time;
    SampleCursor cursor;
    // The sign of the difference gives the direction: final 5 and initial 2 give +1. A NaN
    // difference gives a NaN direction, which fails `> 0.0` and so sorts descending.
    cursor.direction = std::isnan(difference) ? std::numeric_limits<double>::quiet_NaN()
                                              : std::copysign(1.0, difference);
    cursor.times.assign(times.begin(), times.end());
    assert(std::none_of(cursor.times.begin(), cursor.times.end(), [](double t) { return std::isnan(t); }));
    if (cursor.direction > 0.0) {
        // A stable sort keeps 0.0 and -0.0, which compare equal, in their input order.
        std::stable_sort(cursor.times.begin(), cursor.times.end(), [](double a, double b) { return a < b; });
    } else {
        std::stable_sort(cursor.times.begin(), cursor.times.end(), [](double a, double b) { return b < a; });
    }
    return cursor;
}

}  // namespace orvex
