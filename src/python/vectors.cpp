#include "registry.hpp"

#include "bind/entry.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec dot_spec{
    "dot",
    "dot(left, right)\n"
    "--\n"
    "\n"
    "Compute the Euclidean dot product of two three-vectors.",
    nullptr};

constexpr FnSpec dot_batch_spec{
    "dot_batch",
    "dot_batch(left, right, workers=0)\n"
    "--\n"
    "\n"
    "Compute ordered dot products for two `N x 3` arrays.",
    nullptr};

constexpr FnSpec norm_spec{
    "norm",
    "norm(vector)\n"
    "--\n"
    "\n"
    "Compute the Euclidean norm of a three-vector.",
    nullptr};

constexpr FnSpec norm_batch_spec{
    "norm_batch",
    "norm_batch(vectors, workers=0)\n"
    "--\n"
    "\n"
    "Compute ordered norms for an `N x 3` array.",
    nullptr};

constexpr FnSpec normalize_spec{
    "normalize",
    "normalize(vector)\n"
    "--\n"
    "\n"
    "Return a normalized three-vector.",
    nullptr};

constexpr FnSpec normalize_batch_spec{
    "normalize_batch",
    "normalize_batch(vectors, workers=0)\n"
    "--\n"
    "\n"
    "Normalize an ordered `N x 3` vector array.",
    nullptr};

constexpr FnSpec cross_spec{
    "cross",
    "cross(left, right)\n"
    "--\n"
    "\n"
    "Compute the right-handed cross product of two three-vectors.",
    nullptr};

constexpr FnSpec cross_batch_spec{
    "cross_batch",
    "cross_batch(left, right, workers=0)\n"
    "--\n"
    "\n"
    "Compute ordered cross products for two `N x 3` arrays.",
    nullptr};

constexpr FnSpec skew_spec{
    "skew",
    "skew(vector)\n"
    "--\n"
    "\n"
    "Return the row-major 3 × 3 skew-symmetric matrix of a three-vector.",
    nullptr};

constexpr FnSpec skew_batch_spec{
    "skew_batch",
    "skew_batch(vectors, workers=0)\n"
    "--\n"
    "\n"
    "Build ordered skew matrices for an `N x 3` vector array.",
    nullptr};

}  // namespace

std::span<PyMethodDef> vector_functions() {
    static PyMethodDef defs[] = {
        method_def<dot_spec>(),
        method_def<dot_batch_spec>(),
        method_def<norm_spec>(),
        method_def<norm_batch_spec>(),
        method_def<normalize_spec>(),
        method_def<normalize_batch_spec>(),
        method_def<cross_spec>(),
        method_def<cross_batch_spec>(),
        method_def<skew_spec>(),
        method_def<skew_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
