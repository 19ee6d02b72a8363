"""The Lambert solver: LambertProblem, LambertSolution and lambert_problem_batch."""

import itertools
import math

import mpmath
import numpy as np
import pytest
from scipy.optimize import brentq

import _orvex_native as ox
from cpp_checks import check_output
from support import EPS
from unit_systems import FAR_UNITS, GM, LENGTH, TIME

U64_MAX = 2**64 - 1


def solve(r1, r2, t, mu=1.0, **kw):
    return ox.LambertProblem(list(r1), list(r2), float(t), mu, **kw)


def branches(problem):
    return [(s.path, s.revolutions) for s in problem.solutions]


def angular_momentum_z(r, v):
    return r[0] * v[1] - r[1] * v[0]


# --- Examples -----------------------------------------------------------------


def test_quarter_circle_has_one_zero_branch():
    p = solve([1, 0, 0], [0, 1, 0], 1.0)
    assert branches(p) == [("zero", 0)]
    assert p.maximum_revolutions == 0  # although the default limit is 1
    s = p.solutions[0]
    assert 1 <= s.iterations <= 15
    assert angular_momentum_z([1, 0, 0], s.departure_velocity) > 0
    assert p.initial_position == [1.0, 0.0, 0.0] and p.final_position == [0.0, 1.0, 0.0]
    assert (p.time, p.mu, p.clockwise) == (1.0, 1.0, False)


@pytest.mark.parametrize(
    "r2, clockwise, long_way",
    [
        ([0, 1, 0], False, False),
        ([0, 1, 0], True, True),
        ([0, -1, 0], False, True),
        ([0, -1, 0], True, False),
    ],
)
def test_direction_of_motion(r2, clockwise, long_way):
    """Prograde arcs turn about +z, clockwise ones about -z; the sense decides
    whether the arc takes the quarter turn or the three-quarter turn."""
    p = solve([1, 0, 0], r2, 1.0, clockwise=clockwise)
    assert p.clockwise is clockwise
    v1 = p.solutions[0].departure_velocity
    assert (angular_momentum_z([1, 0, 0], v1) < 0) == clockwise
    x, y = ox.propagate_lagrangian([1.0, 0.0, 0.0] + v1, 0.5, 1.0)[:2]
    assert (x > 0 and y * r2[1] > 0) != long_way


def test_seven_branches_in_order():
    p = solve([1, 0, 0], [0, 1.5, 0.2], 25.0, maximum_revolutions=5)
    assert branches(p) == [("zero", 0), ("left", 1), ("right", 1), ("left", 2), ("right", 2),
                           ("left", 3), ("right", 3)]
    assert p.maximum_revolutions == 3
    assert all(1 <= s.iterations <= 15 for s in p.solutions)
    xs = [s.x for s in p.solutions]
    assert len(set(xs)) == 7


@pytest.mark.parametrize("t", [0.3, 25.0, 400.0])
def test_no_revolutions_gives_one_branch(t):
    p = solve([1, 0, 0], [0, 1.5, 0.2], t, maximum_revolutions=0)
    assert branches(p) == [("zero", 0)]


@pytest.mark.parametrize(
    "r2, clockwise, m",
    [
        ([0, 1.5, 0.2], False, 2),
        # Nearly a full turn (lambda = -0.996): T is concave at x = 0, where the
        # search for the minimum time starts.
        ([1, 0.008, 0], True, 1),
    ],
)
def test_left_and_right_merge_at_the_minimum_time(r2, clockwise, m):
    """Just above the shortest time of flight with M revolutions both M-branches
    exist and meet at one x; just below it only M - 1 revolutions are solved."""
    r1 = [1, 0, 0]

    def count(t):
        return solve(r1, r2, t, clockwise=clockwise, maximum_revolutions=m).maximum_revolutions

    lo, hi = 1.0, 40.0
    assert count(lo) < m and count(hi) == m
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        lo, hi = (lo, mid) if count(mid) == m else (mid, hi)
    above = solve(r1, r2, hi, clockwise=clockwise, maximum_revolutions=m)
    left, right = above.solutions[-2:]
    assert (left.path, right.path) == ("left", "right")
    assert abs(left.x - right.x) < 1e-3
    check_reaches_target(r1, r2, hi, 1.0, above)
    assert count(lo) == m - 1


# --- Errors -------------------------------------------------------------------

COLLINEAR = "the positions lie on one line through the centre; the transfer plane is undefined"


@pytest.mark.parametrize(
    "r1, r2, t, mu, cls, text",
    [
        ([1, 0, 0], [1, 0, 0], 1.0, 1.0, ox.SingularGeometryError, "singular geometry in LambertProblem::new"),
        ([0, 0, 0], [1, 0, 0], 1.0, 1.0, ox.SingularGeometryError, "singular geometry in LambertProblem::new"),
        ([1, 0, 0], [2, 0, 0], 1.0, 1.0, ox.SingularGeometryError, COLLINEAR),
        ([1, 0, 0], [-1, 0, 0], 1.0, 1.0, ox.SingularGeometryError, COLLINEAR),
        ([1, 0, 0], [0, 0, 1], 1.0, 1.0, ox.SingularGeometryError,
         "singular geometry in LambertProblem::automatic_direction"),
        ([1, math.nan, 0], [0, 1, 0], -1.0, 1.0, ValueError, "position must be finite"),
        ([1, 0, 0], [0, 1, math.inf], 1.0, 1.0, ValueError, "position must be finite"),
        ([1, 0, 0], [0, 1, 0], math.inf, math.nan, ValueError, "time must be finite"),
        ([1, 0, 0], [0, 1, 0], 1.0, math.nan, ValueError, "mu must be finite"),
        ([1, 0, 0], [0, 1, 0], 0.0, 1.0, ValueError, "invalid time/mu: must be greater than zero"),
        ([1, 0, 0], [0, 1, 0], 1.0, -1.0, ValueError, "invalid time/mu: must be greater than zero"),
        ([-1e308, 1, 0], [1e308, 1, 0], 1.0, 1.0, ValueError, "vector must be finite"),
        ([1.5e308, 1.5e308, 0], [0, 1, 0], 1.0, 1.0, OverflowError, "floating-point overflow in norm"),
    ],
)
def test_construction_errors(r1, r2, t, mu, cls, text):
    with pytest.raises(cls) as info:
        ox.LambertProblem(r1, r2, t, mu)
    assert type(info.value) is cls and info.value.args == (text,)


def test_revolution_guard():
    with pytest.raises(ValueError) as info:
        solve([1, 0, 0], [0, 1, 0], 1e9, maximum_revolutions=U64_MAX)
    assert info.value.args == ("invalid maximum_revolutions: must not exceed 100000",)
    with pytest.raises(ValueError, match="must not exceed 100000"):
        solve([1, 0, 0], [0, 1, 0], 1e9, maximum_revolutions=100_001)
    # Seven branches for three revolutions, whatever the time allows (its
    # cost is bench/lambert.py's).
    assert len(solve([1, 0, 0], [0, 1, 0], 1e9, maximum_revolutions=3).solutions) == 7
    # The limit applies to the revolutions the time allows, not to the request.
    assert len(solve([1, 0, 0], [0, 1, 0], 1.0, maximum_revolutions=U64_MAX).solutions) == 1
    assert solve([1, 0, 0], [0, 1, 0], 1e9, maximum_revolutions=100_000).maximum_revolutions == 100_000


@pytest.mark.parametrize(
    "args, kwargs, cls, text",
    [
        (([1, 0], [0, 1, 0], 1.0, 1.0), {}, ValueError, "initial_position: expected a sequence of length 3, got length 2"),
        (([1, 0, 0], [0, 1, 0, 0], 1.0, 1.0), {}, ValueError, "final_position: expected a sequence of length 3, got length 4"),
        # Every argument is converted before the lengths are checked.
        (([1, 0], [0, 1, 0], "1", 1.0), {}, TypeError, None),
        (("abc", [0, 1, 0], 1.0, 1.0), {}, TypeError, None),
        (([1, 0, 0], [0, 1, 0], 1.0, 1.0), {"clockwise": 1}, TypeError, None),
        (([1, 0, 0], [0, 1, 0], 1.0, 1.0), {"maximum_revolutions": -1}, OverflowError, None),
        (([1, 0, 0], [0, 1, 0], 1.0, 1.0), {"maximum_revolutions": 2**64}, OverflowError, None),
    ],
)
def test_argument_errors(args, kwargs, cls, text):
    with pytest.raises(cls) as info:
        ox.LambertProblem(*args, **kwargs)
    if text is not None:
        assert info.value.args == (text,)


def test_arguments_by_keyword_and_numpy_values():
    p = ox.LambertProblem(initial_position=np.array([1.0, 0, 0]), final_position=(0, 1, 0), time=np.float64(1),
                          mu=1, clockwise=np.bool_(True), maximum_revolutions=np.uint8(2))
    q = solve([1, 0, 0], [0, 1, 0], 1.0, clockwise=True)
    assert p.solutions[0].departure_velocity == q.solutions[0].departure_velocity


# --- The classes --------------------------------------------------------------


def test_solution_cannot_be_created():
    with pytest.raises(TypeError):
        ox.LambertSolution()


@pytest.mark.parametrize("attr", ["solutions", "maximum_revolutions", "initial_position", "final_position",
                                  "time", "mu", "clockwise"])
def test_problem_attributes_are_read_only(attr):
    p = solve([1, 0, 0], [0, 1, 0], 1.0)
    with pytest.raises(AttributeError):
        setattr(p, attr, 1)


@pytest.mark.parametrize("attr", ["departure_velocity", "arrival_velocity", "x", "iterations", "revolutions",
                                  "path"])
def test_solution_attributes_are_read_only(attr):
    s = solve([1, 0, 0], [0, 1, 0], 1.0).solutions[0]
    with pytest.raises(AttributeError):
        setattr(s, attr, 1)


def test_attributes_are_fresh_objects():
    p = solve([1, 0, 0], [0, 1.5, 0.2], 25.0, maximum_revolutions=2)
    first, second = p.solutions, p.solutions
    assert first is not second and first[0] is not second[0]
    first.clear()
    assert len(p.solutions) == 5
    position = p.initial_position
    position[0] = 99.0
    assert p.initial_position == [1.0, 0.0, 0.0]
    s = p.solutions[1]
    v = s.departure_velocity
    v[0] = 99.0
    assert s.departure_velocity != v
    # A solution outlives its problem.
    del p, first, second
    assert s.path == "left" and s.revolutions == 1 and isinstance(s.x, float)


def test_class_surface():
    assert ox.LambertProblem.__module__ == "orvex_native" and ox.LambertSolution.__module__ == "orvex_native"
    assert ox.LambertProblem.__text_signature__ == (
        "(initial_position, final_position, time, mu, clockwise=False, maximum_revolutions=1)")
    # The reference docstrings keep the summary line first.
    assert ox.LambertProblem.__doc__.splitlines()[0] == "Solved single- or multi-revolution Lambert boundary-value problem."
    assert ox.LambertSolution.__doc__.splitlines()[0] == "One deterministic branch of a Lambert solution family."
    assert ox.LambertSolution.x.__doc__.splitlines()[0] == "Solver variable of this branch."
    with pytest.raises(TypeError):
        type("Sub", (ox.LambertProblem,), {})


# --- Independent truth --------------------------------------------------------


def random_problems(rng, n, mu, r_lo, r_hi, t_lo, t_hi):
    """Positions with random directions and radii in [r_lo, r_hi], times in
    [t_lo, t_hi]; transfer angles near 0 and 180 degrees are left out."""
    out1, out2, times = [], [], []
    while len(times) < n:
        a = rng.normal(size=3)
        b = rng.normal(size=3)
        cos = a @ b / np.linalg.norm(a) / np.linalg.norm(b)
        if abs(cos) > 0.995:
            continue
        out1.append(a / np.linalg.norm(a) * rng.uniform(r_lo, r_hi))
        out2.append(b / np.linalg.norm(b) * rng.uniform(r_lo, r_hi))
        times.append(rng.uniform(t_lo, t_hi))
    return np.array(out1), np.array(out2), np.array(times)


AU = ox.ASTRONOMICAL_UNIT
DAY = ox.DAY_TO_SECONDS
SCENARIOS = {
    # name: mu, radius range, time range, revolution limit
    "unit": (1.0, 0.5, 3.0, 0.2, 60.0, 4),
    "leo": (ox.MU_EARTH, 6.6e6, 8.0e6, 600.0, 3.0e4, 3),
    "geo": (ox.MU_EARTH, 4.0e7, 4.4e7, 3.0e3, 4.0e5, 3),
    "heliocentric": (ox.MU_SUN, 0.7 * AU, 5.0 * AU, 30 * DAY, 4000 * DAY, 2),
}


def propagate(states, spans, mu):
    """Two-body propagation with Lagrange coefficients."""
    return np.array([ox.propagate_lagrangian(list(state), float(span), mu) for state, span in zip(states, spans)])


def relative_errors(final, target):
    def rel(a, b):
        return np.linalg.norm(a - b, axis=1) / np.linalg.norm(b, axis=1)
    return rel(final[:, :3], target[:, :3]), rel(final[:, 3:], target[:, 3:])


def check_reaches_target(r1, r2, t, mu, problem):
    """Every branch, propagated from r1 with its departure velocity, reaches r2
    with its arrival velocity."""
    sols = problem.solutions
    final = propagate([list(r1) + s.departure_velocity for s in sols], [t] * len(sols), mu)
    target = np.array([list(r2) + s.arrival_velocity for s in sols])
    position_error, velocity_error = relative_errors(final, target)
    assert position_error.max() < 1e-9 and velocity_error.max() < 1e-9


@pytest.mark.parametrize("clockwise", [False, True])
@pytest.mark.parametrize("scenario", list(SCENARIOS))
def test_every_branch_reaches_the_target(scenario, clockwise):
    mu, r_lo, r_hi, t_lo, t_hi, max_revs = SCENARIOS[scenario]
    rng = np.random.default_rng(sum(map(ord, scenario)) + 2 * clockwise + 1)
    r1, r2, times = random_problems(rng, 300, mu, r_lo, r_hi, t_lo, t_hi)
    problems = ox.lambert_problem_batch(r1, r2, times, mu, clockwise=clockwise, maximum_revolutions=max_revs)
    counts = [len(p.solutions) for p in problems]
    assert min(counts) == 1 and max(counts) >= 5  # single and multi-revolution cases
    states, spans, targets = [], [], []
    for p, a, b, t in zip(problems, r1, r2, times):
        for s in p.solutions:
            assert 1 <= s.iterations <= 15
            h = np.cross(a, s.departure_velocity)[2]
            assert (h < 0) == clockwise
            states.append(list(a) + s.departure_velocity)
            targets.append(list(b) + s.arrival_velocity)
            spans.append(t)
    position_error, velocity_error = relative_errors(propagate(states, spans, mu), np.array(targets))
    assert position_error.max() < 1e-9
    assert velocity_error.max() < 1e-9


def stumpff(z):
    if abs(z) < 1e-3:
        return (1 / 2 - z / 24 + z * z / 720 - z**3 / 40320,
                1 / 6 - z / 120 + z * z / 5040 - z**3 / 362880)
    if z > 0:
        s = math.sqrt(z)
        return (1 - math.cos(s)) / z, (s - math.sin(s)) / s**3
    s = math.sqrt(-z)
    return (math.cosh(s) - 1) / -z, (math.sinh(s) - s) / s**3


def universal_variable_lambert(r1, r2, t, mu, clockwise):
    """Zero-revolution velocities from the universal-variable time-of-flight
    equation, solved for z by bracketing."""
    n1, n2 = np.linalg.norm(r1), np.linalg.norm(r2)
    angle = math.acos(np.clip(r1 @ r2 / (n1 * n2), -1, 1))
    if (np.cross(r1, r2)[2] < 0) != clockwise:
        angle = 2 * math.pi - angle
    a = math.sin(angle) * math.sqrt(n1 * n2 / (1 - math.cos(angle)))

    def y(z):
        c, s = stumpff(z)
        return n1 + n2 + a * (z * s - 1) / math.sqrt(c)

    def residual(z):
        yz = y(z)
        if yz <= 0:  # no orbit: continue the function with its value at y = 0
            return -math.sqrt(mu) * t
        c, s = stumpff(z)
        return (yz / c) ** 1.5 * s + a * math.sqrt(yz) - math.sqrt(mu) * t

    lo, hi = -1.0, 4 * math.pi**2 - 1e-3
    while residual(lo) >= 0:
        lo *= 2
    while residual(hi) <= 0:  # the time grows without bound towards 4 pi^2
        hi = 0.5 * (hi + 4 * math.pi**2)
    z = brentq(residual, lo, hi, xtol=1e-15, rtol=8.9e-16, maxiter=500)
    yz = y(z)
    f, g, gdot = 1 - yz / n1, a * math.sqrt(yz / mu), 1 - yz / n2
    return (r2 - f * r1) / g, (gdot * r2 - r1) / g


@pytest.mark.parametrize("scenario", list(SCENARIOS))
def test_zero_revolution_branch_matches_universal_variables(scenario):
    mu, r_lo, r_hi, t_lo, t_hi, _ = SCENARIOS[scenario]
    rng = np.random.default_rng(sum(map(ord, scenario)))
    r1, r2, times = random_problems(rng, 200, mu, r_lo, r_hi, t_lo, t_hi / 8)
    for i, (a, b, t) in enumerate(zip(r1, r2, times)):
        clockwise = bool(i % 2)
        s = solve(a, b, t, mu, clockwise=clockwise, maximum_revolutions=0).solutions[0]
        v1, v2 = universal_variable_lambert(a, b, t, mu, clockwise)
        assert np.linalg.norm(s.departure_velocity - v1) <= 1e-9 * np.linalg.norm(v1)
        assert np.linalg.norm(s.arrival_velocity - v2) <= 1e-9 * np.linalg.norm(v2)


# --- Long flights and near-degenerate turns ------------------------------------


LONG_R1, LONG_R2 = [1.0, 0.0, 0.0], [0.0, 1.2, 0.1]


@pytest.mark.parametrize("t, max_revs", [(5e4, 0), (1e5, 0), (1e6, 0), (5e4, 3)])
def test_long_flights_reach_the_target(t, max_revs):
    """Long flights put x within 1e-3 of -1, where T(x) is a steep wall. Each
    branch reaches r2 to within what one rounding of its departure velocity
    moves the arrival (that grows with the flight: 2e-8 at 5e4, 5e-6 at 1e6)."""
    p = solve(LONG_R1, LONG_R2, t, maximum_revolutions=max_revs)
    assert branches(p)[0] == ("zero", 0) and p.maximum_revolutions == max_revs
    if t == 5e4:  # lamberthub's izzo2015
        assert p.solutions[0].departure_velocity == pytest.approx([1.29483, 0.56453, 0.04704], abs=5e-6)
    for s in p.solutions:
        assert s.x > -1 and 1 <= s.iterations <= 15
        final = np.array(ox.propagate_universal(LONG_R1 + s.departure_velocity, t, 1.0))
        stm = np.array(ox.propagate_lagrangian_with_stm(LONG_R1 + s.departure_velocity, t, 1.0)[1])
        rounding = EPS * np.linalg.norm(s.departure_velocity) * np.linalg.norm(stm[:, 3:], 2)
        assert np.linalg.norm(final[:3] - LONG_R2) < 4 * rounding
        assert np.linalg.norm(final[3:] - s.arrival_velocity) < 4 * rounding


def universal_variable_lambert_mp(r1, r2, t, clockwise, dps=50):
    """Zero-revolution velocities (mu = 1) of an elliptic arc from the
    universal-variable equation in mpmath, bisected for z in (0, 4 pi^2);
    long flights put z just below 4 pi^2."""
    v1, v2 = universal_variable_lambert_exact(r1, r2, t, clockwise, dps)
    return [float(v) for v in v1], [float(v) for v in v2]


def universal_variable_lambert_exact(r1, r2, t, clockwise, dps=50):
    """universal_variable_lambert_mp's velocities as mpmath numbers."""
    with mpmath.workdps(dps):
        a_vec, b_vec = [mpmath.mpf(v) for v in r1], [mpmath.mpf(v) for v in r2]
        n1 = mpmath.sqrt(sum(v * v for v in a_vec))
        n2 = mpmath.sqrt(sum(v * v for v in b_vec))
        angle = mpmath.acos(sum(u * v for u, v in zip(a_vec, b_vec)) / (n1 * n2))
        if (a_vec[0] * b_vec[1] - a_vec[1] * b_vec[0] < 0) != clockwise:
            angle = 2 * mpmath.pi - angle
        a = mpmath.sin(angle) * mpmath.sqrt(n1 * n2 / (1 - mpmath.cos(angle)))

        def y_of(z):
            sz = mpmath.sqrt(z)
            c, s = (1 - mpmath.cos(sz)) / z, (sz - mpmath.sin(sz)) / sz**3
            return n1 + n2 + a * (z * s - 1) / mpmath.sqrt(c), c, s

        def residual(z):
            y, c, s = y_of(z)
            return -t if y <= 0 else (y / c) ** 1.5 * s + a * mpmath.sqrt(y) - t

        lo, top = mpmath.mpf("1e-30"), 4 * mpmath.pi**2
        hi = top - 1
        assert residual(lo) < 0, "not an elliptic arc"
        while residual(hi) <= 0:
            hi = top - (top - hi) / 16
        for _ in range(4 * dps):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if residual(mid) < 0 else (lo, mid)
        y = y_of(hi)[0]
        f, g, gdot = 1 - y / n1, a * mpmath.sqrt(y), 1 - y / n2
        v1 = [(v - f * u) / g for u, v in zip(a_vec, b_vec)]
        v2 = [(gdot * v - u) / g for u, v in zip(a_vec, b_vec)]
        return v1, v2


@pytest.mark.parametrize(
    "r2, t, clockwise",
    [
        (LONG_R2, 1e8, False),
        (LONG_R2, 1e12, True),
        (LONG_R2, 1e20, False),  # the first guess itself rounds to x = -1
        ([-0.5, -0.3, 0.2], 1e10, False),
    ],
)
def test_very_long_flights_match_high_precision(r2, t, clockwise):
    """Beyond about 1e7 no propagation can check the arc in doubles (one
    rounding of the velocity moves the arrival by more than the chord), but
    the velocities themselves are as exact as doubles hold them."""
    s = solve(LONG_R1, r2, t, clockwise=clockwise, maximum_revolutions=0).solutions[0]
    v1, v2 = universal_variable_lambert_mp(LONG_R1, r2, t, clockwise)
    assert s.x > -1
    assert np.linalg.norm(np.subtract(s.departure_velocity, v1)) <= 1e-14 * np.linalg.norm(v1)
    assert np.linalg.norm(np.subtract(s.arrival_velocity, v2)) <= 1e-14 * np.linalg.norm(v2)


@pytest.mark.parametrize(
    "r1, r2",
    [
        ([1.0, 0.0, 0.0], [-0.3, 1e-9, 0.0]),  # a half turn 3e-9 rad short: q rounds below 0
        ([1.0, 0.0, 0.0], [-2.1, 1e-9, 0.0]),
        ([0.3, 0.4, 0.0], [0.6, 0.800000001, 0.0]),  # 6e-10 rad from a zero turn: 1 - rho^2 rounds below 0
        ([2.0, 1.0, 0.0], [0.6, 0.300000001, 0.0]),
    ],
)
@pytest.mark.parametrize("clockwise", [False, True])
def test_nearly_half_and_zero_turns(r1, r2, clockwise):
    """Within about 1e-7 rad of a half or a zero turn the geometry no longer
    resolves the offset of 1e-9: every branch arrives within it of r2."""
    p = solve(r1, r2, 30.0, clockwise=clockwise, maximum_revolutions=2)
    assert len(p.solutions) == 5
    for s in p.solutions:
        final = np.array(ox.propagate_universal(r1 + s.departure_velocity, 30.0, 1.0))
        assert np.linalg.norm(final[:3] - r2) < 2e-9
        assert np.linalg.norm(final[3:] - s.arrival_velocity) < 1e-8 * np.linalg.norm(s.arrival_velocity)


def turned(r, ratio, angle, axis):
    """r scaled by `ratio` and turned by `angle` about `axis` (a unit vector
    normal to r), rounded to doubles."""
    r, axis = np.array(r, dtype=float), np.array(axis, dtype=float)
    return list(ratio * (math.cos(angle) * r + math.sin(angle) * np.cross(axis, r)))


NEAR_TURN_R1 = [0.6, -0.7, 0.3]
NEAR_TURN_AXIS = [0.0, 0.0, 1.0] - NEAR_TURN_R1[2] / np.dot(NEAR_TURN_R1, NEAR_TURN_R1) * np.array(NEAR_TURN_R1)
NEAR_TURN_AXIS /= np.linalg.norm(NEAR_TURN_AXIS)  # normal to r1, tilted from z


@pytest.mark.parametrize(
    "ratio, angle, clockwise",
    [
        (1.0, 2 * math.pi - 3.6e-11, False),  # equal radii: a small chord, lambda near -1
        (1.0, 2 * math.pi - 4.8e-3, True),
        (1.0 + 1e-9, 2 * math.pi - 1e-11, False),  # the chord nearly |r2| - |r1|
        (1.7, 2 * math.pi - 1e-8, True),
        (0.6, 2 * math.pi - 4.8e-3, False),
        (2.0, 1e-6, False),  # the short way round, near a zero turn
    ],
)
def test_near_full_and_zero_turns_within_their_conditioning(ratio, angle, clockwise):
    """Near a zero or full turn one rounding of the positions can move the exact
    velocities by up to about eps |v| / (angle from the turn); the solver's are
    within a small multiple of what it moves them, however small that is (with
    radii that differ, about eps |v|)."""
    r1 = NEAR_TURN_R1
    # Prograde arcs turn about +z, clockwise ones about -z.
    r2 = turned(r1, ratio, -angle if clockwise else angle, NEAR_TURN_AXIS)
    s = solve(r1, r2, 9.0, clockwise=clockwise, maximum_revolutions=0).solutions[0]
    exact = universal_variable_lambert_exact(r1, r2, 9.0, clockwise)
    moved = [0.0, 0.0]
    for which, k, toward in itertools.product(range(2), range(3), (-math.inf, math.inf)):
        a, b = list(r1), list(r2)
        (a, b)[which][k] = math.nextafter((a, b)[which][k], toward)
        for i, v in enumerate(universal_variable_lambert_exact(a, b, 9.0, clockwise)):
            moved[i] = max(moved[i], float(mpmath.norm([p - q for p, q in zip(v, exact[i])])))
    for i, v in enumerate((s.departure_velocity, s.arrival_velocity)):
        error = float(mpmath.norm([mpmath.mpf(p) - q for p, q in zip(v, exact[i])]))
        assert error <= 8 * moved[i]


# --- The batch ----------------------------------------------------------------


def snapshot(problem):
    return (
        problem.initial_position, problem.final_position, problem.time, problem.mu, problem.clockwise,
        problem.maximum_revolutions,
        [(s.path, s.revolutions, s.iterations, s.x.hex(), [v.hex() for v in s.departure_velocity + s.arrival_velocity])
         for s in problem.solutions],
    )


@pytest.fixture(scope="module")
def batch_rows():
    rng = np.random.default_rng(11)
    return random_problems(rng, 400, 1.0, 0.5, 3.0, 0.2, 40.0)


@pytest.mark.parametrize("clockwise, max_revs", [(False, 1), (True, 3)])
def test_batch_equals_scalar_bit_for_bit(batch_rows, clockwise, max_revs):
    r1, r2, times = batch_rows
    expected = [snapshot(solve(a, b, t, 1.0, clockwise=clockwise, maximum_revolutions=max_revs))
                for a, b, t in zip(r1, r2, times)]
    for workers in (0, 1, 3):
        problems = ox.lambert_problem_batch(r1, r2, times, 1.0, clockwise, max_revs, workers)
        assert all(type(p) is ox.LambertProblem for p in problems)
        assert [snapshot(p) for p in problems] == expected
    # Any memory layout gives the same result.
    strided = ox.lambert_problem_batch(np.asfortranarray(r1), r2[::-1][::-1], np.repeat(times, 2)[::2],
                                       mu=1.0, clockwise=clockwise, maximum_revolutions=max_revs)
    assert [snapshot(p) for p in strided] == expected


def test_batch_equals_scalar_on_long_flights_and_near_turns():
    r1 = np.array([LONG_R1] * 5 + [[1.0, 0.0, 0.0], [0.3, 0.4, 0.0]])
    r2 = np.array([LONG_R2] * 5 + [[-0.3, 1e-9, 0.0], [0.6, 0.800000001, 0.0]])
    times = np.array([3e4, 5e4, 1e6, 1e12, 1e20, 1e6, 30.0])
    expected = [snapshot(solve(a, b, t, maximum_revolutions=3)) for a, b, t in zip(r1, r2, times)]
    for workers in (0, 1, 3):
        problems = ox.lambert_problem_batch(r1, r2, times, 1.0, maximum_revolutions=3, workers=workers)
        assert [snapshot(p) for p in problems] == expected


def test_batch_of_nothing():
    assert ox.lambert_problem_batch(np.empty((0, 3)), np.empty((0, 3)), np.empty(0), 1.0) == []


@pytest.mark.parametrize(
    "shapes, workers, text",
    [
        (((4, 3), (4, 3), 3), 0, "times: expected an array of shape (4,) to match initial_positions, got shape (3,)"),
        (((4, 2), (4, 3), 4), 0, "initial_positions: expected an array of shape (N, 3), got shape (4, 2)"),
        (((4, 3), (4, 4), 4), 0, "final_positions: expected an array of shape (N, 3), got shape (4, 4)"),
        (((4, 3), (5, 3), 4), 0,
         "final_positions: expected an array of shape (4, 3) to match initial_positions, got shape (5, 3)"),
        (((4, 3), (4, 3), 4), 1025, "invalid workers: must not exceed 1024"),
        (((4, 3), (4, 3), 5), 1025, "times: expected an array of shape (4,) to match initial_positions, got shape (5,)"),
        (((0, 3), (0, 3), 0), 1025, "invalid workers: must not exceed 1024"),
    ],
)
def test_batch_shape_errors_come_first(shapes, workers, text):
    a, b, n = shapes
    r1 = np.tile([1.0, 0.0, 0.0, 0.0], (a[0], 1))[:, : a[1]]
    r2 = np.tile([0.0, 1.0, 0.0, 0.0], (b[0], 1))[:, : b[1]]
    with pytest.raises(ValueError) as info:
        ox.lambert_problem_batch(r1, r2, np.ones(n), 1.0, workers=workers)
    assert info.value.args == (text,)


@pytest.mark.parametrize("workers", [0, 1, 2, 3, 8])
def test_batch_reports_the_lowest_failing_row(workers):
    n = 64
    r1 = np.tile([1.0, 0.0, 0.0], (n, 1))
    r2 = np.tile([0.0, 1.0, 0.0], (n, 1))
    times = np.ones(n)
    times[2] = -1.0
    r2[5] = r1[5]
    with pytest.raises(ValueError) as info:
        ox.lambert_problem_batch(r1, r2, times, 1.0, workers=workers)
    assert info.value.args == ("invalid time/mu: must be greater than zero",)
    times[2] = 1.0
    with pytest.raises(ox.SingularGeometryError):
        ox.lambert_problem_batch(r1, r2, times, 1.0, workers=workers)


@pytest.mark.parametrize("workers", [0, 2, 8])
def test_large_batch_built_while_solving(workers):
    # The problems are made into objects while later rows are still solved: the
    # list must hold every row in order, and a late failing row must still win
    # over the rows already made into objects, the lowest of two as always.
    rng = np.random.default_rng(workers)
    r1, r2, times = random_problems(rng, 20_000, 1.0, 0.5, 3.0, 0.2, 40.0)
    expected = [snapshot(p) for p in ox.lambert_problem_batch(r1, r2, times, 1.0, workers=1)]
    assert [snapshot(p) for p in ox.lambert_problem_batch(r1, r2, times, 1.0, workers=workers)] == expected
    times[15_000] = -1.0
    r2[19_000] = r1[19_000]
    with pytest.raises(ValueError) as info:
        ox.lambert_problem_batch(r1, r2, times, 1.0, workers=workers)
    assert info.value.args == ("invalid time/mu: must be greater than zero",)


def test_batch_guard_and_argument_errors():
    r1, r2 = np.array([[1.0, 0, 0]]), np.array([[0, 1.0, 0]])
    with pytest.raises(ValueError, match="must not exceed 100000"):
        ox.lambert_problem_batch(r1, r2, np.array([1e9]), 1.0, maximum_revolutions=U64_MAX)
    with pytest.raises(TypeError, match="^initial_positions: expected an array of real numbers, got list of dtype object"):
        ox.lambert_problem_batch([[1.0, 0, None]], r2, np.array([1.0]), 1.0)
    with pytest.raises(TypeError):
        ox.lambert_problem_batch(r1, r2, np.array([1.0]), 1.0, clockwise=0)


# --- The time of flight inside the solver -------------------------------------


@pytest.mark.build_tree
def test_time_of_flight_forms_and_derivatives():
    lines = check_output("lambert_time_of_flight")
    values = dict(line.split() for line in lines)
    assert set(values) == {"forms", "derivatives", "householder", "wall", "lambda+", "lambda+cw", "lambda-",
                           "lambda-cw", "record"}, lines
    assert float(values["forms"]) < 1e-9
    assert float(values["derivatives"]) < 1e-6
    assert float(values["householder"]) < 1e-12
    assert float(values["wall"]) <= 2
    # |lambda| = sqrt(1 - chord / semi-perimeter) = sqrt(2) - 1 for a quarter turn of unit radius; its sign
    # follows the direction of motion relative to the transfer-plane normal.
    root = math.sqrt(2) - 1
    assert float(values["lambda+"]) == pytest.approx(root, rel=1e-15)
    assert float(values["lambda+cw"]) == pytest.approx(-root, rel=1e-15)
    assert float(values["lambda-"]) == pytest.approx(-root, rel=1e-15)
    assert float(values["lambda-cw"]) == pytest.approx(root, rel=1e-15)
    # The record's chord and semi-perimeter, in the caller's units also where
    # the problem is solved in units of its own.
    assert values["record"] == "callers"


# --- Units --------------------------------------------------------------------
# The same problem posed in other consistent units gives the canonical answer
# (test_units.py). Here, what no units can hold, and the batch form far from
# the problems' own units.


def test_velocities_beyond_the_range_overflow():
    """A chord of 1e300 crossed in 1e-10: the velocities cannot be held."""
    with pytest.raises(OverflowError):
        ox.LambertProblem([1e300, 0.0, 0.0], [0.0, 1e300, 1e299], 1e-10, 1e300)


@pytest.mark.parametrize("units", FAR_UNITS, ids=lambda u: u.name)
def test_batch_equals_scalar_in_extreme_units(batch_rows, units):
    r1, r2, times = (units.scale_array(a, d) for a, d in zip(batch_rows, (LENGTH, LENGTH, TIME)))
    mu = units.scale(1.0, GM)
    expected = [snapshot(solve(a, b, t, mu, maximum_revolutions=3)) for a, b, t in zip(r1, r2, times)]
    for workers in (0, 3):
        problems = ox.lambert_problem_batch(r1, r2, times, mu, maximum_revolutions=3, workers=workers)
        assert [snapshot(p) for p in problems] == expected


# --- Positions on one line through the centre -------------------------------------
#
# Refused where the transfer plane is undefined: on the line exactly, or within
# a few roundings of it (where the cross product's rounding alone would pick a
# plane); answered, with the bits they always had, from about 1e-15 rad away.


def rotated(r, angle, scale=1.0):
    """r turned by `angle` about an axis perpendicular to it, and scaled."""
    r = np.asarray(r, dtype=float)
    axis = np.cross(r, [0.0, 0.0, 1.0] if abs(r[2]) < abs(r[0]) else [1.0, 0.0, 0.0])
    axis /= np.linalg.norm(axis)
    turned = r * math.cos(angle) + np.cross(axis, r) * math.sin(angle) + axis * axis.dot(r) * (1 - math.cos(angle))
    return list(scale * turned)


ON_THE_LINE = {
    "exact, antipodal": ([1.0, 0.2, 0.3], [-1.0, -0.2, -0.3]),
    "exact, same side": ([1.0, 0.2, 0.3], [2.0, 0.4, 0.6]),
    "antipodal, scaled": ([1.0, 0.2, 0.3], [-1.7, -0.34, -0.51]),  # each component rounded
    "turned by pi": ([1.0, 0.2, 0.3], rotated([1.0, 0.2, 0.3], math.pi)),
    "turned by pi, scaled": ([0.3, -2.0, 0.7], rotated([0.3, -2.0, 0.7], math.pi, 3.1)),
    "turned by pi + 2e-16": ([1.0, 0.2, 0.3], rotated([1.0, 0.2, 0.3], math.pi + 2e-16)),
    "turned by 1e-16": ([1.0, 0.2, 0.3], rotated([1.0, 0.2, 0.3], 1e-16, 1.5)),
}


@pytest.mark.parametrize("r1, r2", ON_THE_LINE.values(), ids=ON_THE_LINE.keys())
def test_positions_on_one_line_through_the_centre_are_refused(r1, r2):
    with pytest.raises(ox.SingularGeometryError) as info:
        ox.LambertProblem(r1, r2, 1.0, 1.0)
    assert info.value.args == (COLLINEAR,)
    with pytest.raises(ox.SingularGeometryError) as info:
        ox.lambert_problem_batch(np.array([r1]), np.array([r2]), np.ones(1), 1.0)
    assert info.value.args == (COLLINEAR,)
    assert ox.lambert_scan(np.array([r1]), np.array([r2]), np.ones(1), 1.0)[2].tolist() == [ox.CaseStatus.CollinearPositions]


def test_random_antipodal_pairs_are_all_refused():
    rng = np.random.default_rng(62)
    r1 = rng.normal(size=(10_000, 3)) * rng.uniform(0.1, 10.0, size=(10_000, 1))
    r2 = -r1 * rng.uniform(0.1, 10.0, size=(10_000, 1))
    status = ox.lambert_scan(r1, r2, np.ones(len(r1)), 1.0)[2]
    assert (status == ox.CaseStatus.CollinearPositions).all()
    r = np.array([[1.0, 0.2, 0.3], [1.0, 0.0, 0.0]])
    assert ox.lambert_scan(r, -r, np.ones(2), 1.0)[2].tolist() == [ox.CaseStatus.CollinearPositions] * 2
    for i in range(0, 10_000, 997):
        with pytest.raises(ox.SingularGeometryError, match="^the positions lie on one line"):
            ox.LambertProblem(list(r1[i]), list(r2[i]), 1.0, 1.0)


# Transfer angles 1e-12 and more from 0 or pi, turned from [1, 0.2, 0.3]: the
# final position and the departure and arrival velocities the solver has
# always given (solution 0, time 1, mu 1).
NEAR_THE_LINE = [
    (["-0x1.ffffffffff350p-1", "-0x1.999999999e7adp-3", "-0x1.3333333336dc4p-2"],
     ["-0x1.ee40f696bcd2ep+0", "0x1.7c5ccb61016fcp-3", "0x1.1d6263ef43a69p-2", "-0x1.45d18eaa9d59ap+0",
      "-0x1.a71e9b58cd097p-1", "-0x1.3d5e275c3a6bep+0"]),  # pi - 1e-12
    (["-0x1.8000000000984p+0", "-0x1.333333332f8a5p-2", "-0x1.ccccccccc74fcp-2"],
     ["-0x1.464fa2c96ba05p+1", "0x1.de1ff924697c8p-4", "0x1.662cbb9487d84p-3", "-0x1.f2dcd1daed1bbp+0",
      "-0x1.9d6bdd63e248ap-1", "-0x1.3607f61a591b7p+0"]),  # pi + 1e-12, scaled 1.5
    (["-0x1.fffffffce7217p+0", "-0x1.999999aca8cb9p-2", "-0x1.333333417e98dp-1"],
     ["-0x1.90733ea64b48ep+1", "0x1.1c1cbd92e8930p-5", "0x1.aa2b77c66d720p-5", "-0x1.4783fe81a0602p+1",
      "-0x1.af12310c02586p-1", "-0x1.434da636aa04cp+0"]),  # pi - 1e-9, scaled 2
    (["0x1.8000000000984p+0", "0x1.333333332f8a7p-2", "0x1.ccccccccc74f9p-2"],
     ["-0x1.0b1524fed0049p+1", "-0x1.ab5507fe190f6p-2", "-0x1.407fc5fe92cb8p-1", "0x1.f2f5842b3209ap+0",
      "0x1.8f2ad022896fap-2", "0x1.2b601c19e713bp-1"]),  # 1e-12, scaled 1.5
    (["0x1.000000018c6f4p-1", "0x1.999999868a67dp-4", "0x1.33333324e7cddp-3"],
     ["-0x1.11fe50745557fp-1", "-0x1.b663b3dac5fb3p-4", "-0x1.48cac6e4147c6p-3", "0x1.659c3663ee96dp+0",
      "0x1.1e1691e3c86aep-2", "0x1.ad21dad5aca04p-2"]),  # 1e-9, scaled 0.5
]


@pytest.mark.parametrize("r2, velocities", NEAR_THE_LINE)
def test_transfers_just_off_the_line_keep_their_bits(r2, velocities):
    r1, r2 = [1.0, 0.2, 0.3], [float.fromhex(x) for x in r2]
    solution = ox.LambertProblem(r1, r2, 1.0, 1.0, False, 0).solutions[0]
    assert [x.hex() for x in solution.departure_velocity + solution.arrival_velocity] == velocities
    v1, v2, status = ox.lambert_scan(np.array([r1]), np.array([r2]), np.ones(1), 1.0)
    assert status.tolist() == [0] and [x.hex() for x in [*v1[0], *v2[0]]] == velocities
