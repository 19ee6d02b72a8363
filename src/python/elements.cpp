/*
 * Binds the orbital element conversions and their 6x6 Jacobians as Python functions, each in a
 * scalar and a batch form. `Element` deduces, from the type of the core function pointer, which
 * extra arguments follow the six-number row, so one template serves every conversion. The scalar
 * body converts a sequence and returns a list or nested lists, and the batch body reads array
 * rows, evaluates them without the interpreter lock across `workers`, and returns a 2-D or 3-D
 * array. The result overloads choose the output form from the core's value type, and the specs
 * list each Python name with its docstring and typed body.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/elements.hpp"
#include "bind/numpy_bridge.hpp"

#include "core/astro/element_conversions.hpp"
#include "core/astro/element_jacobians.hpp"
#include "core/astro/elements.hpp"
#include "core/batch.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// Every element entry takes one row of six numbers, then `mu` and/or
// `retrograde` (in that order), and the batch forms `workers` last. The core's
// own parameter list says which of `mu` and `retrograde` the entry has, and
// so the parameters of its typed bodies.
using Row = std::array<double, 6>;

// Six numbers come back as a list, a Jacobian as six row lists.
PyObject* to_result(const Row& row) { return to_py(row); }
// A Jacobian becomes six lists of six floats, read from its data pointer with a 6 by 6 shape.
PyObject* to_result(const Matrix6x6& m) { return matrix_to_py(m.data(), 6, 6); }

// Batch results: (N, 6) for rows, (N, 6, 6) for Jacobians.
PyObject* to_batch_result(BatchVector<Row>&& rows) { return rows_to_array(std::move(rows)); }
// Matrices become a 3-D array of shape (N, 6, 6).
PyObject* to_batch_result(BatchVector<Matrix6x6>&& matrices) {
    return matrices_to_array<6, 6>(std::move(matrices));
}

// Only the function-pointer specialization below is defined, so a `Core` of any other shape fails
// to compile.
template <auto Core, class F = decltype(Core)>
struct Element;

// R is the core's Result type, and `Shared...` are its trailing arguments (`mu` and/or
// `retrograde`), which become the Python parameters after the row.
template <auto Core, class R, class... Shared>
struct Element<Core, R (*)(const Row&, Shared...)> {
    using Value = typename R::value_type;

    // A row of the wrong length is reported under the Python name of the first parameter.
    static PyObject* scalar(Call& call, std::vector<double> values, Shared... shared) {
        auto row = fixed_row<6>(values, call.parameter_name(0));
        if (!row.ok()) return raise(row.take_error());
        // The core is called directly, and its error is raised before any conversion to Python
        // happens.
        auto result = Core(*row, shared...);
        if (!result.ok()) return raise(result.take_error());
        return to_result(result.value());
    }

    // The shared arguments apply to every row, and `workers` always comes last.
    static PyObject* batch(Array2 array, Shared... shared, std::uint64_t workers) {
        auto rows = read_rows<6>(array, workers);
        if (!rows.ok()) return raise(rows.take_error());
        // Only converted rows and plain values are captured, so evaluation runs without the lock;
        // each row gives one value or one matrix.
        auto result = without_gil([&] {
            return batch_map<Value>(rows->size(), workers,
                                    [&](std::size_t i) { return Core((*rows)[i], shared...); });
        });
        if (!result.ok()) return raise(result.take_error());
        return to_batch_result(std::move(result).value());
    }
};

// The result annotation is supplied per spec, since conversions return lists and Jacobians return
// nested lists.
template <auto Core, FixedString Result>
inline constexpr BodyRef element_scalar = typed_body<Element<Core>::scalar, Result>;
// Every batch returns an array, so the annotation is fixed.
template <auto Core>
inline constexpr BodyRef element_batch = typed_body<Element<Core>::batch, "NDArray[np.float64]">;

// Each spec pairs a Python name with its docstring and a body built from the core conversion.
constexpr FnSpec cartesian_to_classical_spec{
    "cartesian_to_classical",
    doc::cartesian_to_classical,
    element_scalar<cartesian_to_classical, "list[float]">};

// The Cartesian direction binds the core's `_checked` variant, in both its scalar and batch forms.
constexpr FnSpec classical_to_cartesian_spec{
    "classical_to_cartesian",
    doc::classical_to_cartesian,
    element_scalar<classical_to_cartesian_checked, "list[float]">};

constexpr FnSpec classical_to_modified_equinoctial_spec{
    "classical_to_modified_equinoctial",
    doc::classical_to_modified_equinoctial,
    element_scalar<classical_to_modified_equinoctial, "list[float]">};

constexpr FnSpec modified_equinoctial_to_classical_spec{
    "modified_equinoctial_to_classical",
    doc::modified_equinoctial_to_classical,
    element_scalar<modified_equinoctial_to_classical, "list[float]">};

constexpr FnSpec cartesian_to_modified_equinoctial_spec{
    "cartesian_to_modified_equinoctial",
    doc::cartesian_to_modified_equinoctial,
    element_scalar<cartesian_to_modified_equinoctial, "list[float]">};

constexpr FnSpec modified_equinoctial_to_cartesian_spec{
    "modified_equinoctial_to_cartesian",
    doc::modified_equinoctial_to_cartesian,
    element_scalar<modified_equinoctial_to_cartesian, "list[float]">};

// Jacobian entries reuse `Element`; only the value type, and so the result conversion, differs.
constexpr FnSpec cartesian_to_modified_equinoctial_jacobian_spec{
    "cartesian_to_modified_equinoctial_jacobian",
    doc::cartesian_to_modified_equinoctial_jacobian,
    element_scalar<cartesian_to_modified_equinoctial_jacobian, "list[list[float]]">};

constexpr FnSpec modified_equinoctial_to_cartesian_jacobian_spec{
    "modified_equinoctial_to_cartesian_jacobian",
    doc::modified_equinoctial_to_cartesian_jacobian,
    element_scalar<modified_equinoctial_to_cartesian_jacobian, "list[list[float]]">};

constexpr FnSpec cartesian_to_classical_batch_spec{
    "cartesian_to_classical_batch",
    doc::cartesian_to_classical_batch,
    element_batch<cartesian_to_classical>};

constexpr FnSpec classical_to_cartesian_batch_spec{
    "classical_to_cartesian_batch",
    doc::classical_to_cartesian_batch,
    element_batch<classical_to_cartesian_checked>};

constexpr FnSpec classical_to_modified_equinoctial_batch_spec{
    "classical_to_modified_equinoctial_batch",
    doc::classical_to_modified_equinoctial_batch,
    element_batch<classical_to_modified_equinoctial>};

constexpr FnSpec modified_equinoctial_to_classical_batch_spec{
    "modified_equinoctial_to_classical_batch",
    doc::modified_equinoctial_to_classical_batch,
    element_batch<modified_equinoctial_to_classical>};

constexpr FnSpec cartesian_to_modified_equinoctial_batch_spec{
    "cartesian_to_modified_equinoctial_batch",
    doc::cartesian_to_modified_equinoctial_batch,
    element_batch<cartesian_to_modified_equinoctial>};

constexpr FnSpec modified_equinoctial_to_cartesian_batch_spec{
    "modified_equinoctial_to_cartesian_batch",
    doc::modified_equinoctial_to_cartesian_batch,
    element_batch<modified_equinoctial_to_cartesian>};

constexpr FnSpec cartesian_to_modified_equinoctial_jacobian_batch_spec{
    "cartesian_to_modified_equinoctial_jacobian_batch",
    doc::cartesian_to_modified_equinoctial_jacobian_batch,
    element_batch<cartesian_to_modified_equinoctial_jacobian>};

constexpr FnSpec modified_equinoctial_to_cartesian_jacobian_batch_spec{
    "modified_equinoctial_to_cartesian_jacobian_batch",
    doc::modified_equinoctial_to_cartesian_jacobian_batch,
    element_batch<modified_equinoctial_to_cartesian_jacobian>};

}  // namespace

// The static table is built once on the first call: the scalar entries first, then the batch
// entries.
std::span<PyMethodDef> element_functions() {
    static PyMethodDef defs[] = {
        method_def<cartesian_to_classical_spec>(),
        method_def<classical_to_cartesian_spec>(),
        method_def<classical_to_modified_equinoctial_spec>(),
        method_def<modified_equinoctial_to_classical_spec>(),
        method_def<cartesian_to_modified_equinoctial_spec>(),
        method_def<modified_equinoctial_to_cartesian_spec>(),
        method_def<cartesian_to_modified_equinoctial_jacobian_spec>(),
        method_def<modified_equinoctial_to_cartesian_jacobian_spec>(),
        method_def<cartesian_to_classical_batch_spec>(),
        method_def<classical_to_cartesian_batch_spec>(),
        method_def<classical_to_modified_equinoctial_batch_spec>(),
        method_def<modified_equinoctial_to_classical_batch_spec>(),
        method_def<cartesian_to_modified_equinoctial_batch_spec>(),
        method_def<modified_equinoctial_to_cartesian_batch_spec>(),
        method_def<cartesian_to_modified_equinoctial_jacobian_batch_spec>(),
        method_def<modified_equinoctial_to_cartesian_jacobian_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
