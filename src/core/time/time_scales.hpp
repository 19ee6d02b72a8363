// Conversions of day counts between Julian dates, modified Julian dates and
// MJD2000 (days since 2000-01-01T00:00:00): one exact offset each.
#pragma once

#include "core/error.hpp"

namespace orvex {

inline constexpr double JD_OF_MJD_ZERO = 2400000.5;
inline constexpr double JD_OF_MJD2000_ZERO = 2451544.5;
inline constexpr double MJD_OF_MJD2000_ZERO = 51544.0;

Result<double> jd_to_mjd(double value);
Result<double> mjd_to_jd(double value);
Result<double> jd_to_mjd2000(double value);
Result<double> mjd2000_to_jd(double value);
Result<double> mjd2000_to_mjd(double value);
Result<double> mjd_to_mjd2000(double value);

}  // namespace orvex
