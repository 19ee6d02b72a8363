// The Python class Epoch: an immutable wrapper around the core Epoch value.
#include "bind/bodies.hpp"
#include "bind/epoch_arg.hpp"
#include "bind/pickle.hpp"
#include "bind/types.hpp"
#include "classes.hpp"
#include "docs/epoch.hpp"

#include "core/time/epoch.hpp"

#include <cstring>

namespace orvex::py {

namespace {

PyTypeObject* epoch_type();

// Turns a core result into a Python return value. An error is raised through raise, which returns
// null. A value becomes a new instance of the base Epoch type, even when the call was made through
// a subclass.
PyObject* wrap(Result<Epoch>&& result) {
    if (!result.ok()) return raise(result.take_error());
    return new_instance(epoch_type(), std::move(result).value());
}

// Every caller here passes an object already known to be an Epoch instance: either self of a
// method or slot, or an argument that has passed is_instance.
const Epoch& value_of(PyObject* self) { return record<Epoch>(self); }

// An argument that must be an Epoch instance.
struct EpochArg {
    static constexpr const char* python_type = "Epoch";
    Epoch value;
};

// The overload used for EpochArg parameters. It copies the value out, so the argument holds its
// own Epoch. A non-instance is raised through raise_not_instance, and the false return makes the
// call fail before its body runs.
bool convert(PyObject* o, EpochArg& out) {
    if (!is_instance(o, epoch_type())) {
        raise_not_instance(o, "Epoch");
        return false;
    }
    out.value = value_of(o);
    return true;
}

// Constructor and static methods.

PyObject* epoch_new(PyTypeObject* subtype, double value, std::optional<std::string_view> scale) {
    // An omitted scale means "mjd2000". An unknown name leaves parsed empty and is refused here
    // before any conversion is tried.
    const auto parsed = day_scale_from_name(scale.value_or("mjd2000"));
    if (!parsed) {
        PyErr_SetString(PyExc_ValueError, "scale must be 'mjd2000', 'mjd', or 'jd'");
        return nullptr;
    }
    // A day count the core rejects comes back as an error in the Result and is raised through
    // raise.
    auto epoch = Epoch::from_day_count(value, *parsed);
    if (!epoch.ok()) return raise(epoch.take_error());
    // Uses subtype rather than epoch_type, so calling a subclass builds an instance of that
    // subclass. The factories below always build the base type.
    return new_instance(subtype, std::move(epoch).value());
}

PyObject* from_iso(std::string_view text) { return wrap(Epoch::from_iso(text)); }

PyObject* from_calendar(std::int32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                        std::uint32_t minute, std::uint32_t second, std::uint32_t millisecond,
                        std::uint32_t microsecond) {
    return wrap(Epoch::from_calendar(year, month, day, hour, minute, second, millisecond, microsecond));
}

PyObject* now(PyObject*) { return wrap(Epoch::now()); }

// The Epoch is built directly from the converted argument. There is no Result to check here.
PyObject* from_datetime(const DateTimeArg& value) { return new_instance(epoch_type(), Epoch{value.value}); }

PyObject* from_datetime64(const DateTime64Arg& value) { return new_instance(epoch_type(), Epoch{value.value}); }

// Every count of microseconds is an epoch; the day-count and calendar forms
// reach only some of them, so an epoch pickles as its count.
PyObject* from_microseconds(std::int64_t microseconds) {
    return new_instance(epoch_type(), Epoch{microseconds});
}

// Pickle stores a call to the class's _from_microseconds with the single integer count, so
// unpickling restores that exact count. The method name here must match from_microseconds_spec.
PyObject* epoch_reduce(PyObject* self) {
    return reduce_to(epoch_type(), "_from_microseconds",
                     tuple_of({to_py(value_of(self).microseconds_since_mjd2000)}));
}

// Methods.

PyObject* to_iso(PyObject* self) { return to_py(value_of(self).to_iso()); }

PyObject* to_datetime(PyObject* self) { return datetime_of(value_of(self)); }

PyObject* to_datetime64(PyObject* self) { return datetime64_of(value_of(self)); }

// One body serves add_days, sub_days and add_seconds through the member pointer. A shift the core
// rejects is raised through wrap.
template <Result<Epoch> (Epoch::*Shift)(double) const>
PyObject* shifted(Call& call, double amount) {
    return wrap((value_of(call.self()).*Shift)(amount));
}

// other has already passed convert(EpochArg) by the time this runs, so a non-Epoch argument never
// reaches the subtraction.
PyObject* seconds_since(Call& call, const EpochArg& other) {
    return ret(value_of(call.self()).seconds_since(other.value));
}

// Properties.

PyObject* mjd2000(PyObject* self) { return to_py(value_of(self).mjd2000()); }
PyObject* mjd(PyObject* self) { return to_py(value_of(self).mjd()); }
PyObject* jd(PyObject* self) { return to_py(value_of(self).jd()); }
// The cast selects the int64 overload of to_py, so the property gives a Python int.
PyObject* microseconds(PyObject* self) {
    return to_py(static_cast<std::int64_t>(value_of(self).microseconds_since_mjd2000));
}

// Slots.

PyObject* epoch_repr(PyObject* self) {
    // repr is Python source that calls from_iso on the ISO text. str, set in the tp_str slot, is
    // the bare ISO text.
    return to_py("Epoch.from_iso('" + value_of(self).to_iso() + "')");
}

// CPython reserves -1 as the error return of tp_hash, so a count of -1 hashes as -2 and collides
// with the count -2. Equal epochs have equal counts, so the hash agrees with richcompare.
Py_hash_t epoch_hash(PyObject* self) {
    const std::int64_t us = value_of(self).microseconds_since_mjd2000;
    return us == -1 ? -2 : static_cast<Py_hash_t>(us);
}

// Compares the integer counts for all six operators. A non-Epoch gets NotImplemented, so Python
// tries the reflected method, or falls back to identity for == and !=.
PyObject* epoch_richcompare(PyObject* self, PyObject* other, int op) {
    if (!is_instance(other, epoch_type())) Py_RETURN_NOTIMPLEMENTED;
    const auto a = value_of(self).microseconds_since_mjd2000;
    const auto b = value_of(other).microseconds_since_mjd2000;
    Py_RETURN_RICHCOMPARE(a, b, op);
}

// Builds the message Python gives for an unsupported operand pair, using both types' names.
PyObject* refuse_operands(PyObject* left, PyObject* right, const char* op) {
    PyErr_Format(PyExc_TypeError, "unsupported operand type(s) for %s: '%s' and '%s'", op, Py_TYPE(left)->tp_name,
                 Py_TYPE(right)->tp_name);
    return nullptr;
}

// epoch + duration and epoch - duration, the duration a number of days or a
// timedelta (datetime's or NumPy's, exact in microseconds); epoch - epoch, a
// datetime.timedelta. An instant of another form is refused; anything else
// is NotImplemented.
template <Result<Epoch> (Epoch::*Shift)(double) const, int Sign>
PyObject* epoch_arithmetic(PyObject* left, PyObject* right) {
    // The slot is also called for number + epoch, with the Epoch on the right. That call returns
    // NotImplemented here, so only the Epoch-on-the-left forms are served.
    if (!is_instance(left, epoch_type())) Py_RETURN_NOTIMPLEMENTED;
    const std::int64_t self = value_of(left).microseconds_since_mjd2000;
    // The difference is taken in WideCount, so it cannot overflow int64. Counts 1500000 and 500000
    // give 1000000, a timedelta of one second.
    if (Sign < 0 && is_instance(right, epoch_type())) {
        return timedelta_of(WideCount{self} - value_of(right).microseconds_since_mjd2000);
    }
    WideCount duration = 0;
    bool matched = false;
    // duration_operand returns false when it has set an error. matched says whether right was one
    // of the timedelta forms.
    if (!duration_operand(right, duration, matched)) return nullptr;
    if (matched) {
        // Adds or subtracts in WideCount, then checks that the sum survives the round trip back to
        // int64. An epoch at the largest int64 count plus 1 microsecond fails that check and
        // raises the range error.
        const WideCount shifted = WideCount{self} + Sign * duration;
        if (shifted != static_cast<std::int64_t>(shifted)) return raise(microsecond_range_error());
        return new_instance(epoch_type(), Epoch{static_cast<std::int64_t>(shifted)});
    }
    // A datetime64 is refused here rather than left to the other operand:
    // NumPy would answer with the epoch minus its count as a number of days.
    // Any other instant (an Epoch to add, a date) is the other operand's to
    // take, through its reflected method, as for any type not taken here.
    if (std::strcmp(Py_TYPE(right)->tp_name, "numpy.datetime64") == 0) {
        return refuse_operands(left, right, Sign > 0 ? "+" : "-");
    }
    if (is_instant(right)) Py_RETURN_NOTIMPLEMENTED;
    // Any other operand is tried as a number of days. A failed conversion is cleared and turned
    // into NotImplemented, so epoch + "x" ends in Python's own TypeError.
    double days = 0.0;
    if (!py::convert(right, days)) {
        PyErr_Clear();
        Py_RETURN_NOTIMPLEMENTED;
    }
    // The day shift goes through add_days or sub_days as chosen by the slot. A subtracted number
    // therefore never reaches the core negated.
    return wrap((value_of(left).*Shift)(days));
}

constexpr const char* epoch_doc = doc::epoch_class;

// Each spec pairs a Python name with its docstring and its typed wrapper. The string argument of
// typed_body names the result's Python type.
constexpr NewSpec new_spec{"Epoch", epoch_doc, typed_new<epoch_new>};
constexpr FnSpec from_iso_spec{
    "from_iso", doc::epoch_from_iso,
    typed_body<from_iso, "Epoch">, "Epoch"};
constexpr FnSpec from_calendar_spec{
    "from_calendar", doc::epoch_from_calendar,
    typed_body<from_calendar, "Epoch">, "Epoch"};
constexpr NoArgSpec now_spec{
    "now", doc::epoch_now, typed_body<now, "Epoch">};
constexpr FnSpec from_datetime_spec{
    "from_datetime", doc::epoch_from_datetime,
    typed_body<from_datetime, "Epoch">, "Epoch"};
constexpr FnSpec from_datetime64_spec{
    "from_datetime64", doc::epoch_from_datetime64,
    typed_body<from_datetime64, "Epoch">, "Epoch"};
// The underscore name is the one epoch_reduce writes into pickles. Renaming it breaks loading
// existing pickles unless the two are changed together.
constexpr FnSpec from_microseconds_spec{
    "_from_microseconds", doc::epoch_from_microseconds,
    typed_body<from_microseconds, "Epoch">, "Epoch"};
constexpr NoArgSpec to_iso_spec{
    "to_iso", doc::epoch_to_iso,
    typed_body<to_iso, "str">};
constexpr NoArgSpec to_datetime_spec{
    "to_datetime", doc::epoch_to_datetime,
    typed_body<to_datetime, "datetime.datetime">};
constexpr NoArgSpec to_datetime64_spec{
    "to_datetime64", doc::epoch_to_datetime64,
    typed_body<to_datetime64, "np.datetime64">};
constexpr FnSpec add_days_spec{
    "add_days", doc::epoch_add_days,
    typed_body<shifted<&Epoch::add_days>, "Epoch">, "Epoch"};
constexpr FnSpec sub_days_spec{
    "sub_days", doc::epoch_sub_days,
    typed_body<shifted<&Epoch::sub_days>, "Epoch">, "Epoch"};
constexpr FnSpec add_seconds_spec{
    "add_seconds", doc::epoch_add_seconds,
    typed_body<shifted<&Epoch::add_seconds>, "Epoch">, "Epoch"};
constexpr FnSpec seconds_since_spec{
    "seconds_since", doc::epoch_seconds_since,
    typed_body<seconds_since, "float">, "Epoch"};

constexpr PropertySpec mjd2000_spec{"mjd2000", doc::epoch_mjd2000, typed_body<mjd2000, "float">};
constexpr PropertySpec mjd_spec{"mjd", doc::epoch_mjd, typed_body<mjd, "float">};
constexpr PropertySpec jd_spec{"jd", doc::epoch_jd, typed_body<jd, "float">};
constexpr PropertySpec microseconds_spec{
    "microseconds_since_mjd2000", doc::epoch_microseconds_since_mjd2000,
    typed_body<microseconds, "int">};

// Factories use the FUNCTION flags, which take no instance. Instance methods use the METHOD flags.
// CPython reads the table up to the all-null sentinel.
PyMethodDef methods[] = {
    method_def<from_iso_spec>(FLAGS_FUNCTION),
    method_def<from_calendar_spec>(FLAGS_FUNCTION),
    method_def<now_spec>(FLAGS_NOARG_FUNCTION),
    method_def<to_iso_spec>(FLAGS_NOARG_METHOD),
    method_def<add_days_spec>(FLAGS_METHOD),
    method_def<sub_days_spec>(FLAGS_METHOD),
    method_def<add_seconds_spec>(FLAGS_METHOD),
    method_def<seconds_since_spec>(FLAGS_METHOD),
    method_def<from_microseconds_spec>(FLAGS_FUNCTION),
    method_def<from_datetime_spec>(FLAGS_FUNCTION),
    method_def<to_datetime_spec>(FLAGS_NOARG_METHOD),
    method_def<from_datetime64_spec>(FLAGS_FUNCTION),
    method_def<to_datetime64_spec>(FLAGS_NOARG_METHOD),
    method_def<reduce_spec<epoch_reduce>>(FLAGS_NOARG_METHOD),
    method_def<copy_spec<Epoch>>(FLAGS_NOARG_METHOD),
    method_def<deepcopy_spec<Epoch>>(FLAGS_METHOD),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef properties[] = {
    property_def<mjd2000_spec>(),
    property_def<mjd_spec>(),
    property_def<jd_spec>(),
    property_def<microseconds_spec>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Addition maps to add_days with Sign 1, and subtraction to sub_days with Sign -1. Sign picks both
// the timedelta direction and whether epoch - epoch is allowed.
PyType_Slot slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_entry<new_spec>)},
    {Py_tp_repr, reinterpret_cast<void*>(unary_entry<epoch_repr>)},
    {Py_tp_str, reinterpret_cast<void*>(unary_entry<to_iso>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(richcompare_entry<epoch_richcompare>)},
    {Py_tp_hash, reinterpret_cast<void*>(epoch_hash)},
    {Py_nb_add, reinterpret_cast<void*>(binary_entry<epoch_arithmetic<&Epoch::add_days, 1>>)},
    {Py_nb_subtract, reinterpret_cast<void*>(binary_entry<epoch_arithmetic<&Epoch::sub_days, -1>>)},
};

// The size and deallocator are made for Epoch, matching the record<Epoch> that value_of reads.
const ClassSpec epoch_spec{
    "Epoch", nullptr, epoch_doc, instance_size<Epoch>(), dealloc_instance<Epoch>,
    methods, properties, slots, {},
};

TypeCell epoch_cell;

// Code in this file gets the type through get_or_fault, and the exported accessor below uses get.
// Both use the one cell and the same spec.
PyTypeObject* epoch_type() { return epoch_cell.get_or_fault(epoch_spec); }

}  // namespace

PyTypeObject* epoch_type_object() { return epoch_cell.get(epoch_spec); }

}  // namespace orvex::py
