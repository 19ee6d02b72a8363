/*
 * Exposes five 3-vector operations to Python (dot, norm, normalize, cross, skew), each as a scalar
 * function on sequences and as a batch function over the rows of N x 3 arrays. Four templates take
 * a core operation F as a template argument. They read and length-check the inputs, call F, raise
 * its error if it fails, and otherwise convert its value. The batch forms run F on each row
 * through batch_map without the interpreter lock. Overloads of scalar_result and batch_result
 * choose the Python shape from the type of F's value. Each spec pairs a name, its docs and a typed
 * body, and vector_functions collects them into one method table.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/vectors.hpp"
#include "bind/numpy_bridge.hpp"

#include "core/linalg.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// Scalar results: a float, a list of three floats, or three row lists.
PyObject* scalar_result(double value) { return to_py(value); }
PyObject* scalar_result(const Vector3& value) { return to_py(value); }
PyObject* scalar_result(const Matrix3x3& value) { return matrix_to_py(value.data(), 3, 3); }

// Batch results: shape (N,), (N, 3) or (N, 3, 3).
PyObject* batch_result(BatchVector<double>&& values) { return values_to_array(std::move(values)); }
PyObject* batch_result(BatchVector<Vector3>&& rows) { return rows_to_array(std::move(rows)); }
PyObject* batch_result(BatchVector<Matrix3x3>&& matrices) {
    return matrices_to_array<3, 3>(std::move(matrices));
}

// The value type inside F's result, found by calling F on default vectors in an unevaluated
// decltype; batch_map collects this type, which picks the batch_result overload, e.g. a double
// value gives shape (N,) and a Matrix3x3 gives (N, 3, 3).
template <auto F>
using ValueOf = typename decltype(F(Vector3{}))::value_type;
template <auto F>
using PairValueOf = typename decltype(F(Vector3{}, Vector3{}))::value_type;

// `name(vector)`: convert, check the length, run the operation.
template <auto F>
PyObject* unary_vector(std::vector<double> vector) {
    // Conversion to a list accepts any length; here a length other than 3 fails, with the error
    // naming "vector".
    auto v = fixed_row<3>(vector, "vector");
    if (!v.ok()) return raise(v.take_error());
    auto result = F(*v);
    if (!result.ok()) return raise(result.take_error());
    return scalar_result(*result);
}

// `name(left, right)`: both converted before either length is checked.
template <auto F>
PyObject* binary_vector(std::vector<double> left, std::vector<double> right) {
    // When both arguments are the wrong length, the error names only "left", because it is checked
    // first.
    auto l = fixed_row<3>(left, "left");
    if (!l.ok()) return raise(l.take_error());
    auto r = fixed_row<3>(right, "right");
    if (!r.ok()) return raise(r.take_error());
    auto result = F(*l, *r);
    if (!result.ok()) return raise(result.take_error());
    return scalar_result(*result);
}

// `name_batch(vectors, workers=0)` over the rows of an N x 3 array.
template <auto F>
PyObject* unary_vector_batch(Array2 vectors, std::uint64_t workers) {
    auto rows = read_rows<3>(vectors, workers);
    if (!rows.ok()) return raise(rows.take_error());
    // Only plain C++ data is touched inside; the Python arrays were already read into rows.
    auto result = without_gil([&] {
        return batch_map<ValueOf<F>>(rows->size(), workers,
                                     [&](std::size_t i) { return F((*rows)[i]); });
    });
    if (!result.ok()) return raise(result.take_error());
    return batch_result(std::move(result).value());
}

// `name_batch(left, right, workers=0)` over paired rows of two N x 3 arrays;
// differing row counts fail before the workers limit is looked at.
template <auto F>
PyObject* binary_vector_batch(Array2 left, Array2 right, std::uint64_t workers) {
    auto left_rows = read_rows<3>(left, workers);
    if (!left_rows.ok()) return raise(left_rows.take_error());
    auto right_rows = read_rows<3>(right, workers);
    if (!right_rows.ok()) return raise(right_rows.take_error());
    const auto& l = *left_rows;
    const auto& r = *right_rows;
    // The lambda below indexes r[i] for every i below l.size(), so this check is what keeps a
    // shorter right array from being read past its end.
    if (auto same = same_rows(right, l.size(), left.name); !same.ok()) return raise(same.take_error());
    auto result = without_gil([&] {
        return batch_map<PairValueOf<F>>(l.size(), workers,
                                         [&](std::size_t i) { return F(l[i], r[i]); });
    });
    if (!result.ok()) return raise(result.take_error());
    return batch_result(std::move(result).value());
}

// The string in typed_body is the Python return annotation, matching the object that scalar_result
// or batch_result builds for that operation.
constexpr FnSpec dot_spec{
    "dot",
    doc::dot,
    typed_body<binary_vector<dot>, "float">};

constexpr FnSpec dot_batch_spec{
    "dot_batch",
    doc::dot_batch,
    typed_body<binary_vector_batch<dot>, "NDArray[np.float64]">};

constexpr FnSpec norm_spec{
    "norm",
    doc::norm,
    typed_body<unary_vector<norm>, "float">};

constexpr FnSpec norm_batch_spec{
    "norm_batch",
    doc::norm_batch,
    typed_body<unary_vector_batch<norm>, "NDArray[np.float64]">};

constexpr FnSpec normalize_spec{
    "normalize",
    doc::normalize,
    typed_body<unary_vector<normalized_vector>, "list[float]">};

constexpr FnSpec normalize_batch_spec{
    "normalize_batch",
    doc::normalize_batch,
    typed_body<unary_vector_batch<normalized_vector>, "NDArray[np.float64]">};

constexpr FnSpec cross_spec{
    "cross",
    doc::cross,
    typed_body<binary_vector<cross>, "list[float]">};

constexpr FnSpec cross_batch_spec{
    "cross_batch",
    doc::cross_batch,
    typed_body<binary_vector_batch<cross>, "NDArray[np.float64]">};

constexpr FnSpec skew_spec{
    "skew",
    doc::skew,
    typed_body<unary_vector<skew>, "list[list[float]]">};

constexpr FnSpec skew_batch_spec{
    "skew_batch",
    doc::skew_batch,
    typed_body<unary_vector_batch<skew>, "NDArray[np.float64]">};

}  // namespace

std::span<PyMethodDef> vector_functions() {
    // Static, so the table lives for the whole program and the returned span never dangles; the
    // module's function entries point into it.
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
