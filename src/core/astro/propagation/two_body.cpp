#include "core/astro/propagation/two_body.hpp"

namespace orvex::detail {

Result<double> validate_propagation_inputs(const CartesianState& state, double dt, double mu) {
    if (!all_finite(state)) return CoreError::non_finite("state");
    if (!std::isfinite(dt)) return CoreError::non_finite("time");
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (!(mu > 0.0)) return CoreError::invalid("mu", "must be greater than zero");
    const double rr = radius_squared(state);
    if (rr == 0.0) return CoreError::singular_geometry("two_body_propagation");
    return rr;
}

bool arc_frame(const CartesianState& state, double dt, double mu, ArcFrame& frame) {
    const double given_r0 = std::sqrt(radius_squared(state));
    return arc_frame(state, dt, mu, given_r0, propagation_units(state, given_r0, mu), frame);
}

bool arc_frame(const CartesianState& state, double dt, double mu, double given_r0, OwnUnits units, ArcFrame& frame) {
    if (units.native()) units = {};
    // In the caller's units the scaling is the identity: it is skipped.
    const bool callers = units.callers();
    const CartesianState s = callers ? state : units.state_in(state);
    const double m = callers ? mu : units.in(mu, GRAVITATIONAL_PARAMETER);
    // The mean motion in those units, formed as the propagation forms it. A
    // position beyond about 2^511 has no radius among the doubles in the
    // caller's units: in its own, it has.
    const double r0 = callers ? given_r0 : std::sqrt(radius_squared(s));
    const double energy = ((s[3] * s[3] + s[4] * s[4]) + s[5] * s[5]) * 0.5 - m / r0;
    const double a = -m / (energy + energy);
    double signed_n_squared;
    OwnUnits axis;
    if (energy != 0.0 && std::isnormal(a) && !nearly_parabolic(r0, a) &&
        !mean_motion_in_range(energy, a, m, signed_n_squared)) {
        // Shifts of negative exponents round towards minus infinity.
        const int mean = (binary_exponent(r0) + binary_exponent(std::fabs(a))) >> 1;
        axis = own_units(std::ldexp(1.0, mean), m);
    }
    const bool far_axis = !axis.callers();
    if (callers && !far_axis) return false;
    frame.units = units.within(axis);
    frame.state = frame.units.state_in(state);
    frame.dt = frame.units.in(dt, TIME);
    frame.mu = frame.units.in(mu, GRAVITATIONAL_PARAMETER);
    if (!(all_finite(frame.state) && std::isnormal(radius_squared(frame.state)) && std::isnormal(frame.mu))) {
        return false;
    }
    // A duration that vanishes against the arc's own time unit is still one.
    return far_axis ? std::isnormal(frame.dt) : std::isfinite(frame.dt);
}

namespace {

// A positive finite x as 2^exponent times 2^fraction, fraction in [-1, 0):
// scaled by a power of two, only the exponent moves, exactly.
struct Log2 {
    int exponent;
    double fraction;
};

Log2 log2_of(double x) {
    int exponent;
    const double mantissa = std::frexp(x, &exponent);
    return {exponent, std::log2(mantissa)};
}

// A vector scaled by the power of two that brings its largest component to
// [1, 2): its products stay among the normal doubles.
Vector3 scaled_to_unit_size(double x, double y, double z) {
    const int exponent = std::ilogb(largest_magnitude(x, y, z));
    return {std::scalbn(x, -exponent), std::scalbn(y, -exponent), std::scalbn(z, -exponent)};
}

// The relative rounding of the sine of the angle between R0 and V0 from the
// cross product above, and the absolute rounding of its cosine.
constexpr double SINE_ROUNDING = 0x1p-49;
constexpr double COSINE_ROUNDING = 0x1p-49;
// A flight aimed at the centre is flown through it (as two straight lines)
// where m = mu / (r0 v^2) lies below 2^-THROUGH_CENTRE_BITS: the fall to the
// centre then takes r0 / v to within (3 + ln(1 / m)) m r0 / v, below 2^-60 of
// r0 / v.
constexpr int THROUGH_CENTRE_BITS = 70;

}  // namespace

std::optional<Result<CartesianState>> straight_flight(const CartesianState& s, double dt, double mu,
                                                      const char* propagation) {
    if (dt == 0.0 || !validate_propagation_inputs(s, dt, mu).ok()) return std::nullopt;
    // Norms without squares, which could leave the doubles.
    const double r0 = std::hypot(s[0], s[1], s[2]);
    const double v = std::hypot(s[3], s[4], s[5]);
    if (!(v > 0.0 && std::isfinite(v) && std::isfinite(r0))) return std::nullopt;
    // The angle between R0 and V0, from their directions scaled exactly.
    const Vector3 p = scaled_to_unit_size(s[0], s[1], s[2]);
    const Vector3 w = scaled_to_unit_size(s[3], s[4], s[5]);
    const Vector3 h{difference_of_products(p[1], w[2], p[2], w[1]), difference_of_products(p[2], w[0], p[0], w[2]),
                    difference_of_products(p[0], w[1], p[1], w[0])};
    const double sizes = std::hypot(p[0], p[1], p[2]) * std::hypot(w[0], w[1], w[2]);
    const double sin_angle = std::hypot(h[0], h[1], h[2]) / sizes;
    const double cos_angle = ((p[0] * w[0] + p[1] * w[1]) + p[2] * w[2]) / sizes;
    // m = mu / (r0 v^2), the pull beside the speed, as 2^m_exponent 2^m_fraction.
    const Log2 lmu = log2_of(mu), lr = log2_of(r0), lv = log2_of(v);
    const int m_exponent = (lmu.exponent - lr.exponent) - 2 * lv.exponent;
    const double m_fraction = (lmu.fraction - lr.fraction) - 2.0 * lv.fraction;
    // Every bound below asks for m <= 2^-(STRAIGHT_BITS + 1); compared as
    // fraction <= -bits - exponent, whose right side is an exact integer.
    const double allowed = static_cast<double>(-(STRAIGHT_BITS + 1) - m_exponent);
    if (!(m_fraction <= allowed)) return std::nullopt;
    const CartesianState line{std::fma(s[3], dt, s[0]), std::fma(s[4], dt, s[1]), std::fma(s[5], dt, s[2]),
                              s[3], s[4], s[5]};
    const Result<CartesianState> straight =
        all_finite(line) ? Result<CartesianState>(line) : Result<CartesianState>(CoreError::overflow(propagation));
    // |V - V0| / v: within 2 m / sin(angle) on the hodograph, and flown
    // outwards within (pi / 2) m v / v_inf <= (pi / sqrt 2) m (v_inf^2 =
    // v^2 (1 - 2 m) >= v^2 / 2 here), pi / sqrt 2 < 2^1.16.
    const double towards_end = dt > 0.0 ? cos_angle : -cos_angle;
    const double turned = sin_angle * (1.0 - SINE_ROUNDING);
    const bool hodograph = turned > 0.0 && m_fraction + (1.0 - std::log2(turned)) <= allowed + 1.0;
    if ((towards_end > COSINE_ROUNDING && m_fraction + 1.16 <= allowed + 1.0) || hodograph) return straight;
    // Aimed at the centre (R0 x V0 vanishes) and flown in: the orbit is the
    // radial line, fallen through at the centre and flown out again at the
    // same speed, the line's state reflected once it has passed the centre.
    // Where it ends within 2^(STRAIGHT_BITS + 1) m r0 of the centre, gravity
    // has moved its speed by more than 2^-STRAIGHT_BITS: no verdict.
    if (!(sin_angle == 0.0 && towards_end < 0.0 && m_fraction <= allowed + (STRAIGHT_BITS + 1 - THROUGH_CENTRE_BITS))) {
        return std::nullopt;
    }
    if (!straight.ok()) return straight;
    const double r_end = std::hypot(line[0], line[1], line[2]);
    if (!(r_end > 0.0 && std::isfinite(r_end))) return std::nullopt;
    const Log2 le = log2_of(r_end);
    // r_end / (m r0) >= 2^(STRAIGHT_BITS + 1), by exponent and fraction.
    const int clearance_exponent = (le.exponent - lr.exponent) - m_exponent;
    if (!((le.fraction - lr.fraction) - m_fraction >= static_cast<double>(STRAIGHT_BITS + 1 - clearance_exponent))) {
        return std::nullopt;
    }
    // Past the centre, the line points away from R0 along the axis of R0's
    // largest component.
    const int axis = std::fabs(p[0]) >= std::fmax(std::fabs(p[1]), std::fabs(p[2])) ? 0
                     : std::fabs(p[1]) >= std::fabs(p[2])                          ? 1
                                                                                   : 2;
    const bool passed = line[axis] != 0.0 && std::signbit(line[axis]) != std::signbit(s[axis]);
    if (!passed) return straight;
    return Result<CartesianState>(CartesianState{-line[0], -line[1], -line[2], -s[3], -s[4], -s[5]});
}

CoreError refusal(const CartesianState& state, double dt, double mu, CoreError error, const char* propagation) {
    if (!validate_propagation_inputs(state, dt, mu).ok()) return error;
    switch (error.kind()) {
        case ErrorKind::NotConverged:
            return CoreError::not_converged(propagation, error.iterations());
        case ErrorKind::SingularGeometry:
            return CoreError::singular_geometry(propagation);
        default:
            return CoreError::overflow(propagation);
    }
}

}  // namespace orvex::detail
