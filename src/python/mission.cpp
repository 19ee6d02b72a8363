#include "registry.hpp"

#include "bind/entry.hpp"
#include "lambert.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec lambert_problem_batch_spec{
    "lambert_problem_batch",
    "lambert_problem_batch(initial_positions, final_positions, times, mu, clockwise=False, maximum_revolutions=1, workers=0)\n"
    "--\n"
    "\n"
    "Solve `N` independent Lambert problems while releasing the GIL.",
    lambert_problem_batch_body};

constexpr FnSpec hohmann_spec{
    "hohmann",
    "hohmann(r1, r2, mu)\n"
    "--\n"
    "\n"
    "Return `(total_delta_v, transfer_time, impulses)` for a Hohmann transfer.",
    nullptr};

constexpr FnSpec hohmann_batch_spec{
    "hohmann_batch",
    "hohmann_batch(r1, r2, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate Hohmann transfers.",
    nullptr};

constexpr FnSpec bielliptic_spec{
    "bielliptic",
    "bielliptic(r1, r2, rb, mu)\n"
    "--\n"
    "\n"
    "Return `(total_delta_v, transfer_time, impulses)` for a bi-elliptic transfer.",
    nullptr};

constexpr FnSpec bielliptic_batch_spec{
    "bielliptic_batch",
    "bielliptic_batch(r1, r2, rb, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate bi-elliptic transfers.",
    nullptr};

constexpr FnSpec alpha_to_direct_spec{
    "alpha_to_direct",
    "alpha_to_direct(alphas, total_time)\n"
    "--\n"
    "\n"
    "Decode alpha time variables.",
    nullptr};

constexpr FnSpec alpha_to_direct_batch_spec{
    "alpha_to_direct_batch",
    "alpha_to_direct_batch(alphas, total_time, workers=0)\n"
    "--\n"
    "\n"
    "Batch-decode alpha time vectors.",
    nullptr};

constexpr FnSpec direct_to_alpha_spec{
    "direct_to_alpha",
    "direct_to_alpha(times)\n"
    "--\n"
    "\n"
    "Encode direct leg times, returning `(alphas, total_time)`.",
    nullptr};

constexpr FnSpec direct_to_alpha_batch_spec{
    "direct_to_alpha_batch",
    "direct_to_alpha_batch(times, workers=0)\n"
    "--\n"
    "\n"
    "Batch-encode direct time vectors as alpha variables.",
    nullptr};

constexpr FnSpec eta_to_direct_spec{
    "eta_to_direct",
    "eta_to_direct(etas, maximum_time)\n"
    "--\n"
    "\n"
    "Decode eta time variables.",
    nullptr};

constexpr FnSpec eta_to_direct_batch_spec{
    "eta_to_direct_batch",
    "eta_to_direct_batch(etas, maximum_time, workers=0)\n"
    "--\n"
    "\n"
    "Batch-decode eta time vectors.",
    nullptr};

constexpr FnSpec direct_to_eta_spec{
    "direct_to_eta",
    "direct_to_eta(times, maximum_time)\n"
    "--\n"
    "\n"
    "Encode direct leg times as eta variables.",
    nullptr};

constexpr FnSpec direct_to_eta_batch_spec{
    "direct_to_eta_batch",
    "direct_to_eta_batch(times, maximum_time, workers=0)\n"
    "--\n"
    "\n"
    "Batch-encode direct time vectors as eta variables.",
    nullptr};

constexpr FnSpec flyby_constraints_spec{
    "flyby_constraints",
    "flyby_constraints(incoming, outgoing, mu, safe_radius)\n"
    "--\n"
    "\n"
    "Return speed-equality and minimum-turn flyby constraints.",
    nullptr};

constexpr FnSpec flyby_constraints_batch_spec{
    "flyby_constraints_batch",
    "flyby_constraints_batch(incoming, outgoing, mu, safe_radius, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate flyby constraints.",
    nullptr};

constexpr FnSpec flyby_constraints_jacobian_spec{
    "flyby_constraints_jacobian",
    "flyby_constraints_jacobian(incoming, outgoing, mu, safe_radius)\n"
    "--\n"
    "\n"
    "Return the row-major two-by-six flyby constraint Jacobian.",
    nullptr};

constexpr FnSpec flyby_constraints_jacobian_batch_spec{
    "flyby_constraints_jacobian_batch",
    "flyby_constraints_jacobian_batch(incoming, outgoing, mu, safe_radius, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate flyby constraint Jacobians.",
    nullptr};

constexpr FnSpec flyby_delta_v_spec{
    "flyby_delta_v",
    "flyby_delta_v(incoming, outgoing, mu, safe_radius)\n"
    "--\n"
    "\n"
    "Return the minimum powered-flyby delta-v.",
    nullptr};

constexpr FnSpec flyby_delta_v_batch_spec{
    "flyby_delta_v_batch",
    "flyby_delta_v_batch(incoming, outgoing, mu, safe_radius, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate powered-flyby delta-v.",
    nullptr};

constexpr FnSpec flyby_outgoing_velocity_spec{
    "flyby_outgoing_velocity",
    "flyby_outgoing_velocity(incoming, planet_velocity, periapsis_radius, beta, mu)\n"
    "--\n"
    "\n"
    "Map an incoming inertial velocity through an unpowered flyby.",
    nullptr};

constexpr FnSpec flyby_outgoing_velocity_batch_spec{
    "flyby_outgoing_velocity_batch",
    "flyby_outgoing_velocity_batch(incoming, planet_velocity, periapsis_radius, beta, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-map incoming velocities through unpowered flybys.",
    nullptr};

constexpr FnSpec mima_spec{
    "mima",
    "mima(departure_delta_v, arrival_delta_v, time, maximum_thrust, effective_exhaust_velocity)\n"
    "--\n"
    "\n"
    "Return `(maximum_mass, characteristic_acceleration)` from MIMA.",
    nullptr};

constexpr FnSpec mima_batch_spec{
    "mima_batch",
    "mima_batch(departure_delta_v, arrival_delta_v, times, maximum_thrust, effective_exhaust_velocity, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate MIMA approximations.",
    nullptr};

constexpr FnSpec mima2_spec{
    "mima2",
    "mima2(initial_state, departure_delta_v, arrival_delta_v, time, maximum_thrust, effective_exhaust_velocity, mu)\n"
    "--\n"
    "\n"
    "Return the STM-based `(maximum_mass, acceleration)` MIMA2 estimate.",
    nullptr};

constexpr FnSpec mima2_batch_spec{
    "mima2_batch",
    "mima2_batch(initial_states, departure_delta_v, arrival_delta_v, times, maximum_thrust, effective_exhaust_velocity, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate STM-based MIMA2 approximations.",
    nullptr};

}  // namespace

std::span<PyMethodDef> mission_functions() {
    static PyMethodDef defs[] = {
        method_def<lambert_problem_batch_spec>(),
        method_def<hohmann_spec>(),
        method_def<hohmann_batch_spec>(),
        method_def<bielliptic_spec>(),
        method_def<bielliptic_batch_spec>(),
        method_def<alpha_to_direct_spec>(),
        method_def<alpha_to_direct_batch_spec>(),
        method_def<direct_to_alpha_spec>(),
        method_def<direct_to_alpha_batch_spec>(),
        method_def<eta_to_direct_spec>(),
        method_def<eta_to_direct_batch_spec>(),
        method_def<direct_to_eta_spec>(),
        method_def<direct_to_eta_batch_spec>(),
        method_def<flyby_constraints_spec>(),
        method_def<flyby_constraints_batch_spec>(),
        method_def<flyby_constraints_jacobian_spec>(),
        method_def<flyby_constraints_jacobian_batch_spec>(),
        method_def<flyby_delta_v_spec>(),
        method_def<flyby_delta_v_batch_spec>(),
        method_def<flyby_outgoing_velocity_spec>(),
        method_def<flyby_outgoing_velocity_batch_spec>(),
        method_def<mima_spec>(),
        method_def<mima_batch_spec>(),
        method_def<mima2_spec>(),
        method_def<mima2_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
