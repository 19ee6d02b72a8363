/*
 * Exposes the Stumpff functions stumpff_c and stumpff_s to Python, each in two forms: a scalar
 * float function and a batch over a float sequence. The four specs are gathered into one static
 * method table.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/stumpff.hpp"

#include "core/astro/stumpff.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec stumpff_c_spec{
    "stumpff_c",
    doc::stumpff_c,
    float_function<stumpff_c>};

constexpr FnSpec stumpff_s_spec{
    "stumpff_s",
    doc::stumpff_s,
    float_function<stumpff_s>};

constexpr FnSpec stumpff_c_batch_spec{
    "stumpff_c_batch",
    doc::stumpff_c_batch,
    float_sequence_batch<stumpff_c>};

constexpr FnSpec stumpff_s_batch_spec{
    "stumpff_s_batch",
    doc::stumpff_s_batch,
    float_sequence_batch<stumpff_s>};

}  // namespace

// Static storage keeps the returned span valid for the whole process.
std::span<PyMethodDef> stumpff_functions() {
    static PyMethodDef defs[] = {
        method_def<stumpff_c_spec>(),
        method_def<stumpff_s_spec>(),
        method_def<stumpff_c_batch_spec>(),
        method_def<stumpff_s_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
