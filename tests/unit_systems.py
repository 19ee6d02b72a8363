"""Systems of units for the tests that pose one problem in other units.

The same problem posed in other consistent units (lengths times L, times
times T, mu times L^3 / T^2, masses, throttles and angles unchanged) is the
same problem, and must give the same answer in those units. Here are the
dimensions of the quantities, the unit systems, and the scaling of numbers,
rows and matrices into them and back (exact bits and outcomes, which the tests
compare across units, are in support.py).

- Powers of two L = 2^k, T = 2^m scale every number exactly. With k even the
  square roots of lengths scale exactly too, and the answer must be the
  canonical one's bits exactly scaled ("exact" units); with k odd the roots
  round differently ("close" units).
- Decimal units round the inputs once each ("close" units), and extreme ones
  (mu from 1e-300 to 1e300) may put the answer beyond the doubles
  ("extreme" units)."""

import math
from dataclasses import dataclass
from fractions import Fraction

import mpmath
import numpy as np

SMALLEST_NORMAL = 2.0**-1022

# Dimensions (exponent of length, exponent of time). Length exponents may be
# halves: the universal anomaly is a square root of a length. Lengths count
# whole here, where the C++ `Dimension` (src/core/astro/own_units.hpp) counts
# square roots of a length: a length is (1, 0) here and {2, 0} there, mu
# (3, -2) here and {6, -2} there.
ONE = (0, 0)
LENGTH = (1, 0)
TIME = (0, 1)
SPEED = (1, -1)
ACCELERATION = (1, -2)  # a thrust per unit mass: masses are not rescaled
GM = (3, -2)  # mu
STATE = [LENGTH] * 3 + [SPEED] * 3
# Classical and modified equinoctial elements: a or p, and numbers and angles.
ELEMENTS = [LENGTH] + [ONE] * 5


def over(a, b):
    """The dimension a / b."""
    return (a[0] - b[0], a[1] - b[1])


def matrix_dimensions(rows, columns):
    """The dimension of each entry, row by row, of the derivative of
    quantities of dimensions `rows` by quantities of dimensions `columns`."""
    return [over(r, c) for r in rows for c in columns]


@dataclass(frozen=True)
class Units:
    name: str
    kind: str  # "exact", "close" or "extreme"
    length: object  # the exponent k of L = 2^k for binary units, else an mpmath number
    time: object
    binary: bool = False
    # False where the squared radius of a state leaves the doubles: the
    # state validation refuses such a position as it refuses a zero one, so
    # those units serve only functions that take the radius itself.
    states: bool = True

    def exponent(self, dim):
        """The binary exponent of the unit of dimension `dim` (binary units)."""
        return Fraction(dim[0]) * self.length + dim[1] * self.time

    def factor(self, dim):
        if self.binary:
            e = self.exponent(dim)
            return mpmath.mpf(2) ** (mpmath.mpf(e.numerator) / e.denominator)
        return mpmath.mpf(self.length) ** mpmath.mpf(dim[0]) * mpmath.mpf(self.time) ** dim[1]

    def scale(self, x, dim, back=False):
        """x of dimension `dim` in these units (or, with `back`, from these
        units back to the canonical ones), correctly rounded: exactly where
        it can be."""
        if x == 0.0 or dim == ONE:
            return x
        if back:
            dim = (-dim[0], -dim[1])
        if self.binary and self.exponent(dim).denominator == 1:
            return math.ldexp(x, int(self.exponent(dim)))
        with mpmath.workprec(256):
            return float(mpmath.mpf(x) * self.factor(dim))

    def scale_all(self, values, dims, back=False):
        return [self.scale(x, d, back) for x, d in zip(values, dims)]

    def scale_array(self, values, dim, back=False):
        """Every entry of an array, all of dimension `dim`."""
        values = np.asarray(values, dtype=np.float64)
        return np.reshape([self.scale(float(x), dim, back) for x in values.flat], values.shape)

    def scale_matrix(self, matrix, rows, columns, back=False):
        """A matrix of derivatives of quantities of dimensions `rows` by ones
        of dimensions `columns`, each entry scaled by its row's unit over its
        column's."""
        return [[self.scale(x, over(rows[i], columns[j]), back) for j, x in enumerate(row)]
                for i, row in enumerate(matrix)]


def binary(k, m):
    """L = 2^k, T = 2^m."""
    return Units(f"2^{k},2^{m}", "exact" if k % 2 == 0 else "close", k, m, binary=True)


def decimal(length, time, kind="close", states=True):
    """L and T given as decimal texts, taken exactly."""
    return Units(f"{length},{time}", kind, mpmath.mpf(length), mpmath.mpf(time), states=states)


def decimals(pairs, kind="close"):
    return [decimal(length, time, kind) for length, time in pairs]


def binaries(pairs):
    return [binary(k, m) for k, m in pairs]


# Orbits in their own units: classical elements about mu = 1.
CANONICAL_ELEMENTS = {
    "elliptic_orbit": [1.3, 0.2, 0.7, 1.0, 2.0, 0.5],
    "hyperbolic_orbit": [-2.0, 1.6, 2.3, 4.0, 1.0, -0.4],
    "near_circular_orbit": [1.0, 1e-9, 1.1, 0.3, 0.2, 2.0],
    "near_equatorial_orbit": [0.8, 0.4, 1e-9, 0.3, 0.2, 2.0],
}


# ------------------------------------------------------------ unit lists

# Powers of two and decimal units from the micrometre to the galaxy, from the
# second to a million years, and extreme ones: the general list.
UNITS = (
    binaries([(-400, -100), (-330, -100), (-40, 0), (-8, 0), (0, -300), (64, 20), (66, -399), (360, 400), (496, 330),
              (-500, -700), (-41, 0), (37, 11), (-333, -100), (401, 300)])
    + [decimal(length, time) for length in ["1e-12", "1e-9", "1.496e11", "3.0857e16", "3e19"]
       for time in ["1", "86400", "3.15576e7", "3.15576e13"]]
    + decimals([("1e-100", "1e-30"), ("1e20", "1e-120"), ("1e-150", "1e-100"), ("1e120", "1e30"), ("1e110", "1e120"),
                ("1e-100", "1"), ("1e100", "1")], "extreme")
    # Where the universal Kepler residual, in length^(3/2), lies beyond and
    # below the normal doubles.
    + [decimal(length, time, "extreme", states=False) for length, time in [("1e210", "1e163"), ("1e-210", "1e-163")]]
)
STATE_UNITS = [u for u in UNITS if u.states]

# Powers of two about the switch to units of a problem's own (2^64 from the
# caller's) and far beyond it.
SWITCH_UNITS = binaries([(-400, -400), (-400, -100), (400, 400), (300, 0), (0, 400), (0, -400), (-200, 100),
                         (200, -150), (64, 0), (66, 0), (-66, -32), (-300, -450)])

# Far from any problem's own units: the batch forms there.
FAR_UNITS = binaries([(-400, -100), (300, 0)])

# Decimal units: lengths from the picometre to the kiloparsec, times from the
# second to a million years; and extreme ones, in which intermediate products
# once left the range and returned zero velocities, a zero time or an
# overflow.
DECIMAL_UNITS = [decimal(length, time) for length in ["1e-12", "1e-3", "6.378e6", "1.495978707e11", "3e19"]
                 for time in ["1", "86400", "3e13"]] + decimals([
    ("1e-100", "1e-30"), ("1e100", "1e30"), ("1e-150", "1e-100"), ("1e150", "1e100"), ("1e-200", "1e-290"),
    ("1e250", "1e300"), ("1e120", "1e30")], "extreme")

# For orbits in their own units: powers of two (the last gives speeds whose
# squares leave the range), and decimal and extreme units (mu from 1e-300 to
# 1e300, speeds up to 1e160).
ORBIT_BINARY_UNITS = binaries([(-400, -400), (400, 400), (-400, -200), (400, 200), (0, 400), (0, -400), (66, -400),
                               (-300, 40), (300, -40), (-200, 0), (200, 0), (10, -20), (-120, -640)])
ORBIT_DECIMAL_UNITS = (
    decimals([("1e-12", "1"), ("3e19", "3e13"), ("6.371e6", "806.8"), ("1.495978707e11", "86400"), ("1e3", "1"),
              ("2.5e-7", "3e13")])
    + decimals([("1e20", "1e-120"), ("1e-120", "1e-30"), ("1e110", "1e120"), ("1e-150", "1e-100"), ("1e100", "1"),
                ("1e-100", "1"), ("1e-140", "1e-200"), ("1e-100", "1e-260"), ("1e-150", "1e-280")], "extreme"))


# ----------------------------------------------------------- comparisons


def normal(v):
    """Zero or a normal double."""
    return v == 0.0 or SMALLEST_NORMAL <= abs(v) < math.inf
