// The Lambert scan: arrays of problems in, arrays of one branch's velocities
// and a status per problem out.
#include "registry.hpp"

#include "lambert.hpp"

#include "bind/bodies.hpp"
#include "bind/entry.hpp"
#include "bind/numpy_bridge.hpp"
#include "docs/lambert_scan.hpp"

#include "core/astro/lambert_scan.hpp"
#include "core/batch.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// Reads and checks the rows first, then fills three outputs of n entries each: a departure and an
// arrival vector per problem, and one int8 status per problem. Any failure from reading or from
// the scan becomes a raised Python exception and a null return.
PyObject* lambert_scan_body(const Array2& initial_positions, const Array2& final_positions, const Array1& times,
                            double mu, bool clockwise, std::uint64_t solution, std::uint64_t workers) {
    auto rows = read_lambert_rows(initial_positions, final_positions, times, workers);
    if (!rows.ok()) return raise(rows.take_error());
    const auto& [r1, r2, durations] = *rows;
    const std::size_t n = r1.size();

    BatchVector<Vector3> departure(n);
    BatchVector<Vector3> arrival(n);
    BatchVector<std::int8_t> status(n);
    // The buffers are allocated before the lock is released, so the scan only writes into memory
    // already owned here. The lambda captures by reference, and every captured object outlives the
    // call.
    auto result = without_gil([&] {
        return lambert_scan(n, r1.data(), r2.data(), durations.data(), mu, clockwise, solution, workers,
                            departure.data(), arrival.data(), status.data());
    });
    if (!result.ok()) return raise(result.take_error());
    // The tuple order, departure then arrival then status, matches the result type annotated on
    // the spec below.
    return tuple_of({rows_to_array(std::move(departure)), rows_to_array(std::move(arrival)),
                     values_to_array(std::move(status))});
}

constexpr FnSpec lambert_scan_spec{
    "lambert_scan",
    doc::lambert_scan,
    typed_body<lambert_scan_body, "tuple[NDArray[np.float64], NDArray[np.float64], NDArray[np.int8]]">};

}  // namespace

// The static array gives the returned span a lifetime of the whole program, so the caller may keep
// it after this returns.
std::span<PyMethodDef> lambert_scan_functions() {
    static PyMethodDef defs[] = {
        method_def<lambert_scan_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
