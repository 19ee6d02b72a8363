/*
 * Converts between the epoch's signed count of microseconds from 2000-01-01T00:00:00 and calendar
 * fields, ISO-style text, day-count scales, the Unix clock and durations given as doubles.
 * Calendar work goes through civil_day_number and its inverse civil_from_day_number, both shifted
 * by CIVIL_DAY_OF_2000_01_01 so that day 0 is 2000-01-01. from_iso strips any zone, parses the
 * fields, hands them to from_calendar for validation, then shifts by the zone offset. Each step
 * that could leave the 64-bit count checks with an overflow builtin or a test against 2^63 and
 * returns an error instead of wrapping.
 */
#include "core/time/epoch.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace orvex {

namespace {

// 2^63 is exact as a double; a double converts to int64 only when it lies in [-2^63, 2^63), so
// every such cast below is guarded by this bound.
constexpr double TWO_POW_63 = 9223372036854775808.0;
constexpr std::int64_t MICROSECONDS_PER_SECOND = 1'000'000;
constexpr std::int64_t MICROSECONDS_PER_HOUR = 3'600'000'000;
// Day number of 2000-01-01 in the March-based civil day count below.
constexpr std::int64_t CIVIL_DAY_OF_2000_01_01 = 730'426;

// Floor division for a positive divisor.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // C++ division truncates towards zero, so a negative inexact quotient is stepped down by one:
    // floor_div(-1, 400) gives -1, not 0, which keeps years before 0 in the right 400-year era.
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

constexpr bool is_leap_year(std::int64_t year) {
    // Gregorian rule: 2000 is leap, 1900 is not; for negative years only the zero tests matter, so
    // the sign of % does no harm.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
    // Callers pass a month already checked to be 1..12; every month not listed has 31 days.
    switch (month) {
        case 4: case 6: case 9: case 11: return 30;
        case 2: return is_leap_year(year) ? 29 : 28;
        default: return 31;
    }
}

// Days from the civil count's origin; the year runs from March so that the
// leap day falls at its end.
constexpr std::int64_t civil_day_number(std::int64_t year, std::int64_t month, std::int64_t day) {
    // January and February count as months 10 and 11 of the previous year. Example 2000-01-01: y
    // 1999, mp 10, era 4, yoe 399, giving 584388 + 145635 + 99 - 3 + 306 + 1 = 730426.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - 400 * era;
    // (153 * mp + 2) / 5 is the number of days before month mp of a March-based year: 0 for March,
    // 31 for April, 306 for January.
    return 146097 * era + 365 * yoe + yoe / 4 - yoe / 100 + (153 * mp + 2) / 5 + day;
}

struct CivilDate {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
};

// Inverse of civil_day_number with z = D - 1.
constexpr CivilDate civil_from_day_number(std::int64_t z) {
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - 146097 * era;
    // Removes the leap days within the era before dividing by 365, giving a year of the era in
    // 0..399. Example z 730425: era 4, doe 146037, yoe 399, doy 306, mp 10, day 1, month 1, year
    // 1999 + 1 = 2000.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + 400 * era;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return {month <= 2 ? y + 1 : y, month, day};
}

[[gnu::cold]] CoreError field_range_error(const char* name, std::uint32_t maximum) {
    return CoreError::invalid(name, "must be in 0..=" + std::to_string(maximum));
}

// The decimal value of s[start, end) when it is non-empty, all digits and at
// most nine of them (so it fits in 32 bits; the grammar never asks for more).
bool digits_value(std::string_view s, std::size_t start, std::size_t end, std::uint32_t& out) {
    // Nine digits at most keeps the value under 10^9, inside 32 bits; an empty range is refused.
    if (start >= end || end > s.size() || end - start > 9) return false;
    std::uint32_t value = 0;
    for (std::size_t i = start; i < end; ++i) {
        // The subtraction wraps for bytes below '0', so the single test d > 9 rejects non-digits
        // on both sides.
        const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]) - '0');
        if (d > 9) return false;
        value = value * 10 + d;
    }
    out = value;
    return true;
}

// A duration as whole microseconds, truncated towards zero.
Result<std::int64_t> duration_microseconds(double value, double factor, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    const double x = value * factor;
    // Written as a negated range test so that a product that overflowed to infinity is refused as
    // well; the cast then truncates towards zero.
    if (!(x >= -TWO_POW_63 && x < TWO_POW_63)) {
        return CoreError::invalid(name, "duration is outside the signed microsecond range");
    }
    return static_cast<std::int64_t>(x);
}

Result<Epoch> offset(std::int64_t us, std::int64_t delta) {
    std::int64_t out;
    if (__builtin_add_overflow(us, delta, &out)) return microsecond_range_error();
    return Epoch{out};
}

// Lengths of the part after the year: -MM, -MM-DD, ...Thh, ...:mm, ...:ss,
// and ...:ss. with one to six fraction digits.
bool is_valid_rest_length(std::size_t n) {
    switch (n) {
        case 3: case 6: case 9: case 12: case 15:
        case 17: case 18: case 19: case 20: case 21: case 22:
            return true;
        default:
            return false;
    }
}

// Removes a trailing zone designator, "Z" or "+hh:mm" / "-hh:mm" (hours
// 00..23, minutes 00..59), and gives its offset east of UTC in microseconds;
// false for a malformed one. The sign of an offset sits six characters from
// the end, where no other form of the text has a sign before a colon.
bool strip_zone(std::string_view& text, std::int64_t& offset_us, bool& found) {
    const std::size_t n = text.size();
    // from_iso has refused empty text before calling, so back() has a character to read; a bare
    // "Z" leaves nothing and fails.
    if (text.back() == 'Z') {
        text.remove_suffix(1);
        found = true;
        return !text.empty();
    }
    // No offset-shaped suffix: the text is left as it is and succeeds with found unchanged.
    // Example "2000-01-01T12:00+01:00" (22 characters) has '+' at index 16 and ':' at index 19.
    if (n < 6 || (text[n - 6] != '+' && text[n - 6] != '-') || text[n - 3] != ':') return true;
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    if (!digits_value(text, n - 5, n - 3, hours) || !digits_value(text, n - 2, n, minutes)) return false;
    if (hours > 23 || minutes > 59) return false;
    // Example +01:30: (60 * 1 + 30) * 60 * 10^6 = 5 400 000 000 us.
    const std::int64_t magnitude = (60 * std::int64_t{hours} + minutes) * 60 * MICROSECONDS_PER_SECOND;
    offset_us = text[n - 6] == '-' ? -magnitude : magnitude;
    text.remove_suffix(6);
    found = true;
    return true;
}

}  // namespace

const char* day_scale_name(DayScale scale) noexcept {
    switch (scale) {
        case DayScale::Mjd: return "mjd";
        case DayScale::Jd: return "jd";
        // Breaks out so that every path, including a value outside the three enumerators, reaches
        // the return below.
        case DayScale::Mjd2000: break;
    }
    return "mjd2000";
}

std::optional<DayScale> day_scale_from_name(std::string_view name) noexcept {
    if (name == "mjd2000") return DayScale::Mjd2000;
    if (name == "mjd") return DayScale::Mjd;
    if (name == "jd") return DayScale::Jd;
    return std::nullopt;
}

CoreError epoch_day_range_error(const char* name) {
    return CoreError::invalid(name, "day count is outside the representable epoch range");
}

[[gnu::cold]] CoreError iso_format_error() {
    return CoreError::invalid(
        "iso",
        "expected YYYY-MM[-DD[THH[:MM[:SS[.ffffff]]]]] with an optional negative and four- or "
        "five-digit year");
}

CoreError microsecond_range_error() {
    return CoreError::invalid("epoch", "value is outside the signed microsecond representation");
}

Result<Epoch> Epoch::from_calendar(std::int32_t year, std::uint32_t month, std::uint32_t day,
                                   std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                                   std::uint32_t millisecond, std::uint32_t microsecond) {
    // The year's limits match the four- or five-digit years from_iso accepts, with a sign.
    if (year < -32767 || year > 32767) return CoreError::invalid("year", "must be in -32767..=32767");
    if (month < 1 || month > 12) return CoreError::invalid("month", "must be in 1..=12");
    // The month is checked first, since days_in_month relies on it being 1..12; February's length
    // depends on the year.
    const std::uint32_t last_day = days_in_month(year, month);
    if (day < 1 || day > last_day) {
        return CoreError::invalid(
            "day", "must be in 1..=" + std::to_string(last_day) + " for the selected month");
    }
    const std::uint32_t values[5] = {hour, minute, second, millisecond, microsecond};
    constexpr std::uint32_t maxima[5] = {23, 59, 59, 999, 999};
    constexpr const char* names[5] = {"hour", "minute", "second", "millisecond", "microsecond"};
    // The first field over its maximum is the one reported.
    for (std::size_t i = 0; i < 5; ++i) {
        if (values[i] > maxima[i]) return field_range_error(names[i], maxima[i]);
    }

    // At |year| <= 32767 the day count is about 1.3e7, so the sum below stays near 10^18, well
    // inside int64.
    const std::int64_t days = civil_day_number(year, month, day) - CIVIL_DAY_OF_2000_01_01;
    const std::int64_t seconds_of_day = 3600 * std::int64_t{hour} + 60 * std::int64_t{minute} + second;
    return Epoch{days * MICROSECONDS_PER_DAY + seconds_of_day * MICROSECONDS_PER_SECOND +
                 1000 * std::int64_t{millisecond} + std::int64_t{microsecond}};
}

Result<Epoch> Epoch::from_iso(std::string_view text) {
    if (text.empty()) return iso_format_error();
    for (const char c : text) {
        // Any byte with the high bit set is refused before parsing, so later checks see
        // single-byte characters only.
        if (static_cast<unsigned char>(c) >= 0x80) return iso_format_error();
    }
    std::int64_t zone_offset = 0;
    bool has_zone = false;
    // The zone is cut off first so that the length and separator checks below see only the local
    // date and time.
    if (!strip_zone(text, zone_offset, has_zone)) return iso_format_error();
    const bool negative = text.front() == '-';
    const std::string_view unsigned_text = text.substr(negative ? 1 : 0);
    // The first '-' after an optional sign ends the year, which must have four or five digits;
    // npos means no month was given.
    const std::size_t year_end = unsigned_text.find('-');
    if (year_end == std::string_view::npos || year_end < 4 || year_end > 5) return iso_format_error();
    std::uint32_t year_digits = 0;
    if (!digits_value(unsigned_text, 0, year_end, year_digits)) return iso_format_error();

    // rest begins at the hyphen before the month, so every later position is fixed relative to it.
    const std::string_view rest = unsigned_text.substr(year_end);
    const std::size_t n = rest.size();
    if (!is_valid_rest_length(n)) return iso_format_error();
    // A zone belongs to a time of day.
    if (has_zone && n < 9) return iso_format_error();
    constexpr std::array<std::pair<std::size_t, char>, 5> separators{
        {{0, '-'}, {3, '-'}, {6, 'T'}, {9, ':'}, {12, ':'}}};
    for (const auto& [position, separator] : separators) {
        // A space is accepted where the 'T' stands; the other separators must match exactly.
        const bool date_time_space = separator == 'T' && position < n && rest[position] == ' ';
        // Only positions inside rest are checked, so shorter forms such as "-MM" pass.
        if (position < n && rest[position] != separator && !date_time_space) return iso_format_error();
    }
    // Lengths above 15 carry a fraction, whose separator must be '.'.
    if (n > 15 && rest[15] != '.') return iso_format_error();

    // Absent fields: day 1, time of day zero.
    std::uint32_t fields[5] = {0, 1, 0, 0, 0};  // month, day, hour, minute, second
    // Field f occupies rest[3f+1, 3f+3); the loop reads only the fields present, e.g. n 9
    // ("-01-02T03") reads month, day and hour.
    for (std::size_t f = 0; f < 5 && 3 * f + 3 <= n; ++f) {
        if (!digits_value(rest, 3 * f + 1, 3 * f + 3, fields[f])) return iso_format_error();
    }
    std::uint32_t fraction = 0;
    if (n > 15) {
        if (!digits_value(rest, 16, n, fraction)) return iso_format_error();
        // Scales the fraction to six digits: ".5" (n 17) is 5 * 10^5 = 500 000 us.
        for (std::size_t i = n - 16; i < 6; ++i) fraction *= 10;
    }

    const std::int32_t year =
        negative ? -static_cast<std::int32_t>(year_digits) : static_cast<std::int32_t>(year_digits);
    // from_calendar takes milliseconds and microseconds separately, so the six-digit fraction is
    // split: 123456 gives 123 and 456.
    ORVEX_TRY(const Epoch local, from_calendar(year, fields[0], fields[1], fields[2], fields[3], fields[4],
                                               fraction / 1000, fraction % 1000));
    // The addition is overflow-checked, so an offset that pushes an instant past the count's ends
    // fails.
    return offset(local.microseconds_since_mjd2000, -zone_offset);
}

Result<Epoch> epoch_from_unix_time(bool before_1970, std::uint64_t seconds, std::uint32_t nanoseconds) {
    // Sub-microsecond parts are dropped towards 1970 on either side.
    unsigned __int128 magnitude = static_cast<unsigned __int128>(seconds) * 1'000'000u + nanoseconds / 1000u;
    // Below 2^63, the magnitude can be negated without overflow.
    if (magnitude >= (static_cast<unsigned __int128>(1) << 63)) return microsecond_range_error();
    const std::int64_t m = before_1970 ? -static_cast<std::int64_t>(magnitude)
                                       : static_cast<std::int64_t>(magnitude);
    std::int64_t out;
    // Subtracting the negated constant adds the (negative) 1970 offset: 946 684 800 s after 1970
    // gives 0, i.e. 2000-01-01.
    if (__builtin_sub_overflow(m, -UNIX_EPOCH_MICROSECONDS, &out)) return microsecond_range_error();
    return Epoch{out};
}

Result<Epoch> Epoch::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t sec = ts.tv_sec;
    const std::uint32_t nsec = static_cast<std::uint32_t>(ts.tv_nsec);
    if (sec >= 0) return epoch_from_unix_time(false, static_cast<std::uint64_t>(sec), nsec);
    // Before 1970 the reading is sec + nsec/1e9 with nsec in [0, 1e9): turn it
    // into the whole seconds and nanoseconds until 1970.
    const std::uint64_t whole = static_cast<std::uint64_t>(-(sec + 1)) + (nsec == 0 ? 1u : 0u);
    const std::uint32_t frac = nsec == 0 ? 0u : 1'000'000'000u - nsec;
    return epoch_from_unix_time(true, whole, frac);
}

Result<Epoch> Epoch::from_day_count(double value, DayScale scale) {
    const char* name = day_scale_name(scale);
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    const double x = value * MICROSECONDS_PER_DAY_F;
    // Negated range test, so a product that overflowed to infinity fails too.
    if (!(x >= -TWO_POW_63 && x < TWO_POW_63)) return epoch_day_range_error(name);
    const std::int64_t t = static_cast<std::int64_t>(x);
    std::int64_t shift = 0;
    switch (scale) {
        case DayScale::Mjd2000: shift = 0; break;
        case DayScale::Mjd: shift = MJD_OFFSET_MICROSECONDS; break;
        case DayScale::Jd: shift = JD_OFFSET_MICROSECONDS; break;
    }
    std::int64_t out;
    // Example Jd 2451544.5: t is 211 813 444 800 000 000 and the shift brings it to 0, 2000-01-01.
    if (__builtin_sub_overflow(t, shift, &out)) return epoch_day_range_error(name);
    return Epoch{out};
}

CalendarFields Epoch::calendar() const noexcept {
    const std::int64_t us = microseconds_since_mjd2000;
    // Floor division written so that no intermediate overflows at the ends
    // of the range.
    std::int64_t days = us / MICROSECONDS_PER_DAY;
    std::int64_t t = us % MICROSECONDS_PER_DAY;
    // A negative remainder is moved into [0, one day) with the day stepped back: us -1 gives days
    // -1 and t 86 399 999 999, i.e. 1999-12-31T23:59:59.999999.
    if (t < 0) {
        t += MICROSECONDS_PER_DAY;
        days -= 1;
    }
    // Minus one turns the 1-based day number into the z that civil_from_day_number expects.
    const CivilDate date = civil_from_day_number(days + CIVIL_DAY_OF_2000_01_01 - 1);
    const std::int64_t s = t / MICROSECONDS_PER_SECOND;
    return {date.year,
            static_cast<std::int32_t>(date.month),
            static_cast<std::int32_t>(date.day),
            static_cast<std::int32_t>(t / MICROSECONDS_PER_HOUR),
            static_cast<std::int32_t>((s % 3600) / 60),
            static_cast<std::int32_t>(s % 60),
            static_cast<std::int32_t>(t % MICROSECONDS_PER_SECOND)};
}

std::string Epoch::to_iso() const {
    const CalendarFields c = calendar();
    // The widest text, a six-digit year with a sign and the fixed-width time, fits well within 64
    // bytes.
    char buffer[64];
    const int length = std::snprintf(
        buffer, sizeof buffer, "%s%04lld-%02d-%02dT%02d:%02d:%02d.%06d", c.year < 0 ? "-" : "",
        static_cast<long long>(c.year < 0 ? -c.year : c.year), c.month, c.day, c.hour, c.minute, c.second,
        c.microsecond);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::int64_t days_since_2000(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
    return civil_day_number(year, month, day) - CIVIL_DAY_OF_2000_01_01;
}

double Epoch::mjd2000() const noexcept {
    return static_cast<double>(microseconds_since_mjd2000) / MICROSECONDS_PER_DAY_F;
}

double Epoch::mjd() const noexcept { return mjd2000() + 51544.0; }

double Epoch::jd() const noexcept { return mjd2000() + 2451544.5; }

Result<Epoch> Epoch::add_days(double days) const {
    ORVEX_TRY(const std::int64_t d, duration_microseconds(days, MICROSECONDS_PER_DAY_F, "days"));
    return offset(microseconds_since_mjd2000, d);
}

Result<Epoch> Epoch::sub_days(double days) const {
    ORVEX_TRY(const std::int64_t d, duration_microseconds(days, MICROSECONDS_PER_DAY_F, "days"));
    std::int64_t negated;
    // d may be -2^63, whose negation does not fit in int64; that case is refused.
    if (__builtin_sub_overflow(std::int64_t{0}, d, &negated)) return microsecond_range_error();
    return offset(microseconds_since_mjd2000, negated);
}

Result<Epoch> Epoch::add_seconds(double seconds) const {
    ORVEX_TRY(const std::int64_t d, duration_microseconds(seconds, 1e6, "seconds"));
    return offset(microseconds_since_mjd2000, d);
}

Result<double> Epoch::seconds_since(const Epoch& other) const {
    std::int64_t diff;
    // Two epochs near opposite ends of the range differ by more than int64 can hold, so the
    // subtraction is checked.
    if (__builtin_sub_overflow(microseconds_since_mjd2000, other.microseconds_since_mjd2000, &diff)) {
        return microsecond_range_error();
    }
    return static_cast<double>(diff) / 1e6;
}

}  // namespace orvex
