/*
 * Exposes six conversions among the jd, mjd and mjd2000 scales to Python, one for each ordered
 * pair of the three. Each conversion wraps one core function of a double through float_function.
 * The specs are gathered into a static method table.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/time_scales.hpp"

#include "core/time/time_scales.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec jd_to_mjd_spec{
    "jd_to_mjd",
    doc::jd_to_mjd,
    float_function<jd_to_mjd>};

constexpr FnSpec jd_to_mjd2000_spec{
    "jd_to_mjd2000",
    doc::jd_to_mjd2000,
    float_function<jd_to_mjd2000>};

constexpr FnSpec mjd_to_jd_spec{
    "mjd_to_jd",
    doc::mjd_to_jd,
    float_function<mjd_to_jd>};

constexpr FnSpec mjd_to_mjd2000_spec{
    "mjd_to_mjd2000",
    doc::mjd_to_mjd2000,
    float_function<mjd_to_mjd2000>};

constexpr FnSpec mjd2000_to_jd_spec{
    "mjd2000_to_jd",
    doc::mjd2000_to_jd,
    float_function<mjd2000_to_jd>};

constexpr FnSpec mjd2000_to_mjd_spec{
    "mjd2000_to_mjd",
    doc::mjd2000_to_mjd,
    float_function<mjd2000_to_mjd>};

}  // namespace

// The table's order is the order in which the methods are added; its static storage outlives every
// call.
std::span<PyMethodDef> time_scale_functions() {
    static PyMethodDef defs[] = {
        method_def<jd_to_mjd_spec>(),
        method_def<jd_to_mjd2000_spec>(),
        method_def<mjd_to_jd_spec>(),
        method_def<mjd_to_mjd2000_spec>(),
        method_def<mjd2000_to_jd_spec>(),
        method_def<mjd2000_to_mjd_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
