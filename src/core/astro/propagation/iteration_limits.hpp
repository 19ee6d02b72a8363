// Stopping rules shared by the Newton iterations of the analytic propagators.
#pragma once

namespace orvex::detail {

// A step no larger than this times max(|x|, 1) ends the iteration: four
// machine epsilons, about the round-off of one evaluation of the residual.
inline constexpr double PROPAGATION_STEP_TOLERANCE = 8.881784197001252e-16;
// Evaluations of the residual before an iteration reports NotConverged.
inline constexpr int PROPAGATION_MAX_EVALUATIONS = 100;

}  // namespace orvex::detail
