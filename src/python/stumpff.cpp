#include "registry.hpp"

#include "bind/bodies.hpp"

#include "core/astro/stumpff.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec stumpff_c_spec{
    "stumpff_c",
    "stumpff_c(value)\n"
    "--\n"
    "\n"
    "Evaluate the dimensionless Stumpff C function.",
    float_function<stumpff_c>};

constexpr FnSpec stumpff_s_spec{
    "stumpff_s",
    "stumpff_s(value)\n"
    "--\n"
    "\n"
    "Evaluate the dimensionless Stumpff S function.",
    float_function<stumpff_s>};

constexpr FnSpec stumpff_c_batch_spec{
    "stumpff_c_batch",
    "stumpff_c_batch(values, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate the Stumpff C function for a sequence, preserving input order.",
    float_sequence_batch<stumpff_c>};

constexpr FnSpec stumpff_s_batch_spec{
    "stumpff_s_batch",
    "stumpff_s_batch(values, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate the Stumpff S function for a sequence, preserving input order.",
    float_sequence_batch<stumpff_s>};

}  // namespace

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
