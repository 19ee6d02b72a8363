#include "core/ephemeris/vsop2013.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "core/ephemeris/vsop2013_block.hpp"
#include "core/float_text.hpp"
#include "core/platform.hpp"

namespace orvex {

namespace {

using constants::ASTRONOMICAL_UNIT;
using constants::DAY_TO_SECONDS;
using constants::TWO_PI;
constexpr double J2000_MJD2000 = 0.5;
constexpr double DAYS_PER_MILLENNIUM = 365250.0;
constexpr double AU_PER_DAY = ASTRONOMICAL_UNIT / DAY_TO_SECONDS;  // metres per second
static_assert(AU_PER_DAY == 1731456.8368055555);
constexpr double SOLVER_TOLERANCE = 8.881784197001252e-16;  // 2^-50
constexpr int SOLVER_PASSES = 20;

// Fundamental arguments phi_j = b_j T + a_j (radians, T in thousands of
// Julian years from J2000.0), in the published order: Mercury to Mars, the
// asteroids Vesta, Iris, Bamberga, Ceres, Pallas, Jupiter to Neptune, mu
// (Pluto), and the lunar D, F, l.
constexpr std::array<double, VSOP2013_ARGUMENTS> ARGUMENT_AT_J2000 = {
    4.402608631669, 3.176134461576, 1.753470369433, 6.203500014141, 4.09136000305, 1.713740719173,
    5.598641292287, 2.805136360408, 2.32698973462,  0.599546107035, 0.874018510107, 5.481225395663,
    5.311897933164, 0.0,            5.19846640063,  1.62790513602,  2.35555563875};
constexpr std::array<double, VSOP2013_ARGUMENTS> ARGUMENT_RATE = {
    26087.90314068555, 10213.28554743445, 6283.075850353215, 3340.612434145457, 1731.170452721855,
    1704.450855027201, 1428.948917844273, 1364.75651362999,  1361.923207632842, 529.690961562325,
    213.299086108488,  74.781659030778,   38.132972226125,   0.3595362285049309, 77713.7714481804,
    84334.6615717837,  83286.9142477147};

// Gravitational parameters (au^3/day^2) of the nine bodies and of the Sun.
constexpr std::array<double, 9> BODY_GM = {
    4.912547451450812e-11, 7.243452486162703e-10, 8.997011603631609e-10, 9.549535105779258e-11,
    2.825345842083778e-07, 8.459715185680659e-08, 1.2920249167819694e-08, 1.5243589007842763e-08,
    2.1886997654259697e-12};
constexpr double SUN_GM = 0.0002959122083684144;

// Dynamical ecliptic and equinox J2000 to the equatorial output frame. The
// two large entries differ slightly between the second and third rows; each
// is used where it stands.
constexpr double R11 = 0.9999999999999684, R12 = 2.3076633339444787e-07, R13 = 1.0004940139786683e-07;
constexpr double R21 = 2.515213377596202e-07, R22 = 0.9174821327285749, R23 = 0.3977769929542964;
constexpr double R32 = 0.397776992954309, R33 = 0.9174821327286039;

// x reduced to [0, 2 pi).
double wrap_angle(double x) noexcept {
    const double r = std::fmod(x, TWO_PI);
    return r < 0.0 ? r + TWO_PI : r;
}

// The eccentric longitude F, with its sine and cosine.
struct EccentricLongitude {
    double F, sine, cosine;
};

// The root of F - k sin F + h cos F = L: a third-order start value, then
// Newton steps kept inside a bracket.
Result<EccentricLongitude> eccentric_longitude(double L, double k, double h) {
    double sL, cL;
    platform::sin_cos(L, sL, cL);
    const double u = k * sL - h * cL;
    const double w = k * cL + h * sL;
    double F = sL * ((k * k - h * h) * cL) + (L + u);
    F = (k * h) * (sL * sL - cL * cL) + F;
    F = F + (0.5 * u) * (2.0 * (w * w) - u * u);
    if (F < -1.0) F = -1.0;
    if (F > TWO_PI + 1.0) F = TWO_PI + 1.0;
    double lo = -1.0, hi = TWO_PI + 1.0;
    for (int pass = 0; pass < SOLVER_PASSES; ++pass) {
        double sF, cF;
        platform::sin_cos(F, sF, cF);
        const double f = ((F - L) + h * cF) - k * sF;
        if (f >= 0.0) hi = F;
        if (f <= 0.0) lo = F;
        if (std::fabs(f) <= SOLVER_TOLERANCE || hi - lo <= SOLVER_TOLERANCE) return EccentricLongitude{F, sF, cF};
        double next = F - f / ((1.0 - h * sF) - k * cF);
        if (next > hi) next = (F + hi) * 0.5;
        if (next < lo) next = (F + lo) * 0.5;
        F = next;
    }
    return CoreError::not_converged("VSOP2013 eccentric longitude", SOLVER_PASSES);
}

}  // namespace

Result<Vsop2013Planet> Vsop2013Planet::create(std::string_view name, double threshold) {
    return create(vsop2013_embedded_block(), name, threshold);
}

Result<Vsop2013Planet> Vsop2013Planet::create(std::span<const std::uint8_t> block, std::string_view name,
                                              double threshold) {
    if (!std::isfinite(threshold)) return CoreError::non_finite("threshold");
    if (threshold < VSOP2013_MINIMUM_THRESHOLD) {
        return CoreError::invalid("threshold", "must be at least " + float_text(VSOP2013_MINIMUM_THRESHOLD) +
                                                   "; lower-threshold coefficients are not embedded");
    }
    ORVEX_TRY(const std::size_t index, match_body_name(name, VSOP2013_SUPPORTED_BODIES));
    const unsigned body = static_cast<unsigned>(index + 1);
    ORVEX_TRY(auto coefficients, read_vsop2013_coefficients(block, body, threshold));
    Vsop2013Planet planet;
    planet.name_ = "vsop2013 " + std::string(VSOP2013_SUPPORTED_BODIES[index]) + ", threshold=" + float_text(threshold);
    planet.coefficients_ = std::move(coefficients);
    planet.threshold_ = threshold;
    planet.body_ = static_cast<std::uint8_t>(body);
    return planet;
}

Result<CartesianState> Vsop2013Planet::state(double epoch_mjd2000) const {
    ORVEX_CHECK(check_epoch(epoch_mjd2000));
    const double T = (epoch_mjd2000 - J2000_MJD2000) / DAYS_PER_MILLENNIUM;
    std::array<double, VSOP2013_ARGUMENTS + 1> phi;
    phi[0] = 0.0;  // the padding slot of the packed series
    for (std::size_t j = 0; j < VSOP2013_ARGUMENTS; ++j) phi[j + 1] = ARGUMENT_RATE[j] * T + ARGUMENT_AT_J2000[j];
    std::array<double, VSOP2013_VARIABLES> elements;
    coefficients_->evaluate(phi, T, elements);
    const auto [a, lambda, k, h, q, p] = elements;

    const double e2 = k * k + h * h;
    if (e2 >= 1.0) return CoreError::invalid("VSOP2013 elements", "eccentricity must be below one");
    const double beta = std::sqrt(1.0 - e2) + 1.0;
    ORVEX_TRY(const EccentricLongitude solved, eccentric_longitude(wrap_angle(lambda), k, h));
    const double F = wrap_angle(solved.F);

    const double eta = std::sqrt(1.0 - (q * q + p * p));
    const double Q = q / eta;
    const double P = p / eta;
    const double D = (P * P + Q * Q) + 1.0;

    // The solver's last sine and cosine serve unless the reduction moved F.
    double sF = solved.sine, cF = solved.cosine;
    if (F != solved.F) platform::sin_cos(F, sF, cF);
    const double chi = (h * cF - k * sF) / beta;
    const double x0 = a * ((cF - k) - h * chi);
    const double y0 = a * ((sF - h) + k * chi);
    const double n = std::sqrt((BODY_GM[body_ - 1] + SUN_GM) / (a * (a * a)));
    const double rho = n / ((1.0 - h * sF) - k * cF);
    const double nu = (n - rho) / beta;
    const double vx0 = a * (-(sF * rho) - h * nu);
    const double vy0 = a * (cF * rho + k * nu);

    // Orbital plane to ecliptic, then ecliptic to equatorial.
    const double G = P * P - Q * Q;
    const double PQ2 = (2.0 * P) * Q;
    auto orient = [&](double x, double y) -> std::array<double, 3> {
        const double X = ((1.0 - G) * x + PQ2 * y) / D;
        const double Y = (PQ2 * x + (G + 1.0) * y) / D;
        const double Z = ((2.0 * Q) * y - (2.0 * P) * x) / D;
        return {(R11 * X + R12 * Y) - R13 * Z, (R22 * Y - R21 * X) - R23 * Z, R33 * Z + R32 * Y};
    };
    const auto r = orient(x0, y0);
    const auto v = orient(vx0, vy0);
    const CartesianState state = {r[0] * ASTRONOMICAL_UNIT, r[1] * ASTRONOMICAL_UNIT, r[2] * ASTRONOMICAL_UNIT,
                                  v[0] * AU_PER_DAY,        v[1] * AU_PER_DAY,        v[2] * AU_PER_DAY};
    if (!all_finite(state)) return CoreError::overflow("VSOP2013 evaluation");
    return state;
}

}  // namespace orvex
