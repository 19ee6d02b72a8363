// Reference docstrings of the three-vector helpers (vectors.cpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

// Docstring of the scalar dot product, in the call-form-then-"--" layout CPython takes as the text
// signature. The doctest traces 1*4 + 2*(-5) + 3*6 = 4 - 10 + 18 = 12. Its error texts name the
// failing argument, left or right, so the binding's messages and this text must change together.
inline constexpr const char* dot = R"doc(dot(left, right)
--

Compute the Euclidean dot product of two three-vectors.

Parameters
----------
left : sequence of float, length 3
    First vector, in any units. Every component must be finite.
right : sequence of float, length 3
    Second vector, in any units. Every component must be finite.

Returns
-------
float
    ``left[0]*right[0] + left[1]*right[1] + left[2]*right[2]``, in the
    product of the two vectors' units.

Raises
------
ValueError
    If a vector does not have three components ("left: expected a
    sequence of length 3, got length <n>"), or a component is not finite
    ("left must be finite", "right must be finite").
OverflowError
    If the product overflows the double range ("floating-point overflow in
    dot").
TypeError
    If an argument is not a sequence of real numbers (bytes and bytearray
    are refused).

See Also
--------
dot_batch : The same for rows of two arrays.
norm : The Euclidean length.

Examples
--------
>>> import orvex_native as ox
>>> ox.dot([1.0, 2.0, 3.0], [4.0, -5.0, 6.0])
12.0)doc";

// Composed with join like the other batch texts, and the literals between the shared pieces supply
// the newlines around them. Unlike the scalar form, which returns a float, the result here is a
// float64 array of shape (N,). Doctest: row [1, 0, 0] dotted with itself gives 1, and row [1, 2,
// 3] gives 1 + 4 + 9 = 14.
inline constexpr auto dot_batch_text = join(R"doc(dot_batch(left, right, workers=0, *, status=False)
--

Compute ordered dot products for two `N x 3` arrays.

Parameters
----------
left : array_like of float, shape (N, 3)
    First vectors, one a row, in any units.
right : array_like of float, shape (N, 3)
    Second vectors, one a row; the same number of rows as `left`.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    ``dot(left[i], right[i])`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array does not have three columns ("left: expected an array of
    shape (N, 3), got shape (...)") or the row counts differ ("right:
    expected an array of shape (N, 3) to match left, got shape (...)"),
    if `workers` exceeds 1024 ("invalid workers: must not exceed 1024"),
    or if a row is not finite.
OverflowError
    If a product overflows ("floating-point overflow in dot"), or
    `workers` is negative.
TypeError
    If an array is not an array of real numbers ("<name>: expected an array
    of real numbers, got <what>"), or `workers` is not an integer.

See Also
--------
dot : The scalar form, whose rules each row follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> a = np.array([[1.0, 0.0, 0.0], [1.0, 2.0, 3.0]])
>>> ox.dot_batch(a, a)
array([ 1., 14.]))doc");
// A view into dot_batch_text, valid for the program's lifetime because that object has static
// storage.
inline constexpr const char* dot_batch = dot_batch_text.data();

// Doctest: sqrt(9 + 16 + 144) = sqrt(169) = 13, a length that is exact in a double. The
// finite-check message names "vector", the same text quoted by norm_batch and normalize.
inline constexpr const char* norm = R"doc(norm(vector)
--

Compute the Euclidean norm of a three-vector.

Parameters
----------
vector : sequence of float, length 3
    The vector, in any units. Every component must be finite.

Returns
-------
float
    Its Euclidean length, in the vector's units.

Raises
------
ValueError
    If `vector` does not have three components ("vector: expected a
    sequence of length 3, got length <n>"), or a component is not finite
    ("vector must be finite").
OverflowError
    If the length exceeds the double range ("floating-point overflow in
    norm").
TypeError
    If `vector` is not a sequence of real numbers (bytes and bytearray
    are refused).

See Also
--------
norm_batch : The same for the rows of an array.
normalize : The unit vector along a vector.

Examples
--------
>>> import orvex_native as ox
>>> ox.norm([3.0, 4.0, 12.0])
13.0)doc";

// Batch norms return shape (N,), and each row follows norm's rules and its error texts. That is
// why the finite-row message names "vector" rather than "vectors". Doctest: [3, 4, 0] gives 5 and
// [0, 0, -2] gives 2.
inline constexpr auto norm_batch_text = join(R"doc(norm_batch(vectors, workers=0, *, status=False)
--

Compute ordered norms for an `N x 3` array.

Parameters
----------
vectors : array_like of float, shape (N, 3)
    The vectors, one a row, in any units.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    ``norm(vectors[i])`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `vectors` does not have three columns ("vectors: expected an array
    of shape (N, 3), got shape (...)"), if `workers` exceeds 1024, or if
    a row is not finite ("vector must be finite").
OverflowError
    If a length exceeds the double range ("floating-point overflow in
    norm"), or `workers` is negative.
TypeError
    If an array is not an array of real numbers ("<name>: expected an array
    of real numbers, got <what>"), or `workers` is not an integer.

See Also
--------
norm : The scalar form, whose rules each row follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> ox.norm_batch(np.array([[3.0, 4.0, 0.0], [0.0, 0.0, -2.0]]))
array([5., 2.]))doc");
// A view into norm_batch_text, with static lifetime.
inline constexpr const char* norm_batch = norm_batch_text.data();

// The scalar result is a Python list, not an array. Its OverflowError names norm because the
// length it divides by comes from norm. Only the zero vector raises SingularGeometryError, while
// tiny nonzero vectors are stated to normalize. Doctest: [0, 3, 4] has length 5, so the unit
// vector is [0, 0.6, 0.8].
inline constexpr const char* normalize = R"doc(normalize(vector)
--

Return a normalized three-vector.

Parameters
----------
vector : sequence of float, length 3
    The vector, in any units. Every component must be finite, and it must
    not be zero.

Returns
-------
list of float, length 3
    The unit vector ``vector / norm(vector)``.

Raises
------
ValueError
    If `vector` does not have three components ("vector: expected a
    sequence of length 3, got length <n>"), or a component is not finite
    ("vector must be finite").
SingularGeometryError
    If `vector` is zero: it has no direction ("singular geometry in
    normalize"). Tiny vectors, subnormal components included, normalize.
OverflowError
    If its length exceeds the double range ("floating-point overflow in
    norm").
TypeError
    If `vector` is not a sequence of real numbers (bytes and bytearray
    are refused).

See Also
--------
normalize_batch : The same for the rows of an array.
norm : The length divided by.

Examples
--------
>>> import orvex_native as ox
>>> ox.normalize([0.0, 3.0, 4.0])
[0.0, 0.6, 0.8])doc";

// The result keeps the input shape (N, 3), one unit row per input row, and a zero row raises
// SingularGeometryError. Doctest: [2, 0, 0] / 2 = [1, 0, 0] and [0, 3, 4] / 5 = [0, 0.6, 0.8].
inline constexpr auto normalize_batch_text = join(R"doc(normalize_batch(vectors, workers=0, *, status=False)
--

Normalize an ordered `N x 3` vector array.

Parameters
----------
vectors : array_like of float, shape (N, 3)
    The vectors, one a row, in any units; none may be zero.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 3)
    ``normalize(vectors[i])`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `vectors` does not have three columns ("vectors: expected an array
    of shape (N, 3), got shape (...)"), if `workers` exceeds 1024, or if
    a row is not finite ("vector must be finite").
SingularGeometryError
    If a row is zero ("singular geometry in normalize").
OverflowError
    If a length exceeds the double range, or `workers` is negative.
TypeError
    If an array is not an array of real numbers ("<name>: expected an array
    of real numbers, got <what>"), or `workers` is not an integer.

See Also
--------
normalize : The scalar form, whose rules each row follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> ox.normalize_batch(np.array([[2.0, 0.0, 0.0], [0.0, 3.0, 4.0]]))
array([[1. , 0. , 0. ],
       [0. , 0.6, 0.8]]))doc");
// A view into normalize_batch_text, with static lifetime.
inline constexpr const char* normalize_batch = normalize_batch_text.data();

// Right-handed: in the doctest, x × y = z with x = [1, 0, 0] and y = [0, 1, 0]. The See Also
// identity ties this text to skew's matrix layout, so a change to either must keep skew(a) @ b ==
// cross(a, b).
inline constexpr const char* cross = R"doc(cross(left, right)
--

Compute the right-handed cross product of two three-vectors.

Parameters
----------
left : sequence of float, length 3
    First vector, in any units. Every component must be finite.
right : sequence of float, length 3
    Second vector, in any units. Every component must be finite.

Returns
-------
list of float, length 3
    ``left x right``, in the product of the two vectors' units.

Raises
------
ValueError
    If a vector does not have three components ("left: expected a
    sequence of length 3, got length <n>"), or a component is not finite
    ("left must be finite", "right must be finite").
OverflowError
    If a component of the product overflows ("floating-point overflow in
    cross").
TypeError
    If an argument is not a sequence of real numbers (bytes and bytearray
    are refused).

See Also
--------
cross_batch : The same for rows of two arrays.
skew : The matrix form: ``skew(a) @ b == cross(a, b)``.

Examples
--------
>>> import orvex_native as ox
>>> ox.cross([1.0, 0.0, 0.0], [0.0, 1.0, 0.0])
[0.0, 0.0, 1.0])doc";

// Rows pair by index: row 0 gives x × y = z = [0, 0, 1], and row 1 gives y × z = x = [1, 0, 0], as
// the doctest prints.
inline constexpr auto cross_batch_text = join(R"doc(cross_batch(left, right, workers=0, *, status=False)
--

Compute ordered cross products for two `N x 3` arrays.

Parameters
----------
left : array_like of float, shape (N, 3)
    First vectors, one a row, in any units.
right : array_like of float, shape (N, 3)
    Second vectors, one a row; the same number of rows as `left`.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 3)
    ``cross(left[i], right[i])`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array does not have three columns ("left: expected an array of
    shape (N, 3), got shape (...)") or the row counts differ ("right:
    expected an array of shape (N, 3) to match left, got shape (...)"),
    if `workers` exceeds 1024, or if a row is not finite.
OverflowError
    If a product overflows ("floating-point overflow in cross"), or
    `workers` is negative.
TypeError
    If an array is not an array of real numbers ("<name>: expected an array
    of real numbers, got <what>"), or `workers` is not an integer.

See Also
--------
cross : The scalar form, whose rules each row follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> x = np.array([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0]])
>>> y = np.array([[0.0, 1.0, 0.0], [0.0, 0.0, 1.0]])
>>> ox.cross_batch(x, y)
array([[0., 0., 1.],
       [1., 0., 0.]]))doc");
// A view into cross_batch_text, with static lifetime.
inline constexpr const char* cross_batch = cross_batch_text.data();

// Worked check of the identity for v = [a, b, c]: the first row [0, -c, b] times w gives b*w[2] -
// c*w[1], the first component of v × w. With [1, 2, 3] the layout yields the printed rows. No
// OverflowError is listed, since the matrix only holds finite components, their negations and
// zeros, and negating a finite double stays finite.
inline constexpr const char* skew = R"doc(skew(vector)
--

Return the row-major 3 × 3 skew-symmetric matrix of a three-vector.

Parameters
----------
vector : sequence of float, length 3
    The vector ``[a, b, c]``, in any units. Every component must be finite.

Returns
-------
list of list of float, shape (3, 3)
    The rows ``[[0, -c, b], [c, 0, -a], [-b, a, 0]]``: the matrix that
    multiplies a vector on the right as the cross product with `vector`
    does, ``skew(v) @ w == cross(v, w)``.

Raises
------
ValueError
    If `vector` does not have three components ("vector: expected a
    sequence of length 3, got length <n>"), or a component is not finite
    ("vector must be finite").
TypeError
    If `vector` is not a sequence of real numbers (bytes and bytearray
    are refused).

See Also
--------
skew_batch : The same for the rows of an array.
cross : The cross product it represents.

Examples
--------
>>> import orvex_native as ox
>>> ox.skew([1.0, 2.0, 3.0])
[[0.0, -3.0, 2.0], [3.0, 0.0, -1.0], [-2.0, 1.0, 0.0]])doc";

// Returns shape (N, 3, 3), one matrix per row. Its only OverflowError is the negative-workers
// case, because, as in skew, no matrix entry can leave the double range. The doctest checks only
// the shape of a one-row input.
inline constexpr auto skew_batch_text = join(R"doc(skew_batch(vectors, workers=0, *, status=False)
--

Build ordered skew matrices for an `N x 3` vector array.

Parameters
----------
vectors : array_like of float, shape (N, 3)
    The vectors, one a row, in any units.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 3, 3)
    ``skew(vectors[i])`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `vectors` does not have three columns ("vectors: expected an array
    of shape (N, 3), got shape (...)"), if `workers` exceeds 1024, or if
    a row is not finite ("vector must be finite").
OverflowError
    If `workers` is negative.
TypeError
    If an array is not an array of real numbers ("<name>: expected an array
    of real numbers, got <what>"), or `workers` is not an integer.

See Also
--------
skew : The scalar form, whose rules each row follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> ox.skew_batch(np.array([[1.0, 2.0, 3.0]])).shape
(1, 3, 3))doc");
// A view into skew_batch_text, with static lifetime.
inline constexpr const char* skew_batch = skew_batch_text.data();

}  // namespace orvex::py::doc
