#include "epoch_arg.hpp"

#include "errors.hpp"
#include "types.hpp"

#include "../classes.hpp"
#include "core/time/epoch_counts.hpp"

#include <datetime.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace orvex::py {

namespace {

constexpr double NOT_A_TIME = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t NAT = std::numeric_limits<std::int64_t>::min();

// The datetime module's C API (this file's PyDateTimeAPI), imported on first
// use; the cell holds True once it is.
OnceCell datetime_api;

bool ensure_datetime() {
    return datetime_api.get([] {
        PyDateTime_IMPORT;
        return PyDateTimeAPI ? Py_NewRef(Py_True) : nullptr;
    }) != nullptr;
}

// Interned attribute names, made once.
template <const char* Name>
PyObject* name_of() {
    static OnceCell cell;
    return cell.get([] { return PyUnicode_InternFromString(Name); });
}
constexpr char DTYPE[] = "dtype";
constexpr char KIND[] = "kind";
constexpr char JD1[] = "jd1";
constexpr char JD2[] = "jd2";
constexpr char MASK[] = "mask";

// An attribute that may be missing: empty without an error when it is.
template <const char* Name>
bool optional_attr(PyObject* o, Ref& out) {
    PyObject* name = name_of<Name>();
    if (!name) return false;
    out = Ref(PyObject_GetAttr(o, name));
    if (out) return true;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    return true;
}

bool is_epoch(PyObject* o, bool& out) {
    PyTypeObject* type = epoch_type_object();
    if (!type) return false;
    out = Py_TYPE(o) == type || PyType_IsSubtype(Py_TYPE(o), type);
    return true;
}

// Sets the exception for a CoreError; false, for a converter's return.
bool fail(CoreError&& error) {
    raise(std::move(error));
    return false;
}

template <class T>
bool set_or_raise(Result<T>&& result, T& out) {
    if (!result.ok()) return fail(result.take_error());
    out = *result;
    return true;
}

std::int64_t delta_microseconds(PyObject* delta) {
    return (std::int64_t{PyDateTime_DELTA_GET_DAYS(delta)} * 86'400 + PyDateTime_DELTA_GET_SECONDS(delta)) *
               1'000'000 +
           PyDateTime_DELTA_GET_MICROSECONDS(delta);
}

constexpr char NANOSECOND[] = "nanosecond";

bool epoch_of_date_fields(PyObject* o, Epoch& out);

// What a subclass of datetime (pandas' Timestamp and NaT) holds beyond the
// base class: whether it is a missing value, which is not equal to itself,
// and the nanoseconds below its microsecond (0 where it has none).
bool subclass_extras(PyObject* o, bool& missing, long& nanosecond) {
    missing = false;
    nanosecond = 0;
    if (PyDate_CheckExact(o) || PyDateTime_CheckExact(o)) return true;
    Ref same(PyObject_RichCompare(o, o, Py_EQ));
    const int equal = same ? PyObject_IsTrue(same.get()) : -1;
    if (equal < 0) return false;
    missing = equal == 0;
    if (missing || !PyDateTime_Check(o)) return true;
    Ref ns;
    if (!optional_attr<NANOSECOND>(o, ns)) return false;
    if (!ns || !PyLong_Check(ns.get())) return true;
    nanosecond = PyLong_AsLong(ns.get());
    if (nanosecond == -1 && PyErr_Occurred()) return false;
    if (nanosecond < 0 || nanosecond > 999) {
        PyErr_SetString(PyExc_ValueError, "nanosecond must lie in 0..999");
        return false;
    }
    return true;
}

// A date or datetime (the API imported, PyDate_Check true); empty for a
// missing value (pandas' NaT).
bool epoch_of_date(PyObject* o, std::optional<Epoch>& instant) {
    bool missing = false;
    long nanosecond = 0;
    if (!subclass_extras(o, missing, nanosecond)) return false;
    instant.reset();
    if (missing) return true;
    Epoch& out = instant.emplace();
    if (!epoch_of_date_fields(o, out)) return false;
    // Nanoseconds to the nearest microsecond, ties to even.
    if (nanosecond > 500 || (nanosecond == 500 && (out.microseconds_since_mjd2000 & 1) != 0)) {
        if (out.microseconds_since_mjd2000 == std::numeric_limits<std::int64_t>::max()) {
            return fail(microsecond_range_error());
        }
        out.microseconds_since_mjd2000 += 1;
    }
    return true;
}

// The fields of a date or datetime, its offset applied.
bool epoch_of_date_fields(PyObject* o, Epoch& out) {
    const int year = PyDateTime_GET_YEAR(o);
    const auto month = static_cast<std::uint32_t>(PyDateTime_GET_MONTH(o));
    const auto day = static_cast<std::uint32_t>(PyDateTime_GET_DAY(o));
    if (!PyDateTime_Check(o)) return set_or_raise(Epoch::from_calendar(year, month, day), out);
    const auto microsecond = static_cast<std::uint32_t>(PyDateTime_DATE_GET_MICROSECOND(o));
    Epoch local;
    if (!set_or_raise(Epoch::from_calendar(year, month, day, PyDateTime_DATE_GET_HOUR(o),
                                           PyDateTime_DATE_GET_MINUTE(o), PyDateTime_DATE_GET_SECOND(o),
                                           microsecond / 1000, microsecond % 1000),
                      local)) {
        return false;
    }
    out = local;
    if (PyDateTime_DATE_GET_TZINFO(o) == Py_None) return true;
    // Aware: back by the offset east of UTC (None from the zone: naive).
    Ref offset(PyObject_CallMethod(o, "utcoffset", nullptr));
    if (!offset) return false;
    if (offset.get() == Py_None) return true;
    if (!PyDelta_Check(offset.get())) {
        PyErr_SetString(PyExc_TypeError, "utcoffset() must return a timedelta or None");
        return false;
    }
    // Offsets are under a day and datetimes within years 1..9999: no overflow.
    out.microseconds_since_mjd2000 -= delta_microseconds(offset.get());
    return true;
}

// NumPy's datetime64 and timedelta64 values: the unit and multiplier of a
// dtype.
struct UnitOf {
    std::optional<TimeUnit> unit;  // empty: NumPy's generic unit
    std::int64_t multiplier = 1;
};

bool numpy_call(const char* function, PyObject* args, Ref& out) {
    Ref numpy(PyImport_ImportModule("numpy"));
    if (!numpy) return false;
    Ref callable(PyObject_GetAttrString(numpy.get(), function));
    if (!callable) return false;
    out = Ref(PyObject_Call(callable.get(), args, nullptr));
    return static_cast<bool>(out);
}

bool unit_of(PyObject* dtype, UnitOf& out) {
    Ref args(PyTuple_Pack(1, dtype));
    Ref data;
    if (!args || !numpy_call("datetime_data", args.get(), data)) return false;
    PyObject* code = PyTuple_Check(data.get()) && PyTuple_GET_SIZE(data.get()) == 2
                         ? PyTuple_GET_ITEM(data.get(), 0) : nullptr;
    Py_ssize_t size = 0;
    const char* text = code && PyUnicode_Check(code) ? PyUnicode_AsUTF8AndSize(code, &size) : nullptr;
    if (!text) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "numpy.datetime_data gave no unit");
        return false;
    }
    const std::string_view name(text, static_cast<std::size_t>(size));
    out.unit = time_unit_from_code(name);
    if (!out.unit && name != "generic") {
        PyErr_Format(PyExc_ValueError, "a datetime64 or timedelta64 unit this library does not know: '%s'", text);
        return false;
    }
    out.multiplier = PyLong_AsLongLong(PyTuple_GET_ITEM(data.get(), 1));
    return !(out.multiplier == -1 && PyErr_Occurred());
}

// The kind character of an object's dtype ('M' datetime64, 'm' timedelta64,
// 'O' object...), 0 without a dtype; -1 with the error set on failure.
int dtype_kind(PyObject* o, Ref& dtype) {
    if (!optional_attr<DTYPE>(o, dtype)) return -1;
    if (!dtype) return 0;
    Ref kind;
    if (!optional_attr<KIND>(dtype.get(), kind)) return -1;
    if (!kind || !PyUnicode_Check(kind.get()) || PyUnicode_GetLength(kind.get()) != 1) return 0;
    return static_cast<int>(PyUnicode_READ_CHAR(kind.get(), 0));
}

// The int64 counts behind a datetime64 or timedelta64 array or scalar, as a
// new C-ordered int64 array (or an int64 scalar).
Ref int64_counts(PyObject* o) { return Ref(PyObject_CallMethod(o, "astype", "ss", "int64", "C")); }

bool scalar_count(PyObject* o, std::int64_t& out) {
    Ref counts(PyObject_CallMethod(o, "astype", "s", "int64"));
    if (!counts) return false;
    out = PyLong_AsLongLong(counts.get());
    return !(out == -1 && PyErr_Occurred());
}

// A datetime64 count in its unit; NaT gives nullopt.
bool epoch_of_count(std::int64_t count, const UnitOf& unit, std::optional<Epoch>& out) {
    if (count == NAT) {
        out.reset();
        return true;
    }
    if (!unit.unit) {
        PyErr_SetString(PyExc_ValueError, "a datetime64 without a unit is not an epoch");
        return false;
    }
    Epoch epoch;
    if (!set_or_raise(epoch_from_unit_count(count, unit.multiplier, *unit.unit), epoch)) return false;
    out = epoch;
    return true;
}

// A datetime64 scalar (or 0-d array) with its dtype.
bool datetime64_scalar(PyObject* o, PyObject* dtype, std::optional<Epoch>& out) {
    UnitOf unit;
    std::int64_t count = 0;
    return unit_of(dtype, unit) && scalar_count(o, count) && epoch_of_count(count, unit, out);
}

// Whether `o` has both parts of a two-part Julian date, and they are.
bool julian_date_parts(PyObject* o, Ref& jd1, Ref& jd2) {
    if (!optional_attr<JD1>(o, jd1)) return false;
    if (jd1 && !optional_attr<JD2>(o, jd2)) return false;
    if (!jd2) jd1 = Ref();
    return true;
}

double days_of(const std::optional<Epoch>& instant) { return instant ? instant->mjd2000() : NOT_A_TIME; }

// The forms of an instant, as this file tells them apart.
enum class Form { Other, Epoch, Date, DateTime64, JulianDate };

// Which form `o` is; for a datetime64 its dtype, for a Julian date its parts.
bool form_of(PyObject* o, Form& form, Ref& dtype, Ref& jd1, Ref& jd2) {
    form = Form::Other;
    bool epoch = false;
    if (!is_epoch(o, epoch)) return false;
    if (epoch) {
        form = Form::Epoch;
        return true;
    }
    if (!ensure_datetime()) return false;
    if (PyDate_Check(o)) {
        form = Form::Date;
        return true;
    }
    const int kind = dtype_kind(o, dtype);
    if (kind < 0) return false;
    if (kind == 'M') {
        form = Form::DateTime64;
        return true;
    }
    if (!julian_date_parts(o, jd1, jd2)) return false;
    if (jd1) form = Form::JulianDate;
    return true;
}

bool masked_entries(PyObject* o, std::vector<std::int64_t>& out);

// The instant `o` holds (empty for NaT); `matched` false for what is not one.
bool instant_of(PyObject* o, std::optional<Epoch>& out, bool& matched) {
    Form form;
    Ref dtype, jd1, jd2;
    if (!form_of(o, form, dtype, jd1, jd2)) return false;
    matched = form != Form::Other;
    Epoch value;
    switch (form) {
        case Form::Other: return true;
        case Form::Epoch: out = record<Epoch>(o); return true;
        case Form::Date: return epoch_of_date(o, out);
        case Form::DateTime64: return datetime64_scalar(o, dtype.get(), out);
        case Form::JulianDate: {
            std::vector<std::int64_t> masked;
            if (!masked_entries(o, masked)) return false;
            if (!masked.empty()) return true;  // missing: no instant
            double a = 0.0, b = 0.0;
            if (!convert(jd1.get(), a) || !convert(jd2.get(), b)) return false;
            if (!set_or_raise(epoch_from_julian_date(a, b), value)) return false;
            out = value;
            return true;
        }
    }
    return true;
}

// A contiguous int64 array's items (from int64_counts).
bool read_int64_items(PyObject* array, std::vector<std::int64_t>& out) {
    Py_buffer view;
    if (PyObject_GetBuffer(array, &view, PyBUF_C_CONTIGUOUS) < 0) return false;
    const bool fits = view.itemsize == sizeof(std::int64_t);
    if (fits) {
        out.resize(static_cast<std::size_t>(view.len) / sizeof(std::int64_t));
        if (!out.empty()) std::memcpy(out.data(), view.buf, out.size() * sizeof(std::int64_t));
    }
    PyBuffer_Release(&view);
    if (!fits) PyErr_SetString(PyExc_TypeError, "datetime64 counts are not 64-bit integers");
    return fits;
}

bool one_dimensional(PyObject* array) {
    Ref shape(PyObject_GetAttrString(array, "shape"));
    if (!shape) return false;
    if (PyTuple_Check(shape.get()) && PyTuple_GET_SIZE(shape.get()) == 1) return true;
    Ref text(PyObject_Repr(shape.get()));
    const char* s = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
    if (s) PyErr_Format(PyExc_ValueError, "expected a one-dimensional array of epochs, got shape %s", s);
    return false;
}

// A datetime64 array (or array-like) of any unit.
bool datetime64_days(PyObject* o, PyObject* dtype, std::vector<double>& out) {
    Ref array;
    Ref args(PyTuple_Pack(1, o));
    if (!args || !numpy_call("asarray", args.get(), array)) return false;
    if (!one_dimensional(array.get())) return false;
    UnitOf unit;
    if (!unit_of(dtype, unit)) return false;
    Ref counts = int64_counts(array.get());
    std::vector<std::int64_t> items;
    if (!counts || !read_int64_items(counts.get(), items)) return false;
    out.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::optional<Epoch> instant;
        if (!epoch_of_count(items[i], unit, instant)) return false;
        out[i] = days_of(instant);
    }
    return true;
}

// Day counts item by item: a list, a tuple, an object array.
bool item_days(PyObject* o, std::vector<double>& out) {
    out.clear();
    return for_each_sequence_item(o, [&](PyObject* item) {
        EpochLike epoch;
        if (!convert(item, epoch)) return false;
        out.push_back(epoch.days);
        return true;
    });
}

// Whether a list or tuple holds an instant, which no float array can.
bool holds_instant(PyObject* sequence, bool& out) {
    out = false;
    // The attribute look-ups may run code that changes a list: the item is
    // held, and the length read afresh.
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(sequence) && !out; ++i) {
        const Ref item = Ref::borrow(PySequence_Fast_GET_ITEM(sequence, i));
        if (PyFloat_Check(item.get()) || PyLong_Check(item.get())) continue;
        Form form;
        Ref dtype, jd1, jd2;
        if (!form_of(item.get(), form, dtype, jd1, jd2)) return false;
        out = form != Form::Other;
    }
    return true;
}

// The entries of a two-part Julian date that are missing (astropy's masked
// Time: the values under its mask are not dates): their indices, in order.
bool masked_entries(PyObject* o, std::vector<std::int64_t>& out) {
    out.clear();
    Ref mask;
    if (!optional_attr<MASK>(o, mask)) return false;
    if (!mask) return true;
    Ref args(PyTuple_Pack(1, mask.get()));
    Ref indices;
    if (!args || !numpy_call("flatnonzero", args.get(), indices)) return false;
    Ref counts = int64_counts(indices.get());
    return counts && read_int64_items(counts.get(), out);
}

// jd1 and jd2 as float64 arrays of one length; `o`, their owner, may mask
// some entries, which are missing.
bool julian_date_days(PyObject* o, PyObject* jd1, PyObject* jd2, std::vector<double>& out) {
    Array1 first, second;
    if (!convert(jd1, first) || !convert(jd2, second)) return false;
    if (first.rows() != second.rows()) {
        PyErr_Format(PyExc_ValueError, "jd1 and jd2 differ in length: %zd and %zd", first.shape[0],
                     second.shape[0]);
        return false;
    }
    std::vector<std::int64_t> masked;
    if (!masked_entries(o, masked)) return false;
    out.resize(first.rows());
    std::size_t next_masked = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (next_masked < masked.size() && masked[next_masked] == static_cast<std::int64_t>(i)) {
            ++next_masked;
            out[i] = NOT_A_TIME;
            continue;
        }
        Epoch epoch;
        if (!set_or_raise(epoch_from_julian_date(first.at(i), second.at(i)), epoch)) return false;
        out[i] = epoch.mjd2000();
    }
    return true;
}

}  // namespace

bool convert(PyObject* o, EpochLike& out) {
    out.instant.reset();
    if (PyFloat_Check(o) || PyLong_Check(o)) return convert(o, out.days);
    bool matched = false;
    std::optional<Epoch> instant;
    if (!instant_of(o, instant, matched)) return false;
    if (!matched) return convert(o, out.days);
    out.instant = instant;
    out.days = days_of(instant);
    return true;
}

std::vector<double> EpochsLike::days(std::uint64_t workers) const {
    return floats_ ? read_values(*floats_, workers) : days_;
}

bool convert(PyObject* o, EpochsLike& out, std::string_view name) {
    out.floats_.reset();
    out.days_.clear();
    Ref dtype;
    const int kind = dtype_kind(o, dtype);
    if (kind < 0) return false;
    if (kind == 'M') return datetime64_days(o, dtype.get(), out.days_);
    if (kind == 0) {
        if (PyList_Check(o) || PyTuple_Check(o)) {
            bool instants = false;
            if (!holds_instant(o, instants)) return false;
            if (instants) return item_days(o, out.days_);
        } else {
            Ref jd1, jd2;
            if (!julian_date_parts(o, jd1, jd2)) return false;
            if (jd1) return julian_date_days(o, jd1.get(), jd2.get(), out.days_);
        }
    }
    Array1 floats;
    if (!convert(o, floats, name)) return false;
    out.floats_ = std::move(floats);
    return true;
}

bool convert(PyObject* o, DateTimeArg& out) {
    if (!ensure_datetime()) return false;
    if (!PyDate_Check(o)) {
        raise_not_instance(o, "datetime.date");
        return false;
    }
    std::optional<Epoch> instant;
    if (!epoch_of_date(o, instant)) return false;
    if (!instant) return fail(CoreError::invalid("datetime", "NaT is not an epoch"));
    out.value = *instant;
    return true;
}

bool convert(PyObject* o, DateTime64Arg& out) {
    Ref dtype;
    const int kind = dtype_kind(o, dtype);
    if (kind < 0) return false;
    if (kind != 'M' || std::strcmp(Py_TYPE(o)->tp_name, "numpy.datetime64") != 0) {
        raise_not_instance(o, "numpy.datetime64");
        return false;
    }
    std::optional<Epoch> instant;
    if (!datetime64_scalar(o, dtype.get(), instant)) return false;
    if (!instant) return fail(CoreError::invalid("datetime64", "NaT is not an epoch"));
    out.value = *instant;
    return true;
}

PyObject* datetime_of(const Epoch& epoch) {
    if (!ensure_datetime()) return nullptr;
    const CalendarFields c = epoch.calendar();
    if (c.year < 1 || c.year > 9999) {
        return raise(CoreError::invalid("epoch", "outside the years 1 to 9999 that datetime.datetime holds"));
    }
    return PyDateTime_FromDateAndTime(static_cast<int>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                                      c.microsecond);
}

PyObject* datetime64_of(const Epoch& epoch) {
    std::int64_t since_1970 = 0;
    if (__builtin_sub_overflow(epoch.microseconds_since_mjd2000, UNIX_EPOCH_MICROSECONDS, &since_1970)) {
        return raise(microsecond_range_error());
    }
    Ref count(PyLong_FromLongLong(since_1970));
    Ref args(count ? Py_BuildValue("(Os)", count.get(), "us") : nullptr);
    Ref result;
    if (!args || !numpy_call("datetime64", args.get(), result)) return nullptr;
    return result.release();
}

PyObject* timedelta_of(WideCount microseconds) {
    if (!ensure_datetime()) return nullptr;
    constexpr WideCount PER_DAY = MICROSECONDS_PER_DAY;
    WideCount days = microseconds / PER_DAY;
    WideCount rest = microseconds % PER_DAY;
    if (rest < 0) {
        rest += PER_DAY;
        days -= 1;
    }
    const auto within_day = static_cast<std::int64_t>(rest);
    return PyDelta_FromDSU(static_cast<int>(days), static_cast<int>(within_day / 1'000'000),
                           static_cast<int>(within_day % 1'000'000));
}

bool duration_operand(PyObject* o, WideCount& microseconds, bool& matched) {
    matched = false;
    if (PyFloat_Check(o) || PyLong_Check(o)) return true;
    if (!ensure_datetime()) return false;
    if (PyDelta_Check(o)) {
        matched = true;
        microseconds = WideCount{PyDateTime_DELTA_GET_DAYS(o)} * MICROSECONDS_PER_DAY +
                       WideCount{PyDateTime_DELTA_GET_SECONDS(o)} * 1'000'000 +
                       PyDateTime_DELTA_GET_MICROSECONDS(o);
        return true;
    }
    if (std::strcmp(Py_TYPE(o)->tp_name, "numpy.timedelta64") != 0) return true;
    matched = true;
    Ref dtype(PyObject_GetAttrString(o, "dtype"));
    UnitOf unit;
    std::int64_t count = 0;
    if (!dtype || !unit_of(dtype.get(), unit) || !scalar_count(o, count)) return false;
    if (count == NAT) return fail(CoreError::invalid("timedelta64", "NaT is not a duration"));
    if (!unit.unit) {
        PyErr_SetString(PyExc_ValueError, "a timedelta64 without a unit is not a duration");
        return false;
    }
    std::int64_t value = 0;
    if (!set_or_raise(duration_from_unit_count(count, unit.multiplier, *unit.unit, "timedelta64"), value)) {
        return false;
    }
    microseconds = value;
    return true;
}

bool is_instant(PyObject* o) {
    PyTypeObject* type = epoch_type_object();
    if (type && (Py_TYPE(o) == type || PyType_IsSubtype(Py_TYPE(o), type))) return true;
    if (!type) PyErr_Clear();
    if (std::strcmp(Py_TYPE(o)->tp_name, "numpy.datetime64") == 0) return true;
    return datetime_api.peek() != nullptr && PyDate_Check(o);
}

}  // namespace orvex::py
