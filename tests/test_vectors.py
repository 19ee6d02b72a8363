"""Vector operations: dot, norm, cross, normalize, skew and their batch forms."""

import ctypes
import ctypes.util
import math
from fractions import Fraction

import numpy as np
import pytest

import _orvex_native as ox
from support import hexes

NAN = float("nan")
INF = float("inf")
TINY = 2.0**-30

# Pool sizes exercised wherever the batch rule matters: default pool, serial,
# and two sized pools.
WORKERS = [0, 1, 2, 7]


def fma_exact(a, b, c):
    """a*b + c with a single rounding, computed in exact rational arithmetic."""
    return float(Fraction(a) * Fraction(b) + Fraction(c))


_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.hypot.restype = ctypes.c_double
_libm.hypot.argtypes = [ctypes.c_double, ctypes.c_double]


def libm_norm(v):
    """hypot(hypot(x, y), z) with the system library's hypot."""
    return _libm.hypot(_libm.hypot(v[0], v[1]), v[2])


def random_vectors(rng, n):
    """Rows of mixed sign and magnitude, with exact zeros and -0.0 sprinkled in."""
    v = rng.standard_normal((n, 3)) * 10.0 ** rng.integers(-5, 6, size=(n, 3))
    v[rng.random((n, 3)) < 0.05] = 0.0
    v[rng.random((n, 3)) < 0.05] = -0.0
    return v


# ---------------------------------------------------------------------------
# Scalar values


def test_dot_of_small_integers_is_exact():
    assert hexes(ox.dot([1, 2, 3], [4, 5, 6])) == hexes(32.0)
    assert hexes(ox.dot((1.0, 2.0, 3.0), (4.0, 5.0, 6.0))) == hexes(32.0)


def test_norm_values():
    assert ox.norm([3, 4, 12]) == 13.0
    big = ox.norm([1e308, 1e308, 1e308])
    assert math.isfinite(big)
    assert big == pytest.approx(math.sqrt(3.0) * 1e308, rel=1e-15)


def test_cross_of_unit_axes():
    assert ox.cross([1, 0, 0], [0, 1, 0]) == [0.0, 0.0, 1.0]
    assert ox.cross([0, 1, 0], [0, 0, 1]) == [1.0, 0.0, 0.0]
    assert ox.cross([0, 0, 1], [1, 0, 0]) == [0.0, 1.0, 0.0]


@pytest.mark.parametrize(
    "vector, expected",
    [
        ([5e-324, 0, 0], [1.0, 0.0, 0.0]),
        ([0, -5e-324, 0], [0.0, -1.0, 0.0]),
        ([3, 0, 4], [0.6, 0.0, 0.8]),
        ([1e308, 0, 0], [1.0, 0.0, 0.0]),
    ],
)
def test_normalize_values(vector, expected):
    assert ox.normalize(vector) == expected


def test_skew_value_and_result_types():
    s = ox.skew([1, 2, 3])
    assert s == [[0.0, -3.0, 2.0], [3.0, 0.0, -1.0], [-2.0, 1.0, 0.0]]
    assert type(s) is list and all(type(row) is list for row in s)
    assert all(type(x) is float for row in s for x in row)


def test_skew_zero_signs():
    # The diagonal is +0.0; a negated zero component gives -0.0.
    s = ox.skew([0.0, 0.0, 0.0])
    signs = [[math.copysign(1.0, x) for x in row] for row in s]
    assert signs == [[1.0, -1.0, 1.0], [1.0, 1.0, -1.0], [-1.0, 1.0, 1.0]]
    s = ox.skew([-0.0, -0.0, -0.0])
    signs = [[math.copysign(1.0, x) for x in row] for row in s]
    assert signs == [[1.0, 1.0, -1.0], [-1.0, 1.0, 1.0], [1.0, -1.0, 1.0]]


def test_result_types():
    assert type(ox.dot([1, 2, 3], [1, 2, 3])) is float
    assert type(ox.norm([1, 2, 3])) is float
    for r in (ox.cross([1, 2, 3], [3, 2, 1]), ox.normalize([1, 2, 3])):
        assert type(r) is list and len(r) == 3 and all(type(x) is float for x in r)


# ---------------------------------------------------------------------------
# Fused multiply-adds, checked against exact rational arithmetic


def dot_reference(a, b):
    p = a[2] * b[2]
    s = fma_exact(a[1], b[1], p)
    return fma_exact(a[0], b[0], s)


def cross_reference(a, b):
    return [
        fma_exact(a[1], b[2], -(a[2] * b[1])),
        fma_exact(a[2], b[0], -(a[0] * b[2])),
        fma_exact(a[0], b[1], -(a[1] * b[0])),
    ]


def test_fused_products_keep_the_low_bits():
    # (1 + 2^-30)(1 - 2^-30) - 1 = -2^-60 only when the product is not rounded.
    a, b = 1.0 + TINY, 1.0 - TINY
    assert ox.dot([a, 0, 1], [b, 0, -1]) == -(2.0**-60)
    assert ox.cross([a, 1, 0], [1, b, 0])[2] == -(2.0**-60)
    # The unfused evaluation of the same products gives 0.
    assert a * b - 1.0 == 0.0


def test_dot_and_cross_match_exact_fma_chains():
    rng = np.random.default_rng(1)
    for a, b in zip(random_vectors(rng, 400), random_vectors(rng, 400)):
        a, b = a.tolist(), b.tolist()
        assert hexes(ox.dot(a, b)) == hexes(dot_reference(a, b))
        got = ox.cross(a, b)
        want = cross_reference(a, b)
        # Rational arithmetic loses the sign of a zero; compare zeros by value.
        assert all(hexes(g) == hexes(w) or g == w == 0.0 for g, w in zip(got, want))


@pytest.mark.skipif(not hasattr(math, "fma"), reason="math.fma needs Python 3.13")
def test_dot_and_cross_match_math_fma_with_signed_zeros():
    rng = np.random.default_rng(2)
    for a, b in zip(random_vectors(rng, 400), random_vectors(rng, 400)):
        a, b = a.tolist(), b.tolist()
        assert hexes(ox.dot(a, b)) == hexes(math.fma(a[0], b[0], math.fma(a[1], b[1], a[2] * b[2])))
        want = [
            math.fma(a[1], b[2], -(a[2] * b[1])),
            math.fma(a[2], b[0], -(a[0] * b[2])),
            math.fma(a[0], b[1], -(a[1] * b[0])),
        ]
        assert hexes(ox.cross(a, b)) == hexes(want)


def test_norm_and_normalize_follow_the_nested_hypot():
    rng = np.random.default_rng(3)
    for v in random_vectors(rng, 300):
        v = v.tolist()
        n = libm_norm(v)
        assert hexes(ox.norm(v)) == hexes(n)
        if n != 0.0:
            # Three divisions, not a multiplication by 1/n.
            assert hexes(ox.normalize(v)) == hexes([v[0] / n, v[1] / n, v[2] / n])


# ---------------------------------------------------------------------------
# Scalar errors

SCALAR_ERRORS = [
    (ox.dot, ([1e200, 0, 0], [1e200, 0, 0]), OverflowError, "floating-point overflow in dot"),
    (ox.dot, ([NAN, 0, 0], [NAN, 0, 0]), ValueError, "left must be finite"),
    (ox.dot, ([1, 2, 3], [0, 0, INF]), ValueError, "right must be finite"),
    (ox.dot, ([1, 2], [1, 2, 3, 4]), ValueError, "left: expected a sequence of length 3, got length 2"),
    (ox.dot, ([1, 2, 3], [1, 2, 3, 4]), ValueError, "right: expected a sequence of length 3, got length 4"),
    (ox.dot, ([NAN, 0, 0], [1, 2]), ValueError, "right: expected a sequence of length 3, got length 2"),
    (ox.norm, ([1.5e308, 1.5e308, 0],), OverflowError, "floating-point overflow in norm"),
    (ox.norm, ([1, 2],), ValueError, "vector: expected a sequence of length 3, got length 2"),
    (ox.norm, ([],), ValueError, "vector: expected a sequence of length 3, got length 0"),
    (ox.norm, ([0, -INF, 0],), ValueError, "vector must be finite"),
    (ox.cross, ([1e200, 0, 0], [0, 1e200, 0]), OverflowError, "floating-point overflow in cross"),
    (ox.cross, ([0, 0, NAN], [NAN, 0, 0]), ValueError, "left must be finite"),
    (ox.cross, ([1, 0, 0], [0, NAN, 0]), ValueError, "right must be finite"),
    (ox.normalize, ([0, 0, 0],), ox.SingularGeometryError, "singular geometry in normalize"),
    (ox.normalize, ([-0.0, 0, 0],), ox.SingularGeometryError, "singular geometry in normalize"),
    (ox.normalize, ([NAN, 0, 0],), ValueError, "vector must be finite"),
    (ox.normalize, ([1.5e308, 1.5e308, 0],), OverflowError, "floating-point overflow in norm"),
    (ox.normalize, ([1, 2, 3, 4],), ValueError, "vector: expected a sequence of length 3, got length 4"),
    (ox.skew, ([1, INF, 3],), ValueError, "vector must be finite"),
    (ox.skew, ([1, 2],), ValueError, "vector: expected a sequence of length 3, got length 2"),
]


@pytest.mark.parametrize("fn, args, exc, text", SCALAR_ERRORS)
def test_scalar_errors(fn, args, exc, text):
    with pytest.raises(exc) as info:
        fn(*args)
    assert type(info.value) is exc
    assert info.value.args == (text,)
    assert not getattr(info.value, "__notes__", None)


@pytest.mark.parametrize(
    "fn, args, kwargs, exc, text, param",
    [
        (ox.dot, ("abc", [1, 2, 3]), {}, TypeError, "a str cannot be converted into a sequence of values", "left"),
        (ox.norm, (5.0,), {}, TypeError, "'float' object is not an instance of 'Sequence'", "vector"),
        (ox.norm, (None,), {}, TypeError, "'None' is not an instance of 'Sequence'", "vector"),
        (ox.skew, ([1, "x", 3],), {}, TypeError, "must be real number, not str", "vector"),
        (ox.cross, ([1, 2, 3], [1, None, 3]), {}, TypeError, None, "right"),
        # Both arguments are converted before either length is checked.
        (ox.dot, ([1, 2], "abc"), {}, TypeError, "a str cannot be converted into a sequence of values", "right"),
        (ox.dot, (), {"right": [1, 2], "left": {1, 2, 3}}, TypeError, "'set' object is not an instance of 'Sequence'", "left"),
    ],
)
def test_scalar_conversion_errors_name_the_parameter(fn, args, kwargs, exc, text, param):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    if text is not None:
        assert str(info.value) == text
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_scalar_accepts_any_float_sequence():
    assert ox.dot(np.array([1.0, 2.0, 3.0]), range(4, 7)) == 32.0
    assert ox.norm((np.float32(3), 4, np.int64(12))) == 13.0
    assert ox.dot(left=[1, 2, 3], right=[4, 5, 6]) == 32.0


# ---------------------------------------------------------------------------
# Batch forms: values

BATCH_UNARY = [
    (ox.norm_batch, ox.norm, ()),
    (ox.normalize_batch, ox.normalize, (3,)),
    (ox.skew_batch, ox.skew, (3, 3)),
]
BATCH_BINARY = [
    (ox.dot_batch, ox.dot, ()),
    (ox.cross_batch, ox.cross, (3,)),
]


def check_result_array(out, n, tail):
    assert type(out) is np.ndarray
    assert out.dtype == np.float64
    assert out.shape == (n, *tail)
    assert out.flags.c_contiguous and out.flags.writeable


@pytest.mark.parametrize("workers", WORKERS)
@pytest.mark.parametrize("batch, scalar, tail", BATCH_UNARY)
def test_unary_batch_equals_scalar_bit_for_bit(batch, scalar, tail, workers):
    rng = np.random.default_rng(10)
    v = random_vectors(rng, 257)
    v[5] = [1e-320, 0.0, -0.0]
    if batch is ox.normalize_batch:
        v[np.all(v == 0.0, axis=1)] = 1.0
    out = batch(v, workers=workers)
    check_result_array(out, len(v), tail)
    want = np.array([scalar(row.tolist()) for row in v], dtype=np.float64)
    assert hexes(out) == hexes(want)


@pytest.mark.parametrize("workers", WORKERS)
@pytest.mark.parametrize("batch, scalar, tail", BATCH_BINARY)
def test_binary_batch_equals_scalar_bit_for_bit(batch, scalar, tail, workers):
    rng = np.random.default_rng(11)
    a, b = random_vectors(rng, 257), random_vectors(rng, 257)
    out = batch(a, b, workers)
    check_result_array(out, len(a), tail)
    want = np.array([scalar(x.tolist(), y.tolist()) for x, y in zip(a, b)], dtype=np.float64)
    assert hexes(out) == hexes(want)


def test_skew_batch_layout():
    v = np.array([[1.0, 2.0, 3.0], [-4.0, 5.0, -6.0]])
    out = ox.skew_batch(v)
    assert out[1].tolist() == [[0.0, 6.0, 5.0], [-6.0, 0.0, 4.0], [-5.0, -4.0, 0.0]]
    assert out[0, 0, 1] == -3.0 and out[0, 2, 1] == 1.0


@pytest.mark.parametrize(
    "call, shape",
    [
        (lambda e: ox.dot_batch(e, e), (0,)),
        (lambda e: ox.norm_batch(e), (0,)),
        (lambda e: ox.cross_batch(e, e), (0, 3)),
        (lambda e: ox.normalize_batch(e), (0, 3)),
        (lambda e: ox.skew_batch(e), (0, 3, 3)),
    ],
)
def test_empty_batches(call, shape):
    out = call(np.zeros((0, 3)))
    check_result_array(out, 0, shape[1:])


def strided_views():
    """Views of the same logical rows with unusual layouts, and those rows."""
    rng = np.random.default_rng(12)
    base = rng.standard_normal((9, 3))
    wide = np.zeros((18, 5))
    wide[::2, 1:4] = base
    return [
        ("transposed", np.ascontiguousarray(base.T).T, base),
        ("fortran", np.asfortranarray(base), base),
        ("every second row", wide[::2, 1:4], base),
        ("reversed rows", base[::-1], base[::-1].copy()),
        ("reversed columns", base[:, ::-1], base[:, ::-1].copy()),
        ("read-only", np.frombuffer(base.tobytes()).reshape(9, 3), base),
    ]


@pytest.mark.parametrize("label, view, rows", strided_views(), ids=lambda x: x if isinstance(x, str) else "")
def test_batch_reads_any_layout(label, view, rows):
    assert hexes(ox.norm_batch(view)) == hexes(ox.norm_batch(np.ascontiguousarray(rows)))
    assert hexes(ox.skew_batch(view)) == hexes(ox.skew_batch(np.ascontiguousarray(rows)))
    other = np.ascontiguousarray(rows[::-1])
    assert hexes(ox.cross_batch(view, other)) == hexes(ox.cross_batch(np.ascontiguousarray(rows), other))
    assert hexes(ox.dot_batch(other, view)) == hexes(ox.dot_batch(other, np.ascontiguousarray(rows)))


def test_same_array_for_both_parameters():
    v = np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]])
    v.setflags(write=False)
    assert ox.dot_batch(v, v).tolist() == [14.0, 77.0]
    assert ox.cross_batch(v, v).tolist() == [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0]]


def test_batch_result_does_not_alias_input():
    v = np.array([[3.0, 0.0, 4.0]])
    out = ox.normalize_batch(v)
    out[0, 0] = 99.0
    assert v.tolist() == [[3.0, 0.0, 4.0]]
    assert ox.normalize_batch(v).tolist() == [[0.6, 0.0, 0.8]]


def test_batch_keywords_and_numpy_workers():
    v = np.eye(3)
    assert ox.dot_batch(left=v, right=v, workers=np.int64(3)).tolist() == [1.0, 1.0, 1.0]
    assert ox.norm_batch(vectors=v, workers=np.uint8(1)).tolist() == [1.0, 1.0, 1.0]


# ---------------------------------------------------------------------------
# Batch forms: refused arguments


# Anything NumPy reads as real numbers is taken (tests/test_array_inputs.py);
# the rest is refused naming the parameter, with what was given.
REFUSED_ARRAYS = {
    "complex": (np.zeros((2, 3), dtype=complex), TypeError,
                "{}: expected an array of real numbers, got ndarray of dtype complex128"),
    "bool": (np.zeros((2, 3), dtype=bool), TypeError, "{}: expected an array of real numbers, got ndarray of dtype bool"),
    "one-dimensional": (np.zeros(3), ValueError, "{}: expected an array of shape (N, 3), got shape (3,)"),
    "three-dimensional": (np.zeros((1, 2, 3)), ValueError, "{}: expected an array of shape (N, 3), got shape (1, 2, 3)"),
    "list of str": ([["1", "2", "3"]], TypeError, "{}: expected an array of real numbers, got list of dtype <U1"),
    "None": (None, TypeError, "{}: expected an array of real numbers, got None"),
    "str": ("abc", TypeError, "{}: expected an array of real numbers, got str"),
}


@pytest.mark.parametrize("bad, exc, text", REFUSED_ARRAYS.values(), ids=REFUSED_ARRAYS.keys())
@pytest.mark.parametrize(
    "call, param",
    [
        (lambda b, ok: ox.norm_batch(b), "vectors"),
        (lambda b, ok: ox.normalize_batch(b, 1), "vectors"),
        (lambda b, ok: ox.skew_batch(vectors=b), "vectors"),
        (lambda b, ok: ox.dot_batch(b, ok), "left"),
        (lambda b, ok: ox.dot_batch(ok, b), "right"),
        (lambda b, ok: ox.cross_batch(b, ok), "left"),
        (lambda b, ok: ox.cross_batch(ok, b, workers=2), "right"),
    ],
)
def test_batch_refuses_what_is_not_real_rows_of_three(call, param, bad, exc, text):
    with pytest.raises(exc) as info:
        call(bad, np.zeros((2, 3)))
    assert info.value.args == (text.format(param),)


@pytest.mark.parametrize(
    "workers, exc, text",
    [
        (-1, OverflowError, None),
        (2.0, TypeError, None),
        ("1", TypeError, None),
    ],
)
def test_batch_workers_conversion(workers, exc, text):
    with pytest.raises(exc) as info:
        ox.norm_batch(np.zeros((2, 3)), workers)
    assert info.value.__notes__ == ["while processing 'workers'"]


# ---------------------------------------------------------------------------
# Batch forms: error precedence


def first_rows_nan(n, bad_rows, column=0):
    v = np.ones((n, 3))
    for r in bad_rows:
        v[r, column] = NAN
    return v


@pytest.mark.parametrize(
    "call, exc, text",
    [
        # Array conversion, then workers conversion, then widths in parameter
        # order, then the row count, then the workers limit, then the cases.
        (lambda: ox.dot_batch(np.zeros((2, 3), complex), np.zeros((2, 4)), "x"), TypeError,
         "left: expected an array of real numbers, got ndarray of dtype complex128"),
        (lambda: ox.dot_batch(np.zeros((2, 3)), np.zeros((3, 4)), "x"), TypeError, None),
        (lambda: ox.norm_batch(np.zeros((3, 4)), -1), OverflowError, None),
        (lambda: ox.norm_batch(np.zeros((3, 4)), 5000), ValueError,
         "vectors: expected an array of shape (N, 3), got shape (3, 4)"),
        (lambda: ox.norm_batch(np.zeros((0, 5))), ValueError,
         "vectors: expected an array of shape (N, 3), got shape (0, 5)"),
        (lambda: ox.dot_batch(np.zeros((2, 4)), np.zeros((3, 3)), 5000), ValueError,
         "left: expected an array of shape (N, 3), got shape (2, 4)"),
        (lambda: ox.cross_batch(np.zeros((2, 3)), np.zeros((3, 4)), 5000), ValueError,
         "right: expected an array of shape (N, 3), got shape (3, 4)"),
        (lambda: ox.dot_batch(np.zeros((2, 3)), np.zeros((3, 3)), 5000), ValueError,
         "right: expected an array of shape (2, 3) to match left, got shape (3, 3)"),
        (lambda: ox.cross_batch(first_rows_nan(3, [0]), np.zeros((2, 3))), ValueError,
         "right: expected an array of shape (3, 3) to match left, got shape (2, 3)"),
        (lambda: ox.dot_batch(np.zeros((0, 3)), np.zeros((1, 3))), ValueError,
         "right: expected an array of shape (0, 3) to match left, got shape (1, 3)"),
        (lambda: ox.dot_batch(first_rows_nan(2, [0]), first_rows_nan(2, [1]), 1025), ValueError,
         "invalid workers: must not exceed 1024"),
        (lambda: ox.norm_batch(np.zeros((0, 3)), 1025), ValueError, "invalid workers: must not exceed 1024"),
        (lambda: ox.skew_batch(first_rows_nan(1, [0]), 2**64 - 1), ValueError,
         "invalid workers: must not exceed 1024"),
    ],
)
def test_batch_error_precedence(call, exc, text):
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    if text is not None:
        assert info.value.args == (text,)


@pytest.mark.parametrize("workers", [0, 1, 16])
@pytest.mark.parametrize(
    "call, exc, text",
    [
        (lambda w: ox.norm_batch(first_rows_nan(5, [1, 3]), w), ValueError, "vector must be finite"),
        (lambda w: ox.skew_batch(first_rows_nan(5, [3, 1]), w), ValueError, "vector must be finite"),
        # Row 1 fails on `right`, row 3 on `left`: the lower row decides.
        (lambda w: ox.dot_batch(first_rows_nan(5, [3]), first_rows_nan(5, [1]), w), ValueError,
         "right must be finite"),
        (lambda w: ox.cross_batch(first_rows_nan(5, [3]), first_rows_nan(5, [1]), w), ValueError,
         "right must be finite"),
        # An overflow in row 1 beats a non-finite input in row 3.
        (lambda w: ox.dot_batch(np.vstack([np.ones((1, 3)), [[1e200, 0, 0]], np.ones((3, 3))]),
                                np.vstack([np.ones((1, 3)), [[1e200, 0, 0]], first_rows_nan(3, [1])]), w),
         OverflowError, "floating-point overflow in dot"),
        (lambda w: ox.normalize_batch(np.array([[1.0, 0, 0], [0, 0, 0], [NAN, 0, 0]]), w),
         ox.SingularGeometryError, "singular geometry in normalize"),
        (lambda w: ox.normalize_batch(np.array([[1.0, 0, 0], [1.5e308, 1.5e308, 0], [0, 0, 0]]), w),
         OverflowError, "floating-point overflow in norm"),
        (lambda w: ox.cross_batch(np.array([[0, 0, 0], [1e200, 0, 0.0]]),
                                  np.array([[0, 0, 0], [0, 1e200, 0.0]]), w),
         OverflowError, "floating-point overflow in cross"),
    ],
)
def test_batch_lowest_failing_case_wins(call, exc, text, workers):
    with pytest.raises(exc) as info:
        call(workers)
    assert type(info.value) is exc
    assert info.value.args == (text,)
    assert not getattr(info.value, "__notes__", None)


@pytest.mark.parametrize("workers", [0, 1, 16])
def test_batch_lowest_failing_case_wins_in_a_large_batch(workers):
    n = 5000
    left, right = np.ones((n, 3)), np.ones((n, 3))
    left[4000, 2] = NAN
    right[1234, 0] = INF
    left[4999] = [1e200, 0, 0]
    right[4999] = [1e200, 0, 0]
    with pytest.raises(ValueError, match="^right must be finite$"):
        ox.dot_batch(left, right, workers)
    right[1234, 0] = 1.0
    with pytest.raises(ValueError, match="^left must be finite$"):
        ox.dot_batch(left, right, workers)
