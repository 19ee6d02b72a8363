#include "registry.hpp"

#include "bind/entry.hpp"

#include "bind/numpy_bridge.hpp"
#include "classes.hpp"
#include "core/dynamics/pontryagin_dynamics.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec kepler_rhs_spec{
    "kepler_rhs",
    "kepler_rhs(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate two-body Cartesian dynamics.",
    nullptr};

constexpr FnSpec kepler_rhs_batch_spec{
    "kepler_rhs_batch",
    "kepler_rhs_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate two-body Cartesian dynamics.",
    nullptr};

constexpr FnSpec cr3bp_rhs_spec{
    "cr3bp_rhs",
    "cr3bp_rhs(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate circular restricted three-body dynamics in the synodic frame.",
    nullptr};

constexpr FnSpec cr3bp_rhs_batch_spec{
    "cr3bp_rhs_batch",
    "cr3bp_rhs_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate CR3BP dynamics.",
    nullptr};

constexpr FnSpec bcp_rhs_spec{
    "bcp_rhs",
    "bcp_rhs(time, state, mu, mu_sun, rho_sun, omega_sun)\n"
    "--\n"
    "\n"
    "Evaluate bicircular dynamics in the Earth–Moon synodic frame.",
    nullptr};

constexpr FnSpec bcp_rhs_batch_spec{
    "bcp_rhs_batch",
    "bcp_rhs_batch(times, states, mu, mu_sun, rho_sun, omega_sun, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate bicircular dynamics.",
    nullptr};

constexpr FnSpec cr3bp_effective_potential_spec{
    "cr3bp_effective_potential",
    "cr3bp_effective_potential(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate the positive CR3BP effective potential.",
    nullptr};

constexpr FnSpec cr3bp_effective_potential_batch_spec{
    "cr3bp_effective_potential_batch",
    "cr3bp_effective_potential_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate the CR3BP effective potential.",
    nullptr};

constexpr FnSpec cr3bp_jacobi_constant_spec{
    "cr3bp_jacobi_constant",
    "cr3bp_jacobi_constant(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate the CR3BP Jacobi constant.",
    nullptr};

constexpr FnSpec cr3bp_jacobi_constant_batch_spec{
    "cr3bp_jacobi_constant_batch",
    "cr3bp_jacobi_constant_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate the CR3BP Jacobi constant.",
    nullptr};

constexpr FnSpec zoh_kepler_rhs_spec{
    "zoh_kepler_rhs",
    "zoh_kepler_rhs(state, thrust, direction, mass_flow_coefficient)\n"
    "--\n"
    "\n"
    "Evaluate normalized seven-state low-thrust Kepler dynamics.",
    nullptr};

constexpr FnSpec zoh_kepler_rhs_batch_spec{
    "zoh_kepler_rhs_batch",
    "zoh_kepler_rhs_batch(states, thrust, direction, mass_flow_coefficient, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate normalized low-thrust Kepler dynamics.",
    nullptr};

constexpr FnSpec zoh_cr3bp_rhs_spec{
    "zoh_cr3bp_rhs",
    "zoh_cr3bp_rhs(state, thrust, direction, mass_flow_coefficient, mu)\n"
    "--\n"
    "\n"
    "Evaluate seven-state low-thrust CR3BP dynamics.",
    nullptr};

constexpr FnSpec zoh_cr3bp_rhs_batch_spec{
    "zoh_cr3bp_rhs_batch",
    "zoh_cr3bp_rhs_batch(states, thrust, direction, mass_flow_coefficient, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate low-thrust CR3BP dynamics.",
    nullptr};

constexpr FnSpec zoh_equinoctial_rhs_spec{
    "zoh_equinoctial_rhs",
    "zoh_equinoctial_rhs(state, thrust, rtn_direction, mass_flow_coefficient)\n"
    "--\n"
    "\n"
    "Evaluate normalized modified-equinoctial low-thrust dynamics.",
    nullptr};

constexpr FnSpec zoh_equinoctial_rhs_batch_spec{
    "zoh_equinoctial_rhs_batch",
    "zoh_equinoctial_rhs_batch(states, thrust, rtn_direction, mass_flow_coefficient, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate modified-equinoctial low-thrust dynamics.",
    nullptr};

constexpr FnSpec zoh_solar_sail_rhs_spec{
    "zoh_solar_sail_rhs",
    "zoh_solar_sail_rhs(state, alpha, beta, lightness)\n"
    "--\n"
    "\n"
    "Evaluate normalized ideal solar-sail dynamics.",
    nullptr};

constexpr FnSpec zoh_solar_sail_rhs_batch_spec{
    "zoh_solar_sail_rhs_batch",
    "zoh_solar_sail_rhs_batch(states, alpha, beta, lightness, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate ideal solar-sail dynamics.",
    nullptr};

// Pontryagin entries: bind (state or states, optimality, parameters[,
// workers]), check the state length or row width, then the parameter-list
// length of the mode; then one core evaluation per state.

Optimality mode_of(const OptimalityArg& optimality) {
    return optimality.variant == 1 ? Optimality::Time : Optimality::Mass;
}

// The state/costate derivatives at time 0.
template <auto MassOptimal, auto TimeOptimal>
Result<PontryaginState> pontryagin_rhs(const PontryaginState& state, const PontryaginParameterList& list) {
    PontryaginState out;
    Status status = list.optimality == Optimality::Time ? TimeOptimal(state, list.time_optimal(), out, 0.0)
                                                        : MassOptimal(state, list.mass_optimal(), out, 0.0);
    if (!status.ok()) return status.take_error();
    return out;
}

template <auto MassOptimal, auto TimeOptimal>
Result<PontryaginControl> pontryagin_control(const PontryaginState& state, const PontryaginParameterList& list) {
    return list.optimality == Optimality::Time ? TimeOptimal(state, list.time_optimal())
                                               : MassOptimal(state, list.mass_optimal());
}

template <auto Hamiltonian>
Result<double> pontryagin_hamiltonian(const PontryaginState& state, const PontryaginParameterList& list) {
    const PontryaginParameters parameters = PontryaginParameters::from_list(list);
    ORVEX_CHECK(validate_pontryagin_parameters(parameters));
    return Hamiltonian(state, parameters);
}

// (throttle, [d0, d1, d2], switching_function)
PyObject* result_to_py(const PontryaginControl& control) {
    return tuple_of({to_py(control.throttle), to_py(control.direction), to_py(control.switching_function)});
}
PyObject* result_to_py(const PontryaginState& derivatives) { return to_py(derivatives); }
PyObject* result_to_py(double value) { return to_py(value); }

PyObject* batch_to_py(BatchVector<PontryaginState>&& rows) { return rows_to_array(std::move(rows)); }
PyObject* batch_to_py(BatchVector<double>&& values) { return values_to_array(std::move(values)); }
PyObject* batch_to_py(BatchVector<PontryaginControl>&& controls) {
    Ref list(PyList_New(static_cast<Py_ssize_t>(controls.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        PyObject* item = result_to_py(controls[i]);
        if (!item) return nullptr;
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
}

template <auto Core>
PyObject* pontryagin_body(Call& call) {
    std::vector<double> values;
    OptimalityArg optimality;
    std::vector<double> parameters;
    if (!call.arg(0, values) || !call.arg(1, optimality) || !call.arg(2, parameters)) return nullptr;
    auto state = fixed_row<14>(values);
    if (!state.ok()) return raise(state.take_error());
    auto list = parameters_to_array(mode_of(optimality), parameters);
    if (!list.ok()) return raise(list.take_error());
    auto result = Core(*state, *list);
    if (!result.ok()) return raise(result.take_error());
    return result_to_py(*result);
}

template <auto Core>
PyObject* pontryagin_batch_body(Call& call) {
    Array2 states;
    OptimalityArg optimality;
    std::vector<double> parameters;
    std::uint64_t workers = 0;
    if (!call.arg(0, states) || !call.arg(1, optimality) || !call.arg(2, parameters) || !call.arg(3, workers)) {
        return nullptr;
    }
    auto rows = read_rows<14>(states, workers);
    if (!rows.ok()) return raise(rows.take_error());
    auto list = parameters_to_array(mode_of(optimality), parameters);
    if (!list.ok()) return raise(list.take_error());
    using Value = typename decltype(Core(PontryaginState{}, PontryaginParameterList{}))::value_type;
    auto result = without_gil([&] {
        return batch_map<Value>(rows->size(), workers, [&](std::size_t i) { return Core((*rows)[i], *list); });
    });
    if (!result.ok()) return raise(result.take_error());
    return batch_to_py(std::move(result).value());
}

constexpr auto cartesian_rhs = pontryagin_rhs<cartesian_rhs_mass_optimal, cartesian_rhs_time_optimal>;
constexpr auto equinoctial_rhs = pontryagin_rhs<equinoctial_rhs_mass_optimal, equinoctial_rhs_time_optimal>;
constexpr auto cartesian_control =
    pontryagin_control<cartesian_control_mass_optimal, cartesian_control_time_optimal>;
constexpr auto equinoctial_control =
    pontryagin_control<equinoctial_control_mass_optimal, equinoctial_control_time_optimal>;
constexpr auto cartesian_hamiltonian_of = pontryagin_hamiltonian<cartesian_hamiltonian>;
constexpr auto equinoctial_hamiltonian_of = pontryagin_hamiltonian<equinoctial_hamiltonian>;

constexpr FnSpec pontryagin_cartesian_rhs_spec{
    "pontryagin_cartesian_rhs",
    "pontryagin_cartesian_rhs(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate Cartesian Pontryagin state/costate dynamics.\n"
    "\n"
    "State order is `[x,y,z,vx,vy,vz,m,lx,ly,lz,lvx,lvy,lvz,lm]`.\n"
    "Mass-optimal parameters are `[mu, thrust, exhaust_velocity, barrier,\n"
    "lambda0]`; time-optimal parameters are `[mu, thrust, exhaust_velocity]`.",
    pontryagin_body<cartesian_rhs>};

constexpr FnSpec pontryagin_cartesian_rhs_batch_spec{
    "pontryagin_cartesian_rhs_batch",
    "pontryagin_cartesian_rhs_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate Cartesian Pontryagin dynamics.",
    pontryagin_batch_body<cartesian_rhs>};

constexpr FnSpec pontryagin_equinoctial_rhs_spec{
    "pontryagin_equinoctial_rhs",
    "pontryagin_equinoctial_rhs(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate modified-equinoctial Pontryagin state/costate dynamics.\n"
    "\n"
    "State order is `[p,f,g,h,k,L,m,lp,lf,lg,lh,lk,lL,lm]`. Parameter\n"
    "order follows [`pontryagin_cartesian_rhs`].",
    pontryagin_body<equinoctial_rhs>};

constexpr FnSpec pontryagin_equinoctial_rhs_batch_spec{
    "pontryagin_equinoctial_rhs_batch",
    "pontryagin_equinoctial_rhs_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate modified-equinoctial Pontryagin dynamics.",
    pontryagin_batch_body<equinoctial_rhs>};

constexpr FnSpec pontryagin_cartesian_control_spec{
    "pontryagin_cartesian_control",
    "pontryagin_cartesian_control(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Return `(throttle, direction, switching_function)` for Cartesian\n"
    "Pontryagin dynamics.",
    pontryagin_body<cartesian_control>};

constexpr FnSpec pontryagin_cartesian_control_batch_spec{
    "pontryagin_cartesian_control_batch",
    "pontryagin_cartesian_control_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate Cartesian Pontryagin controls.",
    pontryagin_batch_body<cartesian_control>};

constexpr FnSpec pontryagin_equinoctial_control_spec{
    "pontryagin_equinoctial_control",
    "pontryagin_equinoctial_control(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Return `(throttle, RTN direction, switching_function)` for\n"
    "modified-equinoctial Pontryagin dynamics.",
    pontryagin_body<equinoctial_control>};

constexpr FnSpec pontryagin_equinoctial_control_batch_spec{
    "pontryagin_equinoctial_control_batch",
    "pontryagin_equinoctial_control_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate modified-equinoctial Pontryagin controls.",
    pontryagin_batch_body<equinoctial_control>};

constexpr FnSpec pontryagin_cartesian_hamiltonian_spec{
    "pontryagin_cartesian_hamiltonian",
    "pontryagin_cartesian_hamiltonian(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate the minimized Cartesian Pontryagin Hamiltonian.",
    pontryagin_body<cartesian_hamiltonian_of>};

constexpr FnSpec pontryagin_cartesian_hamiltonian_batch_spec{
    "pontryagin_cartesian_hamiltonian_batch",
    "pontryagin_cartesian_hamiltonian_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate minimized Cartesian Pontryagin Hamiltonians.",
    pontryagin_batch_body<cartesian_hamiltonian_of>};

constexpr FnSpec pontryagin_equinoctial_hamiltonian_spec{
    "pontryagin_equinoctial_hamiltonian",
    "pontryagin_equinoctial_hamiltonian(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate the minimized modified-equinoctial Pontryagin Hamiltonian.",
    pontryagin_body<equinoctial_hamiltonian_of>};

constexpr FnSpec pontryagin_equinoctial_hamiltonian_batch_spec{
    "pontryagin_equinoctial_hamiltonian_batch",
    "pontryagin_equinoctial_hamiltonian_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate minimized equinoctial Pontryagin Hamiltonians.",
    pontryagin_batch_body<equinoctial_hamiltonian_of>};

}  // namespace

std::span<PyMethodDef> dynamics_functions() {
    static PyMethodDef defs[] = {
        method_def<kepler_rhs_spec>(),
        method_def<kepler_rhs_batch_spec>(),
        method_def<cr3bp_rhs_spec>(),
        method_def<cr3bp_rhs_batch_spec>(),
        method_def<bcp_rhs_spec>(),
        method_def<bcp_rhs_batch_spec>(),
        method_def<cr3bp_effective_potential_spec>(),
        method_def<cr3bp_effective_potential_batch_spec>(),
        method_def<cr3bp_jacobi_constant_spec>(),
        method_def<cr3bp_jacobi_constant_batch_spec>(),
        method_def<zoh_kepler_rhs_spec>(),
        method_def<zoh_kepler_rhs_batch_spec>(),
        method_def<zoh_cr3bp_rhs_spec>(),
        method_def<zoh_cr3bp_rhs_batch_spec>(),
        method_def<zoh_equinoctial_rhs_spec>(),
        method_def<zoh_equinoctial_rhs_batch_spec>(),
        method_def<zoh_solar_sail_rhs_spec>(),
        method_def<zoh_solar_sail_rhs_batch_spec>(),
    };
    return defs;
}

std::span<PyMethodDef> pontryagin_functions() {
    static PyMethodDef defs[] = {
        method_def<pontryagin_cartesian_rhs_spec>(),
        method_def<pontryagin_cartesian_rhs_batch_spec>(),
        method_def<pontryagin_equinoctial_rhs_spec>(),
        method_def<pontryagin_equinoctial_rhs_batch_spec>(),
        method_def<pontryagin_cartesian_control_spec>(),
        method_def<pontryagin_cartesian_control_batch_spec>(),
        method_def<pontryagin_equinoctial_control_spec>(),
        method_def<pontryagin_equinoctial_control_batch_spec>(),
        method_def<pontryagin_cartesian_hamiltonian_spec>(),
        method_def<pontryagin_cartesian_hamiltonian_batch_spec>(),
        method_def<pontryagin_equinoctial_hamiltonian_spec>(),
        method_def<pontryagin_equinoctial_hamiltonian_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
