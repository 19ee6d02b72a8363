// Conversions between the anomalies of a conic orbit for a given eccentricity,
// including the solvers of Kepler's equation.
//
//   elliptic family (0 <= e < 1):  mean M, eccentric E, true nu
//   hyperbolic family (e > 1):     mean M, hyperbolic H, Gudermannian lambda, true nu
//
// Every conversion checks, in this order: the anomaly is finite (NonFinite with
// the anomaly's name), the eccentricity is finite (NonFinite "eccentricity"),
// the eccentricity lies in its family's range (Invalid "eccentricity"). A
// parabola (e = 1) belongs to neither family. Angles are in radians; inputs
// are not reduced except where noted.
#pragma once

#include <array>

#include "core/error.hpp"

namespace orvex {

// --- Elliptic family ---------------------------------------------------------
// M = E - e sin E (E not reduced).
Result<double> eccentric_to_mean_anomaly(double eccentric_anomaly, double eccentricity);
// nu in [-pi, pi].
Result<double> eccentric_to_true_anomaly(double eccentric_anomaly, double eccentricity);
// E in [-pi, pi].
Result<double> true_to_eccentric_anomaly(double true_anomaly, double eccentricity);
// Solves Kepler's equation for E in [-pi, pi] after reducing M to [-pi, pi]
// (bracketed Newton iteration). NotConverged("mean_to_eccentric_anomaly", 100).
Result<double> mean_to_eccentric_anomaly(double mean_anomaly, double eccentricity);
// Two independent cases of mean_to_eccentric_anomaly, with the same results
// and errors, solved side by side: faster than two calls.
std::array<Result<double>, 2> mean_to_eccentric_anomalies(double first, double second, double eccentricity);
// mean_to_eccentric_anomaly, then eccentric_to_true_anomaly.
Result<double> mean_to_true_anomaly(double mean_anomaly, double eccentricity);
// Two independent cases of mean_to_true_anomaly, as mean_to_eccentric_anomalies.
std::array<Result<double>, 2> mean_to_true_anomalies(double first, double second, double eccentricity);
// true_to_eccentric_anomaly, then eccentric_to_mean_anomaly; M in [-pi, pi].
Result<double> true_to_mean_anomaly(double true_anomaly, double eccentricity);

// --- Hyperbolic family -------------------------------------------------------
// M = e sinh H - H.
Result<double> hyperbolic_anomaly_to_mean(double hyperbolic_anomaly, double eccentricity);
// nu within the asymptote angle acos(-1/e).
Result<double> hyperbolic_anomaly_to_true(double hyperbolic_anomaly, double eccentricity);
// Invalid("true_anomaly", "lies outside the physical hyperbolic asymptote")
// when nu lies on or beyond the asymptote.
Result<double> true_to_hyperbolic_anomaly(double true_anomaly, double eccentricity);
// Solves e sinh H - H = M by Newton's method (M not reduced).
// Overflow("hyperbolic_mean_to_anomaly") for a non-finite iterate,
// NotConverged("hyperbolic_mean_to_anomaly", 100).
Result<double> hyperbolic_mean_to_anomaly(double mean_anomaly, double eccentricity);
// hyperbolic_mean_to_anomaly, then hyperbolic_anomaly_to_true.
Result<double> hyperbolic_mean_to_true(double mean_anomaly, double eccentricity);
// true_to_hyperbolic_anomaly, then hyperbolic_anomaly_to_mean.
Result<double> true_to_hyperbolic_mean(double true_anomaly, double eccentricity);
// nu from lambda, tan(nu/2) = sqrt((e+1)/(e-1)) tan(lambda/2); any finite lambda.
Result<double> gudermannian_to_true_anomaly(double gudermannian_anomaly, double eccentricity);
// lambda from nu; no asymptote test.
Result<double> true_to_gudermannian_anomaly(double true_anomaly, double eccentricity);

}  // namespace orvex
