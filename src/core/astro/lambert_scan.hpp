// A Lambert scan: one branch of each of many Lambert problems (a porkchop's
// date pairs), every problem solved or refused on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Why a cell of a scan has no solution, or that it has one. Each refusal of
// LambertProblem::solve has a code of its own.
enum class LambertScanStatus : std::int8_t {
    Solved = 0,
    NonFinitePosition = 1,    // a position component is NaN or infinite
    NonFiniteTime = 2,        // the time of flight is NaN or infinite
    NonPositiveTime = 3,      // the time of flight is zero or negative
    DegeneratePositions = 4,  // a position is zero, or the two are the same
    CollinearPositions = 5,   // the positions lie on one line through the centre
    PolarPlane = 6,           // the transfer plane holds the z axis: no prograde sense
    TooManyRevolutions = 7,   // the branch needs more than 100000 revolutions solved
    NoSuchSolution = 8,       // the time of flight allows fewer branches
    NotConverged = 9,         // an iteration did not converge
    Overflow = 10,            // a value beyond the doubles
};

// The status that LambertProblem::solve's error `error` gives a cell.
LambertScanStatus lambert_scan_status(const CoreError& error);

// The branch `solution` (0 the zero-revolution branch, then left and right
// for 1, 2, ... revolutions) of LambertProblem::solve(r1, r2, time, mu,
// clockwise, (solution + 1) / 2), its velocities bit for bit, into
// `departure` and `arrival`; where the problem is refused or has no such
// branch, both are NaN and the status says why.
LambertScanStatus lambert_scan_cell(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                                    std::uint64_t solution, Vector3& departure, Vector3& arrival);

// lambert_scan_cell for cases 0 to n - 1 under the batch rule, each case into
// its own slot of the three outputs (the status as its code). Fails as a whole only for `workers`
// above the limit (or a pool that cannot be made) and for a mu that no
// problem takes (not finite, or not positive), before any case runs.
Status lambert_scan(std::size_t n, const Vector3* initial_positions, const Vector3* final_positions,
                    const double* times, double mu, bool clockwise, std::uint64_t solution, std::uint64_t workers,
                    Vector3* departure_velocities, Vector3* arrival_velocities, std::int8_t* status);

}  // namespace orvex
