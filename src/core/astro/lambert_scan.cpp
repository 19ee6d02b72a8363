// A Lambert scan: one branch of many problems, each solved or refused on its own.
#include "lambert_scan.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/astro/lambert.hpp"
#include "core/batch.hpp"

namespace orvex {

LambertScanStatus lambert_scan_status(const CoreError& error) {
    switch (error.reason()) {
        case Reason::NonFinitePosition: return LambertScanStatus::NonFinitePosition;
        case Reason::NonFiniteTime: return LambertScanStatus::NonFiniteTime;
        // mu is checked for the whole scan: a cell's time/mu refusal is its time's.
        case Reason::NonPositiveTime: return LambertScanStatus::NonPositiveTime;
        case Reason::DegeneratePositions: return LambertScanStatus::DegeneratePositions;
        case Reason::CollinearPositions: return LambertScanStatus::CollinearPositions;
        case Reason::PolarPlane: return LambertScanStatus::PolarPlane;
        case Reason::TooManyRevolutions: return LambertScanStatus::TooManyRevolutions;
        default: break;
    }
    // The refusals without a reason of their own are the solver's and the
    // doubles': a value beyond them is an overflow, or a vector operation's
    // "vector must be finite".
    switch (error.kind()) {
        case ErrorKind::NotConverged: return LambertScanStatus::NotConverged;
        case ErrorKind::Overflow:
        case ErrorKind::NonFinite: return LambertScanStatus::Overflow;
        default: throw std::logic_error("lambert_scan: an error LambertProblem does not give: " + error.display());
    }
}

LambertScanStatus lambert_scan_cell(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                                    std::uint64_t solution, Vector3& departure, Vector3& arrival) {
    LambertBranch branch;
    const Status solved = LambertProblem::solve_branch(r1, r2, time, mu, clockwise, solution, branch);
    if (solved.ok() && branch.found) {
        departure = branch.solution.departure_velocity;
        arrival = branch.solution.arrival_velocity;
        return LambertScanStatus::Solved;
    }
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    departure = arrival = Vector3{NaN, NaN, NaN};
    return solved.ok() ? LambertScanStatus::NoSuchSolution : lambert_scan_status(solved.error());
}

Status lambert_scan(std::size_t n, const Vector3* initial_positions, const Vector3* final_positions,
                    const double* times, double mu, bool clockwise, std::uint64_t solution, std::uint64_t workers,
                    Vector3* departure_velocities, Vector3* arrival_velocities, std::int8_t* status) {
    ORVEX_CHECK(check_workers(workers));
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (mu <= 0.0) return CoreError::invalid("time/mu", "must be greater than zero");
    auto body = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const LambertScanStatus cell =
                lambert_scan_cell(initial_positions[i], final_positions[i], times[i], mu, clockwise, solution,
                                  departure_velocities[i], arrival_velocities[i]);
            status[i] = static_cast<std::int8_t>(cell);
        }
    };
    static CaseCost cost;
    return batch_run(n, workers, RangeFn(body), &cost);
}

}  // namespace orvex
