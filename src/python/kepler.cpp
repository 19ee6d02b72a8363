/*
 * Registers fifteen Kepler-equation functions with Python: the residual and its first and second
 * derivatives for each of five forms, namely elliptic, hyperbolic, elliptic-difference,
 * hyperbolic-difference and universal. Each FnSpec pairs a Python name and docstring with
 * float_function applied to the core routine of the same name. kepler_equation_functions returns
 * all of them as one static method table.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/kepler.hpp"

#include "core/astro/kepler_equation.hpp"

namespace orvex::py {

namespace {

// Each spec here follows the same pattern: the Python name matches the core function that
// float_function wraps, and the docstring comes from the doc namespace.
constexpr FnSpec elliptic_kepler_residual_spec{
    "elliptic_kepler_residual",
    doc::elliptic_kepler_residual,
    float_function<elliptic_kepler_residual>};

constexpr FnSpec elliptic_kepler_derivative_spec{
    "elliptic_kepler_derivative",
    doc::elliptic_kepler_derivative,
    float_function<elliptic_kepler_derivative>};

constexpr FnSpec elliptic_kepler_second_derivative_spec{
    "elliptic_kepler_second_derivative",
    doc::elliptic_kepler_second_derivative,
    float_function<elliptic_kepler_second_derivative>};

constexpr FnSpec hyperbolic_kepler_residual_spec{
    "hyperbolic_kepler_residual",
    doc::hyperbolic_kepler_residual,
    float_function<hyperbolic_kepler_residual>};

constexpr FnSpec hyperbolic_kepler_derivative_spec{
    "hyperbolic_kepler_derivative",
    doc::hyperbolic_kepler_derivative,
    float_function<hyperbolic_kepler_derivative>};

constexpr FnSpec hyperbolic_kepler_second_derivative_spec{
    "hyperbolic_kepler_second_derivative",
    doc::hyperbolic_kepler_second_derivative,
    float_function<hyperbolic_kepler_second_derivative>};

// The difference forms follow the same three-member pattern as the plain elliptic and hyperbolic
// forms above.
constexpr FnSpec elliptic_difference_residual_spec{
    "elliptic_difference_residual",
    doc::elliptic_difference_residual,
    float_function<elliptic_difference_residual>};

constexpr FnSpec elliptic_difference_derivative_spec{
    "elliptic_difference_derivative",
    doc::elliptic_difference_derivative,
    float_function<elliptic_difference_derivative>};

constexpr FnSpec elliptic_difference_second_derivative_spec{
    "elliptic_difference_second_derivative",
    doc::elliptic_difference_second_derivative,
    float_function<elliptic_difference_second_derivative>};

constexpr FnSpec hyperbolic_difference_residual_spec{
    "hyperbolic_difference_residual",
    doc::hyperbolic_difference_residual,
    float_function<hyperbolic_difference_residual>};

constexpr FnSpec hyperbolic_difference_derivative_spec{
    "hyperbolic_difference_derivative",
    doc::hyperbolic_difference_derivative,
    float_function<hyperbolic_difference_derivative>};

constexpr FnSpec hyperbolic_difference_second_derivative_spec{
    "hyperbolic_difference_second_derivative",
    doc::hyperbolic_difference_second_derivative,
    float_function<hyperbolic_difference_second_derivative>};

// The universal form completes the set with its own residual and two derivatives.
constexpr FnSpec universal_kepler_residual_spec{
    "universal_kepler_residual",
    doc::universal_kepler_residual,
    float_function<universal_kepler_residual>};

constexpr FnSpec universal_kepler_derivative_spec{
    "universal_kepler_derivative",
    doc::universal_kepler_derivative,
    float_function<universal_kepler_derivative>};

constexpr FnSpec universal_kepler_second_derivative_spec{
    "universal_kepler_second_derivative",
    doc::universal_kepler_second_derivative,
    float_function<universal_kepler_second_derivative>};

}  // namespace

// The static array is built once and its storage returned on every call; entries are grouped by
// form, each as residual, derivative, second derivative, in the same order as the specs above.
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
