// The Planet class.
#include "bind/types.hpp"
#include "classes.hpp"

namespace orvex::py {

namespace {

// Holds the core record once the class is implemented.
struct PlanetRecord {};

constexpr char planet_doc[] =
    "Thread-safe owner of an ephemeris provider.";

constexpr FnSpec planet_vsop2013_spec{
    "vsop2013",
    "vsop2013(name, threshold=1e-5)\n"
    "--\n"
    "\n"
    "Construct a VSOP2013 analytical planetary ephemeris.",
    nullptr,
    "Planet"};

constexpr NoArgSpec planet_vsop2013_available_spec{
    "vsop2013_available",
    "vsop2013_available()\n"
    "--\n"
    "\n"
    "Return whether VSOP2013 coefficient data is compiled in.",
    nullptr};

constexpr NoArgSpec planet_vsop2013_minimum_threshold_spec{
    "vsop2013_minimum_threshold",
    "vsop2013_minimum_threshold()\n"
    "--\n"
    "\n"
    "Return the smallest embedded VSOP2013 coefficient threshold.",
    nullptr};

constexpr NoArgSpec planet_vsop2013_supported_bodies_spec{
    "vsop2013_supported_bodies",
    "vsop2013_supported_bodies()\n"
    "--\n"
    "\n"
    "Return the canonical names supported by VSOP2013.",
    nullptr};

constexpr FnSpec planet_jpl_low_precision_spec{
    "jpl_low_precision",
    "jpl_low_precision(name, safe_radius=None)\n"
    "--\n"
    "\n"
    "Construct a JPL low-precision heliocentric planetary ephemeris.",
    nullptr,
    "Planet"};

constexpr NoArgSpec planet_jpl_supported_bodies_spec{
    "jpl_supported_bodies",
    "jpl_supported_bodies()\n"
    "--\n"
    "\n"
    "Return the canonical names supported by the JPL low-precision model.",
    nullptr};

constexpr FnSpec planet_keplerian_from_state_spec{
    "keplerian_from_state",
    "keplerian_from_state(reference_epoch_mjd2000, state, central_mu, name=\"Unknown\", body_mu=None, radius=None, safe_radius=None)\n"
    "--\n"
    "\n"
    "Construct a Keplerian planet from a reference Cartesian state.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_keplerian_from_classical_spec{
    "keplerian_from_classical",
    "keplerian_from_classical(reference_epoch_mjd2000, elements, central_mu, name=\"Unknown\", body_mu=None, radius=None, safe_radius=None)\n"
    "--\n"
    "\n"
    "Construct a Keplerian planet from classical true-anomaly elements.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_state_spec{
    "state",
    "state($self, epoch_mjd2000)\n"
    "--\n"
    "\n"
    "Evaluate `[x,y,z,vx,vy,vz]` at an MJD2000 epoch.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_states_spec{
    "states",
    "states($self, epochs_mjd2000, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate an epoch array in parallel while releasing the Python GIL.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_acceleration_batch_spec{
    "acceleration_batch",
    "acceleration_batch($self, epochs_mjd2000, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate an acceleration epoch batch while releasing the Python GIL.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_elements_batch_spec{
    "elements_batch",
    "elements_batch($self, epochs_mjd2000, representation=\"classical_true\", workers=0)\n"
    "--\n"
    "\n"
    "Evaluate an orbital-element epoch batch while releasing the GIL.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_period_batch_spec{
    "period_batch",
    "period_batch($self, epochs_mjd2000, workers=0)\n"
    "--\n"
    "\n"
    "Evaluate an orbital-period epoch batch while releasing the GIL.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_acceleration_spec{
    "acceleration",
    "acceleration($self, epoch_mjd2000)\n"
    "--\n"
    "\n"
    "Evaluate optional Cartesian acceleration.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_elements_spec{
    "elements",
    "elements($self, epoch_mjd2000, representation=\"classical_true\")\n"
    "--\n"
    "\n"
    "Return osculating elements in the named representation.",
    nullptr,
    "Planet"};

constexpr FnSpec planet_period_spec{
    "period",
    "period($self, epoch_mjd2000)\n"
    "--\n"
    "\n"
    "Return orbital period in seconds, or `None` for a hyperbolic orbit.",
    nullptr,
    "Planet"};

constexpr PropertySpec planet_name_spec{"name", "Provider/body name.", nullptr};

constexpr PropertySpec planet_central_mu_spec{"central_mu", "Central-body gravitational parameter when available.", nullptr};

constexpr PropertySpec planet_body_mu_spec{"body_mu", "Provider-body gravitational parameter when available.", nullptr};

constexpr PropertySpec planet_radius_spec{"radius", "Physical radius when available.", nullptr};

constexpr PropertySpec planet_safe_radius_spec{"safe_radius", "Safe encounter radius when available.", nullptr};

constexpr NoArgSpec planet_has_acceleration_spec{
    "has_acceleration",
    "has_acceleration($self)\n"
    "--\n"
    "\n"
    "Return whether this provider has native acceleration support.",
    nullptr};

PyMethodDef planet_methods[] = {
    method_def<planet_vsop2013_spec>(FLAGS_FUNCTION),
    method_def<planet_vsop2013_available_spec>(FLAGS_NOARG_FUNCTION),
    method_def<planet_vsop2013_minimum_threshold_spec>(FLAGS_NOARG_FUNCTION),
    method_def<planet_vsop2013_supported_bodies_spec>(FLAGS_NOARG_FUNCTION),
    method_def<planet_jpl_low_precision_spec>(FLAGS_FUNCTION),
    method_def<planet_jpl_supported_bodies_spec>(FLAGS_NOARG_FUNCTION),
    method_def<planet_keplerian_from_state_spec>(FLAGS_FUNCTION),
    method_def<planet_keplerian_from_classical_spec>(FLAGS_FUNCTION),
    method_def<planet_state_spec>(FLAGS_METHOD),
    method_def<planet_states_spec>(FLAGS_METHOD),
    method_def<planet_acceleration_batch_spec>(FLAGS_METHOD),
    method_def<planet_elements_batch_spec>(FLAGS_METHOD),
    method_def<planet_period_batch_spec>(FLAGS_METHOD),
    method_def<planet_acceleration_spec>(FLAGS_METHOD),
    method_def<planet_elements_spec>(FLAGS_METHOD),
    method_def<planet_period_spec>(FLAGS_METHOD),
    method_def<planet_has_acceleration_spec>(FLAGS_NOARG_METHOD),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef planet_properties[] = {
    property_def<planet_name_spec>(),
    property_def<planet_central_mu_spec>(),
    property_def<planet_body_mu_spec>(),
    property_def<planet_radius_spec>(),
    property_def<planet_safe_radius_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const ClassSpec planet_spec{
    "Planet", nullptr, planet_doc, instance_size<PlanetRecord>(), dealloc_instance<PlanetRecord>,
    planet_methods, planet_properties, {}, {},
};

TypeCell planet_cell;

}  // namespace

PyTypeObject* planet_type_object() { return planet_cell.get(planet_spec); }

}  // namespace orvex::py
