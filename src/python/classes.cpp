/*
 * Groups the type-object getters into three fixed tables, each getter under the name its class has
 * in the module. Each table is exposed as a span over static storage, so callers iterate a group
 * without copying it.
 */
#include "classes.hpp"

namespace orvex::py {

namespace {

const ClassEntry low_thrust[] = {
    {"SimsFlanaganLeg", sims_flanagan_leg_type_object},
    {"SimsFlanaganAlphaLeg", sims_flanagan_alpha_leg_type_object},
    {"ZohModel", zoh_model_type_object},
    {"ZohLeg", zoh_leg_type_object},
    {"Optimality", optimality_type_object},
};

const ClassEntry planet_and_lambert[] = {
    {"Planet", planet_type_object},
    {"LambertSolution", lambert_solution_type_object},
    {"LambertProblem", lambert_problem_type_object},
};

const ClassEntry epoch[] = {
    {"Epoch", epoch_type_object},
};

}  // namespace

std::span<const ClassEntry> low_thrust_classes() { return low_thrust; }
std::span<const ClassEntry> planet_and_lambert_classes() { return planet_and_lambert; }
std::span<const ClassEntry> epoch_classes() { return epoch; }

}  // namespace orvex::py
