"""Units: the same problem posed in other consistent units.

The same problem posed in other consistent units (lengths times L, times
times T, mu times L^3 / T^2, masses and throttles unchanged) is the same
problem, and must give the same answer in those units. Each canonical
problem (mu = 1, radius about 1, or a problem in SI units) is scaled into
many unit systems (see unit_systems.py):

- powers of two L = 2^k, T = 2^m: with k even every input, every square root
  of a length and every answer scales exactly, so the answer must be the
  canonical bits exactly scaled; with k odd the square roots of lengths round
  differently, and the answer must agree within the function's tolerance;
- decimal units (lengths from 1e-12 m to 3e19 m, times from a second to a
  million years): within the function's tolerance;
- extreme units (mu from 1e-300 to 1e300): the right answer within the
  tolerance, or OverflowError where the scaled answer is not a normal double;
  never a wrong number.

The two-body propagations, the universal Kepler functions and the
Sims-Flanagan mismatch are held to K eps (1 + c) per block of the answer
(positions, velocities, each block of a transition matrix, masses), with c
the canonical answer's conditioning: the sum over the scaled inputs of the
block's relative move under a one-ulp perturbation of that input, per unit of
relative input change, measured with the module itself in canonical units.
The scaled problem differs from the canonical one by at most half an ulp in
each input, and each of the two computations carries its own rounding, of
the size the one-ulp probes see: correct answers come within about
5 eps (1 + c), and K = 32 leaves room for that, while a fault of the kind
that stops an iteration early or loses a term to underflow moves the answer
by 1e4 eps (1 + c) and more. The element conversions, Lambert's problem, the
transfers and MIMA keep the tolerances of their own, written with them.

The batch forms (workers 1 and 3) must equal the scalar forms bit for bit on
the same scaled problems, errors included (the first failing case's)."""

import functools
import math
from dataclasses import dataclass, field

import numpy as np
import pytest

import _orvex_native as ox
from support import EPS, batch_rule, hexes, outcome
from unit_systems import (
    ACCELERATION, CANONICAL_ELEMENTS, DECIMAL_UNITS, ELEMENTS, GM, LENGTH, ONE, ORBIT_BINARY_UNITS, ORBIT_DECIMAL_UNITS,
    SPEED, STATE, STATE_UNITS, SWITCH_UNITS, TIME, UNITS, binaries, decimals, matrix_dimensions, normal)

K = 32
TWO_PI = 2.0 * math.pi


# ------------------------------------------------------ canonical problems


@dataclass(frozen=True)
class Problem:
    values: list  # the flat canonical inputs
    units: list = field(default_factory=lambda: STATE_UNITS)  # the unit systems it is posed in
    close: object = None  # its tolerance where the bits need not be kept (None: the conditioned rule)


@dataclass(frozen=True)
class Function:
    call: object  # flat scaled inputs -> flat outputs
    inputs: list  # the dimension of each input
    outputs: object  # (dimension, block) of each output, or a function of the answer's length giving them
    problems: dict  # name -> Problem


def flat(rows):
    return [float(v) for v in np.ravel(rows)]


def labelled(dims):
    """Outputs whose blocks are their dimensions."""
    return [(d, str(d)) for d in dims]


# (state, dt) with mu = 1. The near-parabolic pair lies on either side of
# e = 1 at |a| of about a thousand radii.
TWO_BODY = {
    "ellipse": ([1.0, 0.2, 0.1, 0.1, 1.1, 0.05], 3.7),
    "high_e": ([1.0, 0.0, 0.05, 0.0, 1.38, 0.1], 20.0),
    "near_parabolic_ellipse": ([1.0, 0.1, 0.0, 0.05, 1.40935, 0.02], 5.0),
    "near_parabolic_hyperbola": ([1.0, 0.1, 0.0, 0.05, 1.41005, 0.02], 5.0),
    "hyperbola": ([1.0, 0.0, 0.1, 0.1, 1.6, 0.2], 5.0),
    "backwards": ([0.8, -0.5, 0.2, 0.6, 0.9, -0.1], -2.9),
}
TWO_BODY_IN = STATE + [TIME, GM]
STATE_OUT = [(LENGTH, "r")] * 3 + [(SPEED, "v")] * 3
STM_OUT = [(matrix_dimensions(STATE, STATE)[6 * i + j], STATE_OUT[i][1] + STATE_OUT[j][1])
           for i in range(6) for j in range(6)]
TWO_BODY_PROBLEMS = {name: Problem(state + [dt, 1.0]) for name, (state, dt) in TWO_BODY.items()}


def universal_inputs(state, dt):
    """The universal Kepler problem of a state at delta_s = 1.3, away from its root."""
    r0 = math.sqrt(sum(x * x for x in state[:3]))
    vr0 = sum(a * b for a, b in zip(state[:3], state[3:])) / r0
    alpha = 2.0 / r0 - sum(x * x for x in state[3:])
    return [1.3, dt, r0, vr0, alpha, 1.0]


UNIVERSAL_IN = [(0.5, 0), TIME, LENGTH, SPEED, (-1, 0), GM]
UNIVERSAL_PROBLEMS = {name: Problem(universal_inputs(*p), UNITS) for name, p in TWO_BODY.items()}


# Sims-Flanagan legs: departure (6), mass, throttles (3 n), arrival (6), mass,
# time of flight, maximum thrust, exhaust velocity, mu, cut[, durations (n)].
# The arrival is far from where the departure's walk leads, so the mismatch
# is of order one rather than a cancellation.
THROTTLES = [0.3, 0.1, -0.2, 0.0, 0.5, 0.1, -0.4, 0.2, 0.3, 0.1, -0.1, 0.6]
SEGMENTS = len(THROTTLES) // 3
DEPARTURE = [1.0, 0.2, 0.1, 0.1, 1.1, 0.05]
ARRIVAL = [-0.9, 1.2, 0.05, -0.6, -0.4, -0.05]
LEG_IN = STATE + [ONE] * (1 + 3 * SEGMENTS) + STATE + [ONE, TIME, ACCELERATION, SPEED, GM, ONE]
LEG_OUT = STATE_OUT + [(ONE, "m")]


def leg(x, durations=False):
    m = 7 + 3 * SEGMENTS
    common = dict(departure_state=x[:6], departure_mass=x[6], throttles=np.reshape(x[7:m], (SEGMENTS, 3)),
                  arrival_state=x[m:m + 6], arrival_mass=x[m + 6], time_of_flight=x[m + 7],
                  maximum_thrust=x[m + 8], exhaust_velocity=x[m + 9], mu=x[m + 10], cut=x[m + 11])
    if durations:
        return ox.SimsFlanaganAlphaLeg(segment_durations=x[m + 12:], **common)
    return ox.SimsFlanaganLeg(**common)


def leg_problem(cut, durations=()):
    return Problem(DEPARTURE + [1.0] + THROTTLES + ARRIVAL + [0.9, 3.7, 0.05, 2.0, 1.0, cut] + list(durations))


def with_stm(x):
    state, stm = ox.propagate_lagrangian_with_stm(x[:6], x[6], x[7])
    return flat(state) + flat(stm)


# --- Element conversions: the orbits of CANONICAL_ELEMENTS, in powers of two and, the
# well-conditioned ones, in decimal and extreme units.


def angle_gap(x, y):
    """Distance between angles on the circle."""
    return abs((x - y + math.pi) % TWO_PI - math.pi)


def within_largest(tolerance, angles=()):
    """Brought back to canonical units, within `tolerance` of the largest of
    1 and the canonical answer's entries; angles compared on the circle."""
    def close(function, problem, units, got, want):
        answer = canonical(function, problem)
        back = units.scale_all(got, [d for d, _ in outputs_of(function, problem)], back=True)
        gap = [angle_gap(b, a) if j in angles else abs(b - a) for j, (b, a) in enumerate(zip(back, answer))]
        assert max(gap) <= tolerance * max(1.0, max(abs(a) for a in answer))
    return close


def orbit_problems(kind, extra, close):
    """Each orbit given as `kind` (classical, cartesian or equinoctial elements), followed by `extra`."""
    problems = {}
    for name, elements in CANONICAL_ELEMENTS.items():
        state = ox.classical_to_cartesian(elements, 1.0)
        row = {"classical": elements, "cartesian": state,
               "equinoctial": ox.cartesian_to_modified_equinoctial(state, 1.0)}[kind]
        well_conditioned = name in ("elliptic_orbit", "hyperbolic_orbit")
        units = ORBIT_BINARY_UNITS + (ORBIT_DECIMAL_UNITS if well_conditioned else [])
        problems[name] = Problem(list(row) + list(extra), units, close)
    return problems


def element_function(f, kind, rows, columns=None, angles=(), mu=True):
    """A conversion of a row (of dimensions `rows`) about mu, or its Jacobian
    by a row of dimensions `columns`."""
    inputs = {"classical": ELEMENTS, "cartesian": STATE, "equinoctial": ELEMENTS}[kind]
    outputs = labelled(rows if columns is None else matrix_dimensions(rows, columns))
    call = (lambda x: flat(f(x[:6], x[6]))) if mu else (lambda x: flat(f(x)))
    problems = orbit_problems(kind, [1.0] if mu else [], within_largest(2e-14, angles))
    return Function(call, inputs + ([GM] if mu else []), outputs, problems)


# --- Lambert's problem: r1, r2, time, mu, clockwise, maximum revolutions.

PATHS = {"zero": 0.0, "left": 1.0, "right": 2.0}
LAMBERT_IN = [LENGTH] * 6 + [TIME, GM, ONE, ONE]
LAMBERT_HEADER = [(LENGTH, "r1")] * 3 + [(LENGTH, "r2")] * 3 + [(TIME, "t"), (GM, "mu"), (ONE, "M")]
LAMBERT_BRANCH = [(SPEED, "v1")] * 3 + [(SPEED, "v2")] * 3 + [(ONE, "x"), (ONE, "iterations"), (ONE, "revolutions"),
                                                              (ONE, "path")]


def lambert(x):
    """The problem's attributes, then per branch its velocities, x, iterations, revolutions and path."""
    p = ox.LambertProblem(x[0:3], x[3:6], x[6], x[7], bool(x[8]), int(x[9]))
    out = p.initial_position + p.final_position + [p.time, p.mu, p.maximum_revolutions]
    for s in p.solutions:
        out += s.departure_velocity + s.arrival_velocity + [s.x, s.iterations, s.revolutions, PATHS[s.path]]
    return flat(out)


def lambert_outputs(count):
    branches = (count - len(LAMBERT_HEADER)) // len(LAMBERT_BRANCH)
    return LAMBERT_HEADER + [(d, f"{b} {i}") for i in range(branches) for d, b in LAMBERT_BRANCH]


def lambert_close(function, problem, units, got, want):
    """The same branches, each velocity within 32 eps of the canonical one
    (in norm), brought back to canonical units."""
    answer = canonical(function, problem)
    assert len(got) == len(answer), "not the same branches"
    back = units.scale_all(got, [d for d, _ in outputs_of(function, problem)], back=True)
    for start in range(len(LAMBERT_HEADER), len(answer), len(LAMBERT_BRANCH)):
        assert back[start + 8:start + 10] == answer[start + 8:start + 10], "not the same revolutions and path"
        for v in (slice(start, start + 3), slice(start + 3, start + 6)):
            w = np.array(answer[v])
            assert np.linalg.norm(np.array(back[v]) - w) / np.linalg.norm(w) <= 32 * EPS


def lambert_problem(r1, r2, t, mu, clockwise, revolutions, decimal=True):
    return Problem(r1 + r2 + [t, mu, float(clockwise), float(revolutions)],
                   SWITCH_UNITS + (DECIMAL_UNITS if decimal else []), lambert_close)


# --- Hohmann and bi-elliptic transfers: radii and mu.


def transfer_close(function, problem, units, got, want):
    """Brought back: the total and the time within 16 eps, each impulse within 16 eps of the total."""
    total, time, *impulses = canonical(function, problem)
    back = units.scale_all(got, [d for d, _ in outputs_of(function, problem)], back=True)
    assert back[0] == pytest.approx(total, rel=16 * EPS)
    assert back[1] == pytest.approx(time, rel=16 * EPS)
    assert np.abs(np.array(back[2:]) - impulses).max() <= 16 * EPS * total


def transfer(radii, mu, decimal=True):
    return Problem(list(radii) + [mu], SWITCH_UNITS + (DECIMAL_UNITS if decimal else []), transfer_close)


def transfer_function(f, radii, problems):
    def call(x):
        total, time, impulses = f(*x)
        return flat([total, time, *impulses])
    return Function(call, [LENGTH] * radii + [GM],
                    [(SPEED, "total"), (TIME, "time")] + [(SPEED, "impulses")] * radii, problems)


# --- MIMA and MIMA2: an orbit in its own units (|r0| and mu near 1): state,
# impulses, time of flight, thrust (an acceleration, per unit mass) and
# exhaust velocity.

MIMA_STATE = [1.0, 0.1, 0.0, -0.05, 1.02, 0.1]
MIMA_TRANSFER = [0.02, 0.01, -0.005] + [-0.01, 0.015, 0.003] + [2.0, 0.05, 1.5]
MIMA_IN = [SPEED] * 6 + [TIME, ACCELERATION, SPEED]
MIMA_OUT = [(ONE, "mass"), (ACCELERATION, "acceleration")]


def relative(tolerance):
    """Each output within `tolerance` of the scaled canonical one, relatively."""
    def close(function, problem, units, got, want):
        assert got == pytest.approx(want, rel=tolerance)
    return close


MIMA2_UNITS = decimals([
    ("1e10", "1e90"),  # the squared accelerations once left the doubles: (inf, 0.0)
    ("1", "1e-80"),  # every transition matrix once refused a pivot
    ("1e-12", "86400"), ("1e-9", "3.15576e7"), ("3e19", "3e13"), ("1e100", "1e120")]) + binaries([
        (2, 0), (-60, 0), (0, -40), (100, 200), (-200, -300), (40, 41)])
# Units far from the impulses: squared speeds squared once overflowed.
MIMA_UNITS = decimals([("1e20", "1e-120"), ("1e120", "1e30"), ("1e-150", "1e-30")], "extreme") + binaries([
    (300, -100), (-500, -200), (70, 0)])


FUNCTIONS = {
    "propagate_lagrangian": Function(lambda x: flat(ox.propagate_lagrangian(x[:6], x[6], x[7])), TWO_BODY_IN,
                                     STATE_OUT, TWO_BODY_PROBLEMS),
    "propagate_universal": Function(lambda x: flat(ox.propagate_universal(x[:6], x[6], x[7])), TWO_BODY_IN,
                                    STATE_OUT, TWO_BODY_PROBLEMS),
    # The two-body problems, and the orbits of the element conversions 2.5 time units on.
    "propagate_keplerian": Function(lambda x: flat(ox.propagate_keplerian(x[:6], x[6], x[7])), TWO_BODY_IN,
                                    STATE_OUT,
                                    TWO_BODY_PROBLEMS | orbit_problems("cartesian", [2.5, 1.0], within_largest(2e-14))),
    "state_transition_matrix_lagrangian": Function(
        lambda x: flat(ox.state_transition_matrix_lagrangian(x[:6], x[6], x[7])), TWO_BODY_IN, STM_OUT,
        TWO_BODY_PROBLEMS),
    "propagate_lagrangian_with_stm": Function(with_stm, TWO_BODY_IN, STATE_OUT + STM_OUT, TWO_BODY_PROBLEMS),
    "universal_kepler_residual": Function(lambda x: [ox.universal_kepler_residual(*x)], UNIVERSAL_IN,
                                          [((1.5, 0), "F")], UNIVERSAL_PROBLEMS),
    "universal_kepler_derivative": Function(
        lambda x: [ox.universal_kepler_derivative(x[0], *x[2:])], UNIVERSAL_IN, [(LENGTH, "F'")], UNIVERSAL_PROBLEMS),
    "universal_kepler_second_derivative": Function(
        lambda x: [ox.universal_kepler_second_derivative(x[0], *x[2:])], UNIVERSAL_IN, [((0.5, 0), "F''")],
        UNIVERSAL_PROBLEMS),
    "SimsFlanaganLeg": Function(lambda x: flat(leg(x).mismatch_constraints()), LEG_IN, LEG_OUT,
                                {"cut_half": leg_problem(0.5), "cut_quarter": leg_problem(0.25)}),
    "SimsFlanaganAlphaLeg": Function(
        lambda x: flat(leg(x, durations=True).mismatch_constraints()), LEG_IN + [TIME] * SEGMENTS, LEG_OUT,
        {"cut_half": leg_problem(0.5, [0.7, 1.1, 0.9, 1.0]),
         "cut_three_quarters": leg_problem(0.75, [1.2, 0.5, 0.8, 1.2])}),
    "classical_to_cartesian": element_function(ox.classical_to_cartesian, "classical", STATE),
    "cartesian_to_classical": element_function(ox.cartesian_to_classical, "cartesian", ELEMENTS,
                                               angles=(2, 3, 4, 5)),
    "cartesian_to_modified_equinoctial": element_function(ox.cartesian_to_modified_equinoctial, "cartesian",
                                                          ELEMENTS, angles=(5,)),
    "modified_equinoctial_to_cartesian": element_function(ox.modified_equinoctial_to_cartesian, "equinoctial",
                                                          STATE),
    "classical_to_modified_equinoctial": element_function(ox.classical_to_modified_equinoctial, "classical",
                                                          ELEMENTS, angles=(5,), mu=False),
    "modified_equinoctial_to_classical": element_function(ox.modified_equinoctial_to_classical, "equinoctial",
                                                          ELEMENTS, angles=(2, 3, 4, 5), mu=False),
    "cartesian_to_modified_equinoctial_jacobian": element_function(
        ox.cartesian_to_modified_equinoctial_jacobian, "cartesian", ELEMENTS, STATE),
    "modified_equinoctial_to_cartesian_jacobian": element_function(
        ox.modified_equinoctial_to_cartesian_jacobian, "equinoctial", STATE, ELEMENTS),
    "LambertProblem": Function(lambert, LAMBERT_IN, lambert_outputs, {
        "seven_branches": lambert_problem([1.0, 0.0, 0.0], [0.0, 1.5, 0.2], 25.0, 1.0, False, 5),
        "hyperbolic": lambert_problem([1.0, 0.1, 0.0], [-0.3, 2.0, 0.4], 0.2, 1.0, False, 1),
        "clockwise": lambert_problem([1.2, -0.3, 0.1], [-0.5, 1.6, 0.3], 17.0, 1.0, True, 2),
        "si": lambert_problem([7.0e6, 1.0e5, 2.0e5], [-3.0e6, 3.9e7, 4.0e6], 4.0e5, ox.MU_EARTH, False, 3,
                              decimal=False),
    }),
    "hohmann": transfer_function(ox.hohmann, 2, {
        "to_3.7": transfer((1.0, 3.7), 1.0), "from_0.21": transfer((0.21, 1.0), 1.0)}),
    "bielliptic": transfer_function(ox.bielliptic, 3, {
        "to_3.7_by_11.3": transfer((1.0, 3.7, 11.3), 1.0),
        "si_by_3e8": transfer((6678e3, 42164e3, 3e8), ox.MU_EARTH, decimal=False)}),
    "mima": Function(lambda x: flat(ox.mima(x[0:3], x[3:6], *x[6:])), MIMA_IN, MIMA_OUT,
                     {"two_impulses": Problem(MIMA_TRANSFER, MIMA_UNITS, relative(1e-14))}),
    "mima2": Function(lambda x: flat(ox.mima2(x[0:6], x[6:9], x[9:12], *x[12:])), STATE + MIMA_IN + [GM], MIMA_OUT,
                      {"two_arcs": Problem(MIMA_STATE + MIMA_TRANSFER + [1.0], MIMA2_UNITS, relative(1e-12))}),
}
CASES = [pytest.param(f, p, u, id=f"{f}-{p}-{u.name}") for f, spec in FUNCTIONS.items()
         for p, problem in spec.problems.items() for u in problem.units]


# ----------------------------------------------------------------- helpers


@functools.lru_cache(maxsize=None)
def canonical(function, problem):
    spec = FUNCTIONS[function]
    return spec.call(spec.problems[problem].values)


def outputs_of(function, problem):
    outputs = FUNCTIONS[function].outputs
    return outputs if isinstance(outputs, list) else outputs(len(canonical(function, problem)))


@functools.lru_cache(maxsize=None)
def scaled_problem(function, problem, units):
    """(scaled inputs, scaled canonical answer) in `units`."""
    spec = FUNCTIONS[function]
    x = units.scale_all(spec.problems[problem].values, spec.inputs)
    y = units.scale_all(canonical(function, problem), [d for d, _ in outputs_of(function, problem)])
    return x, y


def blocks(outputs):
    return sorted({b for _, b in outputs})


def block_error(outputs, got, want, block):
    """The largest difference within a block, relative to the block's largest entry."""
    idx = [i for i, (_, b) in enumerate(outputs) if b == block]
    gap, size = max(abs(got[i] - want[i]) for i in idx), max(abs(want[i]) for i in idx)
    return gap / size if size else (0.0 if gap == 0.0 else math.inf)


@functools.lru_cache(maxsize=None)
def conditioning(function, problem):
    """Per block, the summed relative moves of the canonical answer under a
    one-ulp step of each input that a change of units rescales."""
    spec = FUNCTIONS[function]
    outputs = outputs_of(function, problem)
    x0 = spec.problems[problem].values
    y0 = canonical(function, problem)
    moves = dict.fromkeys(blocks(outputs), 0.0)
    for i, (xi, dim) in enumerate(zip(x0, spec.inputs)):
        if xi == 0.0 or dim == ONE:
            continue
        x = list(x0)
        x[i] = math.nextafter(xi, math.inf)
        step = (x[i] - xi) / abs(xi)
        y = spec.call(x)
        for b in moves:
            moves[b] += block_error(outputs, y, y0, b) / step
    return moves


def within_conditioning(function, problem, units, got, want):
    """Per block, within K eps (1 + c) of the scaled canonical answer."""
    outputs = outputs_of(function, problem)
    cond = conditioning(function, problem)
    for b in blocks(outputs):
        err = block_error(outputs, got, want, b)
        tol = K * EPS * (1.0 + cond[b])
        assert err <= tol, f"block {b}: relative error {err:.3g} > {tol:.3g} (conditioning {cond[b]:.3g})"


def largest_block_error(function, problem, got, want):
    if len(got) != len(want):
        return math.inf
    outputs = outputs_of(function, problem)
    return max(block_error(outputs, got, want, b) for b in blocks(outputs))


# ---------------------------------------------------------- the property


# Units within 2^64 of the problem's own are used as they are.
NATIVE_REACH = 64
# The Lagrangian forms hand nearly parabolic arcs to the universal variable.
HANDING_OVER = {"propagate_lagrangian", "propagate_lagrangian_with_stm", "state_transition_matrix_lagrangian"}


def scale_dependent(function, problem, units):
    """Whether the answer may depend on the units beyond rounding: the
    universal-variable solve starts, brackets and stops its iteration at
    fixed values of the universal anomaly (so that the usual units keep their
    answers), which scale with the units only where the module works in the
    problem's own, units far from the caller's."""
    native = abs(units.length) <= NATIVE_REACH and abs(units.time) <= NATIVE_REACH
    universal = function == "propagate_universal" or (function in HANDING_OVER and problem.startswith("near_parabolic"))
    return native and universal


@pytest.mark.parametrize("function,problem,units", CASES)
def test_same_problem_in_other_units(function, problem, units):
    spec = FUNCTIONS[function]
    x, want = scaled_problem(function, problem, units)
    assert all(normal(v) for v in x), "test set-up: an input leaves the normal doubles"
    held = all(normal(v) for v in want)
    if units.kind != "extreme":
        assert held, "test set-up: an answer leaves the normal doubles"
    if held:
        got = spec.call(x)
    else:
        # Out of range: OverflowError, or the right answer as near as the
        # subnormals hold it; never anything else.
        try:
            got = spec.call(x)
        except OverflowError:
            return
        slack = 64 * 2.0**-1074
        assert all(abs(g - w) <= slack + K * EPS * abs(w) * (1.0 + max(conditioning(function, problem).values()))
                   for g, w in zip(got, want))
        return
    if units.kind == "exact" and not scale_dependent(function, problem, units):
        worst = largest_block_error(function, problem, got, want)
        assert hexes(got) == hexes(want), f"not the canonical bits: largest relative block error {worst:.3g}"
    else:
        (spec.problems[problem].close or within_conditioning)(function, problem, units, got, want)


# ------------------------------------------------------------- batch forms


def shared(xs, index):
    """An input every case of a batch shares."""
    assert all(x[index] == xs[0][index] for x in xs)
    return xs[0][index]


def flat_rows(result):
    """Per case, its whole answer: a tuple of arrays is joined row by row."""
    if isinstance(result, tuple):
        return [[v for part in parts for v in flat(part)] for parts in zip(*result)]
    return [flat(r) for r in result]


def batch_of(scalar, run):
    """A batch form: run(the scaled inputs of each problem, workers) gives the
    rows; against the scalar outcomes of the same problems."""
    def cases(units, workers):
        spec = FUNCTIONS[scalar]
        xs = [scaled_problem(scalar, p, units)[0] for p, problem in spec.problems.items() if units in problem.units]
        got = outcome(lambda: [v for r in flat_rows(run(xs, workers)) for v in r], keep=hexes)
        return got, batch_rule([outcome(spec.call, x, keep=hexes) for x in xs])
    return cases


def two_body_batch(batch_fn):
    return lambda xs, workers: batch_fn(np.array([x[:6] for x in xs]), np.array([x[6] for x in xs]), shared(xs, 7),
                                        workers=workers)


def rows_batch(batch_fn, mu=True):
    if mu:
        return lambda xs, workers: batch_fn(np.array([x[:6] for x in xs]), shared(xs, 6), workers=workers)
    return lambda xs, workers: batch_fn(np.array(xs), workers=workers)


def leg_batch(cls):
    alpha = cls is ox.SimsFlanaganAlphaLeg
    return lambda xs, workers: cls.mismatch_constraints_batch([leg(x, durations=alpha) for x in xs], workers=workers)


def mima_batch(xs, workers):
    return ox.mima_batch(np.array([x[0:3] for x in xs]), np.array([x[3:6] for x in xs]), np.array([x[6] for x in xs]),
                         shared(xs, 7), shared(xs, 8), workers=workers)


def mima2_batch(xs, workers):
    columns = [np.array([x[a:b] for x in xs]) for a, b in [(0, 6), (6, 9), (9, 12)]]
    return ox.mima2_batch(*columns, np.array([x[12] for x in xs]), shared(xs, 13), shared(xs, 14), shared(xs, 15),
                          workers=workers)


def grid(units, workers):
    """One state over a grid whose first entry is not zero, against scalar
    propagations over each entry's offset from the first."""
    pairs = []
    for p in TWO_BODY:
        x = scaled_problem("propagate_lagrangian", p, units)[0]
        times = np.array([units.scale(t, TIME) for t in (0.25, 0.75, 1.95, 0.25 + TWO_BODY[p][1])])
        got = outcome(lambda: flat(ox.propagate_lagrangian_grid(x[:6], times, x[7], workers=workers)), keep=hexes)
        rows = [outcome(lambda t=t: flat(ox.propagate_lagrangian(x[:6], t - times[0], x[7])), keep=hexes)
                for t in times]
        pairs.append((got, batch_rule(rows)))
    return tuple(zip(*pairs))


BATCHES = {
    "propagate_lagrangian_batch": ("propagate_lagrangian", batch_of(
        "propagate_lagrangian", two_body_batch(ox.propagate_lagrangian_batch))),
    "propagate_universal_batch": ("propagate_universal", batch_of(
        "propagate_universal", two_body_batch(ox.propagate_universal_batch))),
    "propagate_keplerian_batch": ("propagate_keplerian", batch_of(
        "propagate_keplerian", two_body_batch(ox.propagate_keplerian_batch))),
    "propagate_lagrangian_with_stm_batch": ("propagate_lagrangian_with_stm", batch_of(
        "propagate_lagrangian_with_stm", two_body_batch(ox.propagate_lagrangian_with_stm_batch))),
    "propagate_lagrangian_grid": ("propagate_lagrangian", grid),
    "SimsFlanaganLeg.mismatch_constraints_batch": ("SimsFlanaganLeg", batch_of(
        "SimsFlanaganLeg", leg_batch(ox.SimsFlanaganLeg))),
    "SimsFlanaganAlphaLeg.mismatch_constraints_batch": ("SimsFlanaganAlphaLeg", batch_of(
        "SimsFlanaganAlphaLeg", leg_batch(ox.SimsFlanaganAlphaLeg))),
    **{name + "_batch": (name, batch_of(name, rows_batch(getattr(ox, name + "_batch"), mu)))
       for name, mu in [("classical_to_cartesian", True), ("cartesian_to_classical", True),
                        ("cartesian_to_modified_equinoctial", True), ("modified_equinoctial_to_cartesian", True),
                        ("classical_to_modified_equinoctial", False), ("modified_equinoctial_to_classical", False),
                        ("cartesian_to_modified_equinoctial_jacobian", True),
                        ("modified_equinoctial_to_cartesian_jacobian", True)]},
    "mima_batch": ("mima", batch_of("mima", mima_batch)),
    "mima2_batch": ("mima2", batch_of("mima2", mima2_batch)),
}


def units_of(function):
    """Every unit system some problem of the function is posed in, in order."""
    seen = {}
    for problem in FUNCTIONS[function].problems.values():
        seen.update((u.name, u) for u in problem.units)
    return list(seen.values())


BATCH_CASES = [pytest.param(batch, units, workers, id=f"{batch}-{units.name}-{workers}")
               for batch, (function, _) in BATCHES.items() for units in units_of(function) for workers in (1, 3)]


@pytest.mark.parametrize("batch,units,workers", BATCH_CASES)
def test_batch_forms_equal_the_scalar_forms(batch, units, workers):
    got, want = BATCHES[batch][1](units, workers)
    assert got == want
