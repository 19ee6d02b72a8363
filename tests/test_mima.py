"""MIMA and MIMA2: the closed form by hand, MIMA2 against an independent
root search over the same two-arc model and against MIMA where gravity is
negligible, the refusals with their precedence, the batch forms, and what
no units hold."""

import math

import numpy as np
import pytest
from scipy.optimize import brentq

import _orvex_native as ox
import mpmath
from mima_reference import exact_mima2, mima2_residual
from support import hexes
from unit_systems import ACCELERATION, GM, SPEED, STATE, TIME, binaries, binary, decimal

MU = ox.MU_EARTH
LIMIT = "invalid workers: must not exceed 1024"
LEO = [7000e3, 0.0, 0.0, 0.0, 7546.0, 0.0]
DV1, DV2 = [100.0, 20.0, -5.0], [-30.0, 80.0, 10.0]


def mima_by_hand(dv1, dv2, time, thrust, veff):
    s, d = np.add(dv1, dv2), np.subtract(dv2, dv1)
    a = math.sqrt(s @ s + 2 * (d @ d) + 2 * math.sqrt((d @ d) ** 2 + (s @ d) ** 2)) / time
    return 2 * thrust / (a * (1 + math.exp(-a * time / veff))), a


def test_mima_by_hand():
    rng = np.random.default_rng(1)
    for _ in range(500):
        dv1, dv2 = rng.normal(size=3) * 500, rng.normal(size=3) * 500
        args = (rng.uniform(1e4, 1e7), rng.uniform(0.01, 1.0), rng.uniform(1e4, 5e4))
        mass, a = ox.mima(dv1.tolist(), dv2.tolist(), *args)
        assert (mass, a) == pytest.approx(mima_by_hand(dv1, dv2, *args), rel=1e-13)


def two_arc_acceleration(state, dv1, dv2, time, mu):
    """The MIMA2 model solved independently: Simpson weights of Phi(T) Phi(s)^-1
    over both arcs, a dense solve, and Brent's method on tau."""
    stm = lambda t: np.array(ox.state_transition_matrix_lagrangian(state, t, mu))  # noqa: E731
    phi_t = stm(time)

    def arcs(tau):
        def average(t0, t1):
            nodes = [t0, (t0 + t1) / 2, t1]
            weights = [1, 4, 1]
            return sum(w * phi_t @ np.linalg.inv(stm(s)) for w, s in zip(weights, nodes)) / 6
        k = np.hstack([average(0.0, tau * time)[:, 3:], average(tau * time, time)[:, 3:]])
        w = phi_t[:, 3:] @ dv1 + np.concatenate([np.zeros(3), dv2])
        u = np.linalg.solve(k, w)
        return u[:3] / (tau * time), u[3:] / ((1 - tau) * time)

    def gap(tau):
        a1, a2 = arcs(tau)
        return np.linalg.norm(a2) - np.linalg.norm(a1)

    tau = brentq(gap, 1e-3, 1 - 1e-3, xtol=1e-14)
    return np.linalg.norm(arcs(tau)[0])


@pytest.mark.parametrize(
    "state, dv1, dv2, time",
    [
        (LEO, DV1, DV2, 3000.0),  # tau 0.50
        (LEO, [0.0, 50.0, 0.0], [0.0, 0.0, 40.0], 5000.0),  # tau 0.68
        (LEO, [5.0, 0.0, 0.0], [0.0, 100.0, 0.0], 3000.0),  # tau 0.22: the walk doubles once
        ([4.2164e7, 1e6, 0.0, -100.0, 3074.0, 50.0], [20.0, 0.0, 0.0], [-10.0, 30.0, 0.0], 20000.0),  # 0.43
    ],
)
def test_mima2_matches_an_independent_two_arc_solution(state, dv1, dv2, time):
    mass, a = ox.mima2(state, dv1, dv2, time, 0.5, 30000.0, MU)
    assert a == pytest.approx(two_arc_acceleration(state, np.array(dv1), np.array(dv2), time, MU), rel=1e-8)
    assert mass == 2 * 0.5 / a / (math.exp(-a * time / 30000.0) + 1)


def test_mima2_approaches_mima_without_gravity():
    # mu/r^2 = 2e-8 m/s^2 at 7000 km: negligible next to accelerations of 0.1 m/s^2.
    rng = np.random.default_rng(5)
    for _ in range(20):
        dv1, dv2 = (rng.normal(size=3) * 100).tolist(), (rng.normal(size=3) * 100).tolist()
        mima = ox.mima(dv1, dv2, 3000.0, 1.0, 3000.0)
        mima2 = ox.mima2(LEO, dv1, dv2, 3000.0, 1.0, 3000.0, 1e6)
        assert mima2 == pytest.approx(mima, rel=1e-6)


# ------------------------------------------------------- MIMA2's own root
#
# MIMA2's answer is the acceleration at the root of its residual that its walk
# brackets. Where gravity does nothing over the flight, that is MIMA's closed
# form; elsewhere it is checked against the residual evaluated at 40 digits
# (mima_reference).


def circular(radius, mu, angle=0.0):
    speed = math.sqrt(mu / radius)
    return [radius * math.cos(angle), radius * math.sin(angle), 0.0,
            -speed * math.sin(angle), speed * math.cos(angle), 0.0]


A = [0.3, -0.4, 1.2]
# Equal magnitudes, opposite, orthogonal, equal and parallel, and neither.
PAIRS = [(A, [1.2, 0.3, -0.4]), (A, [-0.3, 0.4, -1.2]), (A, [0.4, 0.3, 0.0]), (A, A), (A, [0.15, -0.2, 0.6]),
         ([1.0, 0.0, 0.0], [0.0, 1.0, 0.0])]
FREE_FLIGHTS = [0.5, 1.0, 2.0, math.pi]
# Orbits over which gravity does nothing within a double in such flights: far
# out, with a negligible mu, and arcs of a unit orbit from 1e-16 of its time
# unit up.
FREE = ([pytest.param(circular(r, 1.0), 1.0, FREE_FLIGHTS, id=f"r={r:g}") for r in (1e6, 1e9, 2.0**40, 1e12, 1e15)]
        + [pytest.param([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], mu, FREE_FLIGHTS, id=f"mu={mu:g}")
           for mu in (1e-40, 2.0**-100)]
        + [pytest.param(circular(r, 1e-300), 1e-300, FREE_FLIGHTS, id=f"r={r:g},mu=1e-300") for r in (1e6, 1e15)]
        + [pytest.param(circular(1.0, 1.0, 0.7), 1.0, [1e-16, 3e-15, 1e-12, 1e-9, 1e-7], id="short_arcs")])


@pytest.mark.parametrize("state, mu, times", FREE)
def test_mima2_in_free_flight_is_mima(state, mu, times):
    for dv1, dv2 in PAIRS:
        for t in times:
            _, want = ox.mima(dv1, dv2, t, 1.0, 1.0)
            mass, a = ox.mima2(state, dv1, dv2, t, 1.0, 1.0, mu)
            assert a == pytest.approx(want, rel=1e-9), (dv1, dv2, t)
            assert mass == 2.0 / a / (math.exp(-a * t) + 1.0)


def mirrored(state, dv, t):
    """The impulse at t that mirrors dv at 0 on a circular orbit of unit mean
    motion in the xy plane: the half-turn about the arc's bisector."""
    n = np.array([math.cos(t / 2), math.sin(t / 2), 0.0])
    return (2 * (np.dot(dv, n)) * n - np.array(dv)).tolist()


def issue_parallel():
    dv = [-0.00023281154169519811, 0.000735935948075132, 0.0014738380748306663]
    return ([0.08862415318648387, -1.3789525686267714, -0.784477760944179, -0.1943120024164119, 0.6142358178612969,
             1.2301126717026638], dv, dv, 0.00014641551392131788)


UNIT = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
DV_SHORT = ([1e-4, 2e-4, 0.0], [-1e-4, 5e-5, 3e-5])
# (state, dv1, dv2, time) with mu = 1; the last three are equal parallel impulses.
CURVED = {
    "ellipse": ([1.0, 0.1, 0.0, -0.05, 1.02, 0.1], [0.02, 0.01, -0.005], [-0.01, 0.015, 0.003], 2.0),
    "walk_doubles": ([1.2, -0.3, 0.1, 0.2, 0.85, -0.1], [0.002, 0.0, 0.0], [0.0, 0.05, 0.0], 1.5),
    "short_1e-3": (UNIT, *DV_SHORT, 1e-3),
    "short_1e-2": (UNIT, *DV_SHORT, 1e-2),
    "mirror_tangential": (UNIT, [0.0, 0.1, 0.0], mirrored(UNIT, [0.0, 0.1, 0.0], 1e-3), 1e-3),
    "mirror_oblique": (UNIT, [0.3, 0.2, 0.1], mirrored(UNIT, [0.3, 0.2, 0.1], 0.0114), 0.0114),
    "mirror_radial": (UNIT, [0.1, 0.0, 0.0], mirrored(UNIT, [0.1, 0.0, 0.0], 1.0), 1.0),
    "parallel": issue_parallel(),
    "parallel_2": ([-0.6494105277035347, 0.09785907737587579, -0.190547629207103, 0.04881736597983827,
                    -0.7633828362079028, -1.1819263645609082],
                   *[[6.700068583579621e-08, -9.783723280229321e-06, -8.957826461909116e-06]] * 2, 2.972144221781815e-05),
    "parallel_3": ([-1.197151068082978, 0.7157558927987667, -1.4821717985047602, -0.4293825627579242,
                    -0.3971618887830759, 0.2594104257790014],
                   *[[2.3480325705629487e-06, 1.1370341045526063e-05, 1.4065077134087483e-05]] * 2, 0.0004629327264441529),
    # A passage at e = 0.9999 through periapsis, the arcs' matrices of the
    # slow close-passage form: the root closed by secant steps.
    "close_passage": (list(ox.propagate_lagrangian([1.0, 0.0, 0.0, 0.0, math.sqrt(1.9999), 0.01], -0.5, 1.0)), A,
                      [1.2, 0.3, -0.4], 1.0),
    # One whole period of a circular orbit: the two arcs' out-of-plane
    # responses are parallel within a rounding of the time, and the system of
    # the doubles' matrices loses 13 digits (0.4 % of the answer).
    "full_period": ([1.0, 0.0, 0.0, 0.0, math.sqrt(0.5), math.sqrt(0.5)], [1.0, 0.0, 0.0], [0.0, 0.0, 0.0], 2 * math.pi),
}


@pytest.mark.parametrize("name", CURVED)
def test_mima2_returns_its_root(name):
    # Equal parallel impulses leave every arc nearly a root, and gravity puts
    # the defining one within 1e-16 to 1e-4 of an end. Each case works out
    # its own reference (a shared fixture would work out every case's in each
    # worker that runs one).
    _, a = ox.mima2(*CURVED[name], 1.0, 1.0, 1.0)
    assert a == pytest.approx(exact_mima2(*CURVED[name], 1.0), rel=1e-6 if name.startswith("parallel") else 1e-9)


# (state, dv1, dv2, time, the acceleration at the root by exact_mima2, its
# tolerance) with mu = 1, where the bisection's path is hard to foresee.
UNFORESEEN = {
    # Four periods and a part in 1e8 of a circular orbit: the residual
    # changes sign near p = 5e-15, again before 1.2e-4, and jumps at
    # 1.2574e-4, whose foot the bisection closes on.
    "sign_changes_thrice": ([1.0, 0.0, 0.0, 0.0, math.sqrt(0.5), math.sqrt(0.5)], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0],
                            8 * math.pi * (1 + 1e-8), 0.5730913272956661, 1e-9),
    # Four periods less a part in 1e8 of an ellipse: the sign change lies
    # 2e-8 from the bracket's end at p = 0, where the residual jumps; the
    # system loses all but 8 digits there.
    "hugging_an_end": ([1.0, 0.0, 0.0, 0.0, 1.2, 0.3], [0.0, 0.0, 0.0], [1.0, 0.0, 0.0],
                       8 * math.pi * (1 / (2 - 1.53)) ** 1.5 * (1 - 1e-8), 0.012820558112177331, 1e-7),
}


@pytest.mark.parametrize("name", UNFORESEEN)
def test_mima2_keeps_the_bisections_root(name):
    """Where the residual changes sign more than once in the walk's bracket,
    the root is the one the bisection's path leads to (the reference's,
    walked and bisected alike), however the sides of its midpoints are
    told."""
    *case, exact, rel = UNFORESEEN[name]
    _, a = ox.mima2(*case, 0.2, 2.5, 1.0)
    assert a == pytest.approx(exact, rel=rel)


@pytest.mark.parametrize("periods", [2, 4, 6])
def test_mima2_over_whole_periods_is_refused_as_its_own(periods):
    """Over two, four or six whole periods of a circular orbit the system is
    singular among the doubles (over two periods, a part in 1e9 of the time
    moves the root from 0.104 to 2,500; over six, the residual changes sign
    only where it jumps, at the singular tau = 1/2): refused, naming MIMA2,
    not the matrix it inverts."""
    state, dv1, dv2, _ = CURVED["full_period"]
    with pytest.raises(ox.SingularGeometryError) as info:
        ox.mima2(state, dv1, dv2, periods * 2 * math.pi, 1.0, 1.0, 1.0)
    assert info.value.args == ("singular geometry in mima2",)


def test_mima2_over_three_whole_periods_finds_its_regular_root():
    """Over three whole periods the residual at tau = 1/2 is zero within a
    part in 1e14 of its scale (at 40 digits), though its system is singular
    among the doubles: that root, for the transfer and its mirror pair (the
    impulses swapped, which this orbit's symmetry makes the transfer flown
    backwards)."""
    state, dv1, dv2, _ = CURVED["full_period"]
    with mpmath.workdps(40):
        g, a1 = mima2_residual(state, dv1, dv2, 6 * math.pi, 1.0)(mpmath.mpf(0))
    assert abs(g) < 1e-14 * a1
    for pair in ((dv1, dv2), (dv2, dv1)):
        _, a = ox.mima2(state, *pair, 6 * math.pi, 0.2, 2.5, 1.0)
        assert a == pytest.approx(float(a1), rel=1e-12)


def mirror_pair(state, dv1, dv2, t, mu):
    """The same transfer flown backwards: from the final state of the coast
    with its velocity reversed, the impulses swapped. MIMA2's two-arc model
    is the same model reversed, so its answer is the same."""
    end = ox.propagate_lagrangian(state, t, mu)
    return [*end[:3], *(-x for x in end[3:])], dv2, dv1, t


def mirror_cases():
    pairs = [([1.0, 0.0, 0.0], [0.0, 0.0, 0.0]), ([0.3, -0.4, 1.2], [1.2, 0.3, -0.4]),
             ([0.0, 1.0, 0.0], [0.0, 0.0, 1.0])]
    ellipse = [1.0, 0.0, 0.0, 0.0, 1.2, 0.3]
    period = {id(UNIT): 2 * math.pi, id(ellipse): 2 * math.pi / (2.0 - 1.53) ** 1.5}
    whole = [(state, *pair, k * period[id(base)] * (1 + shift))
             for base, state in ((UNIT, UNIT), (UNIT, CURVED["full_period"][0]), (ellipse, ellipse))
             for k in (1, 2, 3, 4, 6) for shift in (0.0, 1e-8, -1e-4) for pair in pairs]
    close = [(list(ox.propagate_lagrangian([1.0, 0.0, 0.0, 0.0, math.sqrt(1 + e), 0.01], -t / 2, 1.0)), *pair, t)
             for e in (0.99, 0.9999, 3.0) for t in (0.1, 1.0, 3.0) for pair in pairs]
    # Nearly radial hyperbolas flown in through a periapsis far below r0: the
    # double-double matrices of deep passages decide the root.
    close += [([1.0, 0.0, 0.0, -speed, across, 0.0], *pair, t)
              for speed, across, t in ((999.9999999999999, 1e-5, 0.003), (100.0, 1e-4, 0.02)) for pair in pairs]
    return {"whole_periods": whole, "close_passages": close}


@pytest.mark.parametrize("group", ["whole_periods", "close_passages"])
def test_mima2_agrees_with_its_mirror_pair(group):
    """Never an answer that the same transfer flown backwards contradicts:
    both answered alike (within what the rounding of the mirrored state may
    move an answer that MIMA2 gives), or both refused."""
    def outcome(case):
        try:
            return ox.mima2(*case, 0.2, 2.5, 1.0)[1]
        except ox.SingularGeometryError:
            return "singular"

    contradicted = []
    for case in mirror_cases()[group]:
        a, b = outcome(case), outcome(mirror_pair(*case, 1.0))
        if not (a == b == "singular" or (isinstance(a, float) and isinstance(b, float)
                                        and a == pytest.approx(b, rel=1e-5))):
            contradicted.append((case, a, b))
    assert contradicted == []


def test_mima2_batches_equal_scalars_on_free_flights_and_roots():
    groups = [([(state, *pair, t) for pair in PAIRS for t in times], mu) for state, mu, times in (p.values for p in FREE)]
    groups.append((list(CURVED.values()), 1.0))
    for rows, mu in groups:
        expected = [hexes(ox.mima2(*row, 0.5, 3.0, mu)) for row in rows]
        columns = [np.array([row[k] for row in rows], dtype=float) for k in range(4)]
        for workers in (1, 3):
            masses, accelerations = ox.mima2_batch(*columns, 0.5, 3.0, mu, workers=workers)
            assert [hexes(row) for row in zip(masses, accelerations)] == expected




def test_zero_impulses():
    with pytest.raises(ox.SingularGeometryError) as info:
        ox.mima([0.0] * 3, [0.0] * 3, 1.0, 1.0, 1.0)
    assert info.value.args == ("singular geometry in mima",)


NAN3 = [0.0, math.nan, 0.0]


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((DV1, [1.0, 2.0], -1.0, 1.0, 1.0), ValueError, "arrival_delta_v: expected a sequence of length 3, got length 2"),
        (([1.0, 2.0], [1.0, 2.0, 3.0, 4.0], 1.0, 1.0, 1.0), ValueError, "departure_delta_v: expected a sequence of length 3, got length 2"),
        ((DV1, NAN3, 0.0, 1.0, 1.0), ValueError, "invalid time: must be greater than zero"),
        ((DV1, DV2, math.nan, -1.0, 1.0), ValueError, "time must be finite"),
        ((DV1, DV2, 1.0, -1.0, math.nan), ValueError, "invalid maximum_thrust: must be greater than zero"),
        ((DV1, DV2, 1.0, 1.0, math.inf), ValueError, "effective_exhaust_velocity must be finite"),
        ((DV1, DV2, 1.0, 1.0, 0.0), ValueError, "invalid effective_exhaust_velocity: must be greater than zero"),
        ((DV1, NAN3, 1.0, 1.0, 1.0), ValueError, "delta_v must be finite"),
        ((DV1, DV2, 1e-320, 1.0, 1.0), OverflowError, "floating-point overflow in mima"),
    ],
)
def test_mima_refusals(args, exc, text):
    with pytest.raises(exc) as info:
        ox.mima(*args)
    assert type(info.value) is exc and info.value.args == (text,)


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((LEO[:5], [1.0, 2.0], DV2, -1.0, 1.0, 1.0, 1.0), ValueError, "initial_state: expected a sequence of length 6, got length 5"),
        ((LEO, [1.0, 2.0], DV2, -1.0, 1.0, 1.0, 1.0), ValueError, "departure_delta_v: expected a sequence of length 3, got length 2"),
        ((LEO, DV1, DV2 + [1.0], -1.0, 1.0, 1.0, 1.0), ValueError, "arrival_delta_v: expected a sequence of length 3, got length 4"),
        ((LEO, DV1, DV2, -1.0, 1.0, 1.0, 0.0), ValueError, "invalid time: must be greater than zero"),
        ((LEO, DV1, DV2, 1.0, math.nan, 1.0, 0.0), ValueError, "maximum_thrust must be finite"),
        ((LEO, DV1, DV2, 1.0, 1.0, 1.0, 0.0), ValueError, "invalid mu: must be greater than zero"),
        ((LEO, DV1, DV2, 1.0, 1.0, 1.0, math.nan), ValueError, "mu must be finite"),
        (([math.nan] + LEO[1:], NAN3, DV2, 3000.0, 1.0, 1.0, MU), ValueError, "state must be finite"),
        ((LEO, NAN3, DV2, 3000.0, 1.0, 1.0, MU), ValueError, "vector must be finite"),
        ((LEO, DV1, NAN3, 3000.0, 1.0, 1.0, MU), ValueError, "vector must be finite"),
        (([0.0] * 3 + LEO[3:], DV1, DV2, 3000.0, 1.0, 1.0, MU), ox.SingularGeometryError,
         "singular geometry in two_body_propagation"),
    ],
)
def test_mima2_refusals(args, exc, text):
    with pytest.raises(exc) as info:
        ox.mima2(*args)
    assert type(info.value) is exc and info.value.args == (text,)


# ---------------------------------------------------------------- batches


@pytest.fixture(scope="module")
def cases():
    rng = np.random.default_rng(23)
    n = 40
    radius = rng.uniform(6.8e6, 4.2e7, n)
    speed = np.sqrt(MU / radius) * rng.uniform(0.9, 1.1, n)
    angle = rng.uniform(0, 2 * math.pi, n)
    states = np.stack([radius * np.cos(angle), radius * np.sin(angle), rng.normal(size=n) * 1e5,
                       -speed * np.sin(angle), speed * np.cos(angle), rng.normal(size=n) * 50], -1)
    dv1, dv2 = rng.normal(size=(n, 3)) * 100, rng.normal(size=(n, 3)) * 100
    times = 2 * math.pi * np.sqrt(radius**3 / MU) * rng.uniform(0.1, 0.5, n)
    return states, dv1, dv2, times


def test_batches_equal_scalars(cases):
    states, dv1, dv2, times = cases
    n = len(times)
    expected = [ox.mima(dv1[i].tolist(), dv2[i].tolist(), times[i], 0.3, 3e4) for i in range(n)]
    expected2 = [ox.mima2(states[i].tolist(), dv1[i].tolist(), dv2[i].tolist(), times[i], 0.3, 3e4, MU)
                 for i in range(n)]
    for workers in (0, 1, 3):
        masses, accelerations = ox.mima_batch(dv1, dv2, times, 0.3, 3e4, workers=workers)
        assert list(zip(masses.tolist(), accelerations.tolist())) == expected
        masses, accelerations = ox.mima2_batch(states, dv1, dv2, times, 0.3, 3e4, MU, workers=workers)
        assert masses.shape == accelerations.shape == (n,)
        assert list(zip(masses.tolist(), accelerations.tolist())) == expected2
    empty = ox.mima_batch(np.empty((0, 3)), np.empty((0, 3)), np.empty(0), 1.0, 1.0)
    assert [a.shape for a in empty] == [(0,), (0,)]
    empty = ox.mima2_batch(np.empty((0, 6)), np.empty((0, 3)), np.empty((0, 3)), np.empty(0), 1.0, 1.0, MU)
    assert [a.shape for a in empty] == [(0,), (0,)]


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_mima2_batch_with_a_row_of_no_impulses(cases, workers):
    """The row without impulses gives its unbounded mass and no acceleration;
    the other rows their scalar answers."""
    states, dv1, dv2, times = cases
    dv1, dv2 = dv1.copy(), dv2.copy()
    dv1[7] = dv2[7] = 0.0
    expected = [ox.mima2(states[i].tolist(), dv1[i].tolist(), dv2[i].tolist(), times[i], 0.3, 3e4, MU)
                for i in range(len(times))]
    assert hexes(expected[7]) == hexes([math.inf, 0.0])
    masses, accelerations = ox.mima2_batch(states, dv1, dv2, times, 0.3, 3e4, MU, workers=workers)
    assert [hexes(row) for row in zip(masses, accelerations)] == [hexes(row) for row in expected]


def test_batch_refusals(cases):
    states, dv1, dv2, times = cases
    bad_dv = dv2.copy()
    bad_dv[2, 0] = np.nan
    bad_times = times.copy()
    bad_times[5] = -1.0
    for workers in (0, 1, 3):
        with pytest.raises(ValueError) as info:
            ox.mima_batch(dv1, bad_dv, bad_times, 0.3, 3e4, workers=workers)
        assert info.value.args == ("delta_v must be finite",)
        with pytest.raises(ValueError) as info:
            ox.mima2_batch(states, dv1, bad_dv, bad_times, 0.3, 3e4, MU, workers=workers)
        assert info.value.args == ("vector must be finite",)
    mima_cases = [
        ((dv1[:4], dv2[:3], times[:4], 1.0, 1.0),
         "arrival_delta_v: expected an array of shape (4, 3) to match departure_delta_v, got shape (3, 3)"),
        ((dv1[:4], dv2[:4], times[:5], 1.0, 1.0),
         "times: expected an array of shape (4,) to match departure_delta_v, got shape (5,)"),
        ((dv1[:4, :2], dv2[:4], times[:5], 1.0, 1.0),
         "departure_delta_v: expected an array of shape (N, 3), got shape (4, 2)"),
        ((dv1[:4], dv2[:4], times[:4], 1.0, 1.0, 1025), LIMIT),
    ]
    for args, text in mima_cases:
        with pytest.raises(ValueError) as info:
            ox.mima_batch(*args)
        assert info.value.args == (text,)
    mima2_cases = [
        ((np.ones((4, 7)), dv1[:3], dv2[:3], times[:3]),
         "initial_states: expected an array of shape (N, 6), got shape (4, 7)"),
        ((states[:4], dv1[:4], dv2[:4], times[:5]),
         "times: expected an array of shape (4,) to match initial_states, got shape (5,)"),
        ((states[:4], dv1[:3], dv2[:4], times[:4]),
         "departure_delta_v: expected an array of shape (4, 3) to match initial_states, got shape (3, 3)"),
        ((states[:4], dv1[:4], dv2[:2], times[:4]),
         "arrival_delta_v: expected an array of shape (4, 3) to match initial_states, got shape (2, 3)"),
        ((states[:4], dv1[:4], dv2[:4, :2], times[:3]),
         "arrival_delta_v: expected an array of shape (N, 3), got shape (4, 2)"),
    ]
    for args, text in mima2_cases:
        with pytest.raises(ValueError) as info:
            ox.mima2_batch(*args, 1.0, 1.0, MU, workers=1025)
        assert info.value.args == (text,)
    with pytest.raises(ValueError) as info:
        ox.mima2_batch(states[:4], dv1[:4], dv2[:4], times[:4], 1.0, 1.0, MU, workers=1025)
    assert info.value.args == (LIMIT,)
    with pytest.raises(TypeError) as info:
        ox.mima2_batch(states.astype(complex), dv1, dv2, times, 1.0, 1.0, MU)
    assert info.value.__notes__ == ["while processing 'initial_states'"]


# ---------------------------------------------------------------- other units
#
# MIMA and MIMA2 posed in other units give the canonical answer
# (test_units.py). Here, what no double holds, no impulses in any units, and
# the batch form in extreme units.

# An orbit in its own units (|r0| and mu near 1): state, impulses, time of
# flight, thrust (an acceleration, per unit mass) and exhaust velocity.
CANONICAL = ([1.0, 0.1, 0.0, -0.05, 1.02, 0.1], [0.02, 0.01, -0.005], [-0.01, 0.015, 0.003], 2.0, 0.05, 1.5)
MIMA2_DIMENSIONS = STATE + [SPEED] * 6 + [TIME, ACCELERATION, SPEED, GM]


def posed_in(units, case=CANONICAL):
    """MIMA2's arguments (mu = 1) in `units`, the mass unit kept."""
    state, dv1, dv2, t, thrust, veff = case
    x = units.scale_all(list(state) + list(dv1) + list(dv2) + [t, thrust, veff, 1.0], MIMA2_DIMENSIONS)
    return (x[0:6], x[6:9], x[9:12], *x[12:])


def test_mima2_refuses_an_acceleration_beyond_the_doubles():
    # Units 2^-400 and 2^-715: accelerations times 2^1030, every argument held
    # (the thrust is that of a very light craft).
    state, dv1, dv2, t, _, veff = CANONICAL
    args = posed_in(binary(-400, -715), (state, dv1, dv2, t, 1e-12, veff))
    with pytest.raises(OverflowError) as info:
        ox.mima2(*args)
    assert info.value.args == ("floating-point overflow in mima2",)
    with pytest.raises(OverflowError):
        ox.mima2_batch(*[np.array([x, x]) for x in args[:4]], *args[4:])


NO_IMPULSES = (CANONICAL[0], [0.0] * 3, [0.0] * 3, *CANONICAL[3:])


@pytest.mark.parametrize("args", [pytest.param((LEO, [0.0] * 3, [0.0] * 3, 3000.0, 1.0, 3000.0, MU), id="leo")] + [
    pytest.param(posed_in(units, NO_IMPULSES), id=units.name)
    for units in (binary(0, 0), decimal("1e10", "1e90"), decimal("1", "1e-80"))])
def test_mima2_without_impulses_allows_an_unbounded_mass(args):
    """No acceleration at all: the mass it allows is unbounded, in any units."""
    assert hexes(ox.mima2(*args)) == hexes([math.inf, 0.0])


def test_mima2_batch_in_extreme_units_equals_scalars():
    rng = np.random.default_rng(8)
    state, dv1, dv2, t, thrust, veff = CANONICAL
    cases = [posed_in(decimal("1e10", "1e90"), (list(np.array(state) * rng.uniform(0.9, 1.1, 6)),
                                               list(rng.normal(size=3) * 0.02), list(rng.normal(size=3) * 0.02),
                                               t * rng.uniform(0.5, 2.0), thrust, veff)) for _ in range(9)]
    expected = [ox.mima2(*c) for c in cases]
    columns = [np.array([c[k] for c in cases]) for k in range(4)]
    for workers in (0, 1, 3):
        masses, accelerations = ox.mima2_batch(*columns, *cases[0][4:], workers=workers)
        assert list(zip(masses.tolist(), accelerations.tolist())) == expected


def test_mima2_answers_impulses_far_below_the_orbits_speeds():
    """Finite estimates, the acceleration linear in the impulses and following
    the units. The first case is 1.6e9 turns of a unit circle posed in units
    of 1e-100 and 1e-150: there the rounding of its inputs alone moves the
    answer by about 5e-6."""
    far = ox.mima2([1e-100, 0.0, 0.0, 0.0, 1e50, 0.0], [1e-115, 0.0, 0.0], [0.0] * 3, 1e-140, 1e-200, 1.0, 1.0)
    own = ox.mima2(UNIT, [1.0, 0.0, 0.0], [0.0] * 3, 1e10, 1.0, 1.0, 1.0)
    assert far[1] == pytest.approx(own[1] * 1e35, rel=1e-4)
    assert far[0] == 2e-200 / far[1] / (math.exp(-far[1] * 1e-140) + 1.0)
    light = ox.mima2([1e-100, 0.0, 0.0, 0.0, 1e50, 0.0], [1e-115, 0.0, 0.0], [0.0] * 3, 1e-140, 1e-100, 1.0, 1.0)
    assert light == (pytest.approx(far[0] * 1e100, rel=1e-15), far[1])
    tiny = ox.mima2(UNIT, [1e-170, 0.0, 0.0], [0.0] * 3, 1.0, 0.1, 1.0, 1.0)
    _, ten = ox.mima2(UNIT, [1e-10, 0.0, 0.0], [0.0] * 3, 1.0, 0.1, 1.0, 1.0)
    assert tiny[1] == pytest.approx(ten * 1e-160, rel=1e-14)
    assert tiny[0] == (0.1 + 0.1) / tiny[1] / (math.exp(-tiny[1]) + 1.0)


@pytest.mark.parametrize("units", binaries([(0, 16), (0, -1), (2, 3), (-30, 31), (8, -20)]), ids=lambda u: u.name)
@pytest.mark.parametrize("case", [CANONICAL, (UNIT, *DV_SHORT, 1e-3, 0.05, 1.5)], ids=["canonical", "short"])
def test_mima2_in_power_of_two_units_keeps_the_bits(units, case):
    # Near the caller's units too (a time unit within 2^32 of the problem's).
    mass, a = ox.mima2(*posed_in(units, case))
    assert hexes([mass, units.scale(a, ACCELERATION, back=True)]) == hexes(ox.mima2(*posed_in(binary(0, 0), case)))


# --------------------------------------------------- whole periods
#
# Over whole periods the two arcs' system is singular at every tau within the
# rounding of the inputs: its two smallest singular values are of the order
# of the time's distance from the whole periods. The residual's roots then
# lie in structures of that width in p (tau = 1/2 among them), far below what
# the bisection's last bracket (2^-49) resolves, or give accelerations that
# only the near-singular direction makes. Such answers are refused; an answer
# given is the 40-digit root's.

REPRODUCER = ([0.2914915773347118, 0.8576726447360622, 0.4244483596097912, 0.2403723792029978, 0.3806632734315004,
               -0.9201037287224362], [0.0, 0.0, 0.0], [0.2506520231296615, 0.4405596883916397, -0.789828615566182],
              27.142787820234798)


def whole_period_problems(count, seed=71):
    """Nearly circular orbits (e 0 to 0.2, a 0.5 to 2, mu = 1) in any
    orientation over 2 or 4 whole periods, impulses up to about 1."""
    rng = np.random.default_rng(seed)
    out = []
    for i in range(count):
        a, e = rng.uniform(0.5, 2.0), rng.uniform(0.0, 0.2)
        angles = rng.uniform(0.0, 2 * math.pi, 4) * [0.5, 1, 1, 1]
        state = list(ox.classical_to_cartesian([a, e, *angles], 1.0))
        dv1 = [0.0] * 3 if i % 5 == 0 else (rng.normal(size=3) * 0.4).tolist()
        out.append((state, dv1, (rng.normal(size=3) * 0.4).tolist(), (2 + 2 * (i % 2)) * 2 * math.pi * a**1.5))
    return out


def mima2_outcome(case):
    try:
        return ox.mima2(*case, 1.0, 1.0, 1.0)[1]
    except ox.SingularGeometryError:
        return "singular"


def test_mima2_over_four_whole_periods_is_not_answered_off_its_root():
    """The issue's reproducer: the 40-digit residual's only root gives
    0.58602951793500459 (exact_mima2, which a rounding of the time moves by
    1e-12); it lies within 1e-13 of tau = 1/2, where the residual changes
    sign, and the acceleration there changes by parts in 100 across a
    bracket of 2^-49. Refused, or that root."""
    with mpmath.workdps(40):
        residual = mima2_residual(*REPRODUCER, 1.0)
        assert residual(mpmath.mpf(-1e-13))[0] < 0 < residual(mpmath.mpf(1e-13))[0]
    a = mima2_outcome(REPRODUCER)
    assert a == "singular" or a == pytest.approx(0.58602951793500459, rel=1e-9)


@pytest.mark.parametrize("state", [CURVED["full_period"][0], UNIT], ids=["inclined", "plane"])
def test_mima2_never_answers_equal_arcs_over_whole_periods(state):
    """Equal impulses over four whole periods of a circular orbit: the
    residual's zero sits at tau = 1/2, where each arc is two whole periods
    and the system singular (two singular values at the rounding of the
    inputs, at 40 digits)."""
    dv, time = [1.0, 0.0, 0.0], 8 * math.pi
    with mpmath.workdps(40):
        g, _ = mima2_residual(state, dv, dv, time, 1.0)(mpmath.mpf(0))
        assert abs(g) < 1e-12
    with pytest.raises(ox.SingularGeometryError):
        ox.mima2(state, dv, dv, time, 1.0, 1.0, 1.0)


def test_mima2_whole_periods_answer_alike_from_both_mirror_sides():
    """Nearly circular orbits over 2 and 4 whole periods and each one's
    time-reversed twin: both refused, or both answered with the 40-digit
    root's acceleration."""
    contradicted = []
    for case in whole_period_problems(12):
        a, b = mima2_outcome(case), mima2_outcome(mirror_pair(*case, 1.0))
        if a == b == "singular":
            continue
        exact = exact_mima2(*case, 1.0)
        if not all(isinstance(x, float) and x == pytest.approx(exact, rel=1e-9) for x in (a, b)):
            contradicted.append((case, a, b, exact))
    assert contradicted == []


@pytest.mark.parametrize("shift", [1e-4, -1e-4, 1e-8, -1e-8, 1e-12, 0.0])
def test_mima2_answers_accelerations_far_beyond_the_impulses_only_where_a_rounding_keeps_them(shift):
    """Next to two whole periods the arcs cancel each other and the root (at
    40 digits) asks for accelerations over a thousand times the impulses'
    total over the time of flight. A part in 1e4 or 1e8 of a period away,
    one ulp of the time moves that root by parts in 1e12 or 1e8: answered,
    within 100 times that of the root, alike from the mirror side. A part
    in 1e12 away or at whole periods, one ulp moves it by parts in 1e4 or
    more: refused as the ill-conditioned system it is."""
    state, dv1, dv2 = CURVED["full_period"][0], [0.3, -0.4, 1.2], [1.2, 0.3, -0.4]
    time = 4 * math.pi * (1 + shift)
    exact = exact_mima2(state, dv1, dv2, time, 1.0)
    assert exact > 1e3 * (np.linalg.norm(dv1) + np.linalg.norm(dv2)) / time
    moved = abs(exact_mima2(state, dv1, dv2, math.nextafter(time, math.inf), 1.0) - exact)
    answers = [mima2_outcome((state, dv1, dv2, time)), mima2_outcome(mirror_pair(state, dv1, dv2, time, 1.0))]
    if moved <= 2.0**-17 * exact:
        assert all(isinstance(a, float) and abs(a - exact) <= 100 * max(moved, 2.0**-50 * exact) for a in answers)
    else:
        assert answers == ["singular", "singular"]
