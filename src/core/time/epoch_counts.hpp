// Instants and durations given in other forms than the epoch's own count of
// microseconds: counts of a unit since 1970-01-01T00:00:00 (NumPy's
// datetime64 and timedelta64) and two-part Julian dates (astropy's jd1 and
// jd2). A source finer than the microsecond is rounded to the nearest one,
// ties to even (as Python rounds, and the datetime module its floats); a
// coarser one is exact. A result outside the signed microsecond count is
// refused, never wrapped.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "core/time/epoch.hpp"

namespace orvex {

// NumPy's units of datetime64 and timedelta64, by their codes.
enum class TimeUnit : std::uint8_t {
    Year, Month, Week, Day, Hour, Minute, Second,
    Millisecond, Microsecond, Nanosecond, Picosecond, Femtosecond, Attosecond,
};

// "Y", "M", "W", "D", "h", "m", "s", "ms", "us", "ns", "ps", "fs" or "as".
std::optional<TimeUnit> time_unit_from_code(std::string_view code) noexcept;

// The instant `count * multiplier` units after 1970-01-01T00:00:00; years and
// months step through the calendar (1970 + n years, January).
Result<Epoch> epoch_from_unit_count(std::int64_t count, std::int64_t multiplier, TimeUnit unit);

// The duration `count * multiplier` units in microseconds; `name` labels the
// refusals: years and months, which have no fixed length, and a duration
// beyond the signed microsecond count.
Result<std::int64_t> duration_from_unit_count(std::int64_t count, std::int64_t multiplier, TimeUnit unit,
                                              const char* name);

// The instant at the Julian date jd1 + jd2 (days, each finite), the sum taken
// exactly. Either part beyond 2^45 days is refused as out of range, whatever
// the other, as is the sum beyond the epoch's range.
Result<Epoch> epoch_from_julian_date(double jd1, double jd2);

}  // namespace orvex
