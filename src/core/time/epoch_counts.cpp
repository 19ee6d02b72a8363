#include "core/time/epoch_counts.hpp"

#include <cmath>

namespace orvex {

namespace {

using Wide = __int128;

constexpr Wide INT64_LIMIT = Wide{1} << 63;

// Microseconds in one unit, for the units of fixed length no finer than the
// microsecond; for the finer ones, units in one microsecond.
struct UnitScale {
    std::int64_t microseconds;  // 0 for the finer units
    std::int64_t per_microsecond;
};

constexpr UnitScale scale_of(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Week: return {7 * MICROSECONDS_PER_DAY, 1};
        case TimeUnit::Day: return {MICROSECONDS_PER_DAY, 1};
        case TimeUnit::Hour: return {3'600'000'000, 1};
        case TimeUnit::Minute: return {60'000'000, 1};
        case TimeUnit::Second: return {1'000'000, 1};
        case TimeUnit::Millisecond: return {1'000, 1};
        case TimeUnit::Microsecond: return {1, 1};
        case TimeUnit::Nanosecond: return {0, 1'000};
        case TimeUnit::Picosecond: return {0, 1'000'000};
        case TimeUnit::Femtosecond: return {0, 1'000'000'000};
        case TimeUnit::Attosecond: return {0, 1'000'000'000'000};
        case TimeUnit::Year:
        case TimeUnit::Month: break;
    }
    return {0, 0};
}

// numerator / denominator (> 0) rounded to the nearest integer, ties to even.
Wide divide_to_nearest_even(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    Wide remainder = numerator % denominator;
    if (remainder < 0) {
        remainder += denominator;
        quotient -= 1;
    }
    const Wide twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) quotient += 1;
    return quotient;
}

// A fixed-length count in microseconds (the product of count and multiplier
// stays within 2^94, so none of this overflows); nullopt where it leaves
// the signed 64-bit range.
std::optional<std::int64_t> fixed_length_microseconds(std::int64_t count, std::int64_t multiplier, TimeUnit unit) {
    const UnitScale scale = scale_of(unit);
    const Wide units = Wide{count} * multiplier;
    Wide microseconds;
    if (scale.microseconds != 0) {
        if (units >= INT64_LIMIT || units < -INT64_LIMIT) return std::nullopt;
        microseconds = units * scale.microseconds;
    } else {
        microseconds = divide_to_nearest_even(units, scale.per_microsecond);
    }
    if (microseconds >= INT64_LIMIT || microseconds < -INT64_LIMIT) return std::nullopt;
    return static_cast<std::int64_t>(microseconds);
}

Result<Epoch> epoch_at(Wide microseconds_since_mjd2000) {
    if (microseconds_since_mjd2000 >= INT64_LIMIT || microseconds_since_mjd2000 < -INT64_LIMIT) {
        return microsecond_range_error();
    }
    return Epoch{static_cast<std::int64_t>(microseconds_since_mjd2000)};
}

// The first day of the month `months` after January 1970. Beyond 400 000
// years every such day is outside the epoch's range.
Result<Epoch> epoch_from_months(std::int64_t count, std::int64_t multiplier) {
    constexpr Wide LIMIT = Wide{12} * 400'000;
    const Wide months = Wide{count} * multiplier;
    if (months > LIMIT || months < -LIMIT) return microsecond_range_error();
    const auto m = static_cast<std::int64_t>(months);
    const std::int64_t years = m >= 0 ? m / 12 : -((-m + 11) / 12);
    const std::int64_t month = m - 12 * years + 1;
    return epoch_at(Wide{days_since_2000(1970 + years, month, 1)} * MICROSECONDS_PER_DAY);
}

// x = mantissa * 2^exponent, the mantissa an integer of at most 53 bits.
struct Binary {
    std::int64_t mantissa;
    int exponent;
};

Binary split(double x) {
    if (x == 0.0) return {0, 0};
    int e = 0;
    const double f = std::frexp(x, &e);  // |f| in [0.5, 1)
    return {static_cast<std::int64_t>(std::ldexp(f, 53)), e - 53};
}

// One day is 86 400 000 000 us = 2^13 * 10 546 875 us.
constexpr std::int64_t DAY_ODD_FACTOR = 10'546'875;
constexpr int DAY_TWOS = 13;

// v * 2^shift, rounded towards minus infinity where shift is negative;
// `inexact` is set when bits are dropped.
// A zero (the lower part of an exact sum) is zero at any shift, and is
// never shifted: its exponent says nothing of the scale. A non-zero v comes
// with shifts that keep it within the 128 bits.
Wide shift_floor(Wide v, int shift, bool& inexact) {
    if (v == 0) return 0;
    if (shift >= 0) return v << shift;
    if (shift <= -127) {
        inexact = inexact || v != 0;
        return v < 0 ? -1 : 0;
    }
    const Wide floor = v >> -shift;  // arithmetic: towards minus infinity
    inexact = inexact || (floor << -shift) != v;
    return floor;
}

}  // namespace

std::optional<TimeUnit> time_unit_from_code(std::string_view code) noexcept {
    constexpr std::pair<std::string_view, TimeUnit> codes[] = {
        {"Y", TimeUnit::Year}, {"M", TimeUnit::Month}, {"W", TimeUnit::Week}, {"D", TimeUnit::Day},
        {"h", TimeUnit::Hour}, {"m", TimeUnit::Minute}, {"s", TimeUnit::Second},
        {"ms", TimeUnit::Millisecond}, {"us", TimeUnit::Microsecond}, {"ns", TimeUnit::Nanosecond},
        {"ps", TimeUnit::Picosecond}, {"fs", TimeUnit::Femtosecond}, {"as", TimeUnit::Attosecond},
    };
    for (const auto& [text, unit] : codes) {
        if (code == text) return unit;
    }
    return std::nullopt;
}

Result<Epoch> epoch_from_unit_count(std::int64_t count, std::int64_t multiplier, TimeUnit unit) {
    if (unit == TimeUnit::Year) {
        const Wide months = Wide{multiplier} * 12;
        if (months >= INT64_LIMIT) return microsecond_range_error();
        return epoch_from_months(count, static_cast<std::int64_t>(months));
    }
    if (unit == TimeUnit::Month) return epoch_from_months(count, multiplier);
    const auto since_1970 = fixed_length_microseconds(count, multiplier, unit);
    if (!since_1970) return microsecond_range_error();
    return epoch_at(Wide{*since_1970} + UNIX_EPOCH_MICROSECONDS);
}

Result<std::int64_t> duration_from_unit_count(std::int64_t count, std::int64_t multiplier, TimeUnit unit,
                                              const char* name) {
    if (unit == TimeUnit::Year || unit == TimeUnit::Month) {
        return CoreError::invalid(name, "years and months have no fixed length");
    }
    const auto microseconds = fixed_length_microseconds(count, multiplier, unit);
    if (!microseconds) return CoreError::invalid(name, "duration is outside the signed microsecond range");
    return *microseconds;
}

Result<Epoch> epoch_from_julian_date(double jd1, double jd2) {
    if (!std::isfinite(jd1)) return CoreError::non_finite("jd1");
    if (!std::isfinite(jd2)) return CoreError::non_finite("jd2");
    constexpr double PART_LIMIT = 0x1p45;
    if (!(std::fabs(jd1) < PART_LIMIT && std::fabs(jd2) < PART_LIMIT)) return microsecond_range_error();
    // s + t == jd1 + jd2 exactly (Knuth's two-sum), with |t| <= ulp(s) / 2.
    const double s = jd1 + jd2;
    const double b = s - jd1;
    const double t = (jd1 - (s - b)) + (jd2 - b);
    // The day count in microseconds, (s + t) * 2^13 * 10 546 875, in a fixed
    // point of `fraction` bits: s exactly, with two bits below the
    // microsecond to spare, t to the floor of that grid. Only t can fall
    // below it, so what is dropped lies under the rounding bit and decides
    // only ties.
    const Binary bs = split(s);
    const Binary bt = split(t);
    const int s_exponent = bs.exponent + DAY_TWOS;
    const int fraction = (s_exponent < 0 ? -s_exponent : 0) + 2;
    bool inexact = false;
    const Wide fixed = shift_floor(Wide{bs.mantissa} * DAY_ODD_FACTOR, s_exponent + fraction, inexact) +
                       shift_floor(Wide{bt.mantissa} * DAY_ODD_FACTOR, bt.exponent + DAY_TWOS + fraction, inexact);
    // |fixed| < 2^86: beyond 100 bits of fraction the day count is below
    // half a microsecond.
    Wide microseconds = 0;
    if (fraction <= 100) {
        const Wide unit = Wide{1} << fraction;
        const Wide half = unit >> 1;
        microseconds = fixed >> fraction;
        const Wide below = fixed - (microseconds << fraction);
        if (below > half || (below == half && (inexact || (microseconds & 1) != 0))) microseconds += 1;
    }
    return epoch_at(microseconds - JD_OFFSET_MICROSECONDS);
}

}  // namespace orvex
