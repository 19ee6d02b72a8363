// Epochs as Python callers hold them. Wherever an epoch is taken, a number
// is a day count since MJD2000, read through the float protocol as every
// float argument is; an instant is any of
//   - an Epoch,
//   - a datetime.date (midnight) or datetime.datetime: a naive one in the
//     caller's scale, an aware one shifted back by its UTC offset,
//   - a numpy.datetime64 of any unit,
//   - an object with a two-part Julian date `jd1`, `jd2` (astropy's Time),
//     read in its own scale: no scale is converted here,
// held as an Epoch, to the microsecond: exact where the source holds
// microseconds, rounded to the nearest one, ties to even, where it holds
// finer units. NaT stands for an epoch that is not finite, as NaN does.
#pragma once

#include "convert.hpp"
#include "numpy_bridge.hpp"

#include "core/time/epoch.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex::py {

using WideCount = __int128;

// One epoch: the day count since MJD2000 (an instant's is its Epoch's
// mjd2000), and the instant itself where one was given.
struct EpochLike {
    static constexpr const char* python_type = "_EpochLike";
    double days = 0.0;
    std::optional<Epoch> instant;
};
bool convert(PyObject* o, EpochLike& out);

// An array of epochs: a float64 array of day counts as ever; a datetime64
// array (or any object whose dtype is datetime64, such as a pandas index) of
// any unit; a list or tuple holding instants (and numbers); an object whose
// jd1 and jd2 are float64 arrays of one length. An object array is refused,
// as every array argument refuses one.
class EpochsLike {
public:
    static constexpr const char* python_type = "_Epochs";
    // The day counts in order; a float64 array is copied on the pool that
    // `workers` selects where it is large, as every array argument is.
    std::vector<double> days(std::uint64_t workers) const;

private:
    friend bool convert(PyObject* o, EpochsLike& out, std::string_view name);
    std::optional<Array1> floats_;
    std::vector<double> days_;
};
// `name`, the parameter, for the errors of a numeric array.
bool convert(PyObject* o, EpochsLike& out, std::string_view name);

// A datetime.date or datetime.datetime, nothing else (TypeError).
struct DateTimeArg {
    static constexpr const char* python_type = "datetime.date";
    Epoch value;
};
bool convert(PyObject* o, DateTimeArg& out);

// A numpy.datetime64 scalar, nothing else (TypeError); NaT is refused.
struct DateTime64Arg {
    static constexpr const char* python_type = "np.datetime64";
    Epoch value;
};
bool convert(PyObject* o, DateTime64Arg& out);

// A naive datetime.datetime holding the epoch; ValueError outside the years
// 1 to 9999 that a datetime holds.
PyObject* datetime_of(const Epoch& epoch);
// A numpy.datetime64 in microseconds.
PyObject* datetime64_of(const Epoch& epoch);
// A datetime.timedelta of exactly that many microseconds (every difference
// of two epochs is within its range).
PyObject* timedelta_of(WideCount microseconds);
// A datetime.timedelta or numpy.timedelta64 as microseconds (a finer
// timedelta64 rounded to the nearest, ties to even). `matched` tells
// whether `o` was a duration at all; false with the error set on failure.
bool duration_operand(PyObject* o, WideCount& microseconds, bool& matched);
// Whether `o` is an instant of a form this file reads (not a number): the
// arithmetic of Epoch refuses these where it takes a number of days.
bool is_instant(PyObject* o);

}  // namespace orvex::py
