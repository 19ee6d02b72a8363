// The low-thrust leg classes.
#include "bind/bodies.hpp"
#include "bind/numpy_bridge.hpp"
#include "bind/pickle.hpp"
#include "bind/types.hpp"
#include "classes.hpp"
#include "docs/legs.hpp"

#include "core/leg/sims_flanagan.hpp"
#include "core/leg/zoh.hpp"
#include "core/leg/zoh_jacobian.hpp"
#include "core/memory.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvex::py {

namespace {

// These are declared ahead because the batch templates and argument types below take them as
// template arguments, while their definitions need the class specs at the end of the file.
PyTypeObject* sims_flanagan_leg_type();
PyTypeObject* sims_flanagan_alpha_leg_type();
PyTypeObject* zoh_leg_type();

// These are arrays with linkage so they can be template arguments of sequence_of and LegList. Each
// name appears both in a Python type string and in the error for an item of the wrong class.
constexpr char SIMS_FLANAGAN_LEG[] = "SimsFlanaganLeg";
constexpr char SIMS_FLANAGAN_ALPHA_LEG[] = "SimsFlanaganAlphaLeg";
constexpr char ZOH_LEG[] = "ZohLeg";

// Batches over legs (shared by every leg class).

// The `legs` argument of a batch: a sequence (not a str) of instances of one
// leg class. An instance never changes after construction, so the cases read
// the records in place, copying nothing: the references held here keep the
// instances alive until the call returns.
template <class Leg>
class HeldLegs {
public:
    // The count equals the number of items accepted by convert, and indices 0 to size()-1 are the
    // batch indices.
    std::size_t size() const { return objects_.size(); }
    // Reads no Python state: safe on a pool thread.
    const Leg& operator[](std::size_t i) const { return record<Leg>(objects_[i].get()); }
    // convert clears first, so a reused LegList never keeps legs from an earlier conversion.
    void clear() { objects_.clear(); }
    void reserve(std::size_t n) { objects_.reserve(n); }
    // Ref::borrow takes a reference of its own to the item. That reference, not the caller's
    // sequence, keeps the instance alive until the HeldLegs is destroyed.
    void hold(PyObject* leg) { objects_.push_back(Ref::borrow(leg)); }

    // This is a minimal forward iterator so a range-for can walk the records. Comparison looks
    // only at the index, so only iterators of the same HeldLegs may be compared.
    class Iterator {
    public:
        Iterator(const HeldLegs& legs, std::size_t i) : legs_(&legs), i_(i) {}
        const Leg& operator*() const { return (*legs_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        const HeldLegs* legs_;
        std::size_t i_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

private:
    // There is one owned reference per leg, in input order.
    std::vector<Ref> objects_;
};

// "Sequence[<Name>]", the Python type of a list of legs of the class Name.
template <const char* Name>
constexpr auto sequence_of = [] {
    // The string is built at compile time. For "ZohLeg", open has 9 characters and name has 6, so
    // the array has 17 slots: 15 letters, ']' at index 15, and a zero at index 16 left by the
    // value-initialisation. That zero is what makes data() a C string.
    constexpr std::string_view open = "Sequence[", name = Name;
    std::array<char, open.size() + name.size() + 2> out{};
    std::size_t at = 0;
    for (char c : open) out[at++] = c;
    for (char c : name) out[at++] = c;
    out[at] = ']';
    return out;
}();

// Carries the Python type string shown for this argument next to the held legs. Type and Name are
// read only by convert.
template <class Leg, PyTypeObject* (*Type)(), const char* Name>
struct LegList {
    static constexpr const char* python_type = sequence_of<Name>.data();
    HeldLegs<Leg> legs;
};

// Items are checked one at a time. The first one that is not an instance of the class raises an
// error naming Name and stops the walk with false, leaving the legs held so far. Space is reserved
// only for exact lists and tuples, whose length is known up front; other sequences grow the vector
// as they go.
template <class Leg, PyTypeObject* (*Type)(), const char* Name>
bool convert(PyObject* o, LegList<Leg, Type, Name>& out) {
    PyTypeObject* type = Type();
    out.legs.clear();
    if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) out.legs.reserve(static_cast<std::size_t>(Py_SIZE(o)));
    return for_each_sequence_item(o, [&](PyObject* x) {
        if (!is_instance(x, type)) {
            raise_not_instance(x, Name);
            return false;
        }
        out.legs.hold(x);
        return true;
    });
}

// The value of an operation that returns a Result<T> or, when it cannot
// fail, a plain T.
template <class R>
struct ValueOf {
    using type = R;
};
// Unwraps Result<T>, so run_leg_batch can name one value type whether or not the operation can
// fail.
template <class T>
struct ValueOf<Result<T>> {
    using type = T;
};

// `op` on every leg under the batch rule with the lock released; the list of
// ToPy of every result, in input order, is built while the pool computes.
template <auto ToPy, class Leg, class Op>
PyObject* run_leg_batch(const HeldLegs<Leg>& legs, std::uint64_t workers, Op&& op) {
    using Value = typename ValueOf<std::remove_cvref_t<std::invoke_result_t<Op&, const Leg&>>>::type;
    // The index lambda reads the record through operator[] only, which touches no Python state.
    // Creating Python objects is kept in the second lambda, apart from the computation. A plain
    // value returned by op converts into Result<Value>, so infallible operations fit the same
    // lambda.
    return object_list_batch<Value>(
        legs.size(), workers, [&](std::size_t i) -> Result<Value> { return op(legs[i]); },
        [](const Value& value) { return ToPy(value); });
}

// name_batch(legs, workers=0): Op on every leg.
template <class Leg, PyTypeObject* (*Type)(), const char* Name, auto Op, auto ToPy>
PyObject* leg_list_batch(const LegList<Leg, Type, Name>& list, std::uint64_t workers) {
    // Op is a template argument, so the lambda captures nothing. Each combination of class,
    // operation and converter gives its own batch entry.
    return run_leg_batch<ToPy>(list.legs, workers, [](const Leg& leg) { return Op(leg); });
}

// Sims-Flanagan legs.

// Constructor arguments.
struct LegArguments {
    // This must have exactly 6 entries. The mass is passed apart and becomes the seventh value of
    // the endpoint.
    std::vector<double> departure_state;
    double departure_mass = 0.0;
    std::vector<std::vector<double>> throttles;
    std::vector<double> durations;  // segment_durations or time_weights
    std::vector<double> arrival_state;
    double arrival_mass = 0.0;
    double time_of_flight = 0.0;
    double maximum_thrust = 0.0;
    double exhaust_velocity = 0.0;
    double mu = 0.0;
    // This matches the default of the Python cut argument (Cut below). The constructors always
    // fill it from the caller's value.
    double cut = 0.5;
};

// The arguments after the checks the constructors make before the core's.
struct LegInputs {
    // The endpoints hold the six state values followed by the mass.
    LegEndpoint departure;
    std::vector<Vector3> throttles;
    LegEndpoint arrival;
};

// The length is checked before the values, so a state of 5 entries reports length_error(name, 6,
// 5) without running the endpoint validation. The mass lands at index 6, which
// sims_flanagan_reduce reads back as departure[6].
Result<LegEndpoint> endpoint(const std::vector<double>& state, double mass, std::string_view name) {
    if (state.size() != 6) return length_error(name, 6, state.size());
    LegEndpoint out{state[0], state[1], state[2], state[3], state[4], state[5], mass};
    ORVEX_CHECK(validate_leg_endpoint(out));
    return out;
}

// Rows of W values each (Sims-Flanagan throttles: 3, ZOH controls: 4 or 2);
// the first row of another width fails, named "{name}[i]".
template <std::size_t W>
Result<std::vector<std::array<double, W>>> fixed_rows(const std::vector<std::vector<double>>& rows,
                                                      std::string_view name) {
    // At a failing row, out.size() equals that row's index, because every earlier row was pushed.
    // A third row of 2 values is therefore reported as "throttles[2]", expected 3, got 2. The
    // width check runs before fixed_row so the message carries the index; fixed_row itself gets
    // only the bare name.
    std::vector<std::array<double, W>> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.size() != W) return length_error(std::string(name) + "[" + std::to_string(out.size()) + "]", W, row.size());
        ORVEX_TRY(auto fixed, fixed_row<W>(row, name));
        out.push_back(fixed);
    }
    return out;
}

// Departure, throttle widths, arrival, then the parameters: the order a
// caller meets before the core constructor's own checks.
Result<LegInputs> check_leg_arguments(const LegArguments& a) {
    // Each ORVEX_TRY returns at the first failure, so only one error is reported: a bad departure
    // state hides a bad throttle row or arrival state.
    ORVEX_TRY(const LegEndpoint departure, endpoint(a.departure_state, a.departure_mass, "departure_state"));
    ORVEX_TRY(std::vector<Vector3> throttles, fixed_rows<3>(a.throttles, "throttles"));
    ORVEX_TRY(const LegEndpoint arrival, endpoint(a.arrival_state, a.arrival_mass, "arrival_state"));
    // The scalar parameters are checked only after all three arrays. A call with both a bad array
    // and a bad mu therefore reports the array.
    ORVEX_CHECK(validate_leg_parameters(a.time_of_flight, a.maximum_thrust, a.exhaust_velocity, a.mu, a.cut));
    // a.durations is not read here; alpha_leg hands it to Make on its own.
    return LegInputs{departure, std::move(throttles), arrival};
}

// A failed core construction becomes a raised exception. On success, the record is moved into a
// new instance of `type`.
template <class Leg>
PyObject* wrap(PyTypeObject* type, Result<Leg>&& built) {
    if (!built.ok()) return raise(built.take_error());
    return new_instance(type, std::move(built).value());
}

// cut=0.5
using Cut = FloatOr<0.5>;

PyObject* sims_flanagan_leg_new(PyTypeObject* subtype, std::vector<double> departure_state, double departure_mass,
                                std::vector<std::vector<double>> throttles, std::vector<double> arrival_state,
                                double arrival_mass, double time_of_flight, double maximum_thrust,
                                double exhaust_velocity, double mu, Cut cut) {
    // The empty braces fill the durations slot, which this class does not take.
    const LegArguments a{std::move(departure_state), departure_mass, std::move(throttles), {},
                         std::move(arrival_state),   arrival_mass,   time_of_flight,       maximum_thrust,
                         exhaust_velocity,           mu,             cut.value};
    // These checks run before SimsFlanaganLeg::create, which applies its own checks afterwards.
    auto in = check_leg_arguments(a);
    if (!in.ok()) return raise(in.take_error());
    return wrap(subtype, SimsFlanaganLeg::create(in->departure, std::move(in->throttles), in->arrival,
                                                 a.time_of_flight, a.maximum_thrust,
                                                 a.exhaust_velocity, a.mu, a.cut));
}

// The alpha leg's constructor and from_time_weights: `Make` turns the
// durations (or weights) into the record.
template <auto Make>
PyObject* alpha_leg(PyTypeObject* type, LegArguments&& a) {
    // `a` is taken as an rvalue so the durations can be moved into Make after the checks, which
    // only read it.
    auto in = check_leg_arguments(a);
    if (!in.ok()) return raise(in.take_error());
    return wrap(type, Make(in->departure, std::move(in->throttles), std::move(a.durations), in->arrival,
                           a.time_of_flight, a.maximum_thrust, a.exhaust_velocity, a.mu, a.cut));
}

PyObject* sims_flanagan_alpha_leg_new(PyTypeObject* subtype, std::vector<double> departure_state,
                                      double departure_mass, std::vector<std::vector<double>> throttles,
                                      std::vector<double> segment_durations, std::vector<double> arrival_state,
                                      double arrival_mass, double time_of_flight, double maximum_thrust,
                                      double exhaust_velocity, double mu, Cut cut) {
    // The type comes from __new__. The subtype is passed through unchanged.
    return alpha_leg<&SimsFlanaganAlphaLeg::create>(
        subtype, {std::move(departure_state), departure_mass, std::move(throttles), std::move(segment_durations),
                  std::move(arrival_state), arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu,
                  cut.value});
}

// This is registered as a function on the alpha class, so it receives no type and always builds
// the alpha class itself. The weights fill the durations slot and are handed to
// SimsFlanaganAlphaLeg::from_time_weights.
PyObject* from_time_weights(std::vector<double> departure_state, double departure_mass,
                            std::vector<std::vector<double>> throttles, std::vector<double> time_weights,
                            std::vector<double> arrival_state, double arrival_mass, double time_of_flight,
                            double maximum_thrust, double exhaust_velocity, double mu, Cut cut) {
    return alpha_leg<&SimsFlanaganAlphaLeg::from_time_weights>(
        sims_flanagan_alpha_leg_type(),
        {std::move(departure_state), departure_mass, std::move(throttles), std::move(time_weights),
         std::move(arrival_state), arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut.value});
}

// Results.

PyObject* mass_state_to_py(const MassState& v) { return to_py(v); }

// The result is rows by 3·rows: with j.rows equal to 4, the values form a 4 by 12 matrix.
PyObject* throttle_jacobian_to_py(const ThrottleJacobian& j) {
    return matrix_to_py(j.values.data(), j.rows, 3 * j.rows);
}

// This returns three blocks in a tuple. Departure and arrival are each 7 by 7, matching the seven
// values of an endpoint. The controls block is 7 by control_columns().
PyObject* mismatch_jacobian_to_py(const SimsFlanaganJacobian& j) {
    return tuple_of({matrix_to_py(j.departure.data(), 7, 7), matrix_to_py(j.arrival.data(), 7, 7),
                     matrix_to_py(j.controls.data(), 7, j.control_columns())});
}

// Operations on one record; the throttle ones read only the throttles and
// serve both classes.
constexpr auto leg_mismatch = [](const auto& leg) { return mismatch_constraints(leg); };
// This takes only the fixed-duration record, so it is called through fixed_leg_method and never
// through on_leg. The alpha class registers no mismatch_jacobian.
constexpr auto leg_mismatch_jacobian = [](const SimsFlanaganLeg& leg) { return mismatch_jacobian(leg); };
// Both throttle operations are generic lambdas, so they compile for either record.
constexpr auto leg_throttle_constraints = [](const auto& leg) {
    return sims_flanagan_throttle_constraints(leg.throttles);
};
constexpr auto leg_throttle_jacobian = [](const auto& leg) {
    return sims_flanagan_throttle_jacobian(leg.throttles);
};

// The members both classes share run on whichever record `self` holds
// (neither class can be subclassed, so the exact type decides).
template <class F>
decltype(auto) on_leg(PyObject* self, F&& f) {
    // Any object whose exact type is not the alpha class is read as a SimsFlanaganLeg, so these
    // members must be bound only to the two Sims-Flanagan classes. Both calls must return the same
    // type for decltype(auto) to deduce one.
    if (Py_TYPE(self) == sims_flanagan_alpha_leg_type()) return f(record<SimsFlanaganAlphaLeg>(self));
    return f(record<SimsFlanaganLeg>(self));
}

// Single-leg methods, with the lock held.
template <auto ToPy, class R>
PyObject* result_to_py(R&& result) {
    // The requires-expression picks the branch at compile time. Operations returning a Result
    // raise their error; plain values go straight to ToPy.
    if constexpr (requires { result.ok(); }) {
        if (!result.ok()) return raise(result.take_error());
        return ToPy(*result);
    } else {
        return ToPy(result);
    }
}

template <auto Op, auto ToPy>
PyObject* leg_method(PyObject* self) {
    // The generic lambda is instantiated for both records, so Op must accept both of them.
    return on_leg(self, [](const auto& leg) { return result_to_py<ToPy>(Op(leg)); });
}

template <auto Op, auto ToPy>
PyObject* fixed_leg_method(PyObject* self) {
    // This reads the record as SimsFlanaganLeg without the type test of on_leg. Only the
    // fixed-duration class registers methods built on it.
    return result_to_py<ToPy>(Op(record<SimsFlanaganLeg>(self)));
}

PyObject* vector_to_py(const std::vector<double>& v) { return to_py(v); }

PyObject* segment_count(PyObject* self) {
    // The segment count is the number of throttle rows, one per segment.
    return on_leg(self, [](const auto& leg) { return to_py(static_cast<std::uint64_t>(leg.throttles.size())); });
}
PyObject* forward_count(PyObject* self) {
    return on_leg(self, [](const auto& leg) { return to_py(leg.forward_segment_count); });
}
PyObject* backward_count(PyObject* self) {
    return on_leg(self, [](const auto& leg) {
        // The backward segments are those after the forward ones. For example, 10 throttles with
        // forward_segment_count 6 give 4.
        return to_py(static_cast<std::uint64_t>(leg.throttles.size() - leg.forward_segment_count));
    });
}
PyObject* cut(PyObject* self) {
    return on_leg(self, [](const auto& leg) { return to_py(leg.cut); });
}
PyObject* time_of_flight(PyObject* self) {
    return on_leg(self, [](const auto& leg) { return to_py(leg.parameters.time_of_flight); });
}
// This reads the record without on_leg, because only the alpha class registers this property.
PyObject* segment_durations(PyObject* self) { return to_py(record<SimsFlanaganAlphaLeg>(self).segment_durations); }

// Pickling: the constructor's arguments, in its order (the alpha leg's
// durations after the throttles).
PyObject* sims_flanagan_reduce(PyObject* self) {
    // Builds the argument tuple for the constructor of self's class. Each endpoint is split back
    // into its six state values and the mass at index 6. For the alpha record, segment_durations
    // goes right after the throttles, as sims_flanagan_alpha_leg_new expects.
    return on_leg(self, [self](const auto& leg) {
        PyObject* departure = list_from(leg.departure.data(), 6);
        PyObject* departure_mass = to_py(leg.departure[6]);
        PyObject* throttles = list_map(leg.throttles, [](const Vector3& u) { return to_py(u); });
        PyObject* arrival = list_from(leg.arrival.data(), 6);
        PyObject* arrival_mass = to_py(leg.arrival[6]);
        const LegParameters& p = leg.parameters;
        PyObject* args = nullptr;
        // The branch is chosen at compile time by whether the record has a segment_durations
        // member, which is what separates the alpha record from the fixed one here.
        if constexpr (requires { leg.segment_durations; }) {
            args = tuple_of({departure, departure_mass, throttles, to_py(leg.segment_durations), arrival, arrival_mass,
                             to_py(p.time_of_flight), to_py(p.maximum_thrust), to_py(p.exhaust_velocity),
                             to_py(p.mu), to_py(leg.cut)});
        } else {
            args = tuple_of({departure, departure_mass, throttles, arrival, arrival_mass, to_py(p.time_of_flight),
                             to_py(p.maximum_thrust), to_py(p.exhaust_velocity), to_py(p.mu), to_py(leg.cut)});
        }
        // Py_TYPE(self) keeps the exact class, so an alpha leg is rebuilt through its own
        // constructor with its own argument order.
        return reduce_to(Py_TYPE(self), nullptr, args);
    });
}

// These aliases bind the leg class, its type accessor and its name once. Each batch spec then
// names only the operation, the converter and the Python result type.
template <auto Op, auto ToPy, FixedString Result>
constexpr BodyRef fixed_batch =
    typed_body<leg_list_batch<SimsFlanaganLeg, sims_flanagan_leg_type, SIMS_FLANAGAN_LEG, Op, ToPy>, Result>;
template <auto Op, auto ToPy, FixedString Result>
constexpr BodyRef alpha_batch = typed_body<
    leg_list_batch<SimsFlanaganAlphaLeg, sims_flanagan_alpha_leg_type, SIMS_FLANAGAN_ALPHA_LEG, Op, ToPy>, Result>;

// Zero-order-hold legs.

// The widths in argument order (initial state, rows, final state, constants),
// then the core construction.
template <ZohDynamicalModel M>
Result<ZohLeg> build_zoh_leg(const std::vector<double>& initial_state, const std::vector<std::vector<double>>& controls,
                             const std::vector<double>& final_state, std::vector<double> time_grid,
                             const std::vector<double>& constants, double cut, const IntegrationOptions& options) {
    // Every width comes from the model M: state_size for both ends, control_size for each control
    // row, and constant_count for the constants. The first mismatch in argument order is the one
    // returned, before zoh_leg_new runs its own checks.
    ORVEX_TRY(const auto initial, fixed_row<M::state_size>(initial_state, "initial_state"));
    ORVEX_TRY(auto rows, fixed_rows<M::control_size>(controls, "controls"));
    ORVEX_TRY(const auto final, fixed_row<M::state_size>(final_state, "final_state"));
    ORVEX_TRY(const auto fixed_constants, fixed_row<M::constant_count>(constants, "constants"));
    ORVEX_TRY(auto leg,
              zoh_leg_new<M>(initial, std::move(rows), final, std::move(time_grid), fixed_constants, options, cut));
    // The model-specific leg is wrapped in ZohLeg, which later answers model_index() and visit()
    // for the properties and pickling.
    return ZohLeg(std::move(leg));
}

PyObject* zoh_leg_new(PyTypeObject* subtype, ZohModelArg model, std::vector<double> initial_state,
                      std::vector<std::vector<double>> controls, std::vector<double> final_state,
                      std::vector<double> time_grid, std::vector<double> constants, Cut cut,
                      FloatOr<1e-12> relative_tolerance, FloatOr<1e-12> absolute_tolerance,
                      std::optional<double> maximum_step, std::optional<std::uint64_t> maximum_steps) {
    // The first member is always nullopt and the last always STANDARD_MAXIMUM_REJECTIONS. These
    // two are the same for every leg, which is why zoh_leg_reduce does not save them. A None
    // maximum_steps falls back to STANDARD_MAXIMUM_STEPS.
    const IntegrationOptions options{std::nullopt,
                                     maximum_step,
                                     relative_tolerance.value,
                                     absolute_tolerance.value,
                                     maximum_steps.value_or(STANDARD_MAXIMUM_STEPS),
                                     STANDARD_MAXIMUM_REJECTIONS};
    // The ZohModel variants follow ZohModels' order (enums.cpp).
    PyObject* out = nullptr;
    // visit maps the variant index to its model type M and calls the templated lambda with it. It
    // returns false when the index matches no model, leaving out null.
    const bool known = ZohModels::visit(static_cast<std::size_t>(model.variant), [&]<class M>() {
        out = wrap(subtype, build_zoh_leg<M>(initial_state, controls, final_state, std::move(time_grid), constants,
                                             cut.value, options));
    });
    // An index outside ZohModels is treated as an internal fault of the binding, thrown rather
    // than raised as a Python argument error.
    if (!known) throw InternalFault("unknown ZohModel variant");
    return out;
}

// Results.

// A branch: a list of segments, each a list of states, each a list of floats.
PyObject* branch_to_py(const std::vector<std::vector<double>>& segments, std::size_t dimension) {
    // Each segment is one flat vector of states. Its length divided by dimension gives the row
    // count; for example, 14 values with dimension 7 make a 2 by 7 matrix.
    return list_map(segments, [dimension](const std::vector<double>& states) {
        return matrix_to_py(states.data(), states.size() / dimension, dimension);
    });
}

PyObject* state_history_to_py(const ZohStateHistory& h) {
    // The forward branch comes first, then the backward one, matching the tuple type declared on
    // state_history.
    return tuple_of({branch_to_py(h.forward, h.dimension), branch_to_py(h.backward, h.dimension)});
}

// Each of the four blocks has d rows. initial and final are d by d, while controls and time_grid
// take their column counts from the record.
PyObject* zoh_mismatch_jacobian_to_py(const ZohMismatchJacobian& j) {
    const std::size_t d = j.dimension;
    return tuple_of({matrix_to_py(j.initial.data(), d, d), matrix_to_py(j.final.data(), d, d),
                     matrix_to_py(j.controls.data(), d, j.control_columns()),
                     matrix_to_py(j.time_grid.data(), d, j.time_columns())});
}

// Operations on one record.
constexpr auto zoh_mismatch = [](const ZohLeg& leg) { return zoh_leg_mismatch_constraints(leg); };
constexpr auto zoh_mismatch_jacobian = [](const ZohLeg& leg) { return zoh_leg_mismatch_jacobian(leg); };

// A method that integrates: the leg is copied, and the lock released while
// the copy is worked on.
template <class Op>
auto on_zoh_leg_copy(PyObject* self, Op&& op) {
    // The copy is made while the lock is held. The released section then reads no Python object,
    // only the copy.
    std::optional<ZohLeg> copy(record<ZohLeg>(self));
    return without_gil([&] {
        auto r = op(*copy);
        // The copy is destroyed inside the released section, so freeing its memory also happens
        // without the lock. std::optional is what makes this early reset possible.
        copy.reset();
        return r;
    });
}

template <auto Op, auto ToPy>
PyObject* zoh_leg_method(PyObject* self) {
    // Op may return a Result or a plain value. The converter runs once without_gil has returned,
    // with the lock held again.
    return result_to_py<ToPy>(on_zoh_leg_copy(self, Op));
}

// The bytes a history takes once built: the core's buffer, and for each
// state its row list (object with the collector's header), the row's item
// pointers, its float objects and its slot in the segment list, each in the
// block the object allocator gives it (small requests rounded up to 16
// bytes; a float's 24 take 32). Components that are exactly +0.0 share one
// float and take less; the segment lists and the tuple come on top.
std::uint64_t state_history_bytes(const ZohStateHistorySize& size) {
#ifdef Py_GIL_DISABLED
    constexpr std::uint64_t collector_header = 0;
#else
    constexpr std::uint64_t collector_header = 2 * sizeof(PyObject*);
#endif
    // Requests above 512 bytes are counted as they are. Smaller ones round up to a multiple of 16:
    // 24 becomes 32, 56 becomes 64, and 512 stays 512.
    constexpr auto block = [](std::uint64_t bytes) { return bytes > 512 ? bytes : (bytes + 15) / 16 * 16; };
    const std::uint64_t per_state = block(collector_header + sizeof(PyListObject)) +
                                    block(size.dimension * sizeof(PyObject*)) +
                                    size.dimension * block(sizeof(PyFloatObject)) + sizeof(PyObject*);
    // Saturating arithmetic turns a huge state count into the maximum value. Without it, the total
    // could wrap round to a small number that passes the memory check.
    return saturating_add(size.buffer_bytes, saturating_mul(size.states, per_state));
}

// Histories that cannot fit in the machine are refused before any
// integration: MemoryError, and false.
bool state_histories_fit(std::uint64_t bytes) {
    // The bound is the machine's total physical memory. A request exactly equal to it still
    // passes.
    const std::uint64_t physical = physical_memory_bytes();
    if (bytes <= physical) return true;
    // This sets the exception and returns false; callers then return null so Python sees the
    // MemoryError.
    PyErr_Format(PyExc_MemoryError,
                 "the sampled states need at least %llu bytes, more than the machine's %llu bytes of physical memory",
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(physical));
    return false;
}

// samples_per_segment=2
using Samples = CountOr<2>;

PyObject* zoh_leg_state_history(Call& call, Samples samples_per_segment) {
    // The size is estimated from the record before any copy or integration, so an oversized
    // request fails at once with MemoryError. Only then is the leg copied and integrated with the
    // lock released.
    const std::uint64_t samples = samples_per_segment.value;
    if (!state_histories_fit(state_history_bytes(zoh_leg_state_history_size(record<ZohLeg>(call.self()), samples)))) {
        return nullptr;
    }
    return result_to_py<state_history_to_py>(
        on_zoh_leg_copy(call.self(), [samples](const ZohLeg& leg) { return zoh_leg_state_history(leg, samples); }));
}

template <auto Op, auto ToPy, FixedString Result>
constexpr BodyRef zoh_batch = typed_body<leg_list_batch<ZohLeg, zoh_leg_type, ZOH_LEG, Op, ToPy>, Result>;

// The worker count is checked before the size loop, so a bad count is reported even when the
// histories would not fit. The sizes of all legs are summed with saturation and tested as one
// total.
PyObject* zoh_leg_state_history_batch(const LegList<ZohLeg, zoh_leg_type, ZOH_LEG>& list, Samples samples_per_segment,
                                      std::uint64_t workers) {
    const std::uint64_t samples = samples_per_segment.value;
    if (auto bad = check_workers(workers); !bad.ok()) return raise(bad.take_error());
    std::uint64_t bytes = 0;
    for (const ZohLeg& leg : list.legs) {
        bytes = saturating_add(bytes, state_history_bytes(zoh_leg_state_history_size(leg, samples)));
    }
    if (!state_histories_fit(bytes)) return nullptr;
    // Unlike the single-leg method, the pool reads the records in place without copying them,
    // while HeldLegs keeps each instance alive.
    return run_leg_batch<state_history_to_py>(
        list.legs, workers, [samples](const ZohLeg& leg) { return zoh_leg_state_history(leg, samples); });
}

// Pickling: the constructor's arguments; the initial step and the rejection
// limit are the same for every leg.
PyObject* zoh_leg_reduce(PyObject* self) {
    // visit hands over the model-specific record r, and its Row type converts each control row.
    // The tuple follows zoh_leg_new's argument order: model, initial state, controls, final state,
    // the schedule's boundaries as the time grid, constants, cut, both tolerances, the maximum
    // step (None when unset), and the maximum steps.
    const ZohLeg& leg = record<ZohLeg>(self);
    PyObject* model = zoh_model_object(static_cast<int>(leg.model_index()));
    return leg.visit([&](const auto& r) {
        const IntegrationOptions& o = r.options;
        using Row = typename std::remove_cvref_t<decltype(r)>::Row;
        return reduce_to(zoh_leg_type(), nullptr,
                         tuple_of({model, to_py(r.initial_state),
                                   list_map(r.schedule.controls, [](const Row& row) { return to_py(row); }),
                                   to_py(r.final_state), to_py(r.schedule.boundaries), to_py(r.constants),
                                   to_py(r.cut), to_py(o.relative_tolerance), to_py(o.absolute_tolerance),
                                   optional_to_py(o.maximum_step), to_py(o.maximum_steps)}));
    });
}

// This uses the same conversion from model index to enum member as pickling, so both report the
// same member.
PyObject* zoh_leg_model(PyObject* self) {
    return zoh_model_object(static_cast<int>(record<ZohLeg>(self).model_index()));
}
// Get is a pointer to a ZohLeg member function. Each count is cast to uint64, so every count
// property converts the same way.
template <auto Get>
PyObject* zoh_leg_count(PyObject* self) {
    return to_py(static_cast<std::uint64_t>((record<ZohLeg>(self).*Get)()));
}

constexpr const char* sims_flanagan_leg_doc = doc::sims_flanagan_leg_class;

// Built on leg_method, which dispatches on the exact type, so this same spec object is registered
// on both Sims-Flanagan classes.
constexpr NoArgSpec sims_flanagan_leg_mismatch_constraints_spec{
    "mismatch_constraints",
    doc::sims_flanagan_leg_mismatch_constraints,
    typed_body<leg_method<leg_mismatch, mass_state_to_py>, "list[float]">};

constexpr NoArgSpec sims_flanagan_leg_throttle_constraints_spec{
    "throttle_constraints",
    doc::sims_flanagan_leg_throttle_constraints,
    typed_body<leg_method<leg_throttle_constraints, vector_to_py>, "list[float]">};

// Built on fixed_leg_method, so it is registered only on the fixed-duration class.
constexpr NoArgSpec sims_flanagan_leg_mismatch_jacobian_spec{
    "mismatch_jacobian",
    doc::sims_flanagan_leg_mismatch_jacobian,
    typed_body<fixed_leg_method<leg_mismatch_jacobian, mismatch_jacobian_to_py>,
               "tuple[list[list[float]], list[list[float]], "
               "list[list[float]]]">};

constexpr NoArgSpec sims_flanagan_leg_throttle_jacobian_spec{
    "throttle_jacobian",
    doc::sims_flanagan_leg_throttle_jacobian,
    typed_body<leg_method<leg_throttle_jacobian, throttle_jacobian_to_py>, "list[list[float]]">};

// The batch docs are named constants because the alpha class's batch specs reuse them.
constexpr const char* mismatch_constraints_batch_doc = doc::sims_flanagan_leg_mismatch_constraints_batch;

// The batch specs are registered with FLAGS_FUNCTION, so they take the leg sequence and workers
// rather than an instance.
constexpr FnSpec sims_flanagan_leg_mismatch_constraints_batch_spec{
    "mismatch_constraints_batch",
    mismatch_constraints_batch_doc,
    fixed_batch<leg_mismatch, mass_state_to_py, "list[list[float]]">,
    "SimsFlanaganLeg"};

constexpr const char* throttle_constraints_batch_doc = doc::sims_flanagan_leg_throttle_constraints_batch;

constexpr FnSpec sims_flanagan_leg_throttle_constraints_batch_spec{
    "throttle_constraints_batch",
    throttle_constraints_batch_doc,
    fixed_batch<leg_throttle_constraints, vector_to_py, "list[list[float]]">,
    "SimsFlanaganLeg"};

constexpr FnSpec sims_flanagan_leg_mismatch_jacobian_batch_spec{
    "mismatch_jacobian_batch",
    doc::sims_flanagan_leg_mismatch_jacobian_batch,
    fixed_batch<leg_mismatch_jacobian, mismatch_jacobian_to_py,
               "list[tuple[list[list[float]], list[list[float]], "
               "list[list[float]]]]">,
    "SimsFlanaganLeg"};

constexpr const char* throttle_jacobian_batch_doc = doc::sims_flanagan_leg_throttle_jacobian_batch;

constexpr FnSpec sims_flanagan_leg_throttle_jacobian_batch_spec{
    "throttle_jacobian_batch",
    throttle_jacobian_batch_doc,
    fixed_batch<leg_throttle_jacobian, throttle_jacobian_to_py, "list[list[list[float]]]">,
    "SimsFlanaganLeg"};

// Every shared property reads through on_leg, so the alpha class registers these same spec
// objects.
constexpr PropertySpec sims_flanagan_leg_segment_count_spec{
    "segment_count", doc::sims_flanagan_leg_segment_count, typed_body<segment_count, "int">};

constexpr PropertySpec sims_flanagan_leg_forward_segment_count_spec{
    "forward_segment_count", doc::sims_flanagan_leg_forward_segment_count, typed_body<forward_count, "int">};

constexpr PropertySpec sims_flanagan_leg_backward_segment_count_spec{
    "backward_segment_count", doc::sims_flanagan_leg_backward_segment_count, typed_body<backward_count, "int">};

constexpr PropertySpec sims_flanagan_leg_cut_spec{"cut", doc::sims_flanagan_leg_cut, typed_body<cut, "float">};

constexpr PropertySpec sims_flanagan_leg_time_of_flight_spec{
    "time_of_flight", doc::sims_flanagan_leg_time_of_flight, typed_body<time_of_flight, "float">};

constexpr NewSpec sims_flanagan_leg_new_spec{"SimsFlanaganLeg", sims_flanagan_leg_doc, typed_new<sims_flanagan_leg_new>};

// The table ends with a null entry. Reduce, copy and deepcopy are entered next to the leg methods.
PyMethodDef sims_flanagan_leg_methods[] = {
    method_def<sims_flanagan_leg_mismatch_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_mismatch_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_mismatch_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_throttle_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_mismatch_jacobian_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_throttle_jacobian_batch_spec>(FLAGS_FUNCTION),
    method_def<reduce_spec<sims_flanagan_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<SimsFlanaganLeg>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<SimsFlanaganLeg>>(FLAGS_METHOD),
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

// Only __new__ is given as an extra slot; the methods, properties, size and deallocation go
// through the ClassSpec.
PyType_Slot sims_flanagan_leg_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<sims_flanagan_leg_new_spec>)},
};

// instance_size and dealloc_instance are instantiated for SimsFlanaganLeg, the same record that
// record<SimsFlanaganLeg> reads back.
const ClassSpec sims_flanagan_leg_spec{
    "SimsFlanaganLeg", nullptr, sims_flanagan_leg_doc, instance_size<SimsFlanaganLeg>(), dealloc_instance<SimsFlanaganLeg>,
    sims_flanagan_leg_methods, sims_flanagan_leg_properties, sims_flanagan_leg_slots, {},
};

// One cell per class, read by both the internal accessor and the exported one at the end of the
// file.
TypeCell sims_flanagan_leg_cell;
// The variable-duration leg shares the members that read only the throttles
// or have the same meaning on both legs.
constexpr const char* sims_flanagan_alpha_leg_doc = doc::sims_flanagan_alpha_leg_class;

// This is registered with FLAGS_FUNCTION, so it is called on the class without an instance.
constexpr FnSpec sims_flanagan_alpha_leg_from_time_weights_spec{
    "from_time_weights",
    doc::sims_flanagan_alpha_leg_from_time_weights,
    typed_body<from_time_weights, "SimsFlanaganAlphaLeg">,
    "SimsFlanaganAlphaLeg"};

constexpr FnSpec sims_flanagan_alpha_leg_mismatch_constraints_batch_spec{
    "mismatch_constraints_batch",
    mismatch_constraints_batch_doc,
    alpha_batch<leg_mismatch, mass_state_to_py, "list[list[float]]">,
    "SimsFlanaganAlphaLeg"};

constexpr FnSpec sims_flanagan_alpha_leg_throttle_constraints_batch_spec{
    "throttle_constraints_batch",
    throttle_constraints_batch_doc,
    alpha_batch<leg_throttle_constraints, vector_to_py, "list[list[float]]">,
    "SimsFlanaganAlphaLeg"};

constexpr FnSpec sims_flanagan_alpha_leg_throttle_jacobian_batch_spec{
    "throttle_jacobian_batch",
    throttle_jacobian_batch_doc,
    alpha_batch<leg_throttle_jacobian, throttle_jacobian_to_py, "list[list[list[float]]]">,
    "SimsFlanaganAlphaLeg"};

constexpr PropertySpec sims_flanagan_alpha_leg_segment_durations_spec{
    "segment_durations", doc::sims_flanagan_alpha_leg_segment_durations,
    typed_body<segment_durations, "list[float]">};

constexpr NewSpec sims_flanagan_alpha_leg_new_spec{"SimsFlanaganAlphaLeg", sims_flanagan_alpha_leg_doc,
                                                   typed_new<sims_flanagan_alpha_leg_new>};

// The alpha table omits mismatch_jacobian and its batch, whose operation takes only the
// fixed-duration record. The shared single-leg specs are reused as they are.
PyMethodDef sims_flanagan_alpha_leg_methods[] = {
    method_def<sims_flanagan_alpha_leg_from_time_weights_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_leg_mismatch_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_leg_throttle_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<sims_flanagan_alpha_leg_mismatch_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_alpha_leg_throttle_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<sims_flanagan_alpha_leg_throttle_jacobian_batch_spec>(FLAGS_FUNCTION),
    method_def<reduce_spec<sims_flanagan_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<SimsFlanaganAlphaLeg>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<SimsFlanaganAlphaLeg>>(FLAGS_METHOD),
    {nullptr, nullptr, 0, nullptr},
};

// segment_durations comes first, followed by the properties shared with the fixed-duration class.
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

// Sized and deallocated for SimsFlanaganAlphaLeg, the record that on_leg picks for this exact
// type.
const ClassSpec sims_flanagan_alpha_leg_spec{
    "SimsFlanaganAlphaLeg", nullptr, sims_flanagan_alpha_leg_doc, instance_size<SimsFlanaganAlphaLeg>(), dealloc_instance<SimsFlanaganAlphaLeg>,
    sims_flanagan_alpha_leg_methods, sims_flanagan_alpha_leg_properties, sims_flanagan_alpha_leg_slots, {},
};

TypeCell sims_flanagan_alpha_leg_cell;
constexpr const char* zoh_leg_doc = doc::zoh_leg_class;

// Both single-leg methods integrate, so they go through zoh_leg_method and run on a copy with the
// lock released.
constexpr NoArgSpec zoh_leg_mismatch_constraints_spec{
    "mismatch_constraints",
    doc::zoh_leg_mismatch_constraints,
    typed_body<zoh_leg_method<zoh_mismatch, vector_to_py>, "list[float]">};

constexpr NoArgSpec zoh_leg_mismatch_jacobian_spec{
    "mismatch_jacobian",
    doc::zoh_leg_mismatch_jacobian,
    typed_body<zoh_leg_method<zoh_mismatch_jacobian, zoh_mismatch_jacobian_to_py>,
               "tuple[list[list[float]], list[list[float]], "
               "list[list[float]], list[list[float]]]">};

// This is registered with FLAGS_METHOD because it takes samples_per_segment as well as self.
constexpr FnSpec zoh_leg_state_history_spec{
    "state_history",
    doc::zoh_leg_state_history,
    typed_body<zoh_leg_state_history, "tuple[list[list[list[float]]], list[list[list[float]]]]">,
    "ZohLeg"};

constexpr FnSpec zoh_leg_mismatch_constraints_batch_spec{
    "mismatch_constraints_batch",
    doc::zoh_leg_mismatch_constraints_batch,
    zoh_batch<zoh_mismatch, vector_to_py, "list[list[float]]">,
    "ZohLeg"};

constexpr FnSpec zoh_leg_mismatch_jacobian_batch_spec{
    "mismatch_jacobian_batch",
    doc::zoh_leg_mismatch_jacobian_batch,
    zoh_batch<zoh_mismatch_jacobian, zoh_mismatch_jacobian_to_py,
               "list[tuple[list[list[float]], list[list[float]], "
               "list[list[float]], list[list[float]]]]">,
    "ZohLeg"};

// The memory check over all legs runs inside the body before any integration starts.
constexpr FnSpec zoh_leg_state_history_batch_spec{
    "state_history_batch",
    doc::zoh_leg_state_history_batch,
    typed_body<zoh_leg_state_history_batch, "list[tuple[list[list[list[float]]], list[list[list[float]]]]]">,
    "ZohLeg"};

constexpr PropertySpec zoh_leg_model_spec{"model", doc::zoh_leg_model, typed_body<zoh_leg_model, "ZohModel">};

// Each count property passes a different member-function pointer to the same zoh_leg_count
// template.
constexpr PropertySpec zoh_leg_state_dimension_spec{
    "state_dimension", doc::zoh_leg_state_dimension, typed_body<zoh_leg_count<&ZohLeg::state_dimension>, "int">};

constexpr PropertySpec zoh_leg_control_dimension_spec{
    "control_dimension", doc::zoh_leg_control_dimension,
    typed_body<zoh_leg_count<&ZohLeg::control_dimension>, "int">};

constexpr PropertySpec zoh_leg_segment_count_spec{
    "segment_count", doc::zoh_leg_segment_count, typed_body<zoh_leg_count<&ZohLeg::segment_count>, "int">};

constexpr PropertySpec zoh_leg_forward_segment_count_spec{
    "forward_segment_count", doc::zoh_leg_forward_segment_count,
    typed_body<zoh_leg_count<&ZohLeg::forward_segment_count>, "int">};

constexpr PropertySpec zoh_leg_backward_segment_count_spec{
    "backward_segment_count", doc::zoh_leg_backward_segment_count,
    typed_body<zoh_leg_count<&ZohLeg::backward_segment_count>, "int">};

// Construction goes through zoh_leg_new, which converts the model argument and the optional
// integration limits.
constexpr NewSpec zoh_leg_new_spec{"ZohLeg", zoh_leg_doc, typed_new<zoh_leg_new>};

// Reduce, copy and deepcopy sit after the leg methods; the table ends with a null entry.
PyMethodDef zoh_leg_methods[] = {
    method_def<zoh_leg_mismatch_constraints_spec>(FLAGS_NOARG_METHOD),
    method_def<zoh_leg_mismatch_jacobian_spec>(FLAGS_NOARG_METHOD),
    method_def<zoh_leg_state_history_spec>(FLAGS_METHOD),
    method_def<zoh_leg_mismatch_constraints_batch_spec>(FLAGS_FUNCTION),
    method_def<zoh_leg_mismatch_jacobian_batch_spec>(FLAGS_FUNCTION),
    method_def<zoh_leg_state_history_batch_spec>(FLAGS_FUNCTION),
    method_def<reduce_spec<zoh_leg_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<ZohLeg>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<ZohLeg>>(FLAGS_METHOD),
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

// Sized and deallocated for ZohLeg, the record that record<ZohLeg> reads back.
const ClassSpec zoh_leg_spec{
    "ZohLeg", nullptr, zoh_leg_doc, instance_size<ZohLeg>(), dealloc_instance<ZohLeg>,
    zoh_leg_methods, zoh_leg_properties, zoh_leg_slots, {},
};

TypeCell zoh_leg_cell;

// The internal accessors call get_or_fault on the cell with the class spec; the exported ones
// below call get on the same cell and spec.
PyTypeObject* sims_flanagan_leg_type() { return sims_flanagan_leg_cell.get_or_fault(sims_flanagan_leg_spec); }
PyTypeObject* sims_flanagan_alpha_leg_type() {
    return sims_flanagan_alpha_leg_cell.get_or_fault(sims_flanagan_alpha_leg_spec);
}
PyTypeObject* zoh_leg_type() { return zoh_leg_cell.get_or_fault(zoh_leg_spec); }

}  // namespace

// These are defined outside the anonymous namespace, so code in other files can reach the three
// types.
PyTypeObject* sims_flanagan_leg_type_object() { return sims_flanagan_leg_cell.get(sims_flanagan_leg_spec); }
PyTypeObject* sims_flanagan_alpha_leg_type_object() { return sims_flanagan_alpha_leg_cell.get(sims_flanagan_alpha_leg_spec); }
PyTypeObject* zoh_leg_type_object() { return zoh_leg_cell.get(zoh_leg_spec); }

}  // namespace orvex::py
