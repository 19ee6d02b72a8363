// The low-thrust leg classes.
#include "bind/types.hpp"
#include "classes.hpp"

namespace orvex::py {

namespace {

// Holds the core record once the class is implemented.
struct SimsFlanaganLegRecord {};

// Holds the core record once the class is implemented.
struct SimsFlanaganAlphaLegRecord {};

// Holds the core record once the class is implemented.
struct ZohLegRecord {};

constexpr char sims_flanagan_leg_doc[] =
    "SimsFlanaganLeg(departure_state, departure_mass, throttles, arrival_state, arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut=0.5)\n"
    "--\n"
    "\n"
    "Fixed-duration Sims–Flanagan low-thrust leg.";

constexpr NoArgSpec sims_flanagan_leg_mismatch_constraints_spec{
    "mismatch_constraints",
    "mismatch_constraints($self)\n"
    "--\n"
    "\n"
    "Evaluate mismatch `[delta_r, delta_v, delta_m]`.",
    nullptr};

constexpr NoArgSpec sims_flanagan_leg_throttle_constraints_spec{
    "throttle_constraints",
    "throttle_constraints($self)\n"
    "--\n"
    "\n"
    "Evaluate one `dot(u,u) - 1` constraint per segment.",
    nullptr};

constexpr NoArgSpec sims_flanagan_leg_mismatch_jacobian_spec{
    "mismatch_jacobian",
    "mismatch_jacobian($self)\n"
    "--\n"
    "\n"
    "Return departure, arrival, and control/time mismatch Jacobian rows.",
    nullptr};

constexpr NoArgSpec sims_flanagan_leg_throttle_jacobian_spec{
    "throttle_jacobian",
    "throttle_jacobian($self)\n"
    "--\n"
    "\n"
    "Return the throttle-constraint Jacobian.",
    nullptr};

constexpr char mismatch_constraints_batch_doc[] =
    "mismatch_constraints_batch(legs, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate mismatch constraints in input order.";

constexpr FnSpec sims_flanagan_leg_mismatch_constraints_batch_spec{
    "mismatch_constraints_batch",
    mismatch_constraints_batch_doc,
    nullptr,
    "SimsFlanaganLeg"};

constexpr char throttle_constraints_batch_doc[] =
    "throttle_constraints_batch(legs, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate throttle constraints in input order.";

constexpr FnSpec sims_flanagan_leg_throttle_constraints_batch_spec{
    "throttle_constraints_batch",
    throttle_constraints_batch_doc,
    nullptr,
    "SimsFlanaganLeg"};

constexpr FnSpec sims_flanagan_leg_mismatch_jacobian_batch_spec{
    "mismatch_jacobian_batch",
    "mismatch_jacobian_batch(legs, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate mismatch Jacobians in input order.",
    nullptr,
    "SimsFlanaganLeg"};

constexpr char throttle_jacobian_batch_doc[] =
    "throttle_jacobian_batch(legs, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate throttle Jacobians in input order.";

constexpr FnSpec sims_flanagan_leg_throttle_jacobian_batch_spec{
    "throttle_jacobian_batch",
    throttle_jacobian_batch_doc,
    nullptr,
    "SimsFlanaganLeg"};

constexpr PropertySpec sims_flanagan_leg_segment_count_spec{"segment_count", "Total segment count.", nullptr};

constexpr PropertySpec sims_flanagan_leg_forward_segment_count_spec{"forward_segment_count", "Segments propagated from departure.", nullptr};

constexpr PropertySpec sims_flanagan_leg_backward_segment_count_spec{"backward_segment_count", "Segments propagated backward from arrival.", nullptr};

constexpr PropertySpec sims_flanagan_leg_cut_spec{"cut", "Cut fraction.", nullptr};

constexpr PropertySpec sims_flanagan_leg_time_of_flight_spec{"time_of_flight", "Complete time of flight.", nullptr};

constexpr NewSpec sims_flanagan_leg_new_spec{"SimsFlanaganLeg", sims_flanagan_leg_doc, nullptr};

PyMethodDef sims_flanagan_leg_methods[] = {
    method_def<sims_flanagan_leg_mismatch_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_mismatch_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_mismatch_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_throttle_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_mismatch_jacobian_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_throttle_jacobian_batch_spec>(FLAGS_FUNCTION),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef sims_flanagan_leg_properties[] = {
    property_def<sims_flanagan_leg_segment_count_spec>(),
    property_def<sims_flanagan_leg_forward_segment_count_spec>(),
    property_def<sims_flanagan_leg_backward_segment_count_spec>(),
    property_def<sims_flanagan_leg_cut_spec>(),
    property_def<sims_flanagan_leg_time_of_flight_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot sims_flanagan_leg_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<sims_flanagan_leg_new_spec>)},
};

const ClassSpec sims_flanagan_leg_spec{
    "SimsFlanaganLeg", nullptr, sims_flanagan_leg_doc, instance_size<SimsFlanaganLegRecord>(), dealloc_instance<SimsFlanaganLegRecord>,
    sims_flanagan_leg_methods, sims_flanagan_leg_properties, sims_flanagan_leg_slots, {},
};

TypeCell sims_flanagan_leg_cell;
// The variable-duration leg shares the members that read only the throttles
// or have the same meaning on both legs.
constexpr char sims_flanagan_alpha_leg_doc[] =
    "SimsFlanaganAlphaLeg(departure_state, departure_mass, throttles, segment_durations, arrival_state, arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut=0.5)\n"
    "--\n"
    "\n"
    "Variable-duration Sims–Flanagan low-thrust leg.";

constexpr FnSpec sims_flanagan_alpha_leg_from_time_weights_spec{
    "from_time_weights",
    "from_time_weights(departure_state, departure_mass, throttles, time_weights, arrival_state, arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut=0.5)\n"
    "--\n"
    "\n"
    "Construct a leg after normalizing positive weights to the time of\n"
    "flight.",
    nullptr,
    "SimsFlanaganAlphaLeg"};

constexpr FnSpec sims_flanagan_alpha_leg_mismatch_constraints_batch_spec{
    "mismatch_constraints_batch",
    mismatch_constraints_batch_doc,
    nullptr,
    "SimsFlanaganAlphaLeg"};

constexpr FnSpec sims_flanagan_alpha_leg_throttle_constraints_batch_spec{
    "throttle_constraints_batch",
    throttle_constraints_batch_doc,
    nullptr,
    "SimsFlanaganAlphaLeg"};

constexpr FnSpec sims_flanagan_alpha_leg_throttle_jacobian_batch_spec{
    "throttle_jacobian_batch",
    throttle_jacobian_batch_doc,
    nullptr,
    "SimsFlanaganAlphaLeg"};

constexpr PropertySpec sims_flanagan_alpha_leg_segment_durations_spec{"segment_durations", "Direct segment durations.", nullptr};

constexpr NewSpec sims_flanagan_alpha_leg_new_spec{"SimsFlanaganAlphaLeg", sims_flanagan_alpha_leg_doc, nullptr};

PyMethodDef sims_flanagan_alpha_leg_methods[] = {
    method_def<sims_flanagan_alpha_leg_from_time_weights_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_mismatch_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_alpha_leg_mismatch_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_alpha_leg_throttle_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_alpha_leg_throttle_jacobian_batch_spec>(FLAGS_FUNCTION),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef sims_flanagan_alpha_leg_properties[] = {
    property_def<sims_flanagan_alpha_leg_segment_durations_spec>(),
    property_def<sims_flanagan_leg_segment_count_spec>(),
    property_def<sims_flanagan_leg_forward_segment_count_spec>(),
    property_def<sims_flanagan_leg_backward_segment_count_spec>(),
    property_def<sims_flanagan_leg_cut_spec>(),
    property_def<sims_flanagan_leg_time_of_flight_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot sims_flanagan_alpha_leg_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<sims_flanagan_alpha_leg_new_spec>)},
};

const ClassSpec sims_flanagan_alpha_leg_spec{
    "SimsFlanaganAlphaLeg", nullptr, sims_flanagan_alpha_leg_doc, instance_size<SimsFlanaganAlphaLegRecord>(), dealloc_instance<SimsFlanaganAlphaLegRecord>,
    sims_flanagan_alpha_leg_methods, sims_flanagan_alpha_leg_properties, sims_flanagan_alpha_leg_slots, {},
};

TypeCell sims_flanagan_alpha_leg_cell;
constexpr char zoh_leg_doc[] =
    "ZohLeg(model, initial_state, controls, final_state, time_grid, constants, cut=0.5, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, maximum_steps=100000)\n"
    "--\n"
    "\n"
    "Generic zero-order-hold low-thrust leg using a built-in native model.";

constexpr NoArgSpec zoh_leg_mismatch_constraints_spec{
    "mismatch_constraints",
    "mismatch_constraints($self)\n"
    "--\n"
    "\n"
    "Evaluate `forward_state - backward_state` while releasing the GIL.",
    nullptr};

constexpr NoArgSpec zoh_leg_mismatch_jacobian_spec{
    "mismatch_jacobian",
    "mismatch_jacobian($self)\n"
    "--\n"
    "\n"
    "Return initial, final, control, and time-grid Jacobian rows.\n"
    "\n"
    "Built-in model Jacobians use centered differences with a relative\n"
    "step of `3e-6`; integrator tolerances are not derivative-accuracy\n"
    "guarantees, and pinned validation uses scaled bounds up to `3e-5`.",
    nullptr};

constexpr FnSpec zoh_leg_state_history_spec{
    "state_history",
    "state_history($self, samples_per_segment=2)\n"
    "--\n"
    "\n"
    "Sample every propagated segment, releasing the GIL.",
    nullptr,
    "ZohLeg"};

constexpr FnSpec zoh_leg_mismatch_constraints_batch_spec{
    "mismatch_constraints_batch",
    "mismatch_constraints_batch(legs, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate multiple legs in input order while releasing the GIL.",
    nullptr,
    "ZohLeg"};

constexpr FnSpec zoh_leg_mismatch_jacobian_batch_spec{
    "mismatch_jacobian_batch",
    "mismatch_jacobian_batch(legs, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate multiple leg Jacobians in input order while releasing the GIL.",
    nullptr,
    "ZohLeg"};

constexpr FnSpec zoh_leg_state_history_batch_spec{
    "state_history_batch",
    "state_history_batch(legs, samples_per_segment=2, workers=0)\n"
    "--\n"
    "\n"
    "Sample multiple leg histories in input order while releasing the GIL.",
    nullptr,
    "ZohLeg"};

constexpr PropertySpec zoh_leg_model_spec{"model", "Selected built-in dynamics.", nullptr};

constexpr PropertySpec zoh_leg_state_dimension_spec{"state_dimension", "State dimension.", nullptr};

constexpr PropertySpec zoh_leg_control_dimension_spec{"control_dimension", "Control dimension.", nullptr};

constexpr PropertySpec zoh_leg_segment_count_spec{"segment_count", "Total number of segments.", nullptr};

constexpr PropertySpec zoh_leg_forward_segment_count_spec{"forward_segment_count", "Number of forward segments.", nullptr};

constexpr PropertySpec zoh_leg_backward_segment_count_spec{"backward_segment_count", "Number of backward segments.", nullptr};

constexpr NewSpec zoh_leg_new_spec{"ZohLeg", zoh_leg_doc, nullptr};

PyMethodDef zoh_leg_methods[] = {
    method_def<zoh_leg_mismatch_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<zoh_leg_mismatch_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<zoh_leg_state_history_spec>(FLAGS_METHOD),
    method_def<zoh_leg_mismatch_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<zoh_leg_mismatch_jacobian_batch_spec>(FLAGS_FUNCTION),
    method_def<zoh_leg_state_history_batch_spec>(FLAGS_FUNCTION),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef zoh_leg_properties[] = {
    property_def<zoh_leg_model_spec>(),
    property_def<zoh_leg_state_dimension_spec>(),
    property_def<zoh_leg_control_dimension_spec>(),
    property_def<zoh_leg_segment_count_spec>(),
    property_def<zoh_leg_forward_segment_count_spec>(),
    property_def<zoh_leg_backward_segment_count_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot zoh_leg_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<zoh_leg_new_spec>)},
};

const ClassSpec zoh_leg_spec{
    "ZohLeg", nullptr, zoh_leg_doc, instance_size<ZohLegRecord>(), dealloc_instance<ZohLegRecord>,
    zoh_leg_methods, zoh_leg_properties, zoh_leg_slots, {},
};

TypeCell zoh_leg_cell;

}  // namespace

PyTypeObject* sims_flanagan_leg_type_object() { return sims_flanagan_leg_cell.get(sims_flanagan_leg_spec); }
PyTypeObject* sims_flanagan_alpha_leg_type_object() { return sims_flanagan_alpha_leg_cell.get(sims_flanagan_alpha_leg_spec); }
PyTypeObject* zoh_leg_type_object() { return zoh_leg_cell.get(zoh_leg_spec); }

}  // namespace orvex::py
