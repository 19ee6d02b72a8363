// The Planet class: a Python handle on one immutable ephemeris provider.
#include "bind/bodies.hpp"
#include "bind/epoch_arg.hpp"
#include "bind/numpy_bridge.hpp"
#include "bind/pickle.hpp"
#include "bind/types.hpp"
#include "classes.hpp"
#include "docs/planets.hpp"

#include "core/ephemeris/jpl_low_precision.hpp"
#include "core/ephemeris/keplerian.hpp"
#include "core/ephemeris/provider.hpp"
#include "core/ephemeris/vsop2013.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace orvex::py {

namespace {

using Provider = std::shared_ptr<const EphemerisProvider>;

// The provider is shared: a batch running with the lock released holds a
// reference of its own, so a Planet dropped meanwhile cannot take the
// provider with it.
struct PlanetRecord {
    // The provider is held through a pointer to const, so nothing reached through a Planet can
    // modify it.
    Provider provider;
};

// Declared ahead so that wrap and planet_reduce can reach the type before planet_spec is defined
// further down.
PyTypeObject* planet_type();

// The reference points into the record, so it is valid only while self keeps the record alive.
// That is why the batch paths copy the shared_ptr instead of using this.
const EphemerisProvider& provider_of(PyObject* self) { return *record<PlanetRecord>(self).provider; }

// A new Planet owning a freshly built provider, or the construction error.
template <class P>
PyObject* wrap(Result<P>&& built) {
    // A failed build raises the carried error and returns null without creating any Planet.
    if (!built.ok()) return raise(built.take_error());
    // The built value is moved into a heap provider of const P and then stored through the
    // base-class pointer. That is what lets planet_reduce recover the concrete kind with
    // dynamic_cast.
    Provider provider = std::make_shared<const P>(std::move(built).value());
    return new_instance(planet_type(), PlanetRecord{std::move(provider)});
}

// `representation="classical_true"`, parsed once every argument is converted.
using RepresentationText = StrOr<"classical_true">;

// The representation text, parsed.
bool parse(std::string_view text, ElementRepresentation& out) {
    // An empty result means the text named no known representation. It becomes a ValueError with
    // the shared REPRESENTATION_ERROR message.
    const auto parsed = parse_representation(text);
    if (!parsed) {
        PyErr_SetString(PyExc_ValueError, REPRESENTATION_ERROR);
        return false;
    }
    // `out` is written only on success, so callers must not read it after false.
    out = *parsed;
    return true;
}

// Static methods.

PyObject* vsop2013(std::string_view name, FloatOr<1e-5> threshold) {
    return wrap(Vsop2013Planet::create(name, threshold.value));
}

// The block is part of the module image: always available.
PyObject* vsop2013_available(PyObject*) { return to_py(true); }

PyObject* vsop2013_minimum_threshold(PyObject*) { return to_py(VSOP2013_MINIMUM_THRESHOLD); }

// An optional body constant: None or omitted leaves it absent.
PyObject* jpl_low_precision(std::string_view name, std::optional<double> safe_radius) {
    // Whether safe_radius is present or not, it is passed through unchanged as std::optional.
    return wrap(JplLowPrecisionPlanet::create(name, safe_radius));
}

PyObject* str_of(std::string_view text) {
    // The length is passed explicitly because a string_view need not be null-terminated.
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// A new list of str, one per name (the providers' lists of supported bodies).
PyObject* str_list(std::span<const std::string_view> names) { return list_map(names, str_of); }

PyObject* vsop2013_supported_bodies(PyObject*) { return str_list(VSOP2013_SUPPORTED_BODIES); }

PyObject* jpl_supported_bodies(PyObject*) { return str_list(JPL_SUPPORTED_BODIES); }

// keplerian_from_state and keplerian_from_classical: the same parameters,
// six numbers read as a state or as classical elements. The planet holds its
// reference epoch in microseconds: an instant goes in as it is, a day count
// is truncated to the microsecond.
template <auto FromDays, auto FromEpoch>
PyObject* keplerian(const EpochLike& reference_epoch, const std::vector<double>& values, double central_mu,
                    StrOr<"Unknown"> name, std::optional<double> body_mu, std::optional<double> radius,
                    std::optional<double> safe_radius) {
    // The three optional constants are bundled once, and both branches hand the same bundle to the
    // factory.
    const OptionalBodyConstants constants{body_mu, radius, safe_radius};
    // The instant is checked first, so an epoch given as an instant goes to the microsecond
    // factory and never passes through a day count.
    if (reference_epoch.instant) {
        return wrap(FromEpoch(*reference_epoch.instant, values, central_mu, std::string(name.value), constants));
    }
    return wrap(FromDays(reference_epoch.days, values, central_mu, std::string(name.value), constants));
}

// A Keplerian planet from its record's own fields (the form it pickles as):
// its reference epoch in microseconds (the day-count form reaches only some of
// them), and its reference state, which a planet made from elements holds in
// their place.
PyObject* keplerian_from_record(std::int64_t reference_epoch_microseconds, const std::vector<double>& state,
                                double central_mu, std::string_view name, std::optional<double> body_mu,
                                std::optional<double> radius, std::optional<double> safe_radius) {
    // The epoch and the state are always taken in their exact stored form. So a planet first built
    // from days or from classical elements unpickles through this one path to the same reference
    // state.
    return wrap(KeplerianPlanet::from_epoch_state(Epoch{reference_epoch_microseconds}, state, central_mu,
                                                  std::string(name),
                                                  OptionalBodyConstants{body_mu, radius, safe_radius}));
}

// Pickling: each kind of planet as the factory call that rebuilds its
// provider bit for bit.
PyObject* planet_reduce(PyObject* self) {
    // The provider's own constants fill the optional arguments, so the rebuilt planet receives the
    // same ones.
    const EphemerisProvider& provider = provider_of(self);
    const BodyConstants constants = provider.body_constants();
    PyTypeObject* type = planet_type();
    // The casts are tried in order and the first match decides. Each kind records only what its
    // factory takes: JPL keeps its body name and safe_radius, and VSOP2013 keeps its body name and
    // threshold.
    if (const auto* jpl = dynamic_cast<const JplLowPrecisionPlanet*>(&provider)) {
        return reduce_to(type, "jpl_low_precision",
                         tuple_of({str_of(jpl->body()), optional_to_py(constants.safe_radius)}));
    }
    if (const auto* vsop = dynamic_cast<const Vsop2013Planet*>(&provider)) {
        return reduce_to(type, "vsop2013", tuple_of({str_of(vsop->body()), to_py(vsop->threshold())}));
    }
    // The factory names passed to reduce_to must match the names registered in planet_methods, or
    // unpickling cannot find them.
    if (const auto* kepler = dynamic_cast<const KeplerianPlanet*>(&provider)) {
        return reduce_to(type, "_keplerian_from_record",
                         tuple_of({to_py(kepler->reference_epoch().microseconds_since_mjd2000),
                                   to_py(kepler->reference_state()), optional_to_py(constants.central_mu),
                                   to_py(kepler->name()), optional_to_py(constants.body_mu),
                                   optional_to_py(constants.radius), optional_to_py(constants.safe_radius)}));
    }
    // Reached only for a provider that none of the three casts matched, and reported as an
    // InternalFault instead of a Python error.
    throw InternalFault("a planet of unknown kind");
}

// Single-epoch methods; the lock is held throughout. The providers work
// from the day count: an instant is evaluated at its Epoch's mjd2000.

template <auto Operation>
PyObject* at_epoch(Call& call, const EpochLike& epoch) {
    // The member pointer Operation is called with the epoch's day count, and ret converts the
    // result. So one template serves both state and acceleration.
    return ret((provider_of(call.self()).*Operation)(epoch.days));
}

PyObject* elements(Call& call, const EpochLike& epoch, RepresentationText text) {
    ElementRepresentation representation;
    if (!parse(text.value, representation)) return nullptr;
    return ret(provider_of(call.self()).elements(epoch.days, representation));
}

PyObject* period(Call& call, const EpochLike& epoch) {
    // The successful value is an optional period, and an absent one becomes None.
    auto result = provider_of(call.self()).period(epoch.days);
    if (!result.ok()) return raise(result.take_error());
    return optional_to_py(*result);
}

// Acceleration is tried at day 0.0 and only its success is reported; the computed value is thrown
// away.
PyObject* has_acceleration(PyObject* self) { return to_py(provider_of(self).acceleration(0.0).ok()); }

// Batch methods: the epochs are copied (in index order, any strides) with
// the lock held, then the provider runs with it released.

// Runs `f(provider)` with the lock released, on a provider reference of its
// own that is dropped before the lock is taken back.
template <class F>
auto without_gil_on_provider(PyObject* self, F&& f) {
    // The shared_ptr is copied while the lock is still held, so the change to the reference count
    // happens under it.
    Provider provider = record<PlanetRecord>(self).provider;
    return without_gil([&] {
        // `f` reaches the provider only through this local reference, never through self's record,
        // which may be released meanwhile.
        auto result = f(*provider);
        // If the Planet was dropped during the batch, this is the last reference. The provider's
        // destructor then runs here, with the lock still released.
        provider.reset();
        return result;
    });
}

template <class R>
PyObject* rows_result(R&& result) {
    // An error result is raised. Otherwise the rows are moved into a NumPy array by rows_to_array.
    if (!result.ok()) return raise(result.take_error());
    return rows_to_array(std::move(result).value());
}

// states and acceleration_batch.
template <auto Operation>
PyObject* rows_batch(Call& call, const EpochsLike& epoch_array, std::uint64_t workers) {
    // The day counts are copied into a vector owned by this frame before the lock is released, so
    // the lambda never reads Python objects.
    const std::vector<double> epochs = epoch_array.days(workers);
    return rows_result(without_gil_on_provider(call.self(), [&](const EphemerisProvider& p) {
        return (p.*Operation)(epochs, workers);
    }));
}

PyObject* elements_batch(Call& call, const EpochsLike& epoch_array, RepresentationText text,
                         std::uint64_t workers) {
    const std::vector<double> epochs = epoch_array.days(workers);
    ElementRepresentation representation;
    // A bad representation raises its ValueError while the lock is still held, before any work
    // runs without it.
    if (!parse(text.value, representation)) return nullptr;
    return rows_result(without_gil_on_provider(call.self(), [&](const EphemerisProvider& p) {
        return p.elements_batch(epochs, representation, workers);
    }));
}

PyObject* period_batch(Call& call, const EpochsLike& epoch_array, std::uint64_t workers) {
    const std::vector<double> epochs = epoch_array.days(workers);
    auto result = without_gil_on_provider(
        call.self(), [&](const EphemerisProvider& p) { return p.period_batch(epochs, workers); });
    // The periods come back as a plain list rather than an array, because each entry can be
    // absent. optional_to_py turns those entries into None.
    if (!result.ok()) return raise(result.take_error());
    return list_map(*result, optional_to_py);
}

// Attributes.

PyObject* name(PyObject* self) { return to_py(provider_of(self).name()); }

template <std::optional<double> BodyConstants::*Field>
PyObject* constant(PyObject* self) {
    // One template reads any optional field through its member pointer. For example,
    // constant<&BodyConstants::radius> returns radius, or None when it is absent.
    return optional_to_py(provider_of(self).body_constants().*Field);
}

constexpr FnSpec planet_vsop2013_spec{
    "vsop2013",
    doc::planet_vsop2013,
    typed_body<vsop2013, "Planet">,
    "Planet"};

constexpr NoArgSpec planet_vsop2013_available_spec{
    "vsop2013_available",
    doc::planet_vsop2013_available,
    typed_body<vsop2013_available, "bool">};

constexpr NoArgSpec planet_vsop2013_minimum_threshold_spec{
    "vsop2013_minimum_threshold",
    doc::planet_vsop2013_minimum_threshold,
    typed_body<vsop2013_minimum_threshold, "float">};

constexpr NoArgSpec planet_vsop2013_supported_bodies_spec{
    "vsop2013_supported_bodies",
    doc::planet_vsop2013_supported_bodies,
    typed_body<vsop2013_supported_bodies, "list[str]">};

constexpr FnSpec planet_jpl_low_precision_spec{
    "jpl_low_precision",
    doc::planet_jpl_low_precision,
    typed_body<jpl_low_precision, "Planet">,
    "Planet"};

constexpr NoArgSpec planet_jpl_supported_bodies_spec{
    "jpl_supported_bodies",
    doc::planet_jpl_supported_bodies,
    typed_body<jpl_supported_bodies, "list[str]">};

constexpr FnSpec planet_keplerian_from_state_spec{
    "keplerian_from_state",
    doc::planet_keplerian_from_state,
    typed_body<keplerian<&KeplerianPlanet::from_state, &KeplerianPlanet::from_epoch_state>, "Planet">,
    "Planet"};

constexpr FnSpec planet_keplerian_from_classical_spec{
    "keplerian_from_classical",
    doc::planet_keplerian_from_classical,
    typed_body<keplerian<&KeplerianPlanet::from_classical, &KeplerianPlanet::from_epoch_classical>, "Planet">,
    "Planet"};

// This is registered like the public factories because planet_reduce names it as the rebuild call
// for Keplerian planets. It stays outside the documented surface by its underscore.
constexpr FnSpec planet_keplerian_from_record_spec{
    "_keplerian_from_record",
    "_keplerian_from_record(reference_epoch_microseconds, state, central_mu, name, body_mu=None, radius=None, safe_radius=None)\n"
    "--\n"
    "\n"
    "Rebuild a Keplerian planet from its reference epoch in microseconds since\n"
    "MJD2000 and its reference state (the form it pickles as).",
    typed_body<keplerian_from_record, "Planet">,
    "Planet"};

constexpr FnSpec planet_state_spec{
    "state",
    doc::planet_state,
    typed_body<at_epoch<&EphemerisProvider::state>, "list[float]">,
    "Planet"};

constexpr FnSpec planet_states_spec{
    "states",
    doc::planet_states,
    typed_body<rows_batch<&EphemerisProvider::states>, "NDArray[np.float64]">,
    "Planet"};

constexpr FnSpec planet_acceleration_batch_spec{
    "acceleration_batch",
    doc::planet_acceleration_batch,
    typed_body<rows_batch<&EphemerisProvider::acceleration_batch>, "NDArray[np.float64]">,
    "Planet"};

constexpr FnSpec planet_elements_batch_spec{
    "elements_batch",
    doc::planet_elements_batch,
    typed_body<elements_batch, "NDArray[np.float64]">,
    "Planet"};

constexpr FnSpec planet_period_batch_spec{
    "period_batch",
    doc::planet_period_batch,
    typed_body<period_batch, "list[float]">,
    "Planet"};

constexpr FnSpec planet_acceleration_spec{
    "acceleration",
    doc::planet_acceleration,
    typed_body<at_epoch<&EphemerisProvider::acceleration>, "list[float]">,
    "Planet"};

constexpr FnSpec planet_elements_spec{
    "elements",
    doc::planet_elements,
    typed_body<elements, "list[float]">,
    "Planet"};

constexpr FnSpec planet_period_spec{
    "period",
    doc::planet_period,
    typed_body<period, "float">,
    "Planet"};

constexpr PropertySpec planet_name_spec{"name", doc::planet_name, typed_body<name, "str">};

constexpr PropertySpec planet_central_mu_spec{
    "central_mu", doc::planet_central_mu, typed_body<constant<&BodyConstants::central_mu>, "float | None">};

constexpr PropertySpec planet_body_mu_spec{
    "body_mu", doc::planet_body_mu, typed_body<constant<&BodyConstants::body_mu>, "float | None">};

constexpr PropertySpec planet_radius_spec{
    "radius", doc::planet_radius, typed_body<constant<&BodyConstants::radius>, "float | None">};

constexpr PropertySpec planet_safe_radius_spec{
    "safe_radius", doc::planet_safe_radius, typed_body<constant<&BodyConstants::safe_radius>, "float | None">};

constexpr NoArgSpec planet_has_acceleration_spec{
    "has_acceleration",
    doc::planet_has_acceleration,
    typed_body<has_acceleration, "bool">};

// The table must end with the null sentinel. Every name that planet_reduce passes to reduce_to
// must appear here.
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
    method_def<planet_keplerian_from_record_spec>(FLAGS_FUNCTION),
    method_def<reduce_spec<planet_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<PlanetRecord>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<PlanetRecord>>(FLAGS_METHOD),
    {nullptr, nullptr, 0, nullptr},
};

// This getset table likewise ends with a null sentinel.
PyGetSetDef planet_properties[] = {
    property_def<planet_name_spec>(),
    property_def<planet_central_mu_spec>(),
    property_def<planet_body_mu_spec>(),
    property_def<planet_radius_spec>(),
    property_def<planet_safe_radius_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Both the instance size and the deallocator are derived from PlanetRecord, so the record, and
// with it its share of the provider, is destroyed with the Python object.
const ClassSpec planet_spec{
    "Planet", nullptr, doc::planet_class, instance_size<PlanetRecord>(), dealloc_instance<PlanetRecord>,
    planet_methods, planet_properties, {}, {},
};

// Holds the Planet type once it has been built from planet_spec.
TypeCell planet_cell;

// The methods in this file obtain the type through get_or_fault rather than plain get.
PyTypeObject* planet_type() { return planet_cell.get_or_fault(planet_spec); }

}  // namespace

// Built from the same spec and cell as planet_type, but through plain get.
PyTypeObject* planet_type_object() { return planet_cell.get(planet_spec); }

}  // namespace orvex::py
