// The multi-revolution Lambert solver: every Keplerian arc that joins two
// positions in a given time of flight.
//
// The problem is reduced to one scalar variable x per branch (Izzo's
// formulation): the nondimensional time of flight T(x) is matched by a
// third-order Householder iteration, and the velocities follow from x in
// closed form. The zero-revolution branch comes first, then, for each
// feasible number of complete revolutions, the left and the right branch.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Which branch of the solution family a solution is.
enum class LambertPath : std::uint8_t { Zero = 0, Left = 1, Right = 2 };

// "zero", "left" or "right".
const char* lambert_path_name(LambertPath path) noexcept;
// The path of one of those three names (exact, case-sensitive), else absent.
std::optional<LambertPath> lambert_path_from_name(std::string_view name) noexcept;

struct LambertSolution {
    Vector3 departure_velocity;
    Vector3 arrival_velocity;
    double x;                   // the converged solver variable
    std::uint64_t iterations;   // Householder steps taken, 1 to 15
    std::uint64_t revolutions;  // complete revolutions: 0 for the zero branch
    LambertPath path;
};

// A solution from its fields, as a solved problem holds them (the form a
// solution pickles as): both velocities finite, x finite and above -1,
// iterations in 1..=15, revolutions at most LAMBERT_MAXIMUM_REVOLUTIONS, and
// the path "zero" exactly for zero revolutions ("left" or "right" otherwise).
// Each field is checked in that order; the first failure is returned.
Result<LambertSolution> restore_lambert_solution(const Vector3& departure_velocity, const Vector3& arrival_velocity,
                                                 double x, std::uint64_t iterations, std::uint64_t revolutions,
                                                 std::string_view path);

// Derivatives of the nondimensional time of flight with respect to x.
struct LambertTimeDerivatives {
    double first;
    double second;
    double third;
};

struct LambertHouseholderResult {
    double x;
    std::uint64_t iterations;
};

// One branch of a solved problem, where the problem has it.
struct LambertBranch {
    LambertSolution solution;
    bool found;
};

// The largest effective revolution count a problem may ask for: each
// revolution adds two branches, so this bounds the work and the memory of one
// construction.
inline constexpr std::uint64_t LAMBERT_MAXIMUM_REVOLUTIONS = 100000;

// A solved Lambert problem: the caller's inputs, the transfer geometry and
// every branch. Made only by `solve`; never changed afterwards.
struct LambertProblem {
    std::vector<LambertSolution> solutions;  // zero, then left/right for 1, 2, ..., M
    Vector3 initial_position;
    Vector3 final_position;
    double time;
    double mu;
    // |r2 - r1| and (|r1| + |r2| + chord) / 2, in the caller's units whichever
    // units the problem was solved in (see solve); +infinity where radii near
    // the largest double, solved in units of their own, give a semi-perimeter
    // beyond the doubles.
    double chord;
    double semi_perimeter;
    double lambda;          // signed geometry parameter, |lambda| = sqrt(1 - chord / s)
    bool clockwise;
    // The maximum revolution count as asked for: solving again with it gives
    // the same branches bit for bit (the solutions may stop below it).
    std::uint64_t requested_revolutions = 0;

    // Solves the problem for every branch with at most `maximum_revolutions`
    // complete revolutions. Any failing branch fails the whole construction.
    // Inputs in units far from the problem's own are solved in units of its
    // own and brought back, so that only velocities beyond the double range
    // overflow.
    static Result<LambertProblem> solve(const Vector3& initial_position, const Vector3& final_position,
                                        double time, double mu, bool clockwise,
                                        std::uint64_t maximum_revolutions);

    // solve(..., (index + 1) / 2).solutions[index] into `branch`, without the
    // rest of the problem, nor any memory taken: solve's error where solve
    // fails (`branch` then unspecified), else that branch, or none (found
    // false) where solve finds fewer branches. Every branch up to the one
    // asked for is solved, as solve solves it: any of them may fail the
    // problem.
    static Status solve_branch(const Vector3& initial_position, const Vector3& final_position, double time,
                               double mu, bool clockwise, std::uint64_t index, LambertBranch& branch);

    // Nondimensional time of flight of `revolutions` complete revolutions at x.
    static Result<double> time_of_flight(std::uint64_t revolutions, double lambda, double x);

    // dT/dx, d2T/dx2 and d3T/dx3 at x, given T = T(x). Never fails: a
    // singular point gives non-finite values for the caller to test.
    static LambertTimeDerivatives time_derivatives(double lambda, double x, double t);

    // Solves T(x) = target_time from x0 by Householder steps.
    static Result<LambertHouseholderResult> householder(std::uint64_t revolutions, double lambda,
                                                        double target_time, double x0, double tolerance);
};

}  // namespace orvex
