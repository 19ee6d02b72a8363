// The NumPy bridge: float64 array arguments read into fixed-width rows with
// any strides, and results handed to NumPy as new arrays that adopt our
// buffer. NumPy's C API is imported lazily, at the first array use, so that
// importing the module never imports NumPy.
#pragma once

#include "batch_lock.hpp"
#include "ref.hpp"

#include "core/batch.hpp"
#include "core/error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvex::py {

// A bound read-only float64 array argument of N dimensions (1 or 2): any
// real array-like, as numpy.asarray(x, dtype=numpy.float64) reads it. A
// native float64 ndarray is read in place, through its strides; anything
// else (a list, an int or float32 array) is read through NumPy's float64
// copy of it, which `object` holds. An array read in place is pinned for as
// long as the argument lives: an array that owns its buffer also gets a weak
// reference, with which NumPy refuses to resize it, so code run by a later
// conversion (a `__float__`, an `__index__`) cannot free or move the buffer
// that `data` points into.
template <int N>
struct ArrayArg {
    // Any real array-like of N dimensions (the stub's aliases).
    static constexpr const char* python_type = N == 1 ? "_RealArray1D" : "_RealArray2D";

    Ref object;
    Ref pin;
    std::string_view name = "array";  // the parameter, for the errors that name it
    const char* data = nullptr;
    // The dimensions of the array read. A two-dimensional argument given
    // with other dimensions keeps them here and no data; read_rows, which
    // knows the width it wants, reports it.
    int ndim = N;
    Py_ssize_t shape[N] = {};
    Py_ssize_t strides[N] = {};  // in bytes, may be negative

    std::size_t rows() const { return static_cast<std::size_t>(shape[0]); }
    // Items are copied out byte-wise: an array need not be aligned for double
    // (a buffer at an odd offset, a field of a packed record), and the copy
    // compiles to a plain load where the target allows unaligned ones.
    double at(std::size_t i) const { return load(data + static_cast<Py_ssize_t>(i) * strides[0]); }
    double at(std::size_t i, std::size_t j) const {
        static_assert(N == 2);
        return load(data + static_cast<Py_ssize_t>(i) * strides[0] + static_cast<Py_ssize_t>(j) * strides[1]);
    }

private:
    static double load(const char* p) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};
using Array1 = ArrayArg<1>;
using Array2 = ArrayArg<2>;

// Any real array-like named `name`: NumPy arrays of float, int and uint
// dtypes and what NumPy reads as one (lists, tuples, buffers). Refuses with
// TypeError "{name}: expected an array of real numbers, got {what}" a str,
// bytes, bytearray, None, and what NumPy reads with another dtype (bool,
// complex, object, str, datetime); a one-dimensional argument of other
// dimensions with the ValueError of shape_error.
bool convert(PyObject* o, Array1& out, std::string_view name);
bool convert(PyObject* o, Array2& out, std::string_view name);
inline bool convert(PyObject* o, Array1& out) { return convert(o, out, "array"); }
inline bool convert(PyObject* o, Array2& out) { return convert(o, out, "array"); }

// "{name}: expected an array of shape {expected}, got shape {given}", as a
// CoreError (a ValueError), `expected` such as "(N, 3)" or "(5,) to match
// states".
CoreError shape_error(std::string_view name, const std::string& expected, PyObject* array);
template <int N>
CoreError shape_error(const ArrayArg<N>& a, const std::string& expected) {
    return shape_error(a.name, expected, a.object.get());
}
// "{name}: expected a sequence of length {expected}[ to match {other}], got
// length {given}", as a CoreError (a ValueError).
CoreError length_error(std::string_view name, std::size_t expected, std::size_t given,
                       std::string_view other = {});

// An error naming `a` unless it has n rows, the rows of the argument `other`.
template <int N>
Status same_rows(const ArrayArg<N>& a, std::size_t n, std::string_view other) {
    if (a.rows() == n) return ok_status();
    std::string expected = "(" + std::to_string(n) + (N == 1 ? ",)" : ", " + std::to_string(a.shape[1]) + ")");
    return shape_error(a, expected.append(" to match ").append(other));
}
// An error naming the first of `arrays` whose rows are not those of `first`.
template <int M, int... N>
Status same_rows_as(const ArrayArg<M>& first, const ArrayArg<N>&... arrays) {
    Status status = ok_status();
    ((status = status.ok() ? same_rows(arrays, first.rows(), first.name) : std::move(status)), ...);
    return status;
}
// The same for a sequence of items (rows, cases) named `name`.
inline Status same_length(std::string_view name, std::size_t length, std::size_t n, std::string_view other) {
    if (length == n) return ok_status();
    return length_error(name, n, length, other);
}

// Rows of width K; a column count other than K is a dimension mismatch
// (checked even when there are no rows).
template <std::size_t K>
using Rows = BatchVector<std::array<double, K>>;

// Copies cases [begin, end) with `copy`, on the pool that `workers` selects
// when the copy is large: the first touch of fresh pages is the slow part of
// a big copy. The calling thread keeps the interpreter lock, so the pool is
// used only when it already exists and is idle; otherwise the calling thread
// copies. The pool only reads the array's buffer, which the bound argument
// keeps alive. A workers value the batch rule will refuse copies serially;
// the rule reports it later. A large copy runs in pieces with a look for
// signals between them: a handler that raises leaves the rest uncopied and
// is the call's exception (check_signals_holding_lock).
void copy_cases(std::size_t n, std::size_t bytes, std::uint64_t workers, RangeFn copy);

template <std::size_t K>
Result<Rows<K>> read_rows(const Array2& a, std::uint64_t workers = 1) {
    if (a.ndim != 2 || a.shape[1] != static_cast<Py_ssize_t>(K)) return shape_error(a, "(N, " + std::to_string(K) + ")");
    // Interrupted while an argument before was copied: nothing more is read.
    if (interrupt_kept()) return CoreError::interrupted();
    Rows<K> rows(a.rows());
    const bool contiguous = a.strides[1] == sizeof(double) && a.strides[0] == sizeof(double) * K;
    auto copy = [&](std::size_t begin, std::size_t end) {
        if (contiguous) {
            std::memcpy(rows.data() + begin, a.data + begin * sizeof(rows[0]), (end - begin) * sizeof(rows[0]));
            return;
        }
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t j = 0; j < K; ++j) rows[i][j] = a.at(i, j);
        }
    };
    copy_cases(rows.size(), rows.size() * sizeof(rows[0]), workers, RangeFn(copy));
    if (interrupt_kept()) return CoreError::interrupted();
    return rows;
}

std::vector<double> read_values(const Array1& a, std::uint64_t workers = 1);

// A sequence argument named `name` that is an array (an ndarray, a buffer,
// anything with __array__): read as an Array1 / Array2 argument, refused as
// those are, into plain values or rows. False with the error set.
bool read_real_vector(PyObject* o, std::vector<double>& out, std::string_view name);
bool read_real_rows(PyObject* o, std::vector<std::vector<double>>& out, std::string_view name);

// A fast path for sequence arguments: when `o` is a one-dimensional native
// float64 ndarray, copies its items (the same values iteration would give)
// and returns true; otherwise returns false and leaves `out` alone.
bool read_float64_vector(PyObject* o, std::vector<double>& out);

// The item types of the arrays made here.
enum class ItemType { Float64, Int8 };

// A new writable C-order array of the given shape and item type over
// `data`, whose base object owns the buffer through `owner` (freed by
// `free_owner`, also when creation fails).
PyObject* new_array_over(void* data, ItemType type, std::initializer_list<Py_ssize_t> shape, void* owner,
                         void (*free_owner)(void*));

// A new C-order array of the given shape and item type with its items not
// set, *data pointing at them; null with the error set when it fails.
PyObject* new_empty_array(ItemType type, std::initializer_list<Py_ssize_t> shape, void** data);

// A new one-dimensional float64 array of its own holding the items of `o`,
// read as an Array1 argument named `name` is (and refused as it is), *data
// pointing at them and *count their number; null with the error set when it
// fails. A native float64 array is copied from its buffer as soon as it is
// read, with no pin (nothing runs in between).
PyObject* new_float64_copy(PyObject* o, std::string_view name, double** data, std::size_t* count);

// The items of a one-dimensional array into out[0 .. rows), at once where
// they lie side by side.
void copy_values(const Array1& a, double* out);

// A new C-order array of the given shape and item type holding a copy of `data`.
PyObject* new_array_copy(const void* data, ItemType type, std::initializer_list<Py_ssize_t> shape);
inline constexpr std::size_t SMALL_ARRAY_BYTES = 4096;

namespace detail {
// The item of a vector element: the number itself, or that of an array of numbers.
template <class T>
struct ItemOf {
    using type = T;
};
template <class U, std::size_t K>
struct ItemOf<std::array<U, K>> {
    using type = U;
};
}  // namespace detail

// Hands a vector of doubles or of int8 (or of arrays of them) to NumPy
// without copying; the product of the shape must equal the number of items.
template <class T, class A>
PyObject* new_array(std::vector<T, A>&& values, std::initializer_list<Py_ssize_t> shape) {
    using Item = typename detail::ItemOf<T>::type;
    static_assert(std::is_same_v<Item, double> || std::is_same_v<Item, std::int8_t>);
    static_assert(sizeof(T) % sizeof(Item) == 0 && alignof(T) == alignof(Item));
    constexpr ItemType type = std::is_same_v<Item, double> ? ItemType::Float64 : ItemType::Int8;
    // A small result is copied into an array that owns its data: cheaper
    // than wrapping the vector in a base object.
    if (values.size() * sizeof(T) <= SMALL_ARRAY_BYTES) return new_array_copy(values.data(), type, shape);
    using Vec = std::vector<T, A>;
    auto holder = std::make_unique<Vec>(std::move(values));
    void* data = holder->data();
    return new_array_over(data, type, shape, holder.release(), [](void* p) { delete static_cast<Vec*>(p); });
}

// Rows of K doubles as an (N, K) array, without copying.
template <std::size_t K, class A>
PyObject* rows_to_array(std::vector<std::array<double, K>, A>&& rows) {
    const auto n = static_cast<Py_ssize_t>(rows.size());
    return new_array(std::move(rows), {n, static_cast<Py_ssize_t>(K)});
}
// Row-major R x C matrices as an (N, R, C) array.
template <std::size_t R, std::size_t C, class A>
PyObject* matrices_to_array(std::vector<std::array<double, R * C>, A>&& matrices) {
    const auto n = static_cast<Py_ssize_t>(matrices.size());
    return new_array(std::move(matrices), {n, static_cast<Py_ssize_t>(R), static_cast<Py_ssize_t>(C)});
}
template <class T, class A>
PyObject* values_to_array(std::vector<T, A>&& values) {
    const auto n = static_cast<Py_ssize_t>(values.size());
    return new_array(std::move(values), {n});
}

// A sequence argument named `name` that must hold exactly K numbers.
template <std::size_t K>
Result<std::array<double, K>> fixed_row(const std::vector<double>& values, std::string_view name) {
    if (values.size() != K) return length_error(name, K, values.size());
    std::array<double, K> row;
    for (std::size_t j = 0; j < K; ++j) row[j] = values[j];
    return row;
}

}  // namespace orvex::py
