// A Lambert scan: one branch of many problems, each solved or refused on its own.
#include "lambert_scan.hpp"

#include <cmath>
#include <limits>

#include "core/astro/lambert.hpp"
#include "core/batch.hpp"

namespace orvex {

CaseStatus lambert_scan_cell(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                             std::uint64_t solution, Vector3& departure, Vector3& arrival) {
    LambertBranch branch;
    // The index picks the branch: 0 is the zero branch, and 1 and 2 are the left and right of one
    // revolution. Index 3 asks for (3 + 1) / 2 = 2 revolutions.
    const Status solved = LambertProblem::solve_branch(r1, r2, time, mu, clockwise, solution, branch);
    // A problem with fewer branches returns ok with found false; only that, or an error, falls
    // through to NaN.
    if (solved.ok() && branch.found) {
        departure = branch.solution.departure_velocity;
        arrival = branch.solution.arrival_velocity;
        return CaseStatus::Answered;
    }
    // Both velocities become NaN on every refusal, whatever its status.
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    departure = arrival = Vector3{NaN, NaN, NaN};
    // mu is checked for the whole scan: a cell's time/mu refusal is its time's.
    return solved.ok() ? CaseStatus::NoSuchSolution : case_status(solved.error());
}

Status lambert_scan(std::size_t n, const Vector3* initial_positions, const Vector3* final_positions,
                    const double* times, double mu, bool clockwise, std::uint64_t solution, std::uint64_t workers,
                    Vector3* departure_velocities, Vector3* arrival_velocities, std::int8_t* status) {
    // These checks run before batch_run, so a bad worker count or mu fails the whole scan and no
    // slot is written.
    ORVEX_CHECK(check_workers(workers));
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (mu <= 0.0) return CoreError::invalid("time/mu", "must be greater than zero");
    auto body = [&](std::size_t begin, std::size_t end) {
        // Case i reads and writes only index i of each array, so disjoint ranges never share a
        // slot.
        for (std::size_t i = begin; i < end; ++i) {
            const CaseStatus cell =
                lambert_scan_cell(initial_positions[i], final_positions[i], times[i], mu, clockwise, solution,
                                  departure_velocities[i], arrival_velocities[i]);
            status[i] = static_cast<std::int8_t>(cell);
        }
    };
    static CaseCost cost;
    return batch_run(n, workers, RangeFn(body), &cost);
}

}  // namespace orvex
