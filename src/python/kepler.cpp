#include "registry.hpp"

#include "bind/bodies.hpp"

#include "core/astro/kepler_equation.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec elliptic_kepler_residual_spec{
    "elliptic_kepler_residual",
    "elliptic_kepler_residual(eccentric_anomaly, mean_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Evaluate the elliptic Kepler residual in radians.",
    float_function<elliptic_kepler_residual>};

constexpr FnSpec elliptic_kepler_derivative_spec{
    "elliptic_kepler_derivative",
    "elliptic_kepler_derivative(eccentric_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Evaluate the first derivative of the elliptic Kepler residual.",
    float_function<elliptic_kepler_derivative>};

constexpr FnSpec elliptic_kepler_second_derivative_spec{
    "elliptic_kepler_second_derivative",
    "elliptic_kepler_second_derivative(eccentric_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Evaluate the second derivative of the elliptic Kepler residual.",
    float_function<elliptic_kepler_second_derivative>};

constexpr FnSpec hyperbolic_kepler_residual_spec{
    "hyperbolic_kepler_residual",
    "hyperbolic_kepler_residual(hyperbolic_anomaly, mean_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Evaluate the hyperbolic Kepler residual.",
    float_function<hyperbolic_kepler_residual>};

constexpr FnSpec hyperbolic_kepler_derivative_spec{
    "hyperbolic_kepler_derivative",
    "hyperbolic_kepler_derivative(hyperbolic_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Evaluate the first derivative of the hyperbolic Kepler residual.",
    float_function<hyperbolic_kepler_derivative>};

constexpr FnSpec hyperbolic_kepler_second_derivative_spec{
    "hyperbolic_kepler_second_derivative",
    "hyperbolic_kepler_second_derivative(hyperbolic_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Evaluate the second derivative of the hyperbolic Kepler residual.",
    float_function<hyperbolic_kepler_second_derivative>};

constexpr FnSpec elliptic_difference_residual_spec{
    "elliptic_difference_residual",
    "elliptic_difference_residual(delta_eccentric_anomaly, delta_mean_anomaly, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius)\n"
    "--\n"
    "\n"
    "Evaluate Kepler's equation in elliptic anomaly difference.",
    float_function<elliptic_difference_residual>};

constexpr FnSpec elliptic_difference_derivative_spec{
    "elliptic_difference_derivative",
    "elliptic_difference_derivative(delta_eccentric_anomaly, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius)\n"
    "--\n"
    "\n"
    "Evaluate the first derivative of the elliptic difference residual.",
    float_function<elliptic_difference_derivative>};

constexpr FnSpec elliptic_difference_second_derivative_spec{
    "elliptic_difference_second_derivative",
    "elliptic_difference_second_derivative(delta_eccentric_anomaly, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius)\n"
    "--\n"
    "\n"
    "Evaluate the second derivative of the elliptic difference residual.",
    float_function<elliptic_difference_second_derivative>};

constexpr FnSpec hyperbolic_difference_residual_spec{
    "hyperbolic_difference_residual",
    "hyperbolic_difference_residual(delta_hyperbolic_anomaly, delta_mean_anomaly, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius)\n"
    "--\n"
    "\n"
    "Evaluate Kepler's equation in hyperbolic anomaly difference.",
    float_function<hyperbolic_difference_residual>};

constexpr FnSpec hyperbolic_difference_derivative_spec{
    "hyperbolic_difference_derivative",
    "hyperbolic_difference_derivative(delta_hyperbolic_anomaly, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius)\n"
    "--\n"
    "\n"
    "Evaluate the first derivative of the hyperbolic difference residual.",
    float_function<hyperbolic_difference_derivative>};

constexpr FnSpec hyperbolic_difference_second_derivative_spec{
    "hyperbolic_difference_second_derivative",
    "hyperbolic_difference_second_derivative(delta_hyperbolic_anomaly, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius)\n"
    "--\n"
    "\n"
    "Evaluate the second derivative of the hyperbolic difference residual.",
    float_function<hyperbolic_difference_second_derivative>};

constexpr FnSpec universal_kepler_residual_spec{
    "universal_kepler_residual",
    "universal_kepler_residual(delta_s, delta_time, initial_radius, initial_radial_velocity, alpha, mu)\n"
    "--\n"
    "\n"
    "Evaluate universal-variable Kepler's equation.",
    float_function<universal_kepler_residual>};

constexpr FnSpec universal_kepler_derivative_spec{
    "universal_kepler_derivative",
    "universal_kepler_derivative(delta_s, initial_radius, initial_radial_velocity, alpha, mu)\n"
    "--\n"
    "\n"
    "Evaluate the first derivative of universal-variable Kepler's equation.",
    float_function<universal_kepler_derivative>};

constexpr FnSpec universal_kepler_second_derivative_spec{
    "universal_kepler_second_derivative",
    "universal_kepler_second_derivative(delta_s, initial_radius, initial_radial_velocity, alpha, mu)\n"
    "--\n"
    "\n"
    "Evaluate the second derivative of universal-variable Kepler's equation.",
    float_function<universal_kepler_second_derivative>};

}  // namespace

std::span<PyMethodDef> kepler_equation_functions() {
    static PyMethodDef defs[] = {
        method_def<elliptic_kepler_residual_spec>(),
        method_def<elliptic_kepler_derivative_spec>(),
        method_def<elliptic_kepler_second_derivative_spec>(),
        method_def<hyperbolic_kepler_residual_spec>(),
        method_def<hyperbolic_kepler_derivative_spec>(),
        method_def<hyperbolic_kepler_second_derivative_spec>(),
        method_def<elliptic_difference_residual_spec>(),
        method_def<elliptic_difference_derivative_spec>(),
        method_def<elliptic_difference_second_derivative_spec>(),
        method_def<hyperbolic_difference_residual_spec>(),
        method_def<hyperbolic_difference_derivative_spec>(),
        method_def<hyperbolic_difference_second_derivative_spec>(),
        method_def<universal_kepler_residual_spec>(),
        method_def<universal_kepler_derivative_spec>(),
        method_def<universal_kepler_second_derivative_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
