/*
 * Exposes mission-design routines to Python: leg-time encodings, flyby constraints with their
 * Jacobians, flyby outgoing velocity, Hohmann and bi-elliptic transfers, and MIMA estimates, each
 * in a scalar and a batch form. Scalar bodies check fixed-length vector arguments with fixed_rows,
 * call the core routine, and then either convert its Result to Python objects or raise its error.
 * Batch bodies read NumPy rows and columns, require every array to have the same row count, and
 * run the core once per case through batch_map with the interpreter lock released. They then turn
 * the results into arrays or lists. Each body is wrapped in an FnSpec, and mission_functions
 * gathers the specs into one static method table.
 */
#include "registry.hpp"

#include "bind/bodies.hpp"
#include "bind/entry.hpp"
#include "lambert.hpp"
#include "bind/numpy_bridge.hpp"
#include "docs/mission.hpp"

#include "core/astro/encodings.hpp"
#include "core/astro/flyby.hpp"
#include "core/astro/mima.hpp"
#include "core/astro/transfers.hpp"
#include "core/batch.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// --- Shared pieces -----------------------------------------------------------

// One field of every result, as the column of a result array.
template <class T, class A, class F>
auto column(const std::vector<T, A>& items, F field) {
    // The element type is deduced from what field returns for the first item. decltype does not
    // evaluate items[0], so an empty vector gives an empty column without reading out of range.
    BatchVector<std::remove_cvref_t<decltype(field(items[0]))>> out(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) out[i] = field(items[i]);
    return out;
}

// A fixed-length vector argument of a scalar entry: its name, its values and
// the row they go to.
template <std::size_t K>
struct FixedArg {
    // Used in the error that fixed_row reports, so it should match the Python parameter name.
    const char* name;
    // Borrowed from the caller's argument, which must outlive the fixed_rows call.
    const std::vector<double>* values;
    // Written only after its own values pass fixed_row<K>.
    std::array<double, K>* row;
};
// The fixed-length vector arguments of a scalar entry, in parameter order;
// false with the exception set.
template <std::size_t K>
bool fixed_rows(std::initializer_list<FixedArg<K>> items) {
    // Arguments are checked in list order. The first failure sets the Python exception through
    // raise and stops, so rows earlier in the list are already filled and later ones are left
    // untouched.
    for (const auto& [name, values, row] : items) {
        auto fixed = fixed_row<K>(*values, name);
        if (!fixed.ok()) {
            raise(fixed.take_error());
            return false;
        }
        *row = fixed.value();
    }
    // Reached only when every listed vector passed fixed_row<K>; the caller returns nullptr on
    // false because the exception is already set.
    return true;
}

// --- Leg-time encodings ------------------------------------------------------

using TimeCodec = Result<std::vector<double>> (*)(std::span<const double>, double);

// Python form of an AlphaEncoding: a 2-tuple of the alphas list and the total time.
PyObject* alpha_encoding_to_py(const AlphaEncoding& encoding) {
    return tuple_of({to_py(encoding.alphas), to_py(encoding.total_time)});
}

// One instance per core (alpha_to_direct, eta_to_direct, direct_to_eta). ret turns the Result into
// a list of floats or raises its error.
template <TimeCodec Core>
PyObject* time_codec_body(std::vector<double> values, double time) {
    return ret(Core(values, time));
}

template <TimeCodec Core>
PyObject* time_codec_batch_body(std::vector<std::vector<double>> rows, double time, std::uint64_t workers) {
    // The rows are owned by this body (taken by value) and captured by reference, so they stay
    // valid while the lock is released.
    auto result = without_gil([&] {
        // One output vector per input row; if any row fails, the whole result is not ok and no
        // list is built.
        return batch_map<std::vector<double>>(rows.size(), workers,
                                              [&](std::size_t i) { return Core(rows[i], time); });
    });
    if (!result.ok()) return raise(result.take_error());
    // Each row becomes its own Python list, so rows of different lengths come back as given rather
    // than as one 2-D array.
    return batch_list_map(result.value(), [](const std::vector<double>& row) { return to_py(row); });
}

// Takes no time argument and returns an AlphaEncoding rather than a vector, which is why it does
// not fit TimeCodec.
PyObject* direct_to_alpha_body(std::vector<double> times) {
    auto result = direct_to_alpha(times);
    if (!result.ok()) return raise(result.take_error());
    return alpha_encoding_to_py(result.value());
}

PyObject* direct_to_alpha_batch_body(std::vector<std::vector<double>> rows, std::uint64_t workers) {
    auto result = without_gil([&] {
        return batch_map<AlphaEncoding>(rows.size(), workers,
                                        [&](std::size_t i) { return direct_to_alpha(rows[i]); });
    });
    if (!result.ok()) return raise(result.take_error());
    // A list with one (alphas, total_time) tuple per input row.
    return batch_list_map(result.value(), alpha_encoding_to_py);
}

// --- Flybys ------------------------------------------------------------------

template <class T>
using FlybyCore = Result<T> (*)(const Vector3&, const Vector3&, double, double);

// The Jacobian as two Python lists of six floats, read from its contiguous data.
PyObject* jacobian_to_py(const FlybyJacobian& j) { return matrix_to_py(j.data(), 2, 6); }
// The batch of Jacobians as one (N, 2, 6) array built from the moved buffer.
PyObject* jacobians_to_array(BatchVector<FlybyJacobian>&& j) { return matrices_to_array<2, 6>(std::move(j)); }

// (incoming, outgoing, mu, safe_radius)
template <class T, FlybyCore<T> Core, PyObject* (*ToPy)(const T&)>
PyObject* flyby_body(std::vector<double> incoming_values, std::vector<double> outgoing_values, double mu,
                     double safe_radius) {
    Vector3 incoming, outgoing;
    // Both velocities must pass the length check before the core runs; nullptr signals the
    // exception fixed_rows already set.
    if (!fixed_rows<3>({{"incoming", &incoming_values, &incoming}, {"outgoing", &outgoing_values, &outgoing}})) {
        return nullptr;
    }
    // mu and safe_radius go to the core unchanged.
    auto result = Core(incoming, outgoing, mu, safe_radius);
    if (!result.ok()) return raise(result.take_error());
    return ToPy(result.value());
}

// (incoming, outgoing, mu, safe_radius, workers=0)
template <class T, FlybyCore<T> Core, PyObject* (*ToArray)(BatchVector<T>&&)>
PyObject* flyby_batch_body(Array2 incoming_array, Array2 outgoing_array, double mu, double safe_radius,
                           std::uint64_t workers) {
    // Each row array is read and width-checked before the row counts are compared, so a wrong
    // width is reported ahead of a count mismatch.
    auto incoming = read_rows<3>(incoming_array, workers);
    if (!incoming.ok()) return raise(incoming.take_error());
    auto outgoing = read_rows<3>(outgoing_array, workers);
    if (!outgoing.ok()) return raise(outgoing.take_error());
    // n is taken from incoming. The next line ensures outgoing has the same count, so
    // (*outgoing)[i] stays in range for every i below n.
    const std::size_t n = incoming->size();
    if (auto counts = same_rows_as(incoming_array, outgoing_array); !counts.ok()) return raise(counts.take_error());
    auto result = without_gil([&] {
        return batch_map<T>(n, workers, [&](std::size_t i) {
            // mu and safe_radius are shared by every case; only the two velocity rows vary.
            return Core((*incoming)[i], (*outgoing)[i], mu, safe_radius);
        });
    });
    if (!result.ok()) return raise(result.take_error());
    // Moving out of the result hands its buffer to the array converter instead of copying it.
    return ToArray(std::move(result).value());
}

// Adapters with the exact function-pointer signatures that the ToPy and ToArray parameters of the
// flyby templates require.
PyObject* double_to_py(const double& v) { return to_py(v); }
PyObject* doubles_to_array(BatchVector<double>&& v) { return values_to_array(std::move(v)); }
// Used with K = 2 to return the two flyby constraint values as a list.
template <std::size_t K>
PyObject* row_to_py(const std::array<double, K>& row) { return to_py(row); }
template <std::size_t K>
PyObject* row_batch_to_array(BatchVector<std::array<double, K>>&& rows) { return rows_to_array(std::move(rows)); }

// Takes a planet velocity, periapsis radius, beta and mu rather than the (incoming, outgoing, mu,
// safe_radius) form, so it has its own body.
PyObject* flyby_outgoing_velocity_body(std::vector<double> incoming_values, std::vector<double> planet_values,
                                       double periapsis_radius, double beta, double mu) {
    Vector3 incoming, planet_velocity;
    if (!fixed_rows<3>({{"incoming", &incoming_values, &incoming}, {"planet_velocity", &planet_values, &planet_velocity}})) {
        return nullptr;
    }
    return ret(flyby_outgoing_velocity(incoming, planet_velocity, periapsis_radius, beta, mu));
}

// Radius and beta vary per case as 1-D arrays, while mu is shared.
PyObject* flyby_outgoing_velocity_batch_body(Array2 incoming_array, Array2 planet_array, Array1 radius_array,
                                             Array1 beta_array, double mu, std::uint64_t workers) {
    auto incoming = read_rows<3>(incoming_array, workers);
    if (!incoming.ok()) return raise(incoming.take_error());
    auto planet = read_rows<3>(planet_array, workers);
    if (!planet.ok()) return raise(planet.take_error());
    const std::size_t n = incoming->size();
    // All four arrays must agree in row count before any column is read.
    auto counts = same_rows_as(incoming_array, planet_array, radius_array, beta_array);
    if (!counts.ok()) return raise(counts.take_error());
    // Read only after the count check, so radii[i] and betas[i] exist for every i below n.
    const std::vector<double> radii = read_values(radius_array, workers);
    const std::vector<double> betas = read_values(beta_array, workers);
    auto result = without_gil([&] {
        return batch_map<Vector3>(n, workers, [&](std::size_t i) {
            return flyby_outgoing_velocity((*incoming)[i], (*planet)[i], radii[i], betas[i], mu);
        });
    });
    if (!result.ok()) return raise(result.take_error());
    // One outgoing velocity per case as an (N, 3) array.
    return rows_to_array(std::move(result).value());
}

// --- Hohmann and bi-elliptic transfers ---------------------------------------

template <std::size_t N>
PyObject* transfer_to_py(const Transfer<N>& t) {
    // A 3-tuple: total delta-v, transfer time, and the list of impulses.
    return tuple_of({to_py(t.total_delta_v), to_py(t.transfer_time), to_py(t.impulses)});
}

// Radius<I> and RadiusArray<I> ignore their index; they only let a pack I... expand into as many
// double or Array1 parameters as the core has radii.
template <std::size_t>
using Radius = double;
template <std::size_t>
using RadiusArray = Array1;

// The entries of a transfer whose core takes the radii I... and then mu.
template <auto Core, class Radii>
struct TransferEntriesOf;
// Deduces the result type T and the core's parameter types from the function pointer; I... comes
// from the index sequence that TransferEntries builds.
template <class T, class... A, Result<T> (*Core)(A...), std::size_t... I>
struct TransferEntriesOf<Core, std::index_sequence<I...>> {
    // (radii..., mu)
    static PyObject* single(Radius<I>... radii, double mu) {
        // Radii are passed in parameter order, with mu last, matching the core's signature.
        auto result = Core(radii..., mu);
        if (!result.ok()) return raise(result.take_error());
        return transfer_to_py(result.value());
    }

    // (radii..., mu, workers=0): one array per radius, mu shared.
    static PyObject* batch(const RadiusArray<I>&... arrays, double mu, std::uint64_t workers) {
        const std::size_t n = std::get<0>(std::tie(arrays...)).rows();
        if (auto counts = same_rows_as(arrays...); !counts.ok()) return raise(counts.take_error());
        const std::array<std::vector<double>, sizeof...(I)> radii{read_values(arrays, workers)...};
        auto result = without_gil([&] {
            // radii[I][c]... expands to radii[0][c], radii[1][c], and so on: every radius for case
            // c, followed by the shared mu.
            return batch_map<T>(n, workers, [&](std::size_t c) { return Core(radii[I][c]..., mu); });
        });
        if (!result.ok()) return raise(result.take_error());
        const auto& items = result.value();
        // The per-case tuples are split into three arrays: total delta-v and transfer time as
        // columns, and impulses as one row per case.
        return tuple_of({values_to_array(column(items, [](const T& t) { return t.total_delta_v; })),
                         values_to_array(column(items, [](const T& t) { return t.transfer_time; })),
                         rows_to_array(column(items, [](const T& t) { return t.impulses; }))});
    }
};
template <class R, class... A>
constexpr std::size_t radius_count(R (*)(A...)) {
    // Every parameter but the last (mu) is a radius. A core with three parameters therefore gets
    // two radius arguments.
    return sizeof...(A) - 1;
}
// The index sequence comes from the core's own signature, so single and batch always take exactly
// as many radii as the core does.
template <auto Core>
using TransferEntries = TransferEntriesOf<Core, std::make_index_sequence<radius_count(Core)>>;

// --- MIMA and MIMA2 ----------------------------------------------------------

PyObject* estimate_to_py(const MimaEstimate& e) {
    // A 2-tuple of maximum mass and acceleration.
    return tuple_of({to_py(e.maximum_mass), to_py(e.acceleration)});
}

// The batch as two arrays, maximum masses then accelerations, with one entry per case.
PyObject* estimates_to_arrays(const BatchVector<MimaEstimate>& items) {
    return tuple_of({values_to_array(column(items, [](const MimaEstimate& e) { return e.maximum_mass; })),
                     values_to_array(column(items, [](const MimaEstimate& e) { return e.acceleration; }))});
}

PyObject* mima_body(std::vector<double> departure_values, std::vector<double> arrival_values, double time,
                    double maximum_thrust, double exhaust_velocity) {
    Vector3 departure, arrival;
    // The names given here appear in the length errors and match the Python parameter names.
    if (!fixed_rows<3>({{"departure_delta_v", &departure_values, &departure},
                        {"arrival_delta_v", &arrival_values, &arrival}})) {
        return nullptr;
    }
    auto result = mima(departure, arrival, time, maximum_thrust, exhaust_velocity);
    if (!result.ok()) return raise(result.take_error());
    return estimate_to_py(result.value());
}

PyObject* mima2_body(std::vector<double> state_values, std::vector<double> departure_values,
                     std::vector<double> arrival_values, double time, double maximum_thrust, double exhaust_velocity,
                     double mu) {
    CartesianState state;
    Vector3 departure, arrival;
    // The state is checked as a 6-vector first. Because of the short-circuit ||, the two delta-v
    // vectors are not checked if it fails.
    if (!fixed_rows<6>({{"initial_state", &state_values, &state}}) ||
        !fixed_rows<3>({{"departure_delta_v", &departure_values, &departure},
                        {"arrival_delta_v", &arrival_values, &arrival}})) {
        return nullptr;
    }
    auto result = mima2(state, departure, arrival, time, maximum_thrust, exhaust_velocity, mu);
    if (!result.ok()) return raise(result.take_error());
    return estimate_to_py(result.value());
}

// Delta-v rows and times vary per case, while maximum thrust and exhaust velocity are shared.
PyObject* mima_batch_body(Array2 departure_array, Array2 arrival_array, Array1 times_array, double maximum_thrust,
                          double exhaust_velocity, std::uint64_t workers) {
    auto departure = read_rows<3>(departure_array, workers);
    if (!departure.ok()) return raise(departure.take_error());
    auto arrival = read_rows<3>(arrival_array, workers);
    if (!arrival.ok()) return raise(arrival.take_error());
    // n comes from the departure rows; the count check below extends it to the arrival rows and
    // times.
    const std::size_t n = departure->size();
    if (auto counts = same_rows_as(departure_array, arrival_array, times_array); !counts.ok()) {
        return raise(counts.take_error());
    }
    // Read only after the count check, so times[i] is in range for every case.
    const std::vector<double> times = read_values(times_array, workers);
    auto result = without_gil([&] {
        return batch_map<MimaEstimate>(n, workers, [&](std::size_t i) {
            return mima((*departure)[i], (*arrival)[i], times[i], maximum_thrust, exhaust_velocity);
        });
    });
    if (!result.ok()) return raise(result.take_error());
    return estimates_to_arrays(result.value());
}

PyObject* mima2_batch_body(Array2 state_array, Array2 departure_array, Array2 arrival_array, Array1 times_array,
                           double maximum_thrust, double exhaust_velocity, double mu, std::uint64_t workers) {
    // The 6-wide state rows are read first, then the two delta-v row arrays, each width-checked in
    // that order.
    auto states = read_rows<6>(state_array, workers);
    if (!states.ok()) return raise(states.take_error());
    auto departure = read_rows<3>(departure_array, workers);
    if (!departure.ok()) return raise(departure.take_error());
    auto arrival = read_rows<3>(arrival_array, workers);
    if (!arrival.ok()) return raise(arrival.take_error());
    // The state rows set n; all four arrays must match it before the times are read.
    const std::size_t n = states->size();
    if (auto counts = same_rows_as(state_array, departure_array, arrival_array, times_array); !counts.ok()) {
        return raise(counts.take_error());
    }
    const std::vector<double> times = read_values(times_array, workers);
    auto result = without_gil([&] {
        return batch_map<MimaEstimate>(n, workers, [&](std::size_t i) {
            return mima2((*states)[i], (*departure)[i], (*arrival)[i], times[i], maximum_thrust, exhaust_velocity,
                         mu);
        });
    });
    if (!result.ok()) return raise(result.take_error());
    return estimates_to_arrays(result.value());
}

// Each FnSpec pairs the Python name, its docstring and the body wrapped by typed_body with the
// return-annotation text.
constexpr FnSpec lambert_problem_batch_spec{
    "lambert_problem_batch",
    doc::lambert_problem_batch,
    typed_body<lambert_problem_batch_body, "list[LambertProblem]">};

// Scalar and batch Hohmann entries come from TransferEntries, sized from hohmann's own parameter
// list.
constexpr FnSpec hohmann_spec{
    "hohmann",
    doc::hohmann,
    typed_body<TransferEntries<hohmann>::single, "tuple[float, float, list[float]]">};

constexpr FnSpec hohmann_batch_spec{
    "hohmann_batch",
    doc::hohmann_batch,
    typed_body<TransferEntries<hohmann>::batch,
               "tuple[NDArray[np.float64], NDArray[np.float64], "
               "NDArray[np.float64]]">};

// The bi-elliptic entries work the same way, with however many radii bielliptic takes.
constexpr FnSpec bielliptic_spec{
    "bielliptic",
    doc::bielliptic,
    typed_body<TransferEntries<bielliptic>::single, "tuple[float, float, list[float]]">};

constexpr FnSpec bielliptic_batch_spec{
    "bielliptic_batch",
    doc::bielliptic_batch,
    typed_body<TransferEntries<bielliptic>::batch,
               "tuple[NDArray[np.float64], NDArray[np.float64], "
               "NDArray[np.float64]]">};

// The three time codecs that match TimeCodec share time_codec_body and time_codec_batch_body.
constexpr FnSpec alpha_to_direct_spec{
    "alpha_to_direct",
    doc::alpha_to_direct,
    typed_body<time_codec_body<alpha_to_direct>, "list[float]">};

constexpr FnSpec alpha_to_direct_batch_spec{
    "alpha_to_direct_batch",
    doc::alpha_to_direct_batch,
    typed_body<time_codec_batch_body<alpha_to_direct>, "list[list[float]]">};

// direct_to_alpha uses its own bodies because it has no time argument.
constexpr FnSpec direct_to_alpha_spec{
    "direct_to_alpha",
    doc::direct_to_alpha,
    typed_body<direct_to_alpha_body, "tuple[list[float], float]">};

constexpr FnSpec direct_to_alpha_batch_spec{
    "direct_to_alpha_batch",
    doc::direct_to_alpha_batch,
    typed_body<direct_to_alpha_batch_body, "list[tuple[list[float], float]]">};

constexpr FnSpec eta_to_direct_spec{
    "eta_to_direct",
    doc::eta_to_direct,
    typed_body<time_codec_body<eta_to_direct>, "list[float]">};

constexpr FnSpec eta_to_direct_batch_spec{
    "eta_to_direct_batch",
    doc::eta_to_direct_batch,
    typed_body<time_codec_batch_body<eta_to_direct>, "list[list[float]]">};

constexpr FnSpec direct_to_eta_spec{
    "direct_to_eta",
    doc::direct_to_eta,
    typed_body<time_codec_body<direct_to_eta>, "list[float]">};

constexpr FnSpec direct_to_eta_batch_spec{
    "direct_to_eta_batch",
    doc::direct_to_eta_batch,
    typed_body<time_codec_batch_body<direct_to_eta>, "list[list[float]]">};

// Each flyby routine is paired with a converter for its result type: two constraint values, a 2x6
// Jacobian, or a single delta-v.
constexpr FnSpec flyby_constraints_spec{
    "flyby_constraints",
    doc::flyby_constraints,
    typed_body<flyby_body<FlybyConstraints, flyby_constraints, row_to_py<2>>, "list[float]">};

constexpr FnSpec flyby_constraints_batch_spec{
    "flyby_constraints_batch",
    doc::flyby_constraints_batch,
    typed_body<flyby_batch_body<FlybyConstraints, flyby_constraints, row_batch_to_array<2>>, "NDArray[np.float64]">};

constexpr FnSpec flyby_constraints_jacobian_spec{
    "flyby_constraints_jacobian",
    doc::flyby_constraints_jacobian,
    typed_body<flyby_body<FlybyJacobian, flyby_constraints_jacobian, jacobian_to_py>, "list[list[float]]">};

constexpr FnSpec flyby_constraints_jacobian_batch_spec{
    "flyby_constraints_jacobian_batch",
    doc::flyby_constraints_jacobian_batch,
    typed_body<flyby_batch_body<FlybyJacobian, flyby_constraints_jacobian, jacobians_to_array>,
               "NDArray[np.float64]">};

constexpr FnSpec flyby_delta_v_spec{
    "flyby_delta_v",
    doc::flyby_delta_v,
    typed_body<flyby_body<double, flyby_delta_v, double_to_py>, "float">};

constexpr FnSpec flyby_delta_v_batch_spec{
    "flyby_delta_v_batch",
    doc::flyby_delta_v_batch,
    typed_body<flyby_batch_body<double, flyby_delta_v, doubles_to_array>, "NDArray[np.float64]">};

constexpr FnSpec flyby_outgoing_velocity_spec{
    "flyby_outgoing_velocity",
    doc::flyby_outgoing_velocity,
    typed_body<flyby_outgoing_velocity_body, "list[float]">};

constexpr FnSpec flyby_outgoing_velocity_batch_spec{
    "flyby_outgoing_velocity_batch",
    doc::flyby_outgoing_velocity_batch,
    typed_body<flyby_outgoing_velocity_batch_body, "NDArray[np.float64]">};

constexpr FnSpec mima_spec{
    "mima",
    doc::mima,
    typed_body<mima_body, "tuple[float, float]">};

constexpr FnSpec mima_batch_spec{
    "mima_batch",
    doc::mima_batch,
    typed_body<mima_batch_body, "tuple[NDArray[np.float64], NDArray[np.float64]]">};

constexpr FnSpec mima2_spec{
    "mima2",
    doc::mima2,
    typed_body<mima2_body, "tuple[float, float]">};

constexpr FnSpec mima2_batch_spec{
    "mima2_batch",
    doc::mima2_batch,
    typed_body<mima2_batch_body, "tuple[NDArray[np.float64], NDArray[np.float64]]">};

}  // namespace

// The table is built once, on the first call; the returned span points at that static array, so it
// stays valid after the call returns.
std::span<PyMethodDef> mission_functions() {
    static PyMethodDef defs[] = {
        method_def<lambert_problem_batch_spec>(),
        method_def<hohmann_spec>(),
        method_def<hohmann_batch_spec>(),
        method_def<bielliptic_spec>(),
        method_def<bielliptic_batch_spec>(),
        method_def<alpha_to_direct_spec>(),
        method_def<alpha_to_direct_batch_spec>(),
        method_def<direct_to_alpha_spec>(),
        method_def<direct_to_alpha_batch_spec>(),
        method_def<eta_to_direct_spec>(),
        method_def<eta_to_direct_batch_spec>(),
        method_def<direct_to_eta_spec>(),
        method_def<direct_to_eta_batch_spec>(),
        method_def<flyby_constraints_spec>(),
        method_def<flyby_constraints_batch_spec>(),
        method_def<flyby_constraints_jacobian_spec>(),
        method_def<flyby_constraints_jacobian_batch_spec>(),
        method_def<flyby_delta_v_spec>(),
        method_def<flyby_delta_v_batch_spec>(),
        method_def<flyby_outgoing_velocity_spec>(),
        method_def<flyby_outgoing_velocity_batch_spec>(),
        method_def<mima_spec>(),
        method_def<mima_batch_spec>(),
        method_def<mima2_spec>(),
        method_def<mima2_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
