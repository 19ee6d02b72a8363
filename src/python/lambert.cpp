// The Lambert problem classes and the batch solver.
#include "lambert.hpp"

#include "bind/bodies.hpp"
#include "bind/numpy_bridge.hpp"
#include "bind/pickle.hpp"
#include "bind/types.hpp"
#include "classes.hpp"
#include "docs/lambert.hpp"

#include "core/astro/lambert.hpp"
#include "core/batch.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::py {

namespace {

// Forward declarations, because the constructors, pickling and properties above use the type
// getters defined after the class specs.
PyTypeObject* problem_type();
PyTypeObject* solution_type();

// Returns a reference to the record stored inside the Python object; it stays valid only while
// self is alive.
const LambertProblem& problem_of(PyObject* self) { return record<LambertProblem>(self); }
const LambertSolution& solution_of(PyObject* self) { return record<LambertSolution>(self); }

// Constructor.

PyObject* lambert_problem_new(PyTypeObject* subtype, const std::vector<double>& initial,
                              const std::vector<double>& final, double time, double mu, bool clockwise,
                              CountOr<1> maximum_revolutions) {
    // Both positions must have exactly three values, checked initial first, so an error names the
    // first bad argument.
    auto r1 = fixed_row<3>(initial, "initial_position");
    if (!r1.ok()) return raise(r1.take_error());
    auto r2 = fixed_row<3>(final, "final_position");
    if (!r2.ok()) return raise(r2.take_error());
    // The problem is solved at construction; the Python object stores the solved result, and the
    // properties only read from it.
    auto problem = LambertProblem::solve(*r1, *r2, time, mu, clockwise, maximum_revolutions.value);
    if (!problem.ok()) return raise(problem.take_error());
    // subtype is used rather than problem_type(), so a Python subclass gets an instance of its own
    // type.
    return new_instance(subtype, std::move(problem).value());
}

// A problem pickles as its inputs, the revolution count as asked for: solved
// again, it gives the same branches bit for bit.
PyObject* lambert_problem_reduce(PyObject* self) {
    // The null method name means unpickling calls the type itself. The tuple order matches
    // lambert_problem_new's parameters, so loading reruns solve. requested_revolutions is stored
    // rather than the maximum_revolutions property, which reports the last branch's count, so the
    // two can differ.
    const LambertProblem& p = problem_of(self);
    return reduce_to(problem_type(), nullptr,
                     tuple_of({to_py(p.initial_position), to_py(p.final_position), to_py(p.time), to_py(p.mu),
                               to_py(p.clockwise), to_py(p.requested_revolutions)}));
}

// A solution has no problem to solve again: it pickles as its fields, each
// checked on loading.
PyObject* lambert_solution_restore(const std::vector<double>& departure_velocity,
                                   const std::vector<double>& arrival_velocity, double x, std::uint64_t iterations,
                                   std::uint64_t revolutions, std::string_view path) {
    // Both velocities must have three values; the remaining fields, including the path name, are
    // checked by restore_lambert_solution.
    auto v1 = fixed_row<3>(departure_velocity, "departure_velocity");
    if (!v1.ok()) return raise(v1.take_error());
    auto v2 = fixed_row<3>(arrival_velocity, "arrival_velocity");
    if (!v2.ok()) return raise(v2.take_error());
    auto solution = restore_lambert_solution(*v1, *v2, x, iterations, revolutions, path);
    if (!solution.ok()) return raise(solution.take_error());
    // Always solution_type(), since _restore has no subtype to carry.
    return new_instance(solution_type(), std::move(solution).value());
}

PyObject* lambert_solution_reduce(PyObject* self) {
    const LambertSolution& s = solution_of(self);
    // The name refers to the _restore function in this type's method table, and the tuple order
    // matches its parameters; the path is written as its name string, which _restore takes back as
    // text.
    return reduce_to(solution_type(), "_restore",
                     tuple_of({to_py(s.departure_velocity), to_py(s.arrival_velocity), to_py(s.x),
                               to_py(s.iterations), to_py(s.revolutions),
                               PyUnicode_FromString(lambert_path_name(s.path))}));
}

// LambertProblem properties.

PyObject* solutions(PyObject* self) {
    // The type is fetched once and captured. Each branch is copied into its own Python object, so
    // the list items hold their own solution records, copied from the problem's.
    PyTypeObject* type = solution_type();
    return list_map(problem_of(self).solutions,
                    [type](const LambertSolution& s) { return new_instance(type, LambertSolution(s)); });
}
PyObject* maximum_revolutions(PyObject* self) {
    const auto& branches = problem_of(self).solutions;
    // Reports the last branch's revolution count, or 0 when the problem holds no branches.
    return to_py(branches.empty() ? std::uint64_t{0} : branches.back().revolutions);
}
PyObject* initial_position(PyObject* self) { return to_py(problem_of(self).initial_position); }
PyObject* final_position(PyObject* self) { return to_py(problem_of(self).final_position); }
PyObject* time(PyObject* self) { return to_py(problem_of(self).time); }
PyObject* mu(PyObject* self) { return to_py(problem_of(self).mu); }
PyObject* clockwise(PyObject* self) { return to_py(problem_of(self).clockwise); }

// LambertSolution properties.

PyObject* departure_velocity(PyObject* self) { return to_py(solution_of(self).departure_velocity); }
PyObject* arrival_velocity(PyObject* self) { return to_py(solution_of(self).arrival_velocity); }
PyObject* x(PyObject* self) { return to_py(solution_of(self).x); }
PyObject* iterations(PyObject* self) { return to_py(solution_of(self).iterations); }
PyObject* revolutions(PyObject* self) { return to_py(solution_of(self).revolutions); }
PyObject* path(PyObject* self) { return PyUnicode_FromString(lambert_path_name(solution_of(self).path)); }

// Each property spec pairs an attribute name and docstring with its getter and the annotation of
// the value it returns.
constexpr PropertySpec lambert_problem_solutions_spec{
    "solutions", doc::lambert_problem_solutions, typed_body<solutions, "list[LambertSolution]">};

constexpr PropertySpec lambert_problem_maximum_revolutions_spec{
    "maximum_revolutions", doc::lambert_problem_maximum_revolutions, typed_body<maximum_revolutions, "int">};

constexpr PropertySpec lambert_problem_initial_position_spec{
    "initial_position", doc::lambert_problem_initial_position, typed_body<initial_position, "list[float]">};

constexpr PropertySpec lambert_problem_final_position_spec{
    "final_position", doc::lambert_problem_final_position, typed_body<final_position, "list[float]">};

constexpr PropertySpec lambert_problem_time_spec{"time", doc::lambert_problem_time, typed_body<time, "float">};

constexpr PropertySpec lambert_problem_mu_spec{"mu", doc::lambert_problem_mu, typed_body<mu, "float">};

constexpr PropertySpec lambert_problem_clockwise_spec{
    "clockwise", doc::lambert_problem_clockwise, typed_body<clockwise, "bool">};

// Construction from Python goes through lambert_problem_new, reached via the tp_new slot below.
constexpr NewSpec lambert_problem_new_spec{"LambertProblem", doc::lambert_problem_class, typed_new<lambert_problem_new>};

// The null entry terminates the table, as CPython requires for method arrays.
PyMethodDef lambert_problem_methods[] = {
    method_def<reduce_spec<lambert_problem_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<LambertProblem>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<LambertProblem>>(FLAGS_METHOD),
    {nullptr, nullptr, 0, nullptr},
};

// Also terminated by a null entry, as CPython requires for getter tables.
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

// The only slot is tp_new, which routes construction from Python to lambert_problem_new.
PyType_Slot lambert_problem_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<lambert_problem_new_spec>)},
};

const ClassSpec lambert_problem_spec{
    "LambertProblem", nullptr, doc::lambert_problem_class, instance_size<LambertProblem>(), dealloc_instance<LambertProblem>,
    lambert_problem_methods, lambert_problem_properties, lambert_problem_slots, {},
};

// Holds the LambertProblem type object, which problem_type and lambert_problem_type_object both
// obtain through it.
TypeCell lambert_problem_cell;
constexpr PropertySpec lambert_solution_departure_velocity_spec{
    "departure_velocity", doc::lambert_solution_departure_velocity, typed_body<departure_velocity, "list[float]">};

constexpr PropertySpec lambert_solution_arrival_velocity_spec{
    "arrival_velocity", doc::lambert_solution_arrival_velocity, typed_body<arrival_velocity, "list[float]">};

constexpr PropertySpec lambert_solution_x_spec{"x", doc::lambert_solution_x, typed_body<x, "float">};

constexpr PropertySpec lambert_solution_iterations_spec{
    "iterations", doc::lambert_solution_iterations, typed_body<iterations, "int">};

constexpr PropertySpec lambert_solution_revolutions_spec{
    "revolutions", doc::lambert_solution_revolutions, typed_body<revolutions, "int">};

constexpr PropertySpec lambert_solution_path_spec{"path", doc::lambert_solution_path, typed_body<path, "str">};

// Listed in the solution's method table so that the reduce tuple's "_restore" resolves to it on
// unpickling; the arguments follow the order that lambert_solution_reduce writes.
constexpr FnSpec lambert_solution_restore_spec{
    "_restore",
    "_restore(departure_velocity, arrival_velocity, x, iterations, revolutions, path)\n"
    "--\n"
    "\n"
    "Rebuild a solution from its fields, each checked (the form it pickles as).",
    typed_body<lambert_solution_restore, "LambertSolution">,
    "LambertSolution"};

// _restore is registered with FLAGS_FUNCTION, unlike the instance methods after it, and the table
// ends with the null entry CPython requires.
PyMethodDef lambert_solution_methods[] = {
    method_def<lambert_solution_restore_spec>(FLAGS_FUNCTION),
    method_def<reduce_spec<lambert_solution_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<LambertSolution>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<LambertSolution>>(FLAGS_METHOD),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef lambert_solution_properties[] = {
    property_def<lambert_solution_departure_velocity_spec>(),
    property_def<lambert_solution_arrival_velocity_spec>(),
    property_def<lambert_solution_x_spec>(),
    property_def<lambert_solution_iterations_spec>(),
    property_def<lambert_solution_revolutions_spec>(),
    property_def<lambert_solution_path_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Unlike the problem class, no slots are given here, so no constructor is registered; this file's
// code creates solutions through the solutions property and _restore.
const ClassSpec lambert_solution_spec{
    "LambertSolution", nullptr, doc::lambert_solution_class, instance_size<LambertSolution>(), dealloc_instance<LambertSolution>,
    lambert_solution_methods, lambert_solution_properties, {}, {},
};

TypeCell lambert_solution_cell;

// Used by this file's constructors, properties and pickling.
PyTypeObject* problem_type() { return lambert_problem_cell.get_or_fault(lambert_problem_spec); }
PyTypeObject* solution_type() { return lambert_solution_cell.get_or_fault(lambert_solution_spec); }

}  // namespace

// The position arrays are read first, each as three-wide rows, and then all three inputs must have
// the same row count. Four initial rows, four final rows and three times fail at the count check.
// ORVEX_TRY and ORVEX_CHECK return the first error as it occurs.
Result<LambertRows> read_lambert_rows(const Array2& initial_positions, const Array2& final_positions,
                                      const Array1& times, std::uint64_t workers) {
    ORVEX_TRY(Rows<3> r1, read_rows<3>(initial_positions, workers));
    ORVEX_TRY(Rows<3> r2, read_rows<3>(final_positions, workers));
    ORVEX_CHECK(same_rows_as(initial_positions, final_positions, times));
    std::vector<double> durations = read_values(times, workers);
    return LambertRows{std::move(r1), std::move(r2), std::move(durations)};
}

PyObject* lambert_problem_batch_body(const Array2& initial_positions, const Array2& final_positions, const Array1& times,
                                     double mu, bool clockwise, CountOr<1> maximum_revolutions,
                                     std::uint64_t workers) {
    // A read error raises before any solving starts.
    auto rows = read_lambert_rows(initial_positions, final_positions, times, workers);
    if (!rows.ok()) return raise(rows.take_error());
    // These bindings refer into *rows, which lives until this function returns, so the worker
    // lambda can index them.
    const auto& [r1, r2, durations] = *rows;
    PyTypeObject* type = problem_type();
    // Each row is solved on its own with the shared mu, direction and revolution count. The second
    // lambda moves every solved problem into a new LambertProblem instance.
    return object_list_batch<LambertProblem>(
        r1.size(), workers,
        [&](std::size_t i) {
            return LambertProblem::solve(r1[i], r2[i], durations[i], mu, clockwise, maximum_revolutions.value);
        },
        [type](LambertProblem& p) { return new_instance(type, std::move(p)); });
}

// Exported getters for the two type objects, reading the same cells as the file's internal
// getters.
PyTypeObject* lambert_problem_type_object() { return lambert_problem_cell.get(lambert_problem_spec); }
PyTypeObject* lambert_solution_type_object() { return lambert_solution_cell.get(lambert_solution_spec); }

}  // namespace orvex::py
