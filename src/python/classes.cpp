#include "classes.hpp"

namespace orvex::py {

namespace {

const ClassEntry leading[] = {
    {"SimsFlanaganLeg", sims_flanagan_leg_type_object},
    {"SimsFlanaganAlphaLeg", sims_flanagan_alpha_leg_type_object},
    {"ZohModel", zoh_model_type_object},
    {"ZohLeg", zoh_leg_type_object},
    {"Optimality", optimality_type_object},
};

const ClassEntry mission[] = {
    {"Planet", planet_type_object},
    {"LambertSolution", lambert_solution_type_object},
    {"LambertProblem", lambert_problem_type_object},
};

const ClassEntry epoch[] = {
    {"Epoch", epoch_type_object},
};

}  // namespace

std::span<const ClassEntry> leading_classes() { return leading; }
std::span<const ClassEntry> mission_classes() { return mission; }
std::span<const ClassEntry> epoch_classes() { return epoch; }

}  // namespace orvex::py
