#include "core/astro/flyby.hpp"

#include <cmath>

namespace orvex {

namespace {

// The planet's mu and the periapsis radius: each finite, then both positive
// (one joint test).
Status check_mu_and_radius(double mu, double radius) {
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (!std::isfinite(radius)) return CoreError::non_finite("radius");
    if (mu <= 0.0 || radius <= 0.0) return CoreError::invalid("mu/radius", "must be greater than zero");
    return ok_status();
}

// A velocity of the caller's that is not finite, named as the caller names
// it (the dot products and norms below would name their own operands).
Status check_velocity(const Vector3& velocity, const char* name) {
    if (!all_finite(velocity)) return CoreError::non_finite(name);
    return ok_status();
}

double clamp_cosine(double x) {
    if (x < -1.0) x = -1.0;
    if (x > 1.0) x = 1.0;
    return x;
}

// The two squared speeds, fused (as dot(v, v)), and the fused dot product.
struct SpeedsSquared {
    double incoming;
    double outgoing;
    double dot;
};

Result<SpeedsSquared> squared_speeds(const Vector3& incoming, const Vector3& outgoing) {
    ORVEX_CHECK(check_velocity(incoming, "incoming"));
    ORVEX_TRY(const double s_in, dot(incoming, incoming));
    ORVEX_CHECK(check_velocity(outgoing, "outgoing"));
    ORVEX_TRY(const double s_out, dot(outgoing, outgoing));
    if (s_in == 0.0 || s_out == 0.0) return CoreError::singular_geometry("flyby_constraints");
    ORVEX_TRY(const double d, dot(incoming, outgoing));
    return SpeedsSquared{s_in, s_out, d};
}

}  // namespace

Result<double> flyby_delta_v(const Vector3& incoming, const Vector3& outgoing, double mu,
                             double safe_radius) {
    ORVEX_CHECK(check_mu_and_radius(mu, safe_radius));
    ORVEX_CHECK(check_velocity(incoming, "incoming"));
    ORVEX_TRY(const double v_in, norm(incoming));
    ORVEX_CHECK(check_velocity(outgoing, "outgoing"));
    ORVEX_TRY(const double v_out, norm(outgoing));
    if (v_in == 0.0 || v_out == 0.0) return CoreError::singular_geometry("flyby_delta_v");
    ORVEX_TRY(const double d, dot(incoming, outgoing));

    const double a = v_in * v_in;
    const double e = (safe_radius / mu) * a + 1.0;
    const double alpha = std::acos(clamp_cosine(d / (v_in * v_out)));
    const double delta_max = std::asin(1.0 / e) + std::asin(1.0 / e);
    double dv;
    if (alpha - delta_max > 0.0) {
        // The impulse closes the gap between v_out and v_in turned by delta_max.
        // Just past the unpowered range with nearly equal speeds the squared
        // distance is a cancellation and may round below zero: it is zero then.
        const double squared =
            (a + v_out * v_out) - (v_in * (v_out + v_out)) * std::cos(alpha - delta_max);
        dv = std::sqrt(squared < 0.0 ? 0.0 : squared);
    } else {
        dv = std::fabs(v_out - v_in);
    }
    if (!std::isfinite(dv)) return CoreError::overflow("flyby_delta_v");
    return dv;
}

Result<FlybyConstraints> flyby_constraints(const Vector3& incoming, const Vector3& outgoing, double mu,
                                           double safe_radius) {
    ORVEX_CHECK(check_mu_and_radius(mu, safe_radius));
    ORVEX_TRY(const SpeedsSquared s, squared_speeds(incoming, outgoing));
    const double e = (safe_radius / mu) * s.incoming + 1.0;
    const double c = clamp_cosine(s.dot / std::sqrt(s.incoming * s.outgoing));
    const double eq = s.incoming - s.outgoing;
    // 1 - 2/e^2 is cos(delta_max).
    const double ineq = ((-2.0 / (e * e)) + 1.0) - c;
    return FlybyConstraints{eq, ineq};
}

Result<FlybyJacobian> flyby_constraints_jacobian(const Vector3& incoming, const Vector3& outgoing,
                                                 double mu, double safe_radius) {
    ORVEX_CHECK(flyby_constraints(incoming, outgoing, mu, safe_radius));
    // The checks above leave finite, non-zero norms and a finite dot product.
    const double v_in = norm(incoming).value();
    const double v_out = norm(outgoing).value();
    const double d = dot(incoming, outgoing).value();

    const double p = v_in * v_out;
    const double c = d / p;  // unclamped: the derivative of the smooth cosine
    const double a = v_in * v_in;
    const double b = v_out * v_out;
    const double e = (safe_radius / mu) * a + 1.0;
    // d(-2/e^2)/d(v_in) = k v_in.
    const double k = ((safe_radius * 8.0) / mu) / (e * (e * e));

    FlybyJacobian j{};
    for (std::size_t i = 0; i < 3; ++i) {
        j[i] = 2.0 * incoming[i];
        j[3 + i] = -2.0 * outgoing[i];
        j[6 + i] = incoming[i] * k - (outgoing[i] / p - (incoming[i] * c) / a);
        j[9 + i] = -(incoming[i] / p - (outgoing[i] * c) / b);
    }
    return j;
}

Result<Vector3> flyby_outgoing_velocity(const Vector3& incoming, const Vector3& planet_velocity,
                                        double periapsis_radius, double beta, double mu) {
    ORVEX_CHECK(check_mu_and_radius(mu, periapsis_radius));
    if (!std::isfinite(beta)) return CoreError::non_finite("beta");

    const Vector3 v_rel{incoming[0] - planet_velocity[0], incoming[1] - planet_velocity[1],
                        incoming[2] - planet_velocity[2]};
    ORVEX_TRY(const double r, norm(v_rel));
    if (r == 0.0) return CoreError::singular_geometry("flyby_outgoing_velocity");

    const double half_turn = std::asin(1.0 / ((periapsis_radius / mu) * (r * r) + 1.0));
    const double delta = half_turn + half_turn;

    // e1 along v_rel, e2 normal to v_rel and the planet's velocity, e3 completing
    // the frame; beta measures the turn plane from e2 towards e3.
    const Vector3 e1{v_rel[0] / r, v_rel[1] / r, v_rel[2] / r};
    ORVEX_TRY(const Vector3 normal, cross(e1, planet_velocity));
    ORVEX_TRY(const Vector3 e2, normalized_vector(normal));
    ORVEX_TRY(const Vector3 e3, cross(e1, e2));

    const double a = r * std::cos(delta);
    const double b = std::sin(delta) * (r * std::cos(beta));
    const double g = std::sin(delta) * (r * std::sin(beta));
    Vector3 out;
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = ((planet_velocity[i] + a * e1[i]) + b * e2[i]) + g * e3[i];
    }
    if (!all_finite(out)) return CoreError::overflow("flyby_outgoing_velocity");
    return out;
}

}  // namespace orvex
