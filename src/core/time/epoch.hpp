// Epoch: an instant as a signed 64-bit count of microseconds since
// 2000-01-01T00:00:00 on the proleptic Gregorian calendar. Every day is
// exactly 86 400 s (no leap seconds, no TT/TDB, no time zones), and every
// value of the count is a valid epoch (about +-292 000 years around 2000).
//
// Arithmetic fails instead of wrapping; calendar and text conversions are
// exact integer arithmetic.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvex {

inline constexpr std::int64_t MICROSECONDS_PER_DAY = 86'400'000'000;
inline constexpr double MICROSECONDS_PER_DAY_F = 8.64e10;
inline constexpr std::int64_t MJD_OFFSET_MICROSECONDS = 4'453'401'600'000'000;    // 51544 days
inline constexpr std::int64_t JD_OFFSET_MICROSECONDS = 211'813'444'800'000'000;   // 2451544.5 days
inline constexpr std::int64_t UNIX_EPOCH_MICROSECONDS = -946'684'800'000'000;     // 1970-01-01

// The numeric day-count scales an epoch can be read from and written to.
enum class DayScale : std::uint8_t { Mjd2000, Mjd, Jd };

// The calendar fields of an epoch: proleptic Gregorian, every day 86 400 s.
struct CalendarFields {
    std::int64_t year;
    std::int32_t month;  // 1..12
    std::int32_t day;    // 1..31
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
    std::int32_t microsecond;  // 0..999 999
};

// "mjd2000", "mjd" or "jd": the scale's name, also the name its errors carry.
const char* day_scale_name(DayScale scale) noexcept;
// Exact, case-sensitive match of one of the three names.
std::optional<DayScale> day_scale_from_name(std::string_view name) noexcept;

struct Epoch {
    std::int64_t microseconds_since_mjd2000 = 0;

    // Validated calendar fields, checked in signature order.
    static Result<Epoch> from_calendar(std::int32_t year, std::uint32_t month, std::uint32_t day,
                                       std::uint32_t hour = 0, std::uint32_t minute = 0,
                                       std::uint32_t second = 0, std::uint32_t millisecond = 0,
                                       std::uint32_t microsecond = 0);
    // [-]YYYY[Y]-MM[-DD[Thh[:mm[:ss[.f{1,6}]]][zone]]], where a space may
    // stand for the "T" and the zone, after a time of day, is "Z" or
    // "+hh:mm" / "-hh:mm": a time given with an offset is shifted back by it
    // (12:00+01:00 is 11:00), as an aware datetime is.
    static Result<Epoch> from_iso(std::string_view text);
    // The system's real-time clock, truncated towards 1970 to a microsecond.
    static Result<Epoch> now();
    // A day count on one of the numeric scales, truncated towards zero to a
    // microsecond (the product with 8.64e10 is taken on the given scale).
    static Result<Epoch> from_day_count(double value, DayScale scale);

    // YYYY-MM-DDThh:mm:ss.ffffff, the year zero-padded to four digits with a
    // leading "-" when negative. Defined for every count.
    std::string to_iso() const;
    // Defined for every count.
    CalendarFields calendar() const noexcept;

    double mjd2000() const noexcept;
    double mjd() const noexcept;
    double jd() const noexcept;

    Result<Epoch> add_days(double days) const;
    Result<Epoch> sub_days(double days) const;
    Result<Epoch> add_seconds(double seconds) const;
    // (self - other) in seconds.
    Result<double> seconds_since(const Epoch& other) const;

    friend auto operator<=>(const Epoch&, const Epoch&) = default;
};

// Days from 2000-01-01 to the given date of the proleptic Gregorian calendar
// (month 1..12, day counted from 1 and not checked against the month's
// length); exact for |year| < 2^40.
std::int64_t days_since_2000(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;

// The clock reading behind Epoch::now, given as the whole seconds and
// nanoseconds of the distance from 1970-01-01T00:00:00 in either direction.
Result<Epoch> epoch_from_unix_time(bool before_1970, std::uint64_t seconds, std::uint32_t nanoseconds);

CoreError epoch_day_range_error(const char* name);
CoreError iso_format_error();
CoreError microsecond_range_error();

}  // namespace orvex
