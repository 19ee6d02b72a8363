// The Lambert scan: arrays of problems in, arrays of one branch's velocities
// and a status per problem out.
#include "registry.hpp"

#include "lambert.hpp"

#include "bind/bodies.hpp"
#include "bind/entry.hpp"
#include "bind/numpy_bridge.hpp"

#include "core/astro/lambert_scan.hpp"
#include "core/batch.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

PyObject* lambert_scan_body(const Array2& initial_positions, const Array2& final_positions, const Array1& times,
                            double mu, bool clockwise, std::uint64_t solution, std::uint64_t workers) {
    auto rows = read_lambert_rows(initial_positions, final_positions, times, workers);
    if (!rows.ok()) return raise(rows.take_error());
    const auto& [r1, r2, durations] = *rows;
    const std::size_t n = r1.size();

    BatchVector<Vector3> departure(n);
    BatchVector<Vector3> arrival(n);
    BatchVector<std::int8_t> status(n);
    auto result = without_gil([&] {
        return lambert_scan(n, r1.data(), r2.data(), durations.data(), mu, clockwise, solution, workers,
                            departure.data(), arrival.data(), status.data());
    });
    if (!result.ok()) return raise(result.take_error());
    return tuple_of({rows_to_array(std::move(departure)), rows_to_array(std::move(arrival)),
                     values_to_array(std::move(status))});
}

constexpr FnSpec lambert_scan_spec{
    "lambert_scan",
    "lambert_scan(initial_positions, final_positions, times, mu, clockwise=False, solution=0, workers=0)\n"
    "--\n"
    "\n"
    "Solve one branch of `N` Lambert problems into arrays, each problem refused on its own.\n"
    "\n"
    "Returns (departure_velocities, arrival_velocities, status): two (N, 3)\n"
    "float64 arrays and an (N,) int8 array. Where status[i] is 0, row i holds\n"
    "LambertProblem(initial_positions[i], final_positions[i], times[i], mu,\n"
    "clockwise, (solution + 1) // 2).solutions[solution] bit for bit; elsewhere\n"
    "both rows are NaN and status[i] says why:\n"
    "  1  a position is not finite\n"
    "  2  the time of flight is not finite\n"
    "  3  the time of flight is not positive\n"
    "  4  a position is zero, or the two positions are the same\n"
    "  5  the positions lie on one line through the centre\n"
    "  6  the transfer plane holds the z axis (no prograde sense)\n"
    "  7  the branch would need more than 100000 revolutions solved\n"
    "  8  no such branch: the time of flight allows fewer revolutions\n"
    "  9  the solver did not converge\n"
    " 10  a value beyond the range of doubles\n"
    "Bad arguments (shapes, dtypes, a mu that is not finite and positive, a\n"
    "negative solution, workers above 1024) raise as the batch functions do.",
    typed_body<lambert_scan_body>};

}  // namespace

std::span<PyMethodDef> lambert_scan_functions() {
    static PyMethodDef defs[] = {
        method_def<lambert_scan_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
