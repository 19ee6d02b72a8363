// Sections that the docstrings of the mission, Lambert and planet batches
// share word for word: written once here and spliced into each text by
// string-literal concatenation, so every text stays one compile-time
// constant (its text signature is parsed from it).
#pragma once

namespace orvex::py::doc {

// A `workers` parameter entry.
inline constexpr char batch_workers[] = R"doc(workers : int, default 0
    Threads to run the cases on: 0 the default pool, 1 the calling thread,
    n (2 to 1024) a pool of exactly n threads.)doc";

// A batch's `status` parameter entry, after `workers` (which ends without a
// newline).
inline constexpr char batch_status[] = R"doc(
status : bool, default False
    Keyword-only. True: every case answered that can be, and a status per
    case returned beside the results (see Returns); False: the first
    failing case's error raised.)doc";

// The batch rule, as a Notes paragraph.
inline constexpr char batch_rule[] = R"doc(The cases run on the worker pool with the interpreter lock released:
``workers=0`` uses the default pool (sized by ``ORVEX_NUM_THREADS``, else
by the CPUs this process may use), 1 the calling thread, n a pool of n
threads (at most 1024). Results never depend on ``workers``. A batch fails
whole: where any case fails it returns nothing and raises the error of the
first failing case in input order, the one that case alone raises;
with ``status=True`` it answers every case it can instead.)doc";

// How array arguments are read, as a Notes paragraph.
inline constexpr char batch_arrays[] = R"doc(Array arguments take any real array-like (float or integer arrays of any
order and strides, lists, tuples), read as
``numpy.asarray(x, dtype=numpy.float64)``; booleans, complex numbers,
strings, bytes, objects and None raise TypeError naming the argument. A
wrong shape, or a row count that does not match the first array's, raises
ValueError naming the argument (for example "times: expected an array of
shape (5,) to match initial_positions, got shape (4,)").)doc";

}  // namespace orvex::py::doc
