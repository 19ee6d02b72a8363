// The Lambert problem classes.
#include "bind/types.hpp"
#include "classes.hpp"

namespace orvex::py {

namespace {

// Holds the core record once the class is implemented.
struct LambertProblemRecord {};

// Holds the core record once the class is implemented.
struct LambertSolutionRecord {};

constexpr char lambert_problem_doc[] =
    "LambertProblem(initial_position, final_position, time, mu, clockwise=False, maximum_revolutions=1)\n"
    "--\n"
    "\n"
    "Solved single- or multi-revolution Lambert boundary-value problem.";

constexpr PropertySpec lambert_problem_solutions_spec{"solutions", "Ordered zero-revolution then left/right multi-revolution solutions.", nullptr};

constexpr PropertySpec lambert_problem_maximum_revolutions_spec{"maximum_revolutions", "Maximum revolution count with returned solutions.", nullptr};

constexpr PropertySpec lambert_problem_initial_position_spec{"initial_position", "Initial position.", nullptr};

constexpr PropertySpec lambert_problem_final_position_spec{"final_position", "Final position.", nullptr};

constexpr PropertySpec lambert_problem_time_spec{"time", "Time of flight.", nullptr};

constexpr PropertySpec lambert_problem_mu_spec{"mu", "Gravitational parameter.", nullptr};

constexpr PropertySpec lambert_problem_clockwise_spec{"clockwise", "Whether clockwise/retrograde motion was requested.", nullptr};

constexpr NewSpec lambert_problem_new_spec{"LambertProblem", lambert_problem_doc, nullptr};

PyGetSetDef lambert_problem_properties[] = {
    property_def<lambert_problem_solutions_spec>(),
    property_def<lambert_problem_maximum_revolutions_spec>(),
    property_def<lambert_problem_initial_position_spec>(),
    property_def<lambert_problem_final_position_spec>(),
    property_def<lambert_problem_time_spec>(),
    property_def<lambert_problem_mu_spec>(),
    property_def<lambert_problem_clockwise_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot lambert_problem_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<lambert_problem_new_spec>)},
};

const ClassSpec lambert_problem_spec{
    "LambertProblem", nullptr, lambert_problem_doc, instance_size<LambertProblemRecord>(), dealloc_instance<LambertProblemRecord>,
    {}, lambert_problem_properties, lambert_problem_slots, {},
};

TypeCell lambert_problem_cell;
constexpr char lambert_solution_doc[] =
    "One deterministic branch of a Lambert solution family.";

constexpr PropertySpec lambert_solution_departure_velocity_spec{"departure_velocity", "Departure velocity at the initial position.", nullptr};

constexpr PropertySpec lambert_solution_arrival_velocity_spec{"arrival_velocity", "Arrival velocity at the final position.", nullptr};

constexpr PropertySpec lambert_solution_x_spec{"x", "Solver variable of this branch.", nullptr};

constexpr PropertySpec lambert_solution_iterations_spec{"iterations", "Householder iterations used for this branch.", nullptr};

constexpr PropertySpec lambert_solution_revolutions_spec{"revolutions", "Number of complete revolutions.", nullptr};

constexpr PropertySpec lambert_solution_path_spec{"path", "Deterministic branch name: `zero`, `left`, or `right`.", nullptr};

PyGetSetDef lambert_solution_properties[] = {
    property_def<lambert_solution_departure_velocity_spec>(),
    property_def<lambert_solution_arrival_velocity_spec>(),
    property_def<lambert_solution_x_spec>(),
    property_def<lambert_solution_iterations_spec>(),
    property_def<lambert_solution_revolutions_spec>(),
    property_def<lambert_solution_path_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const ClassSpec lambert_solution_spec{
    "LambertSolution", nullptr, lambert_solution_doc, instance_size<LambertSolutionRecord>(), dealloc_instance<LambertSolutionRecord>,
    {}, lambert_solution_properties, {}, {},
};

TypeCell lambert_solution_cell;

}  // namespace

PyTypeObject* lambert_problem_type_object() { return lambert_problem_cell.get(lambert_problem_spec); }
PyTypeObject* lambert_solution_type_object() { return lambert_solution_cell.get(lambert_solution_spec); }

}  // namespace orvex::py
