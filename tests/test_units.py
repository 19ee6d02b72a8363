"""Units of the two-body propagation functions and the Sims-Flanagan legs.

The same problem posed in other consistent units (lengths times L, times
times T, mu times L^3 / T^2, masses and throttles unchanged) is the same
problem, and must give the same answer in those units. Each canonical
problem (mu = 1, radius about 1) is scaled into many unit systems:

- powers of two L = 2^k, T = 2^m: with k even every input, every square root
  of a length and every answer scales exactly, so the answer must be the
  canonical bits exactly scaled; with k odd the square roots of lengths round
  differently, and the answer must agree within the tolerance below;
- decimal units (lengths from 1e-12 m to 3e19 m, times from a second to a
  million years): within the tolerance below;
- extreme units (mu from 1e-300 to 1e300): the right answer within the
  tolerance, or OverflowError where the scaled answer is not a normal double;
  never a wrong number.

Tolerance: K eps (1 + c) per block of the answer (positions, velocities, each
block of a transition matrix, masses), with c the canonical answer's
conditioning: the sum over the scaled inputs of the block's relative move
under a one-ulp perturbation of that input, per unit of relative input
change, measured with the module itself in canonical units. The scaled
problem differs from the canonical one by at most half an ulp in each input,
and each of the two computations carries its own rounding, of the size the
one-ulp probes see: correct answers come within about 5 eps (1 + c), and
K = 32 leaves room for that, while a fault of the kind that stops an
iteration early or loses a term to underflow moves the answer by 1e4 eps
(1 + c) and more.

The batch forms (workers 1 and 3) must equal the scalar forms bit for bit on
the same scaled problems, errors included (the first failing case's)."""

import functools
import math
from dataclasses import dataclass

import mpmath
import numpy as np
import pytest

import _orvex_native as ox

EPS = 2.0**-52
K = 32
SMALLEST_NORMAL = 2.0**-1022

# Dimensions (half-length exponent, time exponent): half lengths, since the
# universal anomaly is a square root of a length.
ONE = (0, 0)
R = (2, 0)
V = (2, -1)
TIME = (0, 1)
MU = (6, -2)
THRUST = (2, -2)  # per unit mass: masses are not rescaled


def quotient(a, b):
    return (a[0] - b[0], a[1] - b[1])


# ------------------------------------------------------------ unit systems


@dataclass(frozen=True)
class Units:
    name: str
    kind: str  # "exact", "close" or "extreme"
    length: object  # mpmath number, or an int exponent for powers of two
    time: object
    binary: bool = False
    # False where the squared radius of a state leaves the doubles: the
    # state validation refuses such a position as it refuses a zero one, so
    # those units serve only the universal Kepler functions, which take the
    # radius itself.
    states: bool = True

    def factor(self, dim):
        l2, t = dim
        if self.binary:
            return mpmath.mpf(2) ** (mpmath.mpf(l2 * self.length) / 2 + t * self.time)
        return mpmath.mpf(self.length) ** (mpmath.mpf(l2) / 2) * mpmath.mpf(self.time) ** t

    def scale(self, x, dim):
        """x in these units, correctly rounded (exactly where it can be)."""
        if x == 0.0 or dim == ONE:
            return x
        if self.binary and (dim[0] * self.length) % 2 == 0:
            return math.ldexp(x, dim[0] * self.length // 2 + dim[1] * self.time)
        with mpmath.workprec(256):
            return float(mpmath.mpf(x) * self.factor(dim))


def binary(k, m):
    kind = "exact" if k % 2 == 0 else "close"
    return Units(f"2^{k},2^{m}", kind, k, m, binary=True)


def decimal(length, time, kind, states=True):
    return Units(f"{length},{time}", kind, mpmath.mpf(length), mpmath.mpf(time), states=states)


UNITS = (
    [binary(k, m) for k, m in [(-400, -100), (-330, -100), (-40, 0), (-8, 0), (0, -300), (64, 20),
                               (66, -399), (360, 400), (496, 330), (-500, -700)]]
    + [binary(k, m) for k, m in [(-41, 0), (37, 11), (-333, -100), (401, 300)]]
    + [decimal(length, time, "close") for length in ["1e-12", "1e-9", "1.496e11", "3.0857e16", "3e19"]
       for time in ["1", "86400", "3.15576e7", "3.15576e13"]]
    + [decimal(length, time, "extreme") for length, time in [
        ("1e-100", "1e-30"), ("1e20", "1e-120"), ("1e-150", "1e-100"), ("1e120", "1e30"),
        ("1e110", "1e120"), ("1e-100", "1"), ("1e100", "1")]]
    # Where the residual, in length^(3/2), lies beyond and below the normal doubles.
    + [decimal(length, time, "extreme", states=False) for length, time in [("1e210", "1e163"), ("1e-210", "1e-163")]]
)
STATE_UNITS = [u for u in UNITS if u.states]


# ------------------------------------------------------ canonical problems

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
TWO_BODY_IN = [R] * 3 + [V] * 3 + [TIME, MU]
STATE_OUT = [(R, "r")] * 3 + [(V, "v")] * 3
STM_OUT = [(quotient(STATE_OUT[i][0], TWO_BODY_IN[j]), STATE_OUT[i][1] + STATE_OUT[j][1])
           for i in range(6) for j in range(6)]


def universal_inputs(state, dt):
    """The universal Kepler problem of a state at delta_s = 1.3, away from its root."""
    r0 = math.sqrt(sum(x * x for x in state[:3]))
    vr0 = sum(a * b for a, b in zip(state[:3], state[3:])) / r0
    alpha = 2.0 / r0 - sum(x * x for x in state[3:])
    return [1.3, dt, r0, vr0, alpha, 1.0]


# Sims-Flanagan legs: departure (6), mass, throttles (3 n), arrival (6), mass,
# time of flight, maximum thrust, exhaust velocity, mu, cut[, durations (n)].
# The arrival is far from where the departure's walk leads, so the mismatch
# is of order one rather than a cancellation.
THROTTLES = [0.3, 0.1, -0.2, 0.0, 0.5, 0.1, -0.4, 0.2, 0.3, 0.1, -0.1, 0.6]
SEGMENTS = len(THROTTLES) // 3
DEPARTURE = [1.0, 0.2, 0.1, 0.1, 1.1, 0.05]
ARRIVAL = [-0.9, 1.2, 0.05, -0.6, -0.4, -0.05]
LEG_IN = [R] * 3 + [V] * 3 + [ONE] * (1 + 3 * SEGMENTS) + [R] * 3 + [V] * 3 + [ONE, TIME, THRUST, V, MU, ONE]
LEG_OUT = [(R, "r")] * 3 + [(V, "v")] * 3 + [(ONE, "m")]


def leg(x, durations=False):
    m = 7 + 3 * SEGMENTS
    common = dict(departure_state=x[:6], departure_mass=x[6], throttles=np.reshape(x[7:m], (SEGMENTS, 3)),
                  arrival_state=x[m:m + 6], arrival_mass=x[m + 6], time_of_flight=x[m + 7],
                  maximum_thrust=x[m + 8], exhaust_velocity=x[m + 9], mu=x[m + 10], cut=x[m + 11])
    if durations:
        return ox.SimsFlanaganAlphaLeg(segment_durations=x[m + 12:], **common)
    return ox.SimsFlanaganLeg(**common)


def leg_problem(cut, durations=()):
    return DEPARTURE + [1.0] + THROTTLES + ARRIVAL + [0.9, 3.7, 0.05, 2.0, 1.0, cut] + list(durations)


@dataclass(frozen=True)
class Function:
    call: object  # flat scaled inputs -> flat outputs
    inputs: list  # the dimension of each input
    outputs: list  # (dimension, block) of each output
    problems: dict  # name -> flat canonical inputs


def flat(rows):
    return [float(v) for v in np.ravel(rows)]


TWO_BODY_PROBLEMS = {name: state + [dt, 1.0] for name, (state, dt) in TWO_BODY.items()}


def two_body(f, outputs):
    return Function(lambda x: flat(f(x[:6], x[6], x[7])), TWO_BODY_IN, outputs, TWO_BODY_PROBLEMS)


def with_stm(x):
    state, stm = ox.propagate_lagrangian_with_stm(x[:6], x[6], x[7])
    return flat(state) + flat(stm)


UNIVERSAL_IN = [(1, 0), TIME, R, V, (-2, 0), MU]
UNIVERSAL_PROBLEMS = {name: universal_inputs(*p) for name, p in TWO_BODY.items()}
FUNCTIONS = {
    "propagate_lagrangian": two_body(ox.propagate_lagrangian, STATE_OUT),
    "propagate_universal": two_body(ox.propagate_universal, STATE_OUT),
    "propagate_keplerian": two_body(ox.propagate_keplerian, STATE_OUT),
    "state_transition_matrix_lagrangian": two_body(ox.state_transition_matrix_lagrangian, STM_OUT),
    "propagate_lagrangian_with_stm": Function(with_stm, TWO_BODY_IN, STATE_OUT + STM_OUT, TWO_BODY_PROBLEMS),
    "universal_kepler_residual": Function(lambda x: [ox.universal_kepler_residual(*x)], UNIVERSAL_IN,
                                          [((3, 0), "F")], UNIVERSAL_PROBLEMS),
    "universal_kepler_derivative": Function(
        lambda x: [ox.universal_kepler_derivative(x[0], *x[2:])], UNIVERSAL_IN, [(R, "F'")], UNIVERSAL_PROBLEMS),
    "universal_kepler_second_derivative": Function(
        lambda x: [ox.universal_kepler_second_derivative(x[0], *x[2:])], UNIVERSAL_IN, [((1, 0), "F''")],
        UNIVERSAL_PROBLEMS),
    "SimsFlanaganLeg": Function(lambda x: flat(leg(x).mismatch_constraints()), LEG_IN, LEG_OUT,
                                {"cut_half": leg_problem(0.5), "cut_quarter": leg_problem(0.25)}),
    "SimsFlanaganAlphaLeg": Function(
        lambda x: flat(leg(x, durations=True).mismatch_constraints()), LEG_IN + [TIME] * SEGMENTS, LEG_OUT,
        {"cut_half": leg_problem(0.5, [0.7, 1.1, 0.9, 1.0]), "cut_three_quarters": leg_problem(0.75, [1.2, 0.5, 0.8, 1.2])}),
}
UNIVERSAL_KEPLER = {"universal_kepler_residual", "universal_kepler_derivative", "universal_kepler_second_derivative"}
CASES = [pytest.param(f, p, u, id=f"{f}-{p}-{u.name}") for f, spec in FUNCTIONS.items() for p in spec.problems
         for u in UNITS if u.states or f in UNIVERSAL_KEPLER]


# ----------------------------------------------------------------- helpers


@functools.lru_cache(maxsize=None)
def canonical(function, problem):
    spec = FUNCTIONS[function]
    return spec.call(spec.problems[problem])


@functools.lru_cache(maxsize=None)
def scaled_problem(function, problem, units):
    """(scaled inputs, scaled canonical answer) in `units`."""
    spec = FUNCTIONS[function]
    x = [units.scale(v, d) for v, d in zip(spec.problems[problem], spec.inputs)]
    y = [units.scale(v, d) for v, (d, _) in zip(canonical(function, problem), spec.outputs)]
    return x, y


def blocks(spec):
    return sorted({b for _, b in spec.outputs})


def block_error(spec, got, want, block):
    """The largest difference within a block, relative to the block's largest entry."""
    idx = [i for i, (_, b) in enumerate(spec.outputs) if b == block]
    return max(abs(got[i] - want[i]) for i in idx) / max(abs(want[i]) for i in idx)


@functools.lru_cache(maxsize=None)
def conditioning(function, problem):
    """Per block, the summed relative moves of the canonical answer under a
    one-ulp step of each input that a change of units rescales."""
    spec = FUNCTIONS[function]
    x0 = spec.problems[problem]
    y0 = canonical(function, problem)
    moves = dict.fromkeys(blocks(spec), 0.0)
    for i, (xi, dim) in enumerate(zip(x0, spec.inputs)):
        if xi == 0.0 or dim == ONE:
            continue
        x = list(x0)
        x[i] = math.nextafter(xi, math.inf)
        step = (x[i] - xi) / abs(xi)
        y = spec.call(x)
        for b in moves:
            moves[b] += block_error(spec, y, y0, b) / step
    return moves


def normal(v):
    return v == 0.0 or SMALLEST_NORMAL <= abs(v) < math.inf


def hexes(values):
    return [float.hex(v) for v in values]


def assert_close(function, problem, got, want):
    spec = FUNCTIONS[function]
    cond = conditioning(function, problem)
    for b in blocks(spec):
        err = block_error(spec, got, want, b)
        tol = K * EPS * (1.0 + cond[b])
        assert err <= tol, f"block {b}: relative error {err:.3g} > {tol:.3g} (conditioning {cond[b]:.3g})"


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
        worst = max(block_error(spec, got, want, b) for b in blocks(spec))
        assert hexes(got) == hexes(want), f"not the canonical bits: largest relative block error {worst:.3g}"
    else:
        assert_close(function, problem, got, want)


# ------------------------------------------------------------- batch forms


def outcome(call):
    try:
        return "ok", hexes(call())
    except Exception as error:  # noqa: BLE001 - the batch must raise the same
        return type(error).__name__, str(error)


def batch_rule(outcomes):
    """What a batch of these scalar outcomes must give: the first failure, or all rows."""
    failures = [o for o in outcomes if o[0] != "ok"]
    return failures[0] if failures else ("ok", [v for o in outcomes for v in o[1]])


def two_body_batch(batch_fn, scalar):
    def cases(units, workers):
        xs = [scaled_problem(scalar, p, units)[0] for p in TWO_BODY]
        mu = xs[0][7]
        assert all(x[7] == mu for x in xs)
        states = np.array([x[:6] for x in xs])
        times = np.array([x[6] for x in xs])
        got = outcome(lambda: [v for r in flat_rows(batch_fn(states, times, mu, workers=workers)) for v in flat(r)])
        return got, batch_rule([outcome(lambda x=x: FUNCTIONS[scalar].call(x)) for x in xs])
    return cases


def flat_rows(result):
    """Per case, its whole answer: a (states, matrices) pair is joined row by row."""
    if isinstance(result, tuple):
        states, matrices = result
        return [flat(s) + flat(m) for s, m in zip(states, matrices)]
    return list(result)


def grid(units, workers):
    """One state over a grid whose first entry is not zero, against scalar
    propagations over each entry's offset from the first."""
    pairs = []
    for p in TWO_BODY:
        x = scaled_problem("propagate_lagrangian", p, units)[0]
        times = np.array([units.scale(t, TIME) for t in (0.25, 0.75, 1.95, 0.25 + TWO_BODY[p][1])])
        got = outcome(lambda: flat(ox.propagate_lagrangian_grid(x[:6], times, x[7], workers=workers)))
        rows = [outcome(lambda t=t: flat(ox.propagate_lagrangian(x[:6], t - times[0], x[7]))) for t in times]
        pairs.append((got, batch_rule(rows)))
    return tuple(zip(*pairs))


def leg_batch(cls, function):
    def cases(units, workers):
        xs = [scaled_problem(function, p, units)[0] for p in FUNCTIONS[function].problems]
        alpha = cls is ox.SimsFlanaganAlphaLeg
        legs = [leg(x, durations=alpha) for x in xs]
        got = outcome(lambda: [v for r in cls.mismatch_constraints_batch(legs, workers=workers) for v in r])
        return got, batch_rule([outcome(lambda lg=lg: flat(lg.mismatch_constraints())) for lg in legs])
    return cases


BATCHES = {
    "propagate_lagrangian_batch": two_body_batch(ox.propagate_lagrangian_batch, "propagate_lagrangian"),
    "propagate_universal_batch": two_body_batch(ox.propagate_universal_batch, "propagate_universal"),
    "propagate_keplerian_batch": two_body_batch(ox.propagate_keplerian_batch, "propagate_keplerian"),
    "propagate_lagrangian_with_stm_batch": two_body_batch(ox.propagate_lagrangian_with_stm_batch,
                                                          "propagate_lagrangian_with_stm"),
    "propagate_lagrangian_grid": grid,
    "SimsFlanaganLeg.mismatch_constraints_batch": leg_batch(ox.SimsFlanaganLeg, "SimsFlanaganLeg"),
    "SimsFlanaganAlphaLeg.mismatch_constraints_batch": leg_batch(ox.SimsFlanaganAlphaLeg, "SimsFlanaganAlphaLeg"),
}


@pytest.mark.parametrize("workers", [1, 3])
@pytest.mark.parametrize("units", STATE_UNITS, ids=[u.name for u in STATE_UNITS])
@pytest.mark.parametrize("batch", BATCHES)
def test_batch_forms_equal_the_scalar_forms(batch, units, workers):
    got, want = BATCHES[batch](units, workers)
    assert got == want
