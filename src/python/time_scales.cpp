#include "registry.hpp"

#include "bind/bodies.hpp"

#include "core/time/time_scales.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec jd_to_mjd_spec{
    "jd_to_mjd",
    "jd_to_mjd(value)\n"
    "--\n"
    "\n"
    "Convert Julian date to modified Julian date, in days.",
    float_function<jd_to_mjd>};

constexpr FnSpec jd_to_mjd2000_spec{
    "jd_to_mjd2000",
    "jd_to_mjd2000(value)\n"
    "--\n"
    "\n"
    "Convert Julian date to MJD2000, in days.",
    float_function<jd_to_mjd2000>};

constexpr FnSpec mjd_to_jd_spec{
    "mjd_to_jd",
    "mjd_to_jd(value)\n"
    "--\n"
    "\n"
    "Convert modified Julian date to Julian date, in days.",
    float_function<mjd_to_jd>};

constexpr FnSpec mjd_to_mjd2000_spec{
    "mjd_to_mjd2000",
    "mjd_to_mjd2000(value)\n"
    "--\n"
    "\n"
    "Convert modified Julian date to MJD2000, in days.",
    float_function<mjd_to_mjd2000>};

constexpr FnSpec mjd2000_to_jd_spec{
    "mjd2000_to_jd",
    "mjd2000_to_jd(value)\n"
    "--\n"
    "\n"
    "Convert MJD2000 to Julian date, in days.",
    float_function<mjd2000_to_jd>};

constexpr FnSpec mjd2000_to_mjd_spec{
    "mjd2000_to_mjd",
    "mjd2000_to_mjd(value)\n"
    "--\n"
    "\n"
    "Convert MJD2000 to modified Julian date, in days.",
    float_function<mjd2000_to_mjd>};

}  // namespace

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
