// Universal-variable form of Kepler's equation, valid for every conic:
//   F(ds) = r0 ds + (1 - alpha r0) ds^3 S + sigma ds^2 C - sqrt(mu) dt,
// with psi = alpha ds^2 and the Stumpff functions S(psi), C(psi).
#include <cmath>

#include "core/astro/kepler_equation.hpp"
#include "core/astro/own_units.hpp"
#include "core/astro/scalar_checks.hpp"
#include "core/astro/stumpff.hpp"

namespace orvex {

using detail::finite_result;
using detail::require_finite;

Status validate_universal_kepler_inputs(double delta_s, double initial_radius,
                                        double initial_radial_velocity, double alpha,
                                        double mu) {
    ORVEX_CHECK(require_finite(delta_s, "delta_s"));
    ORVEX_CHECK(require_finite(initial_radius, "initial_radius"));
    ORVEX_CHECK(require_finite(initial_radial_velocity, "initial_radial_velocity"));
    ORVEX_CHECK(require_finite(alpha, "alpha"));
    ORVEX_CHECK(require_finite(mu, "mu"));
    if (initial_radius <= 0.0) return CoreError::invalid("initial_radius", "must be positive");
    if (mu <= 0.0) return CoreError::invalid("mu", "must be positive");
    return ok_status();
}

namespace {

// The prologue of the three universal forms (ds, r0, vr0 for delta_s,
// initial_radius, initial_radial_velocity): the input check, then S(psi) and
// C(psi) of psi = ds (ds alpha), S evaluated and its failure reported first.
Result<StumpffPair> checked_stumpff_pair(double delta_s, double initial_radius,
                                         double initial_radial_velocity, double alpha, double mu) {
    if (!detail::universal_kepler_inputs_valid(delta_s, initial_radius, initial_radial_velocity, alpha, mu)) {
        ORVEX_CHECK(validate_universal_kepler_inputs(delta_s, initial_radius, initial_radial_velocity, alpha, mu));
    }
    return stumpff_pair(delta_s * (delta_s * alpha));
}

// The forms' terms carry up to three lengths and an inverse time: posed in
// units far from the problem's own they leave the double range, though the
// value is an ordinary number. There a form is evaluated in the problem's
// own units, where r0 and mu lie near 1, and its value, of `half_lengths`
// square roots of a length, brought back. Invalid inputs keep the caller's
// units, and so their errors.
struct Inputs {
    double ds, dt, r0, vr0, alpha, mu;
};

// f(units, inputs with their dimensions...) for the problem's own units.
template <class F>
auto with_dimensions(const Inputs& in, F f) {
    using namespace detail;
    return f(own_units(in.r0, in.mu), given(in.ds, ROOT_LENGTH), given(in.dt, TIME), given(in.r0, LENGTH),
             given(in.vr0, SPEED), given(in.alpha, RECIPROCAL_LENGTH), given(in.mu, GRAVITATIONAL_PARAMETER));
}

bool scales(const Inputs& in) {
    return with_dimensions(in, [](const auto& units, const auto&... inputs) { return detail::scales(units, inputs...); });
}

template <class Form>
Result<double> form_in_own_units(const Inputs& in, int half_lengths, const char* name, Form form) {
    const auto back = detail::answer_out(detail::Dimension{half_lengths, 0}, name);
    return with_dimensions(in, [&](const auto& units, const auto&... inputs) {
        return detail::in_own_units(units, form, back, inputs...);
    });
}

Result<UniversalKeplerPoint> point_as_given(double ds, double delta_time, double r0, double vr0, double alpha,
                                            double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double f = detail::universal_kepler_residual_formula(ds, delta_time, r0, vr0, alpha, sqrt_mu, sc);
    if (!std::isfinite(f)) return CoreError::overflow("universal_kepler_residual");
    const double d = detail::universal_kepler_derivative_formula(ds, r0, vr0, alpha, sqrt_mu, sc);
    if (!std::isfinite(d)) return CoreError::overflow("universal_kepler_derivative");
    return UniversalKeplerPoint{f, d, sc.s, sc.c};
}

Result<double> residual_as_given(double ds, double delta_time, double r0, double vr0, double alpha, double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    return finite_result(detail::universal_kepler_residual_formula(ds, delta_time, r0, vr0, alpha, std::sqrt(mu), sc),
                         "universal_kepler_residual");
}

Result<double> derivative_as_given(double ds, double, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    return finite_result(detail::universal_kepler_derivative_formula(ds, r0, vr0, alpha, std::sqrt(mu), sc),
                         "universal_kepler_derivative");
}

Result<double> second_derivative_as_given(double ds, double, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double psi = (ds * ds) * alpha;
    const double d2 = (1.0 - r0 * alpha) * ds * (1.0 - psi * sc.s) +
                      ((r0 * vr0) / sqrt_mu) * (1.0 - psi * sc.c);
    return finite_result(d2, "universal_kepler_second_derivative");
}

}  // namespace

Result<double> universal_kepler_residual(double ds, double delta_time, double r0, double vr0, double alpha, double mu) {
    return form_in_own_units({ds, delta_time, r0, vr0, alpha, mu}, 3, "universal_kepler_residual", residual_as_given);
}

Result<double> universal_kepler_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    return form_in_own_units({ds, 0.0, r0, vr0, alpha, mu}, 2, "universal_kepler_derivative", derivative_as_given);
}

Result<UniversalKeplerPoint> universal_kepler_residual_and_derivative(double ds, double delta_time, double r0,
                                                                      double vr0, double alpha, double mu) {
    const Inputs given{ds, delta_time, r0, vr0, alpha, mu};
    if (!scales(given)) {
        // A duration out of proportion with the rest keeps the residual in
        // the caller's units, not the derivative: each as its own function.
        if (!scales({ds, 0.0, r0, vr0, alpha, mu})) return point_as_given(ds, delta_time, r0, vr0, alpha, mu);
        ORVEX_TRY(const double f, universal_kepler_residual(ds, delta_time, r0, vr0, alpha, mu));
        ORVEX_TRY(const double d, universal_kepler_derivative(ds, r0, vr0, alpha, mu));
        ORVEX_TRY(const StumpffPair sc, stumpff_pair(ds * (ds * alpha)));
        return UniversalKeplerPoint{f, d, sc.s, sc.c};
    }
    const auto point_in_own_units = [&](const auto& units, const auto&... inputs) -> Result<UniversalKeplerPoint> {
        ORVEX_TRY(UniversalKeplerPoint point, point_as_given(units.in(inputs.value, inputs.dimension)...));
        ORVEX_TRY(point.residual, detail::answer_out(detail::Dimension{3, 0}, "universal_kepler_residual")(
                                      units, point.residual));
        ORVEX_TRY(point.derivative, detail::answer_out(detail::LENGTH, "universal_kepler_derivative")(
                                        units, point.derivative));
        return point;
    };
    return with_dimensions(given, point_in_own_units);
}

Result<double> universal_kepler_second_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    return form_in_own_units({ds, 0.0, r0, vr0, alpha, mu}, 1, "universal_kepler_second_derivative",
                        second_derivative_as_given);
}

}  // namespace orvex
