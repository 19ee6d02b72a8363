/*
 * Moves a finite day count between the JD, MJD and MJD2000 scales by adding a fixed offset, each
 * pair of opposite conversions using the same constant with opposite signs.
 */
#include "time_scales.hpp"

#include <cmath>

namespace orvex {

namespace {
// `name` is the quantity the value stands for, not the parameter name.
Result<double> shifted(double value, double offset, const char* name) {
    // A NaN or infinity is refused before the addition, named by the quantity the input stands
    // for.
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    return value + offset;
}
}  // namespace

Result<double> jd_to_mjd(double v) { return shifted(v, -JD_OF_MJD_ZERO, "julian_date"); }
Result<double> mjd_to_jd(double v) { return shifted(v, JD_OF_MJD_ZERO, "modified_julian_date"); }
Result<double> jd_to_mjd2000(double v) { return shifted(v, -JD_OF_MJD2000_ZERO, "julian_date"); }
Result<double> mjd2000_to_jd(double v) { return shifted(v, JD_OF_MJD2000_ZERO, "mjd2000"); }
Result<double> mjd2000_to_mjd(double v) { return shifted(v, MJD_OF_MJD2000_ZERO, "mjd2000"); }
Result<double> mjd_to_mjd2000(double v) { return shifted(v, -MJD_OF_MJD2000_ZERO, "modified_julian_date"); }

}  // namespace orvex
