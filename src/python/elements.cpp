#include "registry.hpp"

#include "bind/entry.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec cartesian_to_classical_spec{
    "cartesian_to_classical",
    "cartesian_to_classical(state, mu)\n"
    "--\n"
    "\n"
    "Convert a Cartesian `[x,y,z,vx,vy,vz]` state to `[a,e,i,Omega,omega,nu]`.",
    nullptr};

constexpr FnSpec classical_to_cartesian_spec{
    "classical_to_cartesian",
    "classical_to_cartesian(elements, mu)\n"
    "--\n"
    "\n"
    "Convert classical `[a,e,i,Omega,omega,nu]` elements to a Cartesian state.",
    nullptr};

constexpr FnSpec classical_to_modified_equinoctial_spec{
    "classical_to_modified_equinoctial",
    "classical_to_modified_equinoctial(elements, retrograde=False)\n"
    "--\n"
    "\n"
    "Convert classical elements to modified equinoctial `[p,f,g,h,k,L]`.",
    nullptr};

constexpr FnSpec modified_equinoctial_to_classical_spec{
    "modified_equinoctial_to_classical",
    "modified_equinoctial_to_classical(elements, retrograde=False)\n"
    "--\n"
    "\n"
    "Convert modified equinoctial elements to classical elements.",
    nullptr};

constexpr FnSpec cartesian_to_modified_equinoctial_spec{
    "cartesian_to_modified_equinoctial",
    "cartesian_to_modified_equinoctial(state, mu, retrograde=False)\n"
    "--\n"
    "\n"
    "Convert a Cartesian state directly to modified equinoctial elements.",
    nullptr};

constexpr FnSpec modified_equinoctial_to_cartesian_spec{
    "modified_equinoctial_to_cartesian",
    "modified_equinoctial_to_cartesian(elements, mu, retrograde=False)\n"
    "--\n"
    "\n"
    "Convert modified equinoctial elements directly to a Cartesian state.",
    nullptr};

constexpr FnSpec cartesian_to_modified_equinoctial_jacobian_spec{
    "cartesian_to_modified_equinoctial_jacobian",
    "cartesian_to_modified_equinoctial_jacobian(state, mu, retrograde=False)\n"
    "--\n"
    "\n"
    "Return the row-major Cartesian-to-equinoctial analytic Jacobian.",
    nullptr};

constexpr FnSpec modified_equinoctial_to_cartesian_jacobian_spec{
    "modified_equinoctial_to_cartesian_jacobian",
    "modified_equinoctial_to_cartesian_jacobian(elements, mu, retrograde=False)\n"
    "--\n"
    "\n"
    "Return the row-major equinoctial-to-Cartesian analytic Jacobian.",
    nullptr};

constexpr FnSpec cartesian_to_classical_batch_spec{
    "cartesian_to_classical_batch",
    "cartesian_to_classical_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert an `N x 6` NumPy array of Cartesian states to classical elements.",
    nullptr};

constexpr FnSpec classical_to_cartesian_batch_spec{
    "classical_to_cartesian_batch",
    "classical_to_cartesian_batch(elements, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert an `N x 6` NumPy array of classical elements to Cartesian states.",
    nullptr};

constexpr FnSpec classical_to_modified_equinoctial_batch_spec{
    "classical_to_modified_equinoctial_batch",
    "classical_to_modified_equinoctial_batch(elements, retrograde=False, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert an `N x 6` NumPy array of classical elements to equinoctial elements.",
    nullptr};

constexpr FnSpec modified_equinoctial_to_classical_batch_spec{
    "modified_equinoctial_to_classical_batch",
    "modified_equinoctial_to_classical_batch(elements, retrograde=False, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert an `N x 6` NumPy array of equinoctial elements to classical elements.",
    nullptr};

constexpr FnSpec cartesian_to_modified_equinoctial_batch_spec{
    "cartesian_to_modified_equinoctial_batch",
    "cartesian_to_modified_equinoctial_batch(states, mu, retrograde=False, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert an `N x 6` NumPy array of Cartesian states to equinoctial elements.",
    nullptr};

constexpr FnSpec modified_equinoctial_to_cartesian_batch_spec{
    "modified_equinoctial_to_cartesian_batch",
    "modified_equinoctial_to_cartesian_batch(elements, mu, retrograde=False, workers=0)\n"
    "--\n"
    "\n"
    "Batch-convert an `N x 6` NumPy array of equinoctial elements to Cartesian states.",
    nullptr};

constexpr FnSpec cartesian_to_modified_equinoctial_jacobian_batch_spec{
    "cartesian_to_modified_equinoctial_jacobian_batch",
    "cartesian_to_modified_equinoctial_jacobian_batch(states, mu, retrograde=False, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate Cartesian-to-equinoctial analytic Jacobians.",
    nullptr};

constexpr FnSpec modified_equinoctial_to_cartesian_jacobian_batch_spec{
    "modified_equinoctial_to_cartesian_jacobian_batch",
    "modified_equinoctial_to_cartesian_jacobian_batch(elements, mu, retrograde=False, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate equinoctial-to-Cartesian analytic Jacobians.",
    nullptr};

}  // namespace

std::span<PyMethodDef> element_functions() {
    static PyMethodDef defs[] = {
        method_def<cartesian_to_classical_spec>(),
        method_def<classical_to_cartesian_spec>(),
        method_def<classical_to_modified_equinoctial_spec>(),
        method_def<modified_equinoctial_to_classical_spec>(),
        method_def<cartesian_to_modified_equinoctial_spec>(),
        method_def<modified_equinoctial_to_cartesian_spec>(),
        method_def<cartesian_to_modified_equinoctial_jacobian_spec>(),
        method_def<modified_equinoctial_to_cartesian_jacobian_spec>(),
        method_def<cartesian_to_classical_batch_spec>(),
        method_def<classical_to_cartesian_batch_spec>(),
        method_def<classical_to_modified_equinoctial_batch_spec>(),
        method_def<modified_equinoctial_to_classical_batch_spec>(),
        method_def<cartesian_to_modified_equinoctial_batch_spec>(),
        method_def<modified_equinoctial_to_cartesian_batch_spec>(),
        method_def<cartesian_to_modified_equinoctial_jacobian_batch_spec>(),
        method_def<modified_equinoctial_to_cartesian_jacobian_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
