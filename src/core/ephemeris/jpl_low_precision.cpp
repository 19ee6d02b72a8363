/*
 * Builds heliocentric planet ephemerides from one row of mean orbital elements that vary linearly
 * with time. `create` picks the row by name, copies its elements and rates, and fixes the body
 * constants, including a safe radius. `classical_elements` evaluates the linear formulas at an
 * epoch, solves Kepler's equation and returns metres and radians. `state` and `elements` both
 * start from it: the state is converted to Cartesian about the Sun's mu, and the element sets are
 * re-expressed as requested.
 */
#include "core/ephemeris/jpl_low_precision.hpp"

#include <cmath>

#include "core/astro/anomalies.hpp"
#include "core/astro/element_conversions.hpp"
#include "core/constants.hpp"

namespace orvex {

namespace {

constexpr double DEGREE = 0.017453292519943295;  // radians
constexpr double AU = 149597870700.0;            // metres
constexpr double JULIAN_CENTURY_DAYS = 36525.0;
// J2000.0 falls at noon of the first day, half a day after the MJD2000 origin.
constexpr double J2000_MJD2000 = 0.5;
// 1800-01-01T00:00 and 2050-01-01T00:00, both excluded.
constexpr double FIRST_EPOCH = -73048.0;
// Together with FIRST_EPOCH, an open interval; an epoch equal to either bound is refused.
constexpr double LAST_EPOCH = 18263.0;

// One planet's table entry; `create` copies it into the planet, so later queries never read the
// table.
struct JplRow {
    // a (au), e, I, L, varpi, Omega (degrees) at J2000.0, then their rates per
    // Julian century.
    std::array<double, 6> elements;
    std::array<double, 6> rates;
    double mu;             // m^3/s^2
    double radius;         // m
    double safety_factor;  // default safe radius = factor x radius
};

// In the order of JPL_SUPPORTED_BODIES. The "earth" row carries the
// Earth-Moon barycentre's elements with the Earth's own mu and radius.
constexpr std::array<JplRow, 8> TABLE = {{
    {{0.38709927, 0.20563593, 7.00497902, 252.2503235, 77.45779628, 48.33076593},
     {0.00000037, 0.00001906, -0.00594749, 149472.67411175, 0.16047689, -0.12534081},
     2.2032e13, 2440000.0, 1.1},
    {{0.72333566, 0.00677672, 3.39467605, 181.9790995, 131.60246718, 76.67984255},
     {0.0000039, -0.00004107, -0.0007889, 58517.81538729, 0.00268329, -0.27769418},
     3.24859e14, 6052000.0, 1.1},
    {{1.00000261, 0.01671123, -0.00001531, 100.46457166, 102.93768193, 0.0},
     {0.00000562, -0.00004392, -0.01294668, 35999.37244981, 0.32327364, 0.0},
     3.986004418e14, 6378000.0, 1.1},
    {{1.52371034, 0.0933941, 1.84969142, -4.55343205, -23.94362959, 49.55953891},
     {0.00001847, 0.00007882, -0.00813131, 19140.30268499, 0.44441088, -0.29257343},
     4.2828e13, 3397000.0, 1.1},
    {{5.202887, 0.04838624, 1.30439695, 34.39644051, 14.72847983, 100.47390909},
     {-0.00011607, -0.00013253, -0.00183714, 3034.74612775, 0.21252668, 0.20469106},
     1.26686534e17, 71492000.0, 9.0},
    {{9.53667594, 0.05386179, 2.48599187, 49.95424423, 92.59887831, 113.66242448},
     {-0.0012506, -0.00050991, 0.00193609, 1222.49362201, -0.41897216, -0.28867794},
     3.7931187e16, 60330000.0, 1.1},
    {{19.18916464, 0.04725744, 0.77263783, 313.23810451, 170.9542763, 74.01692503},
     {-0.00196176, -0.00004397, -0.00242939, 428.48202785, 0.40805281, 0.04240589},
     5.793939e15, 25362000.0, 1.1},
    {{30.06992276, 0.00859048, 1.77004347, -55.12002969, 44.96476227, 131.78422574},
     {0.00026291, 0.00005105, 0.00035372, 218.45945325, -0.32241464, -0.00508664},
     6.836529e15, 24622000.0, 1.1},
}};

}  // namespace

// Matching the name comes before any safe-radius check, so a bad name and a bad radius together
// report the name. Without a safe radius the default is factor x radius, for example 9 x 71492000
// = 643428000 m for jupiter.
Result<JplLowPrecisionPlanet> JplLowPrecisionPlanet::create(std::string_view name,
                                                            std::optional<double> safe_radius) {
    ORVEX_TRY(const std::size_t index, match_body_name(name, JPL_SUPPORTED_BODIES));
    const JplRow& row = TABLE[index];
    JplLowPrecisionPlanet planet;
    planet.constants_ = {constants::MU_SUN, row.mu, row.radius, row.safety_factor * row.radius};
    if (safe_radius) {
        // Tested before the comparison below, because a NaN compares false against the radius and
        // would otherwise be accepted.
        if (!std::isfinite(*safe_radius)) return CoreError::non_finite("safe_radius");
        if (*safe_radius < row.radius) {
            return CoreError::invalid("safe_radius", "must be at least the physical radius");
        }
        planet.constants_.safe_radius = *safe_radius;
    }
    // Built from the table's spelling, not the caller's, so "Earth" gives "earth(jpl_lp)".
    planet.name_ = std::string(JPL_SUPPORTED_BODIES[index]) + "(jpl_lp)";
    planet.reference_elements_ = row.elements;
    planet.element_rates_ = row.rates;
    planet.body_ = static_cast<std::uint8_t>(index);
    return planet;
}

Result<ClassicalElements> JplLowPrecisionPlanet::classical_elements(double t) const {
    ORVEX_CHECK(check_epoch(t));
    // Non-finite epochs were refused just above, so this only enforces the open validity interval.
    if (!(FIRST_EPOCH < t && t < LAST_EPOCH)) {
        return CoreError::invalid("epoch_mjd2000",
                                  "JPL low-precision ephemerides require -73048 < epoch < 18263 "
                                  "(approximately 1800-2050)");
    }
    // Julian centuries from J2000.0: t = 36525.5 gives exactly 1.
    const double centuries = (t - J2000_MJD2000) / JULIAN_CENTURY_DAYS;
    std::array<double, 6> x;
    // Each element is its J2000 value plus rate times centuries. For the earth row at 1 century
    // the inclination is -0.00001531 - 0.01294668 = -0.01296199 degrees.
    for (std::size_t j = 0; j < 6; ++j) x[j] = reference_elements_[j] + centuries * element_rates_[j];
    const auto [a, e, inclination, mean_longitude, perihelion, node] = x;

    // The mean anomaly may be thousands of radians; the solver reduces it.
    const double mean_anomaly = (mean_longitude - perihelion) * DEGREE;
    ORVEX_TRY(const double eccentric_anomaly, mean_to_eccentric_anomaly(mean_anomaly, e));
    ORVEX_TRY(const double nu, eccentric_to_true_anomaly(eccentric_anomaly, e));
    // The argument of perihelion is varpi - Omega; the order is a, e, i, Omega, omega, nu, with a
    // converted from au to metres.
    return ClassicalElements{a * AU, e, inclination * DEGREE, node * DEGREE, (perihelion - node) * DEGREE, nu};
}

Result<CartesianState> JplLowPrecisionPlanet::state(double t) const {
    ORVEX_TRY(const ClassicalElements elements, classical_elements(t));
    // No inclination range here: the "earth" row's inclination is negative.
    ORVEX_CHECK(validate_classical_elements(elements));
    return classical_to_cartesian(elements, constants::MU_SUN);
}

Result<ElementSet> JplLowPrecisionPlanet::elements(double t, ElementRepresentation representation) const {
    ORVEX_TRY(ClassicalElements elements, classical_elements(t));
    switch (representation) {
        case ElementRepresentation::ClassicalTrue:
            return elements;
        case ElementRepresentation::ClassicalMean: {
            // Only the sixth element changes, from true to mean anomaly at the same eccentricity.
            ORVEX_TRY(elements[5], true_to_mean_anomaly(elements[5], elements[1]));
            return elements;
        }
        // The formulas as they stand at the table's inclination, negative or
        // not: at -i they give the orbit of inclination i whose node and
        // perihelion are both turned by pi, the one the states trace.
        case ElementRepresentation::ModifiedEquinoctial:
        case ElementRepresentation::ModifiedEquinoctialRetrograde: {
            ORVEX_CHECK(validate_classical_elements(elements));
            const bool retrograde = representation == ElementRepresentation::ModifiedEquinoctialRetrograde;
            return detail::classical_to_modified_equinoctial_formulas(elements, retrograde);
        }
    }
    // Reached only for a value outside the four named enumerators.
    return CoreError::invalid("representation", "unknown element representation");
}

}  // namespace orvex
