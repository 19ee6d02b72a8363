// A Lambert scan: one branch of each of many Lambert problems (a porkchop's
// date pairs), every problem solved or refused on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/case_status.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// The branch `solution` (0 the zero-revolution branch, then left and right
// for 1, 2, ... revolutions) of LambertProblem::solve(r1, r2, time, mu,
// clockwise, (solution + 1) / 2), its velocities bit for bit, into
// `departure` and `arrival`; where the problem is refused or has no such
// branch, both are NaN and the status says why: the code that a batch's
// case gets for the same refusal (case_status), or NoSuchSolution.
CaseStatus lambert_scan_cell(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                             std::uint64_t solution, Vector3& departure, Vector3& arrival);

// lambert_scan_cell for cases 0 to n - 1 under the batch rule, each case into
// its own slot of the three outputs (the status as its code). Fails as a whole only for `workers`
// above the limit (or a pool that cannot be made) and for a mu that no
// problem takes (not finite, or not positive), before any case runs.
Status lambert_scan(std::size_t n, const Vector3* initial_positions, const Vector3* final_positions,
                    const double* times, double mu, bool clockwise, std::uint64_t solution, std::uint64_t workers,
                    Vector3* departure_velocities, Vector3* arrival_velocities, std::int8_t* status);

}  // namespace orvex
