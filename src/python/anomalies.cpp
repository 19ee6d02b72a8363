#include "registry.hpp"

#include "bind/bodies.hpp"

#include "core/astro/anomalies.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace orvex::py {

namespace {

// The batches of the elliptic solver take their cases in pairs, solved side
// by side (mean_to_eccentric_anomalies): the same results and errors as one
// case at a time, in less time.
template <auto Pair>
PyObject* pair_batch(std::vector<double> values, double eccentricity, std::uint64_t workers) {
    const std::size_t n = values.size();
    using Two = std::array<double, 2>;
    return float_list_batch<Two>(n, workers, [&](std::size_t j) -> Result<Two> {
        const bool alone = 2 * j + 1 == n;  // the last case of an odd count
        auto r = Pair(values[2 * j], values[alone ? 2 * j : 2 * j + 1], eccentricity);
        if (!r[0].ok()) return r[0].take_error();
        if (!alone && !r[1].ok()) return r[1].take_error();
        return Two{*r[0], alone ? 0.0 : *r[1]};
    });
}

constexpr FnSpec mean_to_eccentric_anomaly_spec{
    "mean_to_eccentric_anomaly",
    "mean_to_eccentric_anomaly(mean_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert elliptic mean anomaly to principal eccentric anomaly, in radians.",
    float_function<mean_to_eccentric_anomaly>};

constexpr FnSpec eccentric_to_mean_anomaly_spec{
    "eccentric_to_mean_anomaly",
    "eccentric_to_mean_anomaly(eccentric_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert eccentric anomaly to elliptic mean anomaly, in radians.",
    float_function<eccentric_to_mean_anomaly>};

constexpr FnSpec eccentric_to_true_anomaly_spec{
    "eccentric_to_true_anomaly",
    "eccentric_to_true_anomaly(eccentric_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert eccentric anomaly to principal true anomaly, in radians.",
    float_function<eccentric_to_true_anomaly>};

constexpr FnSpec true_to_eccentric_anomaly_spec{
    "true_to_eccentric_anomaly",
    "true_to_eccentric_anomaly(true_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert true anomaly to principal eccentric anomaly, in radians.",
    float_function<true_to_eccentric_anomaly>};

constexpr FnSpec mean_to_true_anomaly_spec{
    "mean_to_true_anomaly",
    "mean_to_true_anomaly(mean_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert elliptic mean anomaly to principal true anomaly, in radians.",
    float_function<mean_to_true_anomaly>};

constexpr FnSpec true_to_mean_anomaly_spec{
    "true_to_mean_anomaly",
    "true_to_mean_anomaly(true_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert true anomaly to elliptic mean anomaly, in radians.",
    float_function<true_to_mean_anomaly>};

constexpr FnSpec gudermannian_to_true_anomaly_spec{
    "gudermannian_to_true_anomaly",
    "gudermannian_to_true_anomaly(gudermannian_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert Gudermannian anomaly to hyperbolic true anomaly, in radians.",
    float_function<gudermannian_to_true_anomaly>};

constexpr FnSpec true_to_gudermannian_anomaly_spec{
    "true_to_gudermannian_anomaly",
    "true_to_gudermannian_anomaly(true_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert hyperbolic true anomaly to Gudermannian anomaly, in radians.",
    float_function<true_to_gudermannian_anomaly>};

constexpr FnSpec hyperbolic_mean_to_anomaly_spec{
    "hyperbolic_mean_to_anomaly",
    "hyperbolic_mean_to_anomaly(mean_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert hyperbolic mean anomaly to hyperbolic anomaly, in radians.",
    float_function<hyperbolic_mean_to_anomaly>};

constexpr FnSpec hyperbolic_anomaly_to_mean_spec{
    "hyperbolic_anomaly_to_mean",
    "hyperbolic_anomaly_to_mean(hyperbolic_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert hyperbolic anomaly to hyperbolic mean anomaly, in radians.",
    float_function<hyperbolic_anomaly_to_mean>};

constexpr FnSpec hyperbolic_anomaly_to_true_spec{
    "hyperbolic_anomaly_to_true",
    "hyperbolic_anomaly_to_true(hyperbolic_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert hyperbolic anomaly to principal true anomaly, in radians.",
    float_function<hyperbolic_anomaly_to_true>};

constexpr FnSpec true_to_hyperbolic_anomaly_spec{
    "true_to_hyperbolic_anomaly",
    "true_to_hyperbolic_anomaly(true_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert true anomaly to hyperbolic anomaly, in radians.",
    float_function<true_to_hyperbolic_anomaly>};

constexpr FnSpec hyperbolic_mean_to_true_spec{
    "hyperbolic_mean_to_true",
    "hyperbolic_mean_to_true(mean_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert hyperbolic mean anomaly to principal true anomaly, in radians.",
    float_function<hyperbolic_mean_to_true>};

constexpr FnSpec true_to_hyperbolic_mean_spec{
    "true_to_hyperbolic_mean",
    "true_to_hyperbolic_mean(true_anomaly, eccentricity)\n"
    "--\n"
    "\n"
    "Convert true anomaly to hyperbolic mean anomaly, in radians.",
    float_function<true_to_hyperbolic_mean>};

constexpr FnSpec mean_to_eccentric_anomaly_batch_spec{
    "mean_to_eccentric_anomaly_batch",
    "mean_to_eccentric_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert elliptic mean anomalies.",
    typed_body<pair_batch<mean_to_eccentric_anomalies>>};

constexpr FnSpec eccentric_to_mean_anomaly_batch_spec{
    "eccentric_to_mean_anomaly_batch",
    "eccentric_to_mean_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert elliptic eccentric anomalies to mean anomalies.",
    float_sequence_batch<eccentric_to_mean_anomaly>};

constexpr FnSpec eccentric_to_true_anomaly_batch_spec{
    "eccentric_to_true_anomaly_batch",
    "eccentric_to_true_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert elliptic eccentric anomalies to true anomalies.",
    float_sequence_batch<eccentric_to_true_anomaly>};

constexpr FnSpec true_to_eccentric_anomaly_batch_spec{
    "true_to_eccentric_anomaly_batch",
    "true_to_eccentric_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert elliptic true anomalies to eccentric anomalies.",
    float_sequence_batch<true_to_eccentric_anomaly>};

constexpr FnSpec mean_to_true_anomaly_batch_spec{
    "mean_to_true_anomaly_batch",
    "mean_to_true_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert elliptic mean anomalies to true anomalies.",
    typed_body<pair_batch<mean_to_true_anomalies>>};

constexpr FnSpec true_to_mean_anomaly_batch_spec{
    "true_to_mean_anomaly_batch",
    "true_to_mean_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert elliptic true anomalies to mean anomalies.",
    float_sequence_batch<true_to_mean_anomaly>};

constexpr FnSpec gudermannian_to_true_anomaly_batch_spec{
    "gudermannian_to_true_anomaly_batch",
    "gudermannian_to_true_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic Gudermannian anomalies.",
    float_sequence_batch<gudermannian_to_true_anomaly>};

constexpr FnSpec true_to_gudermannian_anomaly_batch_spec{
    "true_to_gudermannian_anomaly_batch",
    "true_to_gudermannian_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic true anomalies to Gudermannian anomalies.",
    float_sequence_batch<true_to_gudermannian_anomaly>};

constexpr FnSpec hyperbolic_mean_to_anomaly_batch_spec{
    "hyperbolic_mean_to_anomaly_batch",
    "hyperbolic_mean_to_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic mean anomalies.",
    float_sequence_batch<hyperbolic_mean_to_anomaly>};

constexpr FnSpec hyperbolic_anomaly_to_mean_batch_spec{
    "hyperbolic_anomaly_to_mean_batch",
    "hyperbolic_anomaly_to_mean_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic anomalies to mean anomalies.",
    float_sequence_batch<hyperbolic_anomaly_to_mean>};

constexpr FnSpec hyperbolic_anomaly_to_true_batch_spec{
    "hyperbolic_anomaly_to_true_batch",
    "hyperbolic_anomaly_to_true_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic anomalies to true anomalies.",
    float_sequence_batch<hyperbolic_anomaly_to_true>};

constexpr FnSpec true_to_hyperbolic_anomaly_batch_spec{
    "true_to_hyperbolic_anomaly_batch",
    "true_to_hyperbolic_anomaly_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic true anomalies.",
    float_sequence_batch<true_to_hyperbolic_anomaly>};

constexpr FnSpec hyperbolic_mean_to_true_batch_spec{
    "hyperbolic_mean_to_true_batch",
    "hyperbolic_mean_to_true_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic mean anomalies to true anomalies.",
    float_sequence_batch<hyperbolic_mean_to_true>};

constexpr FnSpec true_to_hyperbolic_mean_batch_spec{
    "true_to_hyperbolic_mean_batch",
    "true_to_hyperbolic_mean_batch(values, eccentricity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert hyperbolic true anomalies to mean anomalies.",
    float_sequence_batch<true_to_hyperbolic_mean>};

}  // namespace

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
    return defs;
}

}  // namespace orvex::py
