"""Accuracy of the analytic two-body propagation against a high-precision reference.

A developer's measurement, not a test: it writes docs/accuracy.md,

    python tools/two_body_accuracy.py --output docs/accuracy.md
    python tools/two_body_accuracy.py --quick            # a smoke run, printed
    python tools/two_body_accuracy.py --check docs/accuracy.md

It exits with status 1 when any block misses or any answer that is a double
is refused. The note ends with a fingerprint of every answer the build gives
on the arcs it measured; `--check` draws the arcs again, asks the build (no
reference needed, so it takes seconds) and fails when the fingerprint or the
families differ from the note's: a note that no longer describes the build.

It draws seeded families of arcs (short and long arcs on every conic, close
passages, flybys of small bodies and of the Earth, fast and extreme
hyperbolas, hyperbolas flown in from well out or out to far, weak,
negligible and vanishing gravity, arcs flown back from their end, and the
single arcs that found a fault), solves each with the tests' reference
(tests/two_body_reference.py: the universal variable at as many digits as
the weakest pull needs, its transition matrix by central differences), and
judges every block of the final state (position, velocity) of
`propagate_lagrangian` and `propagate_universal` and every 3 x 3 block of
`state_transition_matrix_lagrangian` against it.

A block's conditioning is how far one rounding of the inputs (state, dt,
mu) moves the exact block, to first order: for the state, the worst case
over the signs of half-ulp roundings of every input, through the exact
derivatives; for the matrix, the sum of the movements of the exact matrix
under each input rounded alone (two_body_reference.matrix_conditioning),
computed only for the arcs with a block beyond 16 eps of its largest entry:
only there can it decide.
An error is given as a multiple of that conditioning, taken as at least
half an ulp of the block's largest entry, and in eps of that entry. A state
misses beyond 100 times its conditioning; a matrix block misses beyond 16
eps of its largest entry plus 8 times its conditioning. The two terms add:
a computed matrix carries both the rounding of its assembly from its
intermediate quantities (a few eps of the block's largest entry) and its
internal roundings propagated as the inputs' are (the intermediates that
carry the secular growth over many periods, the reciprocal semi-major axis
and the mean motion, pass some ten roundings each, which act on the block
as a perturbation of the inputs: a few times the conditioning); the error
is at most their sum, and a bound that takes only the larger of the two is
too tight by up to a factor of two where they are alike (a Molniya arc over
several periods: Phi_rv 24 eps of its largest entry, against 16 eps + 8 x
2.6 eps). A refusal is right only where the exact answer leaves the
doubles. The angles, the anomalies and MIMA2 have bounds of their own
(angle_allowed, measure_anomalies, measure_mima2). Any arc whose reference
fails is a fault as well: an answer that cannot be judged is not taken for
right.

Regenerating the note is one command (about a minute with the references
cached, far longer without):

    python tools/two_body_accuracy.py --output docs/accuracy.md

The build measured is the `_orvex_native` that Python imports (PYTHONPATH
chooses it). The references are cached by the arcs they solve (--cache).
"""

import argparse
import collections
import fractions
import math
import multiprocessing
import os
import pathlib
import pickle
import sys
import tempfile
import zlib

import mpmath
import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "bench")]
import stm_families  # noqa: E402
import two_body_reference as ref  # noqa: E402
from stm_families import Draws, rotate, rotation  # noqa: E402

EPS = 2.0**-52
UNIT_ROUNDING = 2.0**-53
# The least subnormal, the spacing of the doubles below 2^-1022: the finest
# that a block is held to (half of it is no double).
FINEST = 2.0**-1074
STATE_BLOCKS = ["r", "v"]
STM_BLOCKS = ["rr", "rv", "vr", "vv"]
BLOCK_SLICES = {
    "r": (slice(0, 3),),
    "v": (slice(3, 6),),
    "rr": (slice(0, 3), slice(0, 3)),
    "rv": (slice(0, 3), slice(3, 6)),
    "vr": (slice(3, 6), slice(0, 3)),
    "vv": (slice(3, 6), slice(3, 6)),
}
MU_EARTH_SI = 3.986004418e14
MU_EARTH_KM = 398600.4418
STATE_MULTIPLE = 100
MATRIX_EPS = 16
MATRIX_MULTIPLE = 8
QUICK_COUNT = 3
FAULTS_SHOWN = 3


# ----------------------------------------------------------------- geometry
#
# The arcs are drawn by stm_families.Draws (Python's own random, used only
# through random()) in plain Python arithmetic, so that they, and the note's
# fingerprint, are the same on every version of Python and NumPy.

IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]


def norm(v):
    return math.sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2])


def scaled(c, v):
    return [c * x for x in v]


def direction(rng):
    v = [rng.normal() for _ in range(3)]
    return scaled(1.0 / norm(v), v)


def log_uniform(rng, low, high):
    """10 to a uniform power in [low, high]."""
    return float(10.0 ** rng.uniform(low, high))


def doubles(position, velocity):
    return [float(c) for c in (*position, *velocity)]


def conic_state(p, e, nu, mu, frame):
    """Position and velocity at true anomaly nu on the conic of semi-latus
    rectum p and eccentricity e, in the rotated frame."""
    return stm_families.perifocal_state(frame, mu, p, e, nu)


def hyperbola_state(e, a, anomaly, mu, frame):
    """The state at hyperbolic anomaly `anomaly` on the hyperbola of
    eccentricity e and semi-major axis a < 0 (negative anomalies inbound)."""
    nu = 2.0 * math.atan(math.sqrt((e + 1.0) / (e - 1.0)) * math.tanh(anomaly / 2.0))
    return conic_state(a * (1.0 - e * e), e, nu, mu, frame)


def hyperbolic_mean(e, anomaly):
    return e * math.sinh(anomaly) - anomaly


def hyperbola_time_unit(a, mu):
    return math.sqrt(-(a**3) / mu)


# ----------------------------------------------------------------- families


def conic_arcs(rng, count, low, high):
    """Elliptic, hyperbolic and nearly parabolic arcs of 10^low to 10^high of
    a turn (of 2 pi sqrt(|a|^3 / mu), or of the periapsis radius near the
    parabola), forwards and backwards, half with mu = 1 and half in Earth SI
    units, in turn."""
    arcs = []
    for i in range(count):
        kind = ("elliptic", "hyperbolic", "near-parabolic")[i % 3]
        sign = 1.0 if i % 6 < 3 else -1.0
        si = i % 12 >= 6
        mu = MU_EARTH_SI if si else 1.0
        length = 7.0e6 * 10.0 ** rng.uniform(-0.1, 0.8) if si else 10.0 ** rng.uniform(-0.5, 0.5)
        frame = rotation(rng)
        if kind == "elliptic":
            e = rng.uniform(0.0, 0.97)
            a = length
            p = a * (1.0 - e * e)
            mean = rng.uniform(-math.pi, math.pi)
            ecc = float(mpmath.findroot(lambda x: x - e * mpmath.sin(x) - mean, mean))
            nu = 2.0 * math.atan2(math.sqrt(1 + e) * math.sin(ecc / 2), math.sqrt(1 - e) * math.cos(ecc / 2))
            unit = math.sqrt(a**3 / mu)
        elif kind == "hyperbolic":
            e = 1.0 + 10.0 ** rng.uniform(-1.0, 1.0)
            a = -length
            p = -a * (e * e - 1.0)
            nu = rng.uniform(-0.9, 0.9) * math.acos(-1.0 / e)
            unit = hyperbola_time_unit(a, mu)
        else:
            e = 1.0 + rng.choice([-1.0, 1.0]) * 10.0 ** rng.uniform(-9.0, -3.0)
            p = length * (1.0 + e)
            nu = rng.uniform(-2.0, 2.0)
            unit = math.sqrt(length**3 / mu)
        turns = log_uniform(rng, low, high)
        arcs.append((conic_state(p, e, nu, mu, frame), sign * turns * 2.0 * math.pi * unit, mu))
    return arcs


def aimed_at_centre(speed, impact, duration, frame):
    """mu = 1, |r0| = 1, flying in at `speed` with sin(angle from the radial)
    = `impact`, for `duration` times the time to the centre."""
    position = rotate(frame, [1.0, 0.0, 0.0])
    velocity = rotate(frame, [-speed * math.sqrt(1.0 - impact * impact), speed * impact, 0.0])
    return doubles(position, velocity), duration / speed, 1.0


def close_passages(rng, count):
    return [aimed_at_centre(log_uniform(rng, math.log10(30.0), 6.0), log_uniform(rng, -10.0, -4.0),
                            log_uniform(rng, math.log10(2.0), 6.0), rotation(rng)) for _ in range(count)]


def nearly_straight_passages(rng, count):
    """As close_passages along the axes (so that one rounding of the inputs
    moves the arc very little), at 1e12 to 1e22 times the circular speed
    with sin(angle from the radial) 1e-16 to 1e-6, for 0.5 to 1e3 times the
    time to the centre; every other one given flying out and flown back."""
    arcs = []
    for i in range(count):
        state, dt, mu = aimed_at_centre(log_uniform(rng, 12.0, 22.0), log_uniform(rng, -16.0, -6.0),
                                        log_uniform(rng, math.log10(0.5), 3.0), IDENTITY)
        if i % 2:
            state, dt = [state[0], state[1], state[2], -state[3], state[4], state[5]], -dt
        arcs.append((state, dt, mu))
    return arcs


STRUCTURED_POSITIONS = ([1.0, 0.0, 0.0], [0.0, 0.0, 1.0], [1.0, 1.0, 0.0], [-3.0, 4.0, 12.0])
STRUCTURED_DIRECTIONS = ([1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, 0, -1], [1, 1, 0], [-1, 1e-8, 0], [-1, 1e-12, 0],
                         [-1, 0, 1e-15], [1, -1, 1])
STRUCTURED_SPEEDS = (1e-3, 0.5, 1.0, math.sqrt(2.0), 2.0, 10.0, 1e3, 1e8, 1e16, 1e30)
STRUCTURED_MUS = (1e-300, 1e-20, 1e-3, 1.0, 398600.4418, 1e20)
STRUCTURED_TIMES = (1e-10, 0.5, 1.0, 2 * math.pi, 10.0, 1e6)


def structured_arcs(rng, count):
    """Inputs of few digits: positions along an axis, a diagonal or (-3, 4,
    12); velocities along the axes, the diagonals, radial or nearly so, at
    exact speeds; integer and 2 pi times; mu from 1e-300 to 1e20; both ways.
    Radial flights that could reach the centre are left out (they bounce off it in
    the reference's solution)."""
    arcs = []
    while len(arcs) < count:
        position = rng.choice(STRUCTURED_POSITIONS)
        direction_ = [float(c) for c in rng.choice(STRUCTURED_DIRECTIONS)]
        speed = rng.choice(STRUCTURED_SPEEDS)
        mu = rng.choice(STRUCTURED_MUS)
        dt = rng.choice(STRUCTURED_TIMES) * (1.0 if rng.integers(2) else -1.0)
        velocity = [speed * c / norm(direction_) for c in direction_]
        # A radial flight is kept only where it cannot reach the centre: it
        # covers less than half of r0 at its greatest speed, and falling
        # back from rest would take longer.
        r0 = math.sqrt(sum(c * c for c in position))
        reach = abs(dt) * (speed + math.sqrt(2.0 * mu / r0))
        radial = not any(position[i] * velocity[j] - position[j] * velocity[i] for i, j in ((1, 2), (2, 0), (0, 1)))
        if radial and (reach >= r0 / 2 or abs(dt) >= 0.25 * math.sqrt(r0**3 / mu)):
            continue
        arcs.append((list(position) + velocity, dt, mu))
    return arcs


def few_digit_conics(rng, count):
    """mu = 1, r0 = [1, 0, 0], velocity components multiples of 1/8 up to 8
    (ellipses of any eccentricity, hyperbolas up to q = 1 + r0 / |a| of
    127), for 1/4 to 1e6 time units, both ways; radial flights and exact
    parabolas (where the Lagrangian matrix is refused by definition) left
    out."""
    arcs = []
    while len(arcs) < count:
        vx, vy = (float(rng.integers(-64, 65)) / 8.0 for _ in range(2))
        if vy == 0.0 or vx * vx + vy * vy == 2.0:
            continue
        dt = rng.choice([0.25, 1.0, 4.0, 16.0, 100.0, 1e6]) * (1.0 if rng.integers(2) else -1.0)
        arcs.append(([1.0, 0.0, 0.0, vx, vy, 0.0], dt, 1.0))
    return arcs


def small_body_flybys(rng, count):
    """SI units: mu 1 to 1e3 m^3/s^2, 1 to 100 km out, 1 to 20 km/s in any
    direction (inwards or outwards), 1 s to a day."""
    arcs = []
    for _ in range(count):
        mu = log_uniform(rng, 0.0, 3.0)
        position = scaled(log_uniform(rng, 3.0, 5.0), direction(rng))
        velocity = scaled(log_uniform(rng, 3.0, math.log10(2e4)), direction(rng))
        arcs.append((doubles(position, velocity), log_uniform(rng, 0.0, math.log10(86400.0)), mu))
    return arcs


def fast_hyperbolas(rng, count):
    """mu = 1, |r0| = 1, 33 to 1e4 times the circular speed in any direction,
    for 1e-2 to 1e3 times |r0| / v."""
    arcs = []
    for _ in range(count):
        speed = log_uniform(rng, math.log10(33.0), 4.0)
        arcs.append((doubles(direction(rng), scaled(speed, direction(rng))), log_uniform(rng, -2.0, 3.0) / speed, 1.0))
    return arcs


def earth_flybys(rng, count):
    """km and s, mu = 398600.4418: hyperbolas of v_inf 15, 20 and 30 km/s
    (in turn) through a 7,000 km periapsis, flown in from 900,000 km for 1 %
    to 200 % of the time to periapsis (out to 900,000 km again)."""
    arcs = []
    for i in range(count):
        v_inf = (15.0, 20.0, 30.0)[i % 3]
        a = -MU_EARTH_KM / v_inf**2
        e = 1.0 + 7000.0 / -a
        start = -math.acosh((1.0 - 9.0e5 / a) / e)
        to_periapsis = -hyperbolic_mean(e, start) * hyperbola_time_unit(a, MU_EARTH_KM)
        fraction = rng.uniform(0.01, 2.0)
        arcs.append((hyperbola_state(e, a, start, MU_EARTH_KM, rotation(rng)), fraction * to_periapsis, MU_EARTH_KM))
    return arcs


def from_well_out(rng, count):
    """mu = 1, e from 1.03 to 21, |a| from 0.1 to 10, flown in from cosh H0 of
    2 to 60 (1 - r0/a from 2 to over 1,000) to a mean anomaly of -0.9 to 5
    times the one they started from (negative: short of periapsis)."""
    arcs = []
    for _ in range(count):
        e = 1.0 + log_uniform(rng, math.log10(0.03), math.log10(20.0))
        a = -log_uniform(rng, -1.0, 1.0)
        start = -math.acosh(2.0 * log_uniform(rng, 0.0, 1.5))
        mean = hyperbolic_mean(e, start)
        dt = -mean * (1.0 + rng.uniform(-0.9, 5.0)) * hyperbola_time_unit(a, 1.0)
        arcs.append((hyperbola_state(e, a, start, 1.0, rotation(rng)), dt, 1.0))
    return arcs


def out_to_far(rng, count):
    """mu = 1, e from 1.03 to 21, |a| from 0.1 to 10, from within one radian
    of hyperbolic anomaly of the periapsis out to 2 to 300 radians."""
    arcs = []
    for _ in range(count):
        e = 1.0 + log_uniform(rng, math.log10(0.03), math.log10(20.0))
        a = -log_uniform(rng, -1.0, 1.0)
        start = rng.uniform(-1.0, 1.0)
        end = log_uniform(rng, math.log10(2.0), math.log10(300.0))
        dt = (hyperbolic_mean(e, end) - hyperbolic_mean(e, start)) * hyperbola_time_unit(a, 1.0)
        arcs.append((hyperbola_state(e, a, start, 1.0, rotation(rng)), dt, 1.0))
    return arcs


def extreme_hyperbolas(rng, count):
    """mu = 1, |r0| = 1, 10 to 1e150 times the circular speed in any
    direction, for 1e-4 to 1e8 times |r0| / v, forwards and backwards."""
    arcs = []
    for i in range(count):
        speed = log_uniform(rng, 1.0, 150.0)
        sign = 1.0 if i % 2 == 0 else -1.0
        arcs.append((doubles(direction(rng), scaled(speed, direction(rng))),
                     sign * log_uniform(rng, -4.0, 8.0) / speed, 1.0))
    return arcs


def extreme_inbound(rng, count):
    """mu = 1e-3, [1e6, 0, 0, -v, 1.745e-8 v, 0] (periapsis near 0.017) at
    v from 1e40 to 1e70, for 1e-2 to 1e80 times the time to the periapsis."""
    arcs = []
    for _ in range(count):
        v = log_uniform(rng, 40.0, 70.0)
        multiple = log_uniform(rng, -2.0, 80.0)
        arcs.append(([1e6, 0.0, 0.0, -v, 1.745e-8 * v, 0.0], multiple * 1e6 / v, 1e-3))
    return arcs


def gravity_arcs(low, high, durations):
    """mu from 10^low to 10^high, |r0| = 1 and 0.3 to 3 in speed, both in any
    direction, for 10^durations[0] to 10^durations[1], both ways."""

    def draw(rng, count):
        arcs = []
        for i in range(count):
            mu = log_uniform(rng, low, high)
            state = doubles(direction(rng), scaled(log_uniform(rng, -0.5, 0.5), direction(rng)))
            sign = 1.0 if i % 3 else -1.0
            arcs.append((state, sign * log_uniform(rng, *durations), mu))
        return arcs

    return draw


BACKWARD_SOURCES = (close_passages, small_body_flybys, from_well_out, out_to_far, fast_hyperbolas)


def backward_arcs(rng, count):
    """Arcs of the close-passage, small-body, well-out, out-to-far and fast
    families (in turn), given from their end state (rounded) and flown back."""
    arcs = []
    for i in range(count):
        state, dt, mu = BACKWARD_SOURCES[i % len(BACKWARD_SOURCES)](rng, 1)[0]
        end = [float(c) for c in ref.final_state(state, dt, mu)]
        arcs.append((end, -dt, mu))
    return arcs


EARTH_FLYBY = [695083.4408488371, -105189.87910943283, -561955.6028643934, -23.11273222773547, 3.743006681270937,
               18.779704169994663]

# Single arcs that found a fault: refused where the answer is a double, or
# answered wrongly, by one form or another.
SINGLE_ARCS = [
    ([5183.290791444295, -4407.697255413623, 2535.1292130963784, -3051.697618302233, -8146.207016388828,
      -6070.805313987767], 83323.01948477016, 27.006019164716285),
    (EARTH_FLYBY, 29932.707186787797, MU_EARTH_KM),
    (EARTH_FLYBY, 29919.893247030806, MU_EARTH_KM),
    ([1.0, 0.0, 0.0, 0.0, 100.0, 0.0], 0.5, 1.0),
    ([1.0, 0.0, 0.0, 0.0, 32.0, 0.0], 2.0, 1.0),
    ([1.0, 0.0, 0.0, 0.0, 1e150, 0.0], 1e-149, 1.0),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 32.0, 1e-3),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 40.0, 1e-3),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 40.0, 1e-14),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 128.0, 1e-10),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 512.0, 1e-20),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1024.0, 1e-100),
    ([-0.68117, 1.03961, 0.68705, 0.1182, -0.26187, -0.19187], 11.16, 2.78e-21),
    ([0.3, -1.0, 0.2, 0.1, 0.7, -0.4], 3.5, 1e-300),
    ([0.3, -1.0, 0.2, 0.1, 0.7, -0.4], -1e6, 5e-324),
    ([1.0, 0.0, 0.0, 0.0, 1e30, 0.0], 1e81, 1.0),
    ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 2.0, 1e-202),
    ([1.0, 0.0, 0.0, 7.0710678118654755e19, 7.071067811865475e19, 0.0], 1e-17, 1.0),
    ([1.0, 0.0, 0.0, -9999.499987499375, 100.0, 0.0], 1e-4, 1.0),
    ([1.0, 0.0, 0.0, -866025.4037844386, 500000.0, 0.0], 1e-5, 1.0),
    ([1.0, 0.0, 0.0, -8660.254037844386, 5000.0, 0.0], 1e-3, 1.0),
    ([-5448437767064.499, -828843764665.7191, 3773222439357.612, -1.6315016445882764, -0.24819223839447485,
      1.129868574882401], -3339523306722.6455, 1.0),
    ([1.0, 0.0, 0.0, -0.954, 0.3, 0.0], 0.5, 1e-230),
    ([1.0, 0.0, 0.0, 0.0, 1e103, 0.0], 0.5, 1.0),
    ([1e6, 0.0, 0.0, -1e45, 1.745e-8 * 1e45, 0.0], 1e87, 1e-3),
    ([1e6, 0.0, 0.0, -1e65, 1.745e-8 * 1e65, 0.0], 1e-12, 1e-3),
    ([1e6, 0.0, 0.0, -3.1622776601683793e65, 5.519215763769786e57, 0.0], 3.162277660168379e20, 1e-3),
    ([1e6, 0.0, 0.0, -3.162277660168379e55, 5.5192157637697855e47, 0.0], 3.1622776601683797e90, 1e-3),
]


def single_arcs(rng, count):
    """Every count-th of SINGLE_ARCS when fewer are asked (rng unused)."""
    step = max(1, len(SINGLE_ARCS) // count)
    return SINGLE_ARCS[::step][:count]


def realistic(name):
    """The benchmark's family of realistic arcs `name` (bench/stm_families.py):
    one generator for both."""
    draw = stm_families.FAMILIES[name]
    return lambda rng, count: [draw(rng) for _ in range(count)]


def orientation(i, raan, argp):
    """R3(raan) R1(i) R3(argp), rows."""
    co, so, cw, sw, ci, si = math.cos(raan), math.sin(raan), math.cos(argp), math.sin(argp), math.cos(i), math.sin(i)
    return [[co * cw - so * sw * ci, -co * sw - so * cw * ci, so * si],
            [so * cw + co * sw * ci, -so * sw + co * cw * ci, -co * si],
            [sw * si, cw * si, ci]]


NEAR_ENDS = (1e-12, 1e-9, 1e-6, math.pi - 1e-6, math.pi - 1e-9, math.pi - 1e-12)
NEAR_TURN = (0.0, 1e-12, 1e-9, 1e-6, math.pi - 1e-9, math.pi, math.pi + 1e-9, 2.0 * math.pi - 1e-9,
             2.0 * math.pi - 1e-12)
ANGLE_ECCENTRICITIES = (1e-4, 1e-3, 0.1, 0.7283, 0.97, 1.5, 3.0)


def angle_states(rng, count):
    """(state, mu): states of ellipses and hyperbolas whose inclination lies
    at or next to 0 or pi, and node, argument of periapsis and true anomaly
    at, next to or away from 0, pi and 2 pi (each from its table three times
    in four, else uniform), mu = 1 or the Earth's in SI units."""
    states = []
    while len(states) < count:
        e = rng.choice(ANGLE_ECCENTRICITIES)
        i = rng.choice(NEAR_ENDS) if rng.random() < 0.75 else rng.uniform(0.0, math.pi)
        raan, argp, nu = (rng.choice(NEAR_TURN) if rng.random() < 0.75 else rng.uniform(0.0, 2.0 * math.pi)
                          for _ in range(3))
        if e > 1.0 and not math.cos(nu) > -0.9 / e:
            continue  # beyond the hyperbola's asymptotes, or next to them
        si = rng.integers(2) == 1
        mu = MU_EARTH_SI if si else 1.0
        a = (7.0e6 * 10.0 ** rng.uniform(0.0, 0.8) if si else 10.0 ** rng.uniform(-2.0, 2.0)) * (1.0 if e < 1.0 else -1.0)
        states.append((conic_state(a * (1.0 - e * e), e, nu, mu, orientation(i, raan, argp)), mu))
    return states


def tiny_inclination_states(rng, count):
    """(state, mu): conics of the angle family's eccentricities and sizes at
    inclinations 10^-300 to 10^-12 from 0 or pi, the other angles uniform."""
    states = []
    while len(states) < count:
        e = rng.choice(ANGLE_ECCENTRICITIES)
        i = log_uniform(rng, -300.0, -12.0)
        i = i if rng.random() < 0.5 else math.pi - i
        raan, argp, nu = (rng.uniform(0.0, 2.0 * math.pi) for _ in range(3))
        if e > 1.0 and not math.cos(nu) > -0.9 / e:
            continue
        si = rng.integers(2) == 1
        mu = MU_EARTH_SI if si else 1.0
        a = (7.0e6 * 10.0 ** rng.uniform(0.0, 0.8) if si else 10.0 ** rng.uniform(-2.0, 2.0)) * (1.0 if e < 1.0 else -1.0)
        frame = orientation(i, raan, argp)
        if i < 1e-150:
            # cos(i) rounds to 1: the frame's out-of-plane terms from sin(i) = i.
            frame = [[frame[0][0], frame[0][1], math.sin(raan) * i], [frame[1][0], frame[1][1], -math.cos(raan) * i],
                     [math.sin(argp) * i, math.cos(argp) * i, frame[2][2]]]
        states.append((conic_state(a * (1.0 - e * e), e, nu, mu, frame), mu))
    return states


def seam_states(rng, count):
    """(state, mu): nearly circular ellipses about the switch at e = 2^-26
    between the eccentricity vector and r . v, and the smallest eccentricities
    a double state holds."""
    states = []
    for k in range(count):
        if k % 2 == 0:
            e = 2.0**-26 * 2.0 ** rng.uniform(-1.0, 1.0)
        elif k % 4 == 1:
            e = log_uniform(rng, -8.0, -3.0)
        else:
            e = log_uniform(rng, -17.0, math.log10(3e-16))
        si = rng.integers(2) == 1
        mu = MU_EARTH_SI if si else 1.0
        a = 7.0e6 * 10.0 ** rng.uniform(0.0, 0.8) if si else 10.0 ** rng.uniform(-2.0, 2.0)
        frame = orientation(rng.uniform(0.01, math.pi - 0.01), rng.uniform(0.0, 2.0 * math.pi),
                            rng.uniform(0.0, 2.0 * math.pi))
        states.append((conic_state(a * (1.0 - e * e), e, rng.uniform(0.0, 2.0 * math.pi), mu, frame), mu))
    return states


def tiny_anomalies(hyperbolic):
    """(M, e): mean anomalies of magnitude 10^-323.3 (the least subnormal) to
    10^-12, log-uniform, either sign, at eccentricities across the range."""
    eccentricities = (1.0 + 1e-6, 1.01, 1.5, 3.0, 10.0, 1e3) if hyperbolic else (0.0, 0.1, 0.5, 0.9, 0.99, 1.0 - 1e-6)

    def draw(rng, count):
        out = []
        for _ in range(count):
            m = max(log_uniform(rng, -323.3, -12.0), FINEST)
            out.append((m if rng.random() < 0.5 else -m, rng.choice(eccentricities)))
        return out

    return draw


Family = collections.namedtuple("Family", "name count draw what")

REALISTIC_COUNT = 30
REALISTIC = [
    ("LEO", "the arcs users fly, as bench/stm_families.py draws them: about the Earth in SI units, a 300 to "
            "1,200 km above its radius, e below 0.01, for 0.01 to 20 periods either way (as all below but the "
            "flybys), from any anomaly, in any orientation"),
    ("GEO", "a = 42,164 km, e below 1e-3, for 0.01 to 10 periods"),
    ("GTO", "a = 24,396 km, e = 0.7283, for 0.01 to 10 periods"),
    ("Molniya", "a = 26,554 km, e = 0.72, for 0.01 to 10 periods"),
    ("HEO", "a 60,000 to 150,000 km, e 0.8 to 0.95, for 0.01 to 5 periods"),
    ("lunar transfers", "perigee 200 to 600 km up, apogee 380,000 to 450,000 km, for 0.01 to 1 period"),
    ("comets (e 0.9 to 0.9999)", "about the Sun in SI units, perihelion 0.3 to 3 au, for 1e-4 to 1 period"),
    ("flybys from the sphere of influence", "of Mars and Jupiter, v_inf 1 to 10 km/s, periapsis 1.05 to 5 radii "
                                            "of the planet, from the sphere of influence for 0.4 to 2.4 times its "
                                            "radius over v_inf"),
    ("heliocentric Lambert arcs", "Earth to Mars (JPL's low-precision ephemeris), 100 to 500 days, from the "
                                  "departure of LambertProblem's first solution over the transfer"),
    ("Sims-Flanagan coasts", "heliocentric orbits of a 0.7 to 5 au and e below 0.6, for half a segment of a leg "
                             "of 100 to 2,000 days in 10 to 40 segments, either way"),
]

FAMILIES = [
    Family("short arcs", 240, lambda rng, n: conic_arcs(rng, n, -10.0, -2.0),
           "elliptic (e 0 to 0.97), hyperbolic (e 1.1 to 11) and nearly parabolic (|e - 1| 1e-9 to 1e-3) arcs of "
           "1e-10 to 1e-2 of a turn (2 pi sqrt(|a|^3 / mu), or of the periapsis radius near the parabola), "
           "forwards and backwards, half at mu = 1 and half about the Earth in SI units"),
    Family("long arcs", 240, lambda rng, n: conic_arcs(rng, n, -2.0, 1.0),
           "the same conics over 1e-2 to 10 turns, forwards and backwards"),
    Family("close passages", 150, close_passages,
           "mu = 1, |r0| = 1, flown in at 30 to 1e6 times the circular speed with sin(angle from the radial) "
           "1e-10 to 1e-4, for 2 to 1e6 times the time to the centre (through the periapsis and out)"),
    Family("nearly straight passages", 150, nearly_straight_passages,
           "mu = 1, r0 = [1, 0, 0], flown in along the axes at 1e12 to 1e22 times the circular speed with "
           "sin(angle from the radial) 1e-16 to 1e-6, for 0.5 to 1e3 times the time to the centre; every other "
           "one given flying out and flown back"),
    Family("small-body flybys", 300, small_body_flybys,
           "SI units: mu 1 to 1e3 m^3/s^2, 1 to 100 km out, 1 to 20 km/s in any direction (inwards or "
           "outwards), 1 s to a day"),
    Family("fast hyperbolas", 200, fast_hyperbolas,
           "mu = 1, |r0| = 1, 33 to 1e4 times the circular speed in any direction, for 1e-2 to 1e3 times "
           "|r0| / v"),
    Family("Earth flybys", 150, earth_flybys,
           "km and s, mu = 398600.4418: hyperbolas of v_inf 15, 20 and 30 km/s (in turn) through a 7,000 km "
           "periapsis, flown in from 900,000 km for 1 % to 200 % of the time to the periapsis"),
    Family("from well out", 200, from_well_out,
           "mu = 1, e 1.03 to 21, |a| 0.1 to 10, flown in from cosh H0 of 2 to 63 (1 - r0/a from 2 to over "
           "1,000) to -0.9 to 5 times the mean anomaly they started from (negative: short of the periapsis)"),
    Family("out to far", 150, out_to_far,
           "mu = 1, e 1.03 to 21, |a| 0.1 to 10, from within one radian of hyperbolic anomaly of the periapsis "
           "out to 2 to 300 radians"),
    Family("extreme hyperbolas", 160, extreme_hyperbolas,
           "mu = 1, |r0| = 1, 10 to 1e150 times the circular speed in any direction, for 1e-4 to 1e8 times "
           "|r0| / v, forwards and backwards"),
    Family("extreme inbound passages", 150, extreme_inbound,
           "mu = 1e-3, [1e6, 0, 0, -v, 1.745e-8 v, 0] (periapsis near 0.017) at v from 1e40 to 1e70, for "
           "1e-2 to 1e80 times the time to the periapsis"),
    Family("weak gravity", 120, gravity_arcs(-20.0, -3.0, (-1.0, 3.1)),
           "mu 1e-20 to 1e-3, |r0| = 1, speed 0.3 to 3, both in any direction (10 to 3e10 times the circular "
           "speed), for 0.1 to 1,260, both ways"),
    Family("negligible gravity", 120, gravity_arcs(-300.0, -20.0, (-1.0, 3.1)),
           "the same at mu 1e-300 to 1e-20: free flight"),
    Family("tiny mu", 60, gravity_arcs(-245.0, -178.0, (-1.0, 1.5)),
           "the same at mu 1e-245 to 1e-178, for 0.1 to 32, both ways"),
    Family("flown back", 150, backward_arcs,
           "arcs of the close-passage, small-body, well-out, out-to-far and fast-hyperbola families (in turn), "
           "given from their end state rounded to doubles and flown back"),
    Family("structured arcs", 240, structured_arcs,
           "positions along an axis, a diagonal or (-3, 4, 12); velocities along the axes or diagonals, radial "
           "or within 1e-15 to 1e-8 of it, at speeds 1e-3 to 1e30; times 1e-10 to 1e6, 2 pi among them, both "
           "ways; mu 1e-300 to 1e20; radial flights that could reach the centre left out"),
    Family("few-digit conics", 200, few_digit_conics,
           "mu = 1, r0 = [1, 0, 0], velocity components multiples of 1/8 up to 8 (ellipses of any "
           "eccentricity, hyperbolas up to q = 1 + r0 / |a| of 127), for 1/4 to 1e6 time units, both ways; radial "
           "flights and exact parabolas left out"),
    *(Family(name, REALISTIC_COUNT, realistic(name), what) for name, what in REALISTIC),
    Family("single arcs", len(SINGLE_ARCS), single_arcs,
           "the arcs of the issue that found a fault (SINGLE_ARCS in the tool): flybys, fast and weak-gravity "
           "flights, free flight, tiny mu, close passages, back from far out, extreme speeds"),
]


ELEMENT_FAMILIES = [
    Family("angles near 0 and pi", 400, angle_states,
           "ellipses (e 1e-4 to 0.97) and hyperbolas (e 1.5 and 3) at mu = 1 (|a| 0.01 to 100) or about the Earth "
           "in SI units; inclinations within 1e-12 to 1e-6 of 0 or pi (a quarter uniform), and node, argument of "
           "periapsis and true anomaly at 0, pi or 2 pi or within 1e-12 to 1e-6 of them (a quarter uniform)"),
    Family("tiny inclinations", 200, tiny_inclination_states,
           "the same conics at inclinations 1e-300 to 1e-12 from 0 or pi (log-uniform), node, argument of "
           "periapsis and true anomaly uniform"),
    Family("eccentricity seam", 200, seam_states,
           "nearly circular ellipses in any orientation, mu = 1 or the Earth's in SI units: e within a factor of "
           "two of 2^-26 (half of them), 1e-8 to 1e-3 (a quarter) and 1e-17 to 3e-16 (a quarter), log-uniform"),
]


# The anomaly solvers: (family, the function judged).
ANOMALY_FAMILIES = [
    Family("tiny elliptic anomalies", 200, tiny_anomalies(False),
           "`mean_to_eccentric_anomaly(M, e)` at |M| from the least subnormal to 1e-12 (log-uniform, either sign), "
           "e 0, 0.1, 0.5, 0.9, 0.99 and 1 - 1e-6"),
    Family("tiny hyperbolic anomalies", 200, tiny_anomalies(True),
           "`hyperbolic_mean_to_anomaly(M, e)` at the same |M|, e 1 + 1e-6, 1.01, 1.5, 3, 10 and 1e3"),
]
ANOMALY_FUNCTIONS = {"tiny elliptic anomalies": "mean_to_eccentric_anomaly",
                     "tiny hyperbolic anomalies": "hyperbolic_mean_to_anomaly"}


def whole_period_transfers(rng, count):
    """(state, dv1, dv2, time), mu = 1: nearly circular orbits (e 0 to 0.2, a
    0.5 to 2) in any orientation over 2 or 4 whole periods (in turn), impulses
    of components up to about 1, every fifth without a departure impulse."""
    out = []
    for k in range(count):
        a, e = rng.uniform(0.5, 2.0), rng.uniform(0.0, 0.2)
        frame = orientation(rng.uniform(0.0, math.pi), rng.uniform(0.0, 2.0 * math.pi), rng.uniform(0.0, 2.0 * math.pi))
        state = conic_state(a * (1.0 - e * e), e, rng.uniform(0.0, 2.0 * math.pi), 1.0, frame)
        dv1 = [0.0] * 3 if k % 5 == 0 else [0.4 * rng.normal() for _ in range(3)]
        dv2 = [0.4 * rng.normal() for _ in range(3)]
        out.append((state, dv1, dv2, (2 + 2 * (k % 2)) * 2.0 * math.pi * a**1.5))
    return out


MIMA2_FAMILIES = [
    Family("whole periods with mirror pairs", 150, whole_period_transfers,
           "`mima2` over 2 or 4 whole periods of nearly circular orbits (e 0 to 0.2, a 0.5 to 2, mu = 1) in any "
           "orientation, impulses of components up to about 1, each with its time-reversed twin (from the coast's "
           "end state with its velocity reversed, the impulses swapped)"),
]
MIMA2_TOLERANCE = 1e-9


def draw_families(seed, quick, families=FAMILIES):
    """{family name: [arc or (state, mu), ...]}, each family from a seed of its own."""
    out = {}
    for family in families:
        rng = Draws(seed * 2**32 + zlib.crc32(family.name.encode()))
        out[family.name] = family.draw(rng, min(family.count, QUICK_COUNT) if quick else family.count)
    return out


# ------------------------------------------------------------ the reference


def split(values):
    """Doubles and residuals of a list, or a list of lists, of mpf."""
    flat = [v for row in values for v in row] if isinstance(values[0], list) else list(values)
    high = np.array([float(v) for v in flat])
    low = np.array([float(v - mpmath.mpf(h)) if math.isfinite(h) else 0.0 for v, h in zip(flat, high)])
    shape = (6, 6) if isinstance(values[0], list) else (6,)
    return high.reshape(shape), low.reshape(shape)


def reference(arc):
    """The final state and matrix (doubles and residuals) and the conditioning
    of the state's blocks, in absolute terms; None where the reference fails.
    The matrix's conditioning, eight more solutions, is left to matrix_moves,
    for the blocks that need it."""
    state, dt, mu = arc
    digits = ref.digits_for(state, mu)
    try:
        final, stm, d_t, d_mu = ref.solution(state, dt, mu, digits)
        with mpmath.workdps(digits):
            # The state: first order through the exact derivatives, worst case
            # over the signs of the half-ulp roundings of state, dt and mu.
            move = []
            for i in range(6):
                total = (sum(abs(stm[i][j]) * abs(mpmath.mpf(state[j])) for j in range(6))
                         + abs(d_mu[i]) * abs(mpmath.mpf(mu)) + abs(d_t[i] * mpmath.mpf(dt)))
                move.append(float(total * UNIT_ROUNDING))
            final_high, final_low = split(final)
            stm_high, stm_low = split(stm)
    except Exception:  # noqa: BLE001 - counted as unsolved
        return None
    return final_high, final_low, stm_high, stm_low, np.array([max(move[:3]), max(move[3:])])


def matrix_moves(arc):
    """The conditioning of each block of the matrix (rr, rv, vr, vv), in
    absolute terms; None where the reference fails."""
    state, dt, mu = arc
    digits = ref.digits_for(state, mu)
    try:
        _, stm, _, _ = ref.solution(state, dt, mu, digits)
        moves = ref.matrix_conditioning(state, dt, mu, stm, digits)
    except Exception:  # noqa: BLE001 - counted as unsolved
        return None
    return np.array([moves[b] for b in STM_BLOCKS])


def references(arcs, cache, workers, solve=reference):
    """solve(arc) for a list of arcs, each kept in the cache file by what was
    solved and its inputs (and the reference's digits) for the next run."""
    path = cache / "two_body_accuracy-references.pickle"
    known = pickle.loads(path.read_bytes()) if path.exists() else {}
    keys = [repr((solve.__name__, arc, ref.DIGITS)) for arc in arcs]
    missing = sorted({key: arc for key, arc in zip(keys, arcs) if key not in known}.items())
    if missing:
        with multiprocessing.get_context("fork").Pool(workers) as pool:
            solved = pool.map(solve, [arc for _, arc in missing], chunksize=1)
        known.update((key, value) for (key, _), value in zip(missing, solved))
        cache.mkdir(parents=True, exist_ok=True)
        path.write_bytes(pickle.dumps(known))
    return [known[key] for key in keys]


def exact_fraction(value):
    """An mpf (or float) as the exact fraction it holds."""
    value = mpmath.mpf(value)
    mantissa, exponent = value.man_exp  # the mantissa's magnitude
    return (-1 if value < 0 else 1) * fractions.Fraction(mantissa) * fractions.Fraction(2) ** exponent


def to_mpf(fraction):
    """A fraction at the working precision, rounded once."""
    return mpmath.mpf(fraction.numerator) / fraction.denominator


def exact_angles(state, mu):
    """Inclination, node, argument of periapsis, true anomaly and argument of
    latitude of a state (mpf components) from its exact angular momentum and
    eccentricity vectors, and its eccentricity; None where the state is
    exactly equatorial or circular (no node or no periapsis)."""
    x, y, z, vx, vy, vz = state
    m = mu
    r = mpmath.sqrt(x * x + y * y + z * z)
    # The angular momentum, and the argument of latitude's sine and cosine
    # (to positive factors), are polynomials in the components: formed
    # exactly, a state on the node line has a latitude of exactly 0 or pi,
    # where the working precision would leave a remainder of some 1e-60.
    qx, qy, qz, qvx, qvy, qvz = (exact_fraction(c) for c in state)
    exact_h = (qy * qvz - qz * qvy, qz * qvx - qx * qvz, qx * qvy - qy * qvx)
    hx, hy, hz = (to_mpf(c) for c in exact_h)
    h = mpmath.sqrt(hx * hx + hy * hy + hz * hz)
    n = mpmath.sqrt(hx * hx + hy * hy)
    rv, v2 = x * vx + y * vy + z * vz, vx * vx + vy * vy + vz * vz
    ev = [((v2 - m / r) * c - rv * w) / m for c, w in ((x, vx), (y, vy), (z, vz))]
    e = mpmath.sqrt(ev[0] ** 2 + ev[1] ** 2 + ev[2] ** 2)
    if n == 0 or e == 0:
        return None
    nx, ny = -hy / n, hx / n
    sin_w = (hx * ny * ev[2] - hy * nx * ev[2] + hz * (nx * ev[1] - ny * ev[0])) / h
    cos_w = nx * ev[0] + ny * ev[1]
    across = [ev[1] * z - ev[2] * y, ev[2] * x - ev[0] * z, ev[0] * y - ev[1] * x]  # e x R
    sin_nu = (hx * across[0] + hy * across[1] + hz * across[2]) / h
    cos_nu = ev[0] * x + ev[1] * y + ev[2] * z
    # The argument of latitude from the node and the position alone:
    # h . (n x R) / |h| and n . R, n = (-hy, hx, 0) / |n|.
    ex_hx, ex_hy, ex_hz = exact_h
    sin_u = to_mpf(ex_hx * (ex_hx * qz) + ex_hy * (ex_hy * qz) + ex_hz * (-ex_hy * qy - ex_hx * qx)) / (h * n)
    cos_u = to_mpf(-ex_hy * qx + ex_hx * qy) / n
    angles = [mpmath.atan2(n, hz), mpmath.atan2(hx, -hy), mpmath.atan2(sin_w, cos_w), mpmath.atan2(sin_nu, cos_nu),
              mpmath.atan2(sin_u, cos_u)]
    return angles, e


def element_reference(item):
    """The angles that the double state defines (inclination, node, argument
    of periapsis, true anomaly, argument of latitude), its eccentricity, and
    each angle's conditioning: the sum of its movements under a half-ulp
    rounding of each state component alone (and of mu), at 60 digits; None
    where the state is exactly equatorial or circular."""
    state, mu = item
    with mpmath.workdps(60):
        exact = [mpmath.mpf(v) for v in state]
        solved = exact_angles(exact, mpmath.mpf(mu))
        if solved is None:
            return None
        angles, e = solved
        cond = [mpmath.mpf(0)] * len(angles)
        for j in range(7):
            if (state[j] if j < 6 else mu) == 0.0:
                continue  # a zero is exact
            moved = list(exact)
            moved_mu = mpmath.mpf(mu)
            if j < 6:
                moved[j] += mpmath.mpf(math.ulp(state[j])) / 2
            else:
                moved_mu += mpmath.mpf(math.ulp(mu)) / 2
            other = exact_angles(moved, moved_mu)
            if other is None:
                continue
            two_pi = 2 * mpmath.pi
            cond = [c + abs((b - a + mpmath.pi) % two_pi - mpmath.pi) for c, a, b in zip(cond, angles, other[0])]
        # The angles stay at 60 digits: rounded to doubles, an angle near
        # 2 pi would carry half an ulp of 2 pi into every distance measured
        # from it.
        return angles, float(e), [float(c) for c in cond]


def anomaly_reference(function, item):
    """The anomaly that (M, e) defines, at 50 digits, and its conditioning
    (the movements under a half-ulp rounding of M and of e, to first order)."""
    m, e = item
    with mpmath.workdps(50):
        mm, ee = mpmath.mpf(m), mpmath.mpf(e)
        if function == "mean_to_eccentric_anomaly":
            f = lambda x: x - ee * mpmath.sin(x) - mm  # noqa: E731
            slope = lambda x: 1 - ee * mpmath.cos(x)  # noqa: E731
            by_e = mpmath.sin
            start = mm / (1 - ee) if ee < 1 else mm
        else:
            f = lambda x: ee * mpmath.sinh(x) - x - mm  # noqa: E731
            slope = lambda x: ee * mpmath.cosh(x) - 1  # noqa: E731
            by_e = mpmath.sinh
            start = mm / (ee - 1)
        # For |M| this small the anomaly is M / (1 - e) (or M / (e - 1))
        # within a part in 1e-20; Newton's steps finish it.
        x = start
        for _ in range(60):
            step = f(x) / slope(x)
            x -= step
            if abs(step) <= abs(x) * mpmath.mpf(10) ** -45:
                break
        cond = (mpmath.mpf(math.ulp(m)) / 2 + abs(by_e(x)) * mpmath.mpf(math.ulp(e)) / 2) / abs(slope(x))
        return float(x), float(cond)


# ------------------------------------------------------------ the measuring


FUNCTIONS = {
    "propagate_lagrangian": "state",
    "propagate_universal": "state",
    "state_transition_matrix_lagrangian": "matrix",
}


class Tally:
    """One function over one family."""

    def __init__(self):
        self.arcs = self.answered = self.refused = self.refused_double = self.misses = self.no_reference = 0
        self.worst_cond = self.worst_eps = 0.0
        self.faults = []  # (badness, text)


def judge(kind, value, high, low, cond):
    """Per block (name, error, largest entry, error in eps of that entry,
    error over the conditioning, allowed error). A matrix whose conditioning
    is not known (cond None) is judged against 16 eps alone, and its error
    over the conditioning is NaN."""
    out = []
    blocks = STATE_BLOCKS if kind == "state" else STM_BLOCKS
    value = np.asarray(value, dtype=float)
    for k, block in enumerate(blocks):
        sl = BLOCK_SLICES[block]
        difference = np.abs((value - high) - low)[sl]
        error = float(difference.max()) if np.all(np.isfinite(difference)) else math.inf
        scale = float(np.abs(high[sl]).max())
        c = max(float(cond[k]), FINEST) if cond is not None else math.nan
        floor = max(c, UNIT_ROUNDING * scale)
        in_eps = error / scale / EPS if scale else (0.0 if error == 0 else math.inf)
        over_cond = error / floor if floor else (0.0 if error == 0 else math.inf)
        if kind == "state":
            allowed = STATE_MULTIPLE * floor
        elif cond is None:
            allowed = MATRIX_EPS * EPS * scale
            over_cond = math.nan
        else:
            allowed = MATRIX_EPS * EPS * scale + MATRIX_MULTIPLE * c
        out.append((block, error, scale, in_eps, over_cond, allowed))
    return out


def matrix_conditioning_needed(families, refs, cache, workers):
    """{(family, index): conditioning of each block} for the arcs whose matrix
    has a block beyond 16 eps of its largest entry: only there does the
    conditioning decide (elsewhere the block is within its bound whatever it
    is)."""
    import _orvex_native as ox

    needed = []
    for family, arcs in families.items():
        for k, (arc, reference_) in enumerate(zip(arcs, refs[family])):
            if reference_ is None or not np.all(np.isfinite(reference_[2])):
                continue
            try:
                value = ox.state_transition_matrix_lagrangian(*arc)
            except Exception:  # noqa: BLE001 - a refusal is judged without it
                continue
            if any(not b[1] <= b[5] for b in judge("matrix", value, reference_[2], reference_[3], None)):
                needed.append((family, k))
    moves = references([families[f][k] for f, k in needed], cache, workers, solve=matrix_moves)
    return dict(zip(needed, moves))


def arc_text(arc):
    state, dt, mu = arc
    return f"`{state!r}`, dt `{dt!r}`, mu `{mu!r}`"


def measure(families, refs, matrix_moves_):
    import _orvex_native as ox

    tallies = {}
    for name, kind in FUNCTIONS.items():
        function = getattr(ox, name)
        for family, arcs in families.items():
            tally = tallies[name, family] = Tally()
            for k, (arc, reference_) in enumerate(zip(arcs, refs[family])):
                tally.arcs += 1
                if reference_ is None:
                    tally.no_reference += 1
                    tally.faults.append((math.inf, f"{arc_text(arc)}: the reference failed, so the answer is "
                                                   "unjudged"))
                    continue
                fh, fl, sh, sl, state_cond = reference_
                high, low = (fh, fl) if kind == "state" else (sh, sl)
                cond = state_cond if kind == "state" else matrix_moves_.get((family, k))
                exists = bool(np.all(np.isfinite(high)))
                try:
                    value = function(*arc)
                except Exception as error:  # noqa: BLE001 - a refusal is an outcome
                    tally.refused += 1
                    if exists:
                        tally.refused_double += 1
                        tally.faults.append((math.inf, f"{arc_text(arc)}: {type(error).__name__} \"{error}\""))
                    continue
                tally.answered += 1
                if not exists:
                    tally.misses += 1
                    tally.faults.append((math.inf, f"{arc_text(arc)}: answered where the exact answer leaves "
                                                   "the doubles"))
                    continue
                blocks = judge(kind, value, high, low, cond)
                if not (kind == "matrix" and cond is None):
                    tally.worst_cond = max(tally.worst_cond, max(b[4] for b in blocks))
                tally.worst_eps = max(tally.worst_eps, max(b[3] for b in blocks))
                beyond = [b for b in blocks if not b[1] <= b[5]]
                if beyond:
                    tally.misses += 1
                    worst = max(beyond, key=lambda b: b[1] / b[5] if b[5] else math.inf)
                    block, error, scale, in_eps, over_cond, allowed = worst
                    tally.faults.append((error / allowed if allowed else math.inf,
                                         f"{arc_text(arc)}: {block} {fmt(in_eps)} eps of its largest entry, "
                                         f"{fmt(over_cond)} times its conditioning"))
    return tallies


ANGLES = ("i", "node", "argument of periapsis", "true anomaly", "argument of latitude")


def angle_allowed(k, exact, e, cond, elements):
    """A few roundings of the angle, relative to it (near 0 or 2 pi, relative
    to its distance from there), plus twice what a rounding of the state
    moves it, and for the argument of periapsis and the true anomaly, whose
    periapsis direction comes from a computed eccentricity vector, 8 eps / e
    more. The argument of latitude (their sum as the build returns them,
    `elements` being the build's answer) rests on the node and the position
    alone: the periapsis's own error cancels in the sum to first order,
    however circular the orbit, and what remains is the rounding of the two
    angles summed, and of the quantities each is measured from. A state
    holds the direction of its position to about an eps, and a round trip
    through the elements places it by the sum: 2 eps of it is as much as a
    round trip can show (the seam fault this judges missed by 2e7 times
    that), where a tiny latitude's relative rounding would ask the two
    angles, each uncertain by the periapsis's direction, to cancel to their
    last bits."""
    exact = float(exact)
    near = min(abs(exact), abs(2.0 * math.pi - abs(exact)))
    if k == 4:
        return 4 * EPS * (abs(elements[4]) + abs(elements[5])) + 2 * cond + FINEST + 2 * EPS
    # An angle returned within [0, 2 pi) is a double there: just below 2 pi
    # even the nearest one is half an ulp of 2 pi away (2.4e-16 rad for an
    # angle a hair below 0), so its own rounding counts beside the rest.
    own_rounding = 0.5 * math.ulp(elements[2 + k])
    return 4 * EPS * near + own_rounding + 2 * cond + FINEST + (8 * EPS / e if k in (2, 3) else 0.0)


def angle_gap(got, exact):
    """The distance of the double `got` from the 60-digit angle `exact` modulo
    2 pi, taken at 60 digits: in doubles, both the difference of angles near
    2 pi and 2 pi itself round to multiples of 2^-50, the size of the errors
    being measured."""
    with mpmath.workdps(60):
        turns = 2 * mpmath.pi
        difference = mpmath.mpf(got) - exact
        return float(abs(difference - turns * mpmath.nint(difference / turns)))


def measure_elements(families, refs):
    import _orvex_native as ox

    tallies = {}
    for family, states in families.items():
        tally = tallies[family] = Tally()
        for (state, mu), reference_ in zip(states, refs[family]):
            tally.arcs += 1
            try:
                value = ox.cartesian_to_classical(state, mu)
            except Exception as error:  # noqa: BLE001 - a refusal is an outcome
                tally.refused += 1
                if reference_ is not None:
                    tally.refused_double += 1
                    tally.faults.append((math.inf, f"`{state!r}`, mu `{mu!r}`: {type(error).__name__} \"{error}\""))
                continue
            tally.answered += 1
            if reference_ is None:
                tally.misses += 1
                tally.faults.append((math.inf, f"`{state!r}`, mu `{mu!r}`: answered where the state has no node "
                                               "or no periapsis"))
                continue
            angles, e, cond = reference_
            worst = (0.0, 0, 0.0)
            got_angles = [*value[2:6], value[4] + value[5]]
            for k, (got, exact) in enumerate(zip(got_angles, angles)):
                gap = angle_gap(got, exact)
                ratio = gap / angle_allowed(k, exact, e, cond[k], value)
                worst = max(worst, (ratio, k, gap))
            tally.worst_cond = max(tally.worst_cond, worst[0])
            tally.worst_eps = max(tally.worst_eps, worst[2])
            if worst[0] > 1.0:
                tally.misses += 1
                tally.faults.append((worst[0], f"`{state!r}`, mu `{mu!r}`: {ANGLES[worst[1]]} {fmt(worst[2])} rad "
                                               f"off, {fmt(worst[0])} times its bound"))
    return tallies


def measure_anomalies(families, refs):
    """Each solver against the anomaly its (M, e) defines: an answer misses
    beyond 4 eps of the anomaly plus twice its conditioning."""
    import _orvex_native as ox

    tallies = {}
    for family, cases in families.items():
        function = getattr(ox, ANOMALY_FUNCTIONS[family])
        tally = tallies[family] = Tally()
        for (m, e), reference_ in zip(cases, refs[family]):
            tally.arcs += 1
            try:
                got = function(m, e)
            except Exception as error:  # noqa: BLE001 - a refusal is an outcome
                tally.refused += 1
                tally.refused_double += 1
                tally.faults.append((math.inf, f"M `{m!r}`, e `{e!r}`: {type(error).__name__} \"{error}\""))
                continue
            tally.answered += 1
            exact, cond = reference_
            allowed = 4 * EPS * abs(exact) + 2 * cond + FINEST
            gap = abs(got - exact)
            tally.worst_cond = max(tally.worst_cond, gap / allowed)
            tally.worst_eps = max(tally.worst_eps, gap / abs(exact) if exact else gap)
            if not gap <= allowed:
                tally.misses += 1
                tally.faults.append((gap / allowed, f"M `{m!r}`, e `{e!r}`: `{got!r}` against `{exact!r}`, "
                                                    f"{fmt(gap / allowed)} times its bound"))
    return tallies


def mima2_mirror(case):
    """The same transfer flown backwards: from the coast's end state with its
    velocity reversed, the impulses swapped."""
    import _orvex_native as ox

    state, dv1, dv2, time = case
    end = ox.propagate_lagrangian(state, time, 1.0)
    return [*end[:3], *(-c for c in end[3:])], dv2, dv1, time


def mima2_outcome(case):
    import _orvex_native as ox

    try:
        return ox.mima2(*case, 1.0, 1.0, 1.0)[1]
    except Exception as error:  # noqa: BLE001 - a refusal is an outcome
        return f"{type(error).__name__}"


def measure_mima2(families):
    """Each transfer and its twin: both refused, or both answered within
    1e-9 of the acceleration at the 40-digit residual's root
    (tests/mima_reference.py, solved only where an answer is given; a
    reference that fails is a fault)."""
    from mima_reference import exact_mima2

    tallies = {}
    for family, cases in families.items():
        tally = tallies[family] = Tally()
        for case in cases:
            tally.arcs += 1
            pair = (mima2_outcome(case), mima2_outcome(mima2_mirror(case)))
            answers = [x for x in pair if isinstance(x, float)]
            if not answers:
                tally.refused += 1
                continue
            tally.answered += 1
            try:
                exact = exact_mima2(*case, 1.0)
            except Exception as error:  # noqa: BLE001 - counted as a fault
                tally.no_reference += 1
                tally.faults.append((math.inf, f"`{case!r}`: answered {pair}, the reference failed: {error}"))
                continue
            gaps = [abs(x - exact) / abs(exact) if isinstance(x, float) else math.inf for x in pair]
            tally.worst_cond = max(tally.worst_cond, max(gaps) / MIMA2_TOLERANCE)
            tally.worst_eps = max(tally.worst_eps, max(g for g in gaps if g < math.inf) if answers else 0.0)
            if not max(gaps) <= MIMA2_TOLERANCE:
                tally.misses += 1
                tally.faults.append((max(gaps) / MIMA2_TOLERANCE, f"`{case!r}`: {pair[0]!r} and its twin "
                                                                  f"{pair[1]!r} against {exact!r}"))
    return tallies


def fingerprint(families, element_families, anomaly_families=None, mima_families=None):
    """A digest of every answer of the build on the arcs and states: the bits
    of each result, or the type and text of each refusal, function by
    function."""
    import hashlib

    import _orvex_native as ox

    digest = hashlib.sha256()
    measured = [(name, family, arcs) for name in FUNCTIONS for family, arcs in families.items()]
    measured += [("cartesian_to_classical", family, states) for family, states in element_families.items()]
    measured += [(ANOMALY_FUNCTIONS[family], family, cases) for family, cases in (anomaly_families or {}).items()]
    for name, family, cases in measured:
        function = getattr(ox, name)
        digest.update(f"{name}/{family}".encode())
        for case in cases:
            try:
                digest.update(np.asarray(function(*case), dtype=float).tobytes())
            except Exception as error:  # noqa: BLE001 - a refusal is an outcome
                digest.update(f"{type(error).__name__}: {error}".encode())
    for family, cases in (mima_families or {}).items():
        digest.update(f"mima2/{family}".encode())
        for case in cases:
            digest.update(repr((mima2_outcome(case), mima2_outcome(mima2_mirror(case)))).encode())
    return digest.hexdigest()[:32]


FINGERPRINT_LINE = "Fingerprint of the build's answers on these arcs: `{}`."


def fmt(x):
    if math.isinf(x):
        return "inf"
    return f"{x:.3g}" if x < 1e5 else f"{x:.1e}"


# ------------------------------------------------------------ the note


HEADER = """# Accuracy of the two-body propagation

Generated by `python tools/two_body_accuracy.py {options}`; do not edit by
hand. Each arc (state, dt, mu: the inputs as doubles) is solved by the
universal variable at 70 digits or more (more where gravity is weak beside
the speed), its transition matrix by central differences of that solution
(`tests/two_body_reference.py`), and every block of the answer is judged
against it: the final position and velocity of `propagate_lagrangian` and
`propagate_universal`, the four 3 x 3 blocks of
`state_transition_matrix_lagrangian`.

A block's conditioning is how far one rounding of the inputs moves the exact
block, to first order: for the state, the worst case over the signs of
half-ulp roundings of every input; for the matrix, the sum of the movements
under each input rounded by a part in 2^53 alone. It is taken as at least
half an ulp of the block's largest entry (and the least subnormal).
Per family and function the tables give the arcs answered and refused, the
refusals where the exact answer is a double all the same, the misses (a
final state beyond {state_multiple} times its conditioning; a matrix block beyond
{matrix_eps} eps of its largest entry plus {matrix_multiple} times its conditioning, the
assembly's rounding and the internal roundings propagated as the inputs' are,
which add; an answer where the exact one leaves the doubles; an arc whose
reference fails), and over the answered
arcs the worst block error as a multiple of its conditioning ("worst x
cond") and in eps of the block's largest entry ("worst eps"). The matrix's
conditioning (eight more solutions of an arc) is computed only for the arcs
with a block beyond {matrix_eps} eps of its largest entry, where alone it can
decide, and its "worst x cond" is over those (0 where there are none).

`cartesian_to_classical` is judged on states of its own: each angle
(inclination, node, argument of periapsis, true anomaly) and the argument
of latitude (the sum of the last two as returned) against the angle that
the double state defines, from its exact angular momentum and eccentricity
vectors at 60 digits, the distance taken at 60 digits too. An angle misses
beyond 4 eps of itself (near 0 or 2 pi, of its distance from there) and
half an ulp of the double returned (just below 2 pi no double lies nearer)
plus twice what a half-ulp rounding of each state component alone moves it,
and for the argument of periapsis and the true anomaly 8 eps / e more
(their periapsis comes from a computed eccentricity vector); the argument
of latitude, which rests on the node and the position alone, has no such
term: it misses beyond 4 eps of the two angles summed and 2 eps, about the
rounding of the position's direction, which is what a round trip through
the elements shows. A state is refused rightly only where it is exactly
equatorial or circular.
Its table gives the worst angle as a multiple of that bound ("worst x
bound") and in radians ("worst rad").

The anomaly solvers are judged at tiny anomalies: each answer against the
root of Kepler's equation at 50 digits, missing beyond 4 eps of it plus
twice what a half-ulp rounding of M and of e moves it ("worst x bound";
"worst relative" is the relative error). `mima2` is judged over whole
periods on each transfer and its time-reversed twin: both refused, or both
answered within {mima2_tolerance:g} of the acceleration at the root of the residual at
40 digits (`tests/mima_reference.py`, solved where an answer is given).
"""

ELEMENTS_HEAD = ("| family | states | answered | refused | refused, defined | misses | worst x bound | worst rad |\n"
                 "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
MIMA2_HEAD = ("| family | pairs | answered | refused | refused, defined | misses | worst x tolerance | worst relative |\n"
              "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
TABLE_HEAD = ("| family | arcs | answered | refused | refused, a double | misses | worst x cond | worst eps |\n"
              "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")


def note(families, tallies, element_families, element_tallies, seed, quick, digest, anomaly_families,
         anomaly_tallies, mima_families, mima_tallies):
    options = f"--seed {seed}" + (" --quick" if quick else " --output docs/accuracy.md")
    lines = [HEADER.format(options=options, state_multiple=STATE_MULTIPLE, matrix_eps=MATRIX_EPS,
                           matrix_multiple=MATRIX_MULTIPLE, mima2_tolerance=MIMA2_TOLERANCE)]
    lines.append("## The families\n")
    lines.extend(family_lines(families, element_families, anomaly_families, mima_families))
    lines.append("")
    for name, kind in FUNCTIONS.items():
        lines.append(f"## `{name}`: {'the final state' if kind == 'state' else 'the transition matrix'}\n")
        lines.append(TABLE_HEAD)
        for family in FAMILIES:
            t = tallies[name, family.name]
            answered = f"{t.answered}" + (f" ({t.no_reference} unsolved)" if t.no_reference else "")
            lines.append(f"| {family.name} | {t.arcs} | {answered} | {t.refused} | {t.refused_double} | "
                         f"{t.misses} | {fmt(t.worst_cond)} | {fmt(t.worst_eps)} |")
        lines.append("")
    lines.append("## `cartesian_to_classical`: the angles\n")
    lines.append(ELEMENTS_HEAD)
    for family in ELEMENT_FAMILIES:
        t = element_tallies[family.name]
        lines.append(f"| {family.name} | {t.arcs} | {t.answered} | {t.refused} | {t.refused_double} | {t.misses} | "
                     f"{fmt(t.worst_cond)} | {t.worst_eps:.3g} |")
    lines.append("")
    lines.append("## The anomaly solvers at tiny anomalies\n")
    lines.append(ELEMENTS_HEAD.replace("states", "cases").replace("worst rad", "worst relative"))
    for family in ANOMALY_FAMILIES:
        t = anomaly_tallies[family.name]
        lines.append(f"| {family.name} | {t.arcs} | {t.answered} | {t.refused} | {t.refused_double} | {t.misses} | "
                     f"{fmt(t.worst_cond)} | {t.worst_eps:.3g} |")
    lines.append("")
    lines.append("## `mima2`: whole periods and mirror pairs\n")
    lines.append(MIMA2_HEAD)
    for family in MIMA2_FAMILIES:
        t = mima_tallies[family.name]
        answered = f"{t.answered}" + (f" ({t.no_reference} unsolved)" if t.no_reference else "")
        lines.append(f"| {family.name} | {t.arcs} | {answered} | {t.refused} | 0 | {t.misses} | "
                     f"{fmt(t.worst_cond)} | {t.worst_eps:.3g} |")
    lines.append("")
    lines.append("## The misses, the refusals of doubles and the failed references\n")
    every = {**tallies, **{("cartesian_to_classical", name): t for name, t in element_tallies.items()},
             **{(ANOMALY_FUNCTIONS[name], name): t for name, t in anomaly_tallies.items()},
             **{("mima2", name): t for name, t in mima_tallies.items()}}
    shown = [(name, family.name) for name in FUNCTIONS for family in FAMILIES if tallies[name, family.name].faults]
    shown += [("cartesian_to_classical", f.name) for f in ELEMENT_FAMILIES if element_tallies[f.name].faults]
    shown += [(ANOMALY_FUNCTIONS[f.name], f.name) for f in ANOMALY_FAMILIES if anomaly_tallies[f.name].faults]
    shown += [("mima2", f.name) for f in MIMA2_FAMILIES if mima_tallies[f.name].faults]
    if not shown:
        lines.append("None.\n")
    for name, family in shown:
        faults = every[name, family].faults
        lines.append(f"`{name}`, {family}: {len(faults)}" + ("; the worst:\n" if len(faults) > FAULTS_SHOWN else ":\n"))
        lines.extend(f"- {text}" for _, text in sorted(faults, key=lambda x: -x[0])[:FAULTS_SHOWN])
        lines.append("")
    lines.append(FINGERPRINT_LINE.format(digest))
    return "\n".join(lines).rstrip() + "\n"


def family_lines(families, element_families, anomaly_families, mima_families):
    return ([f"- **{f.name}** ({len(families[f.name])} arcs): {f.what}." for f in FAMILIES]
            + [f"- **{f.name}** ({len(element_families[f.name])} states, for `cartesian_to_classical`): {f.what}."
               for f in ELEMENT_FAMILIES]
            + [f"- **{f.name}** ({len(anomaly_families[f.name])} cases): {f.what}." for f in ANOMALY_FAMILIES]
            + [f"- **{f.name}** ({len(mima_families[f.name])} pairs): {f.what}." for f in MIMA2_FAMILIES])


def check(path, seed):
    """0 when the note at `path` describes this build's answers, else 1."""
    text = path.read_text()
    families = draw_families(seed, quick=False)
    element_families = draw_families(seed, quick=False, families=ELEMENT_FAMILIES)
    anomaly_families = draw_families(seed, quick=False, families=ANOMALY_FAMILIES)
    mima_families = draw_families(seed, quick=False, families=MIMA2_FAMILIES)
    stale = [line for line in family_lines(families, element_families, anomaly_families, mima_families)
             if line not in text.splitlines()]
    expected = FINGERPRINT_LINE.format(fingerprint(families, element_families, anomaly_families, mima_families))
    if stale or expected not in text:
        sys.stderr.write(f"{path} does not describe this build"
                         + (f": families changed ({len(stale)} lines)" if stale else ": its answers changed")
                         + f"; regenerate it with `python tools/two_body_accuracy.py --seed {seed} --output {path}`\n")
        return 1
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=54)
    parser.add_argument("--quick", action="store_true", help=f"{QUICK_COUNT} arcs per family: a smoke run")
    parser.add_argument("--output", type=pathlib.Path, default=None, help="write the note here (else print it)")
    parser.add_argument("--cache", type=pathlib.Path, default=pathlib.Path(tempfile.gettempdir()))
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    parser.add_argument("--check", type=pathlib.Path, default=None, metavar="NOTE",
                        help="exit 1 unless NOTE describes this build's answers (no reference needed)")
    args = parser.parse_args(argv)
    if args.check:
        return check(args.check, args.seed)
    families = draw_families(args.seed, args.quick)
    flat = [arc for arcs in families.values() for arc in arcs]
    solved = references(flat, args.cache, args.workers)
    refs, start = {}, 0
    for name, arcs in families.items():
        refs[name] = solved[start:start + len(arcs)]
        start += len(arcs)
    tallies = measure(families, refs, matrix_conditioning_needed(families, refs, args.cache, args.workers))
    element_families = draw_families(args.seed, args.quick, families=ELEMENT_FAMILIES)
    element_refs = {name: [element_reference(item) for item in states] for name, states in element_families.items()}
    element_tallies = measure_elements(element_families, element_refs)
    anomaly_families = draw_families(args.seed, args.quick, families=ANOMALY_FAMILIES)
    anomaly_refs = {name: [anomaly_reference(ANOMALY_FUNCTIONS[name], case) for case in cases]
                    for name, cases in anomaly_families.items()}
    anomaly_tallies = measure_anomalies(anomaly_families, anomaly_refs)
    mima_families = draw_families(args.seed, args.quick, families=MIMA2_FAMILIES)
    mima_tallies = measure_mima2(mima_families)
    text = note(families, tallies, element_families, element_tallies, args.seed, args.quick,
                fingerprint(families, element_families, anomaly_families, mima_families), anomaly_families,
                anomaly_tallies, mima_families, mima_tallies)
    if args.output:
        args.output.parent.mkdir(parents=True, exist_ok=True)
        args.output.write_text(text)
    else:
        sys.stdout.write(text)
    every = [*tallies.values(), *element_tallies.values(), *anomaly_tallies.values(), *mima_tallies.values()]
    faults = sum(t.misses + t.refused_double + t.no_reference for t in every)
    if faults:
        sys.stderr.write(f"{faults} misses, refusals of doubles or failed references: see the note\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
