/*
 * Registers the anomaly conversions with Python. Each core function gets a scalar entry, which
 * reads its floats and returns a result, and a batch entry, which maps the function over a
 * sequence of floats with the other floats shared by every case and a worker count. Most batches
 * go through float_sequence_batch, one case per group. The mean_to_eccentric and mean_to_true
 * batches go through pair_batch instead, which hands float_list_batch groups of two cases as
 * std::array<double, 2>. anomaly_functions gathers every spec into one static PyMethodDef table
 * and returns it as a span for the module's registration.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "docs/anomalies.hpp"

#include "core/astro/anomalies.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace orvex::py {

namespace {

// The batches of the elliptic solver take their cases in pairs, solved side
// by side (mean_to_eccentric_anomalies): the same results and errors as one
// case at a time, in less time. Statuses are per case, so a batch that keeps
// them takes its cases one at a time.
template <auto Pair>
PyObject* pair_batch(std::vector<double> values, double eccentricity, std::uint64_t workers) {
    const std::size_t n = values.size();
    // A status request needs one status per case, so each group here is a single case: both slots
    // of the pair get the same value, and only r[0] is kept, with T = double.
    if (pending_status_request()) {
        return float_list_batch(n, workers, [&](std::size_t i) { return Pair(values[i], values[i], eccentricity)[0]; });
    }
    using Two = std::array<double, 2>;
    // Group j holds cases 2j and 2j + 1. For n = 5 there are (5 + 1) / 2 = 3 groups, and the last
    // one holds case 4 alone.
    return float_list_batch<Two>(n, workers, [&](std::size_t j) -> Result<Two> {
        // This is true only for j = (n - 1) / 2 with n odd. For example, n = 5 and j = 2 give 2 *
        // 2 + 1 = 5.
        const bool alone = 2 * j + 1 == n;  // the last case of an odd count
        // For a lone case the second slot repeats the first value, so the pair call never reads
        // values[n]; its second result is then ignored.
        auto r = Pair(values[2 * j], values[alone ? 2 * j : 2 * j + 1], eccentricity);
        // The first case's error is returned before the second's, which keeps float_list_batch's
        // rule that a group fails with the error of its first failing case.
        if (!r[0].ok()) return r[0].take_error();
        if (!alone && !r[1].ok()) return r[1].take_error();
        // The 0.0 filler sits at index n, and float_list_batch's put clamps its range to min(n,
        // end * K), so the filler never reaches the list.
        return Two{*r[0], alone ? 0.0 : *r[1]};
    });
}

// A scalar spec ties a Python name and its docstring to float_function. float_function checks,
// when the module is compiled, that the text signature lists one required parameter per float the
// core function takes.
constexpr FnSpec mean_to_eccentric_anomaly_spec{
    "mean_to_eccentric_anomaly",
    doc::mean_to_eccentric_anomaly,
    float_function<mean_to_eccentric_anomaly>};

constexpr FnSpec eccentric_to_mean_anomaly_spec{
    "eccentric_to_mean_anomaly",
    doc::eccentric_to_mean_anomaly,
    float_function<eccentric_to_mean_anomaly>};

constexpr FnSpec eccentric_to_true_anomaly_spec{
    "eccentric_to_true_anomaly",
    doc::eccentric_to_true_anomaly,
    float_function<eccentric_to_true_anomaly>};

constexpr FnSpec true_to_eccentric_anomaly_spec{
    "true_to_eccentric_anomaly",
    doc::true_to_eccentric_anomaly,
    float_function<true_to_eccentric_anomaly>};

constexpr FnSpec mean_to_true_anomaly_spec{
    "mean_to_true_anomaly",
    doc::mean_to_true_anomaly,
    float_function<mean_to_true_anomaly>};

constexpr FnSpec true_to_mean_anomaly_spec{
    "true_to_mean_anomaly",
    doc::true_to_mean_anomaly,
    float_function<true_to_mean_anomaly>};

constexpr FnSpec gudermannian_to_true_anomaly_spec{
    "gudermannian_to_true_anomaly",
    doc::gudermannian_to_true_anomaly,
    float_function<gudermannian_to_true_anomaly>};

constexpr FnSpec true_to_gudermannian_anomaly_spec{
    "true_to_gudermannian_anomaly",
    doc::true_to_gudermannian_anomaly,
    float_function<true_to_gudermannian_anomaly>};

// The hyperbolic entries are registered the same way as the elliptic ones; only the core function
// differs.
constexpr FnSpec hyperbolic_mean_to_anomaly_spec{
    "hyperbolic_mean_to_anomaly",
    doc::hyperbolic_mean_to_anomaly,
    float_function<hyperbolic_mean_to_anomaly>};

constexpr FnSpec hyperbolic_anomaly_to_mean_spec{
    "hyperbolic_anomaly_to_mean",
    doc::hyperbolic_anomaly_to_mean,
    float_function<hyperbolic_anomaly_to_mean>};

constexpr FnSpec hyperbolic_anomaly_to_true_spec{
    "hyperbolic_anomaly_to_true",
    doc::hyperbolic_anomaly_to_true,
    float_function<hyperbolic_anomaly_to_true>};

constexpr FnSpec true_to_hyperbolic_anomaly_spec{
    "true_to_hyperbolic_anomaly",
    doc::true_to_hyperbolic_anomaly,
    float_function<true_to_hyperbolic_anomaly>};

constexpr FnSpec hyperbolic_mean_to_true_spec{
    "hyperbolic_mean_to_true",
    doc::hyperbolic_mean_to_true,
    float_function<hyperbolic_mean_to_true>};

constexpr FnSpec true_to_hyperbolic_mean_spec{
    "true_to_hyperbolic_mean",
    doc::true_to_hyperbolic_mean,
    float_function<true_to_hyperbolic_mean>};

// This uses typed_body rather than float_sequence_batch, because pair_batch takes a core function
// over two values. Its parameters (values, eccentricity, workers) are still checked against the
// text signature, and its result is declared as list[float].
constexpr FnSpec mean_to_eccentric_anomaly_batch_spec{
    "mean_to_eccentric_anomaly_batch",
    doc::mean_to_eccentric_anomaly_batch,
    typed_body<pair_batch<mean_to_eccentric_anomalies>, "list[float]">};

// float_sequence_batch reads the values first, then each further float of the core function as
// shared by every case, then workers, which the signature must list last.
constexpr FnSpec eccentric_to_mean_anomaly_batch_spec{
    "eccentric_to_mean_anomaly_batch",
    doc::eccentric_to_mean_anomaly_batch,
    float_sequence_batch<eccentric_to_mean_anomaly>};

constexpr FnSpec eccentric_to_true_anomaly_batch_spec{
    "eccentric_to_true_anomaly_batch",
    doc::eccentric_to_true_anomaly_batch,
    float_sequence_batch<eccentric_to_true_anomaly>};

constexpr FnSpec true_to_eccentric_anomaly_batch_spec{
    "true_to_eccentric_anomaly_batch",
    doc::true_to_eccentric_anomaly_batch,
    float_sequence_batch<true_to_eccentric_anomaly>};

// This is the second pairwise batch: it gets the same grouping and the same per-case fallback
// under a status request as the mean-to-eccentric batch.
constexpr FnSpec mean_to_true_anomaly_batch_spec{
    "mean_to_true_anomaly_batch",
    doc::mean_to_true_anomaly_batch,
    typed_body<pair_batch<mean_to_true_anomalies>, "list[float]">};

constexpr FnSpec true_to_mean_anomaly_batch_spec{
    "true_to_mean_anomaly_batch",
    doc::true_to_mean_anomaly_batch,
    float_sequence_batch<true_to_mean_anomaly>};

constexpr FnSpec gudermannian_to_true_anomaly_batch_spec{
    "gudermannian_to_true_anomaly_batch",
    doc::gudermannian_to_true_anomaly_batch,
    float_sequence_batch<gudermannian_to_true_anomaly>};

constexpr FnSpec true_to_gudermannian_anomaly_batch_spec{
    "true_to_gudermannian_anomaly_batch",
    doc::true_to_gudermannian_anomaly_batch,
    float_sequence_batch<true_to_gudermannian_anomaly>};

constexpr FnSpec hyperbolic_mean_to_anomaly_batch_spec{
    "hyperbolic_mean_to_anomaly_batch",
    doc::hyperbolic_mean_to_anomaly_batch,
    float_sequence_batch<hyperbolic_mean_to_anomaly>};

constexpr FnSpec hyperbolic_anomaly_to_mean_batch_spec{
    "hyperbolic_anomaly_to_mean_batch",
    doc::hyperbolic_anomaly_to_mean_batch,
    float_sequence_batch<hyperbolic_anomaly_to_mean>};

constexpr FnSpec hyperbolic_anomaly_to_true_batch_spec{
    "hyperbolic_anomaly_to_true_batch",
    doc::hyperbolic_anomaly_to_true_batch,
    float_sequence_batch<hyperbolic_anomaly_to_true>};

constexpr FnSpec true_to_hyperbolic_anomaly_batch_spec{
    "true_to_hyperbolic_anomaly_batch",
    doc::true_to_hyperbolic_anomaly_batch,
    float_sequence_batch<true_to_hyperbolic_anomaly>};

constexpr FnSpec hyperbolic_mean_to_true_batch_spec{
    "hyperbolic_mean_to_true_batch",
    doc::hyperbolic_mean_to_true_batch,
    float_sequence_batch<hyperbolic_mean_to_true>};

constexpr FnSpec true_to_hyperbolic_mean_batch_spec{
    "true_to_hyperbolic_mean_batch",
    doc::true_to_hyperbolic_mean_batch,
    float_sequence_batch<true_to_hyperbolic_mean>};

}  // namespace

// The static table is built on the first call and the same storage is returned afterwards, so the
// defs live as long as the functions that point to them.
std::span<PyMethodDef> anomaly_functions() {
    static PyMethodDef defs[] = {
        method_def<mean_to_eccentric_anomaly_spec>(),
        method_def<eccentric_to_mean_anomaly_spec>(),
        method_def<eccentric_to_true_anomaly_spec>(),
        method_def<true_to_eccentric_anomaly_spec>(),
        method_def<mean_to_true_anomaly_spec>(),
        method_def<true_to_mean_anomaly_spec>(),
        method_def<gudermannian_to_true_anomaly_spec>(),
        method_def<true_to_gudermannian_anomaly_spec>(),
        method_def<hyperbolic_mean_to_anomaly_spec>(),
        method_def<hyperbolic_anomaly_to_mean_spec>(),
        method_def<hyperbolic_anomaly_to_true_spec>(),
        method_def<true_to_hyperbolic_anomaly_spec>(),
        method_def<hyperbolic_mean_to_true_spec>(),
        method_def<true_to_hyperbolic_mean_spec>(),
        method_def<mean_to_eccentric_anomaly_batch_spec>(),
        method_def<eccentric_to_mean_anomaly_batch_spec>(),
        method_def<eccentric_to_true_anomaly_batch_spec>(),
        method_def<true_to_eccentric_anomaly_batch_spec>(),
        method_def<mean_to_true_anomaly_batch_spec>(),
        method_def<true_to_mean_anomaly_batch_spec>(),
        method_def<gudermannian_to_true_anomaly_batch_spec>(),
        method_def<true_to_gudermannian_anomaly_batch_spec>(),
        method_def<hyperbolic_mean_to_anomaly_batch_spec>(),
        method_def<hyperbolic_anomaly_to_mean_batch_spec>(),
        method_def<hyperbolic_anomaly_to_true_batch_spec>(),
        method_def<true_to_hyperbolic_anomaly_batch_spec>(),
        method_def<hyperbolic_mean_to_true_batch_spec>(),
        method_def<true_to_hyperbolic_mean_batch_spec>(),
    };
    // The span covers 28 entries: 14 scalar entries and their 14 batches.
    return defs;
}

}  // namespace orvex::py
