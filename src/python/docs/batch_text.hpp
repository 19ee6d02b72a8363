// Sections that every batch's docstring shares word for word: written once
// here and composed into each text with join() (join.hpp). The lists of
// status codes are made from the table of case statuses (case_status.hpp).
#pragma once

#include "case_status.hpp"
#include "join.hpp"

namespace orvex::py::doc {

// A `workers` parameter entry.
inline constexpr char batch_workers[] = R"doc(workers : int, default 0
    Threads to run the cases on: 0 the default pool, 1 the calling thread,
    n (2 to 1024) a pool of exactly n threads.)doc";

// A batch's `status` parameter entry.
inline constexpr char batch_status_parameter[] = R"doc(status : bool, default False
    Keyword-only. True: every case answered that can be, and a status per
    case returned beside the results (see Returns); False: the first
    failing case's error raised.)doc";

// The batch rule, as a Notes paragraph: batch_fails_whole for the batches
// without statuses (its sentence ends there), batch_rule for those with.
inline constexpr char batch_fails_whole[] = R"doc(The cases run on the worker pool with the interpreter lock released:
``workers=0`` uses the default pool (sized by ``ORVEX_NUM_THREADS``, else
by the CPUs this process may use), 1 the calling thread, n a pool of n
threads (at most 1024). Results never depend on ``workers``. A batch fails
whole: where any case fails it returns nothing and raises the error of the
first failing case in input order, the one that case alone raises)doc";
inline constexpr auto batch_rule = join(batch_fails_whole, R"doc(;
with ``status=True`` it answers every case it can instead.)doc");

// How array arguments are read, as a Notes paragraph, with the error of a
// row count that does not match in the batch's own words (its arguments, its
// shapes), such as
//     batch_arrays("r2: expected an array of shape (5,) to match r1, got shape (4,)")
template <std::size_t N>
consteval auto batch_arrays(const char (&example)[N]) {
    return join(R"doc(Array arguments take any real array-like (float or integer arrays of any
order and strides, lists, tuples), read as
``numpy.asarray(x, dtype=numpy.float64)``; booleans, complex numbers,
strings, bytes, objects and None raise TypeError naming the argument. A
wrong shape, or a row count that does not match the first array's, raises
ValueError naming the argument (for example
")doc", example, R"doc(").)doc");
}

}  // namespace orvex::py::doc
