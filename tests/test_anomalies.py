"""Anomaly conversions of the elliptic and hyperbolic families, the two Kepler
solvers, and the batch forms."""

import math
import sys

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from support import EPS, bits

ELLIPTIC_TEXT = "invalid eccentricity: elliptic eccentricity must satisfy 0 <= e < 1"
HYPERBOLIC_TEXT = "invalid eccentricity: hyperbolic eccentricity must satisfy e > 1"
ASYMPTOTE_TEXT = "invalid true_anomaly: lies outside the physical hyperbolic asymptote"


def elliptic_eccentricities(rng, n):
    """Spread over [0, 1), with a third of the cases within 1e-12 of 1 and a
    third approaching 1 on a log scale."""
    k = n // 3
    return np.concatenate(
        [rng.uniform(0.0, 1.0, k), 1.0 - rng.uniform(0.0, 1e-12, k), 1.0 - 10 ** rng.uniform(-12, -1, n - 2 * k)]
    )


def hyperbolic_eccentricities(rng, n):
    return 1.0 + 10 ** rng.uniform(-2, 6, n)  # up to 1e6


def reduce(m):
    return math.atan2(math.sin(m), math.cos(m))


# --- elliptic solver ------------------------------------------------------------


def test_mean_eccentric_mean_round_trip():
    rng = np.random.default_rng(11)
    n = 3000
    for m, e in zip(rng.uniform(-30, 30, n).tolist(), elliptic_eccentricities(rng, n).tolist()):
        ea = ox.mean_to_eccentric_anomaly(m, e)
        assert -math.pi <= ea <= math.pi
        mr = reduce(m)
        assert abs(ox.eccentric_to_mean_anomaly(ea, e) - mr) <= 8 * EPS * (abs(mr) + 1), (m, e)


def test_kepler_equation_holds_at_the_solution():
    # The residual at the returned E, evaluated at 40 digits, is within the
    # solver's tolerance of (|M'| + 1) * 4 eps (a little more when the step
    # test stopped it).
    rng = np.random.default_rng(12)
    n = 600
    with mpmath.workdps(40):
        for m, e in zip(rng.uniform(-10, 10, n).tolist(), elliptic_eccentricities(rng, n).tolist()):
            ea = ox.mean_to_eccentric_anomaly(m, e)
            mr = reduce(m)
            residual = mpmath.mpf(ea) - mpmath.mpf(e) * mpmath.sin(mpmath.mpf(ea)) - mpmath.mpf(mr)
            assert abs(residual) <= 8 * EPS * (abs(mr) + 1), (m, e)
            assert abs(ox.elliptic_kepler_residual(ea, mr, e)) <= 8 * EPS * (abs(mr) + 1)


@pytest.mark.parametrize("turns", [-3, -1, 1, 5])
def test_mean_anomaly_is_reduced_before_solving(turns):
    rng = np.random.default_rng(13)
    for m, e in zip(rng.uniform(-3, 3, 50).tolist(), rng.uniform(0, 0.99, 50).tolist()):
        shifted = ox.mean_to_eccentric_anomaly(m + 2 * math.pi * turns, e)
        assert shifted == pytest.approx(ox.mean_to_eccentric_anomaly(m, e), abs=1e-13 * (1 + abs(turns)) / (1 - e))


def test_circular_orbit_returns_the_reduced_mean_anomaly():
    for m in (-7.0, -1.0, 0.0, 0.5, 3.0, 100.0):
        assert ox.mean_to_eccentric_anomaly(m, 0.0) == reduce(m)
        assert ox.mean_to_eccentric_anomaly(m, -0.0) == reduce(m)


def test_derivative_of_the_solution():
    # dE/dM = 1 / (1 - e cos E) and, by the area law,
    # dnu/dM = (1 + e cos nu)^2 / (1 - e^2)^(3/2).
    rng = np.random.default_rng(14)
    for m, e in zip(rng.uniform(-3.0, 3.0, 200).tolist(), rng.uniform(0, 0.9, 200).tolist()):
        h = 1e-6
        ea = ox.mean_to_eccentric_anomaly(m, e)
        de = (ox.mean_to_eccentric_anomaly(m + h, e) - ox.mean_to_eccentric_anomaly(m - h, e)) / (2 * h)
        assert de == pytest.approx(1 / (1 - e * math.cos(ea)), rel=1e-7)
        nu = ox.mean_to_true_anomaly(m, e)
        dnu = (ox.mean_to_true_anomaly(m + h, e) - ox.mean_to_true_anomaly(m - h, e)) / (2 * h)
        assert dnu == pytest.approx((1 + e * math.cos(nu)) ** 2 / (1 - e * e) ** 1.5, rel=1e-6)


def test_true_mean_true_round_trip():
    rng = np.random.default_rng(15)
    n = 3000
    nus = rng.uniform(-math.pi, math.pi, n).tolist()
    for nu, e in zip(nus, elliptic_eccentricities(rng, n).tolist()):
        m = ox.true_to_mean_anomaly(nu, e)
        back = ox.mean_to_true_anomaly(m, e)
        # Backward error: the anomaly returned is that of the same mean anomaly.
        assert abs(ox.true_to_mean_anomaly(back, e) - m) <= 8 * EPS * (abs(m) + 1), (nu, e)
        if e < 0.999:
            # Forward error, within the conditioning of M -> nu.
            cond = (1 + e * math.cos(nu)) ** 2 / (1 - e * e) ** 1.5
            assert abs(back - nu) <= 16 * EPS * (1 + cond * (abs(m) + 1)), (nu, e)


def test_eccentric_true_round_trip():
    rng = np.random.default_rng(16)
    for ea, e in zip(rng.uniform(-3.1, 3.1, 1000).tolist(), rng.uniform(0, 0.999, 1000).tolist()):
        nu = ox.eccentric_to_true_anomaly(ea, e)
        assert -math.pi <= nu <= math.pi
        assert ox.true_to_eccentric_anomaly(nu, e) == pytest.approx(ea, rel=8 * EPS / (1 - e) ** 0.5, abs=8 * EPS)


# --- accuracy of both solvers against 50-digit roots ---------------------------
# Anomalies from the smallest subnormal up, eccentricities from 0 to both
# sides of the parabola. Each root is that of the equation the double inputs
# define (the elliptic M reduced exactly), found by a bracketed Newton
# iteration in mpmath from a start of its own.

SOLVER_MEANS = [5e-324, 1e-310, 1e-200, 1e-20, 1e-16, 1e-12, 1e-9, 1e-4, 0.01, 0.3, 2.0, 3.1]
ELLIPTIC_SOLVER_ECCENTRICITIES = [0.0, 1e-8, 0.1, 0.5, 0.9, 0.99, 1 - 1e-9, 1 - 2**-52, 1 - 2**-53]
HYPERBOLIC_SOLVER_ECCENTRICITIES = [1 + 2**-52, 1 + 1e-9, 1.01, 1.5, 10.0, 1e10]
HYPERBOLIC_SOLVER_MEANS = SOLVER_MEANS + [100.0, 1e15, 1e300]


def newton_root(f, slope, x, lo, hi):
    """The root of an increasing f in [lo, hi] by Newton steps that fall back
    on bisection, to 50 digits."""
    with mpmath.workdps(60):
        for _ in range(2000):
            fx = f(x)
            if fx == 0:
                return x
            if fx > 0:
                hi = x
            else:
                lo = x
            nx = x - fx / slope(x)
            if not lo < nx < hi:
                nx = (lo + hi) / 2
            if abs(nx - x) <= abs(nx) * mpmath.mpf(10) ** -52:
                return nx
            x = nx
    raise AssertionError("the reference did not converge")


def elliptic_root(m, e):
    with mpmath.workdps(60):
        m, e = mpmath.mpf(m), mpmath.mpf(e)
        mr = mpmath.atan2(mpmath.sin(m), mpmath.cos(m))
        return newton_root(
            lambda x: x - e * mpmath.sin(x) - mr, lambda x: 1 - e * mpmath.cos(x), mr, -mpmath.pi, mpmath.pi
        )


def hyperbolic_root(m, e):
    with mpmath.workdps(60):
        m, e = mpmath.mpf(m), mpmath.mpf(e)
        hi = mpmath.asinh(m / (e - 1))  # e sinh H - H >= (e - 1) sinh H
        return newton_root(lambda x: e * mpmath.sinh(x) - x - m, lambda x: e * mpmath.cosh(x) - 1, hi, 0, hi)


def ulps_from(value, root):
    return float(abs(mpmath.mpf(value) - root) / math.ulp(float(root)))


SOLVER_CASES = [("elliptic", e) for e in ELLIPTIC_SOLVER_ECCENTRICITIES] + [
    ("hyperbolic", e) for e in HYPERBOLIC_SOLVER_ECCENTRICITIES
]
SOLVERS = {
    "elliptic": (ox.mean_to_eccentric_anomaly, ox.mean_to_eccentric_anomaly_batch, elliptic_root, SOLVER_MEANS),
    "hyperbolic": (ox.hyperbolic_mean_to_anomaly, ox.hyperbolic_mean_to_anomaly_batch, hyperbolic_root,
                   HYPERBOLIC_SOLVER_MEANS),
}


@pytest.mark.parametrize("family, e", SOLVER_CASES)
def test_solvers_within_a_few_ulps_of_the_root(family, e):
    # The residual test used to be absolute, (|M| + 1) 2^-50: below |M| of
    # about 1e-12 it accepted the starting value (1e-20 at e = 0.9 gave
    # 3.4e-20 for 1e-19; 1e-16 at e = 1.5 gave 6.7e-17 for 2e-16). Near
    # e = 1, where E - e sin E and e sinh H - H cancel, answers were
    # thousands of units in the last place off, and barely above e = 1 a
    # small M sent plain Newton beyond the double range, reported as an
    # overflow though the root is an ordinary number.
    solve, batch, reference, means = SOLVERS[family]
    for m in means:
        root = reference(m, e)
        x = solve(m, e)
        assert ulps_from(x, root) <= 4, (m, e, x, float(root))
        assert solve(-m, e) == -x
        assert batch([m, -m, m], e, workers=2) == [x, -x, x]


@pytest.mark.parametrize("e", [0.8, 0.999, 1 - 2**-52, 1 + 2**-52, 1.001, 1.2])
def test_mean_anomaly_near_a_parabola_keeps_its_digits(e):
    # E - e sin E and e sinh H - H cancel most of their digits for small
    # anomalies near e = 1 (at e = 1 - 2^-52 and E = 1e-8, half of M was
    # round-off); the propagation through elements starts from this M, so
    # the solver's own accuracy was lost there.
    forward = ox.eccentric_to_mean_anomaly if e < 1 else ox.hyperbolic_anomaly_to_mean
    with mpmath.workdps(50):
        big_e = mpmath.mpf(e)
        for x in [1e-300, 1e-12, 1e-8, 1e-4, 0.01, 0.3, 0.7, -0.5]:
            big_x = mpmath.mpf(x)
            exact = big_x - big_e * mpmath.sin(big_x) if e < 1 else big_e * mpmath.sinh(big_x) - big_x
            assert ulps_from(forward(x, e), exact) <= 4, (x, forward(x, e), float(exact))


@pytest.mark.parametrize(
    "state",
    [[1.0, 0.0, 0.0, 0.0, 1.1, 0.1], [1.0, 0.0, 0.0, 0.0, 1.5, 0.3], [1.0, 0.0, 0.0, 0.0, 1.3, 0.3]],
    ids=["ellipse", "hyperbola", "eccentric_ellipse"],
)
@pytest.mark.parametrize("dt", [1e-20, 1e-14, 1e-10])
def test_keplerian_propagation_over_tiny_times(state, dt):
    # From periapsis on the x axis, y and z grow as v dt (1 - dt^2 / 6 + ...):
    # at these times v dt itself, to rounding. The propagation's mean
    # anomaly is that tiny, and its solver's starting guess came back.
    out = ox.propagate_keplerian(state, dt, 1.0)
    for j in (1, 2):
        expected = state[3 + j] * dt
        assert abs(out[j] - expected) <= 8 * EPS * abs(expected), (j, out[j], expected)


# --- hyperbolic solver and conversions ----------------------------------------


def test_hyperbolic_anomaly_mean_anomaly_round_trip():
    rng = np.random.default_rng(21)
    n = 3000
    for h, e in zip(rng.uniform(-20, 20, n).tolist(), hyperbolic_eccentricities(rng, n).tolist()):
        m = ox.hyperbolic_anomaly_to_mean(h, e)
        back = ox.hyperbolic_mean_to_anomaly(m, e)
        assert abs(ox.hyperbolic_kepler_residual(back, m, e)) <= 8 * EPS * (abs(m) + 1), (h, e)
        slope = e * math.cosh(h) - 1  # dM/dH
        assert abs(back - h) <= 4 * EPS * (abs(h) + 1 + (abs(m) + 1) / slope), (h, e)


def barely_hyperbolic_cases():
    """Eccentricities just above 1 with mean anomalies over many scales: plain
    Newton from asinh(M/e) starts far below the root there and wanders."""
    rng = np.random.default_rng(17)
    excess = np.concatenate([[2.0**-52, 1e-12], 10.0 ** rng.uniform(-9, -3, 40)])
    means = 10.0 ** rng.uniform(-8, 3, excess.size) * rng.choice([-1.0, 1.0], excess.size)
    return list(zip(means.tolist(), (1.0 + excess).tolist()))


@pytest.mark.parametrize("m, e", barely_hyperbolic_cases())
def test_barely_hyperbolic_mean_anomaly_is_solved(m, e):
    # Either a root of Kepler's equation or, where a Newton iterate leaves the
    # double range, the overflow; never a convergence failure.
    try:
        h = ox.hyperbolic_mean_to_anomaly(m, e)
    except OverflowError as error:
        assert str(error) == "floating-point overflow in hyperbolic_mean_to_anomaly"
        return
    mpmath.mp.dps = 50
    big_e, big_m = mpmath.mpf(e), mpmath.mpf(m)
    root = mpmath.mpf(h)
    for _ in range(6):
        root -= (big_e * mpmath.sinh(root) - root - big_m) / (big_e * mpmath.cosh(root) - 1)
    # Backward error: a few units in the last place of the equation's terms.
    slope = big_e * mpmath.cosh(root) - 1
    assert abs(mpmath.mpf(h) - root) * slope <= 8 * 2.0**-52 * (abs(m) + abs(h) + 1)
    assert ox.hyperbolic_mean_to_anomaly(-m, e) == -h
    assert ox.hyperbolic_mean_to_true(m, e) == ox.hyperbolic_anomaly_to_true(h, e)
    assert ox.hyperbolic_mean_to_anomaly_batch([m, -m], e, workers=2) == [h, -h]


def test_barely_hyperbolic_solved_where_newton_wanders():
    # Plain Newton reaches its iteration cap on most of these; all are solved.
    solved = 0
    for m, e in barely_hyperbolic_cases():
        try:
            ox.hyperbolic_mean_to_anomaly(m, e)
            solved += 1
        except OverflowError:
            pass
    assert solved >= 37


def test_true_hyperbolic_mean_true_round_trip():
    rng = np.random.default_rng(22)
    n = 3000
    es = hyperbolic_eccentricities(rng, n).tolist()
    for frac, e in zip(rng.uniform(-0.999, 0.999, n).tolist(), es):
        nu = frac * math.acos(-1 / e)
        m = ox.true_to_hyperbolic_mean(nu, e)
        back = ox.hyperbolic_mean_to_true(m, e)
        assert abs(back) <= math.acos(-1 / e) * (1 + 4 * EPS)
        # dnu/dM = (1 + e cos nu)^2 / (e^2 - 1)^(3/2), the hyperbolic area law
        cond = (1 + e * math.cos(nu)) ** 2 / (e * e - 1) ** 1.5
        assert abs(back - nu) <= 64 * EPS * (1 + abs(nu) + cond * (abs(m) + 1)), (nu, e)


def test_true_to_hyperbolic_anomaly_against_high_precision():
    rng = np.random.default_rng(23)
    with mpmath.workdps(40):
        for frac, e in zip(rng.uniform(-0.99, 0.99, 500).tolist(), hyperbolic_eccentricities(rng, 500).tolist()):
            nu = frac * math.acos(-1 / e)
            t = mpmath.sqrt((mpmath.mpf(e) - 1) / (mpmath.mpf(e) + 1)) * mpmath.tan(mpmath.mpf(nu) / 2)
            expected = 2 * mpmath.atanh(t)
            # a few ulps in t, amplified by d(2 atanh t)/dt = 2 / (1 - t^2)
            tol = 8 * EPS * (abs(float(t)) * 2 / (1 - float(t) ** 2) + abs(float(expected)))
            assert abs(ox.true_to_hyperbolic_anomaly(nu, e) - float(expected)) <= tol, (nu, e)


def test_hyperbolic_solver_derivative():
    rng = np.random.default_rng(24)
    for m, e in zip(rng.uniform(-50, 50, 200).tolist(), (1 + rng.uniform(0.1, 5, 200)).tolist()):
        h = 1e-6 * max(1, abs(m))
        hh = ox.hyperbolic_mean_to_anomaly(m, e)
        dh = (ox.hyperbolic_mean_to_anomaly(m + h, e) - ox.hyperbolic_mean_to_anomaly(m - h, e)) / (2 * h)
        assert dh == pytest.approx(1 / (e * math.cosh(hh) - 1), rel=1e-6)


def test_gudermannian_anomaly_is_the_gudermannian_of_h():
    # tan(lambda / 2) = tanh(H / 2), so both routes give the same true anomaly.
    rng = np.random.default_rng(25)
    for h, e in zip(rng.uniform(-6, 6, 500).tolist(), hyperbolic_eccentricities(rng, 500).tolist()):
        lam = 2 * math.atan(math.tanh(h / 2))
        nu = ox.hyperbolic_anomaly_to_true(h, e)
        assert ox.gudermannian_to_true_anomaly(lam, e) == pytest.approx(nu, abs=8 * EPS * (1 + math.sqrt(e)))
        assert ox.true_to_gudermannian_anomaly(nu, e) == pytest.approx(lam, abs=1e-9 * math.cosh(h))


def test_gudermannian_true_round_trip():
    rng = np.random.default_rng(26)
    for nu, e in zip(rng.uniform(-3.1, 3.1, 500).tolist(), (1 + rng.uniform(0.01, 10, 500)).tolist()):
        lam = ox.true_to_gudermannian_anomaly(nu, e)
        assert -math.pi <= lam <= math.pi
        assert ox.gudermannian_to_true_anomaly(lam, e) == pytest.approx(nu, abs=1e-12 * (1 + e))


@pytest.mark.parametrize("e", [1.0 + 1e-9, 1.5, 2.0, 30.0, 1e6])
def test_true_anomaly_saturates_at_the_asymptote(e):
    with mpmath.workdps(40):
        nu_inf = float(mpmath.acos(-1 / mpmath.mpf(e)))
    assert ox.hyperbolic_anomaly_to_true(80.0, e) == pytest.approx(nu_inf, abs=4 * EPS)
    assert ox.hyperbolic_anomaly_to_true(-80.0, e) == pytest.approx(-nu_inf, abs=4 * EPS)
    assert math.isfinite(ox.true_to_hyperbolic_anomaly(nu_inf * (1 - 1e-6), e))
    with pytest.raises(ValueError, match=f"^{ASYMPTOTE_TEXT}$"):
        ox.true_to_hyperbolic_anomaly(nu_inf * (1 + 1e-6), e)
    # the test is on tan(nu / 2): a whole turn later is the same direction
    with pytest.raises(ValueError, match=f"^{ASYMPTOTE_TEXT}$"):
        ox.true_to_hyperbolic_anomaly(nu_inf * (1 + 1e-6) + 2 * math.pi, e)


# --- published values ----------------------------------------------------------


@pytest.mark.parametrize(
    "fn, args, expected",
    [
        (ox.mean_to_eccentric_anomaly, (1.0, 0.5), 1.498701133517848),
        (ox.mean_to_eccentric_anomaly, (7.0, 0.1), 0.787687033102874),
        (ox.mean_to_eccentric_anomaly, (math.pi, 0.9), math.pi),
        (ox.mean_to_eccentric_anomaly, (-math.pi, 0.9), -math.pi),
        (ox.mean_to_true_anomaly, (1.0, 0.5), 2.030806214849156),
        (ox.true_to_mean_anomaly, (4.0, 0.3), -1.756877407157955),
        (ox.eccentric_to_mean_anomaly, (10.0, 0.5), 10.272010555444686),
        (ox.hyperbolic_mean_to_anomaly, (1.0, 2.0), 0.814096796302133),
        (ox.hyperbolic_mean_to_anomaly, (0.0, 2.0), 0.0),
        (ox.true_to_hyperbolic_anomaly, (2.0, 2.0), 2.935733885291637),
        (ox.true_to_gudermannian_anomaly, (2.2, 2.0), 1.696527526421221),
        (ox.hyperbolic_anomaly_to_true, (50.0, 2.0), 2.0943951023931953),
    ],
)
def test_published_values(fn, args, expected):
    assert fn(*args) == pytest.approx(expected, abs=8 * EPS * max(1.0, abs(expected)))


def test_exact_results():
    assert ox.mean_to_eccentric_anomaly(math.pi, 0.9) == math.pi
    assert ox.mean_to_eccentric_anomaly(-math.pi, 0.9) == -math.pi
    assert ox.hyperbolic_mean_to_anomaly(0.0, 2.0) == 0.0
    assert ox.eccentric_to_true_anomaly(0.5 + 2 * math.pi, 0.5) == pytest.approx(
        ox.eccentric_to_true_anomaly(0.5, 0.5), abs=8 * EPS
    )


# --- errors --------------------------------------------------------------------

ELLIPTIC_FUNCTIONS = [
    (ox.eccentric_to_mean_anomaly, "eccentric_anomaly"),
    (ox.eccentric_to_true_anomaly, "eccentric_anomaly"),
    (ox.true_to_eccentric_anomaly, "true_anomaly"),
    (ox.mean_to_eccentric_anomaly, "mean_anomaly"),
    (ox.mean_to_true_anomaly, "mean_anomaly"),
    (ox.true_to_mean_anomaly, "true_anomaly"),
]
HYPERBOLIC_FUNCTIONS = [
    (ox.hyperbolic_anomaly_to_mean, "hyperbolic_anomaly"),
    (ox.hyperbolic_anomaly_to_true, "hyperbolic_anomaly"),
    (ox.true_to_hyperbolic_anomaly, "true_anomaly"),
    (ox.hyperbolic_mean_to_anomaly, "mean_anomaly"),
    (ox.hyperbolic_mean_to_true, "mean_anomaly"),
    (ox.true_to_hyperbolic_mean, "true_anomaly"),
    (ox.gudermannian_to_true_anomaly, "gudermannian_anomaly"),
    (ox.true_to_gudermannian_anomaly, "true_anomaly"),
]


@pytest.mark.parametrize("fn, name", ELLIPTIC_FUNCTIONS + HYPERBOLIC_FUNCTIONS)
def test_validation_order(fn, name):
    elliptic = (fn, name) in ELLIPTIC_FUNCTIONS
    family_text = ELLIPTIC_TEXT if elliptic else HYPERBOLIC_TEXT
    wrong_e = 2.0 if elliptic else 0.5
    # the anomaly is checked first, then the eccentricity's finiteness, then its range
    for bad in (math.nan, math.inf, -math.inf):
        with pytest.raises(ValueError, match=f"^{name} must be finite$"):
            fn(bad, wrong_e)
    with pytest.raises(ValueError, match="^eccentricity must be finite$"):
        fn(0.1, math.nan)
    for e in (1.0, wrong_e, -1.0):
        with pytest.raises(ValueError, match=f"^{family_text}$"):
            fn(0.1, e)
    if elliptic:
        fn(0.1, -0.0)
    else:
        fn(0.1, math.nextafter(1.0, 2.0))
    # argument conversion comes before every check
    with pytest.raises(TypeError) as info:
        fn("0.1", math.nan)
    assert f"while processing '{name}'" in info.value.__notes__
    assert fn(**{name: 0, "eccentricity": 3 if not elliptic else 0}) == pytest.approx(0.0, abs=1e-300)


@pytest.mark.parametrize(
    "call, exc, text",
    [
        (lambda: ox.hyperbolic_anomaly_to_mean(1000.0, 2.0), OverflowError, "floating-point overflow in hyperbolic_anomaly_to_mean"),
        (lambda: ox.true_to_hyperbolic_mean(3.0, 2.0), ValueError, ASYMPTOTE_TEXT),
        (lambda: ox.true_to_hyperbolic_anomaly(2.2, 2.0), ValueError, ASYMPTOTE_TEXT),
        (lambda: ox.mean_to_true_anomaly("x", 0.5), TypeError, None),
    ],
)
def test_operation_errors(call, exc, text):
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text


# --- batch forms ---------------------------------------------------------------


def valid_inputs(rng, fn):
    n = 500
    name = fn.__name__
    if fn in [f for f, _ in ELLIPTIC_FUNCTIONS]:
        return rng.uniform(-10, 10, n), 0.7
    e = 1.7
    if name.startswith("true_to_hyperbolic"):
        return rng.uniform(-0.99, 0.99, n) * math.acos(-1 / e), e
    if name.startswith("hyperbolic_mean"):
        return rng.uniform(-100, 100, n), e
    return rng.uniform(-5, 5, n), e


@pytest.mark.parametrize("fn", [f for f, _ in ELLIPTIC_FUNCTIONS + HYPERBOLIC_FUNCTIONS], ids=lambda f: f.__name__)
def test_batch_equals_scalar_bit_for_bit(fn):
    batch = getattr(ox, fn.__name__ + "_batch")
    values, e = valid_inputs(np.random.default_rng(31), fn)
    expected = np.array([fn(v, e) for v in values.tolist()])
    for workers in (0, 1, 3):
        got = batch(values, e, workers=workers)
        assert isinstance(got, list)
        assert np.array_equal(bits(got), bits(expected))
    assert batch(tuple(values[:3].tolist()), eccentricity=e) == expected[:3].tolist()


@pytest.mark.parametrize("workers", [0, 1, 8])
def test_batch_errors_come_from_the_lowest_failing_case(workers):
    with pytest.raises(ValueError, match=f"^{ELLIPTIC_TEXT}$"):
        ox.mean_to_eccentric_anomaly_batch([0.5, 1.0, 2.0], 1.5, workers)
    with pytest.raises(ValueError, match="^mean_anomaly must be finite$"):
        ox.mean_to_eccentric_anomaly_batch([math.nan, 1.0], 1.5, workers)
    with pytest.raises(ValueError, match=f"^{ASYMPTOTE_TEXT}$"):
        ox.true_to_hyperbolic_anomaly_batch([0.5, 3.0, 2.5], 2.0, workers)
    values = [0.1] * 1000 + [1000.0] + [math.nan] * 10
    with pytest.raises(OverflowError, match="hyperbolic_anomaly_to_mean$"):
        ox.hyperbolic_anomaly_to_mean_batch(values, 2.0, workers=workers)


def test_batch_arguments():
    assert ox.mean_to_true_anomaly_batch([1.0], 0.5) == [ox.mean_to_true_anomaly(1.0, 0.5)]
    assert ox.mean_to_true_anomaly_batch([], 5.0) == []
    assert ox.hyperbolic_mean_to_anomaly_batch([], math.nan, workers=3) == []
    for values in ([], [0.1]):
        with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
            ox.eccentric_to_true_anomaly_batch(values, 0.5, workers=1025)
    with pytest.raises(TypeError) as info:
        ox.mean_to_true_anomaly_batch("abc", 0.5)
    assert "while processing 'values'" in info.value.__notes__
    with pytest.raises(TypeError) as info:
        ox.mean_to_true_anomaly_batch([1.0], "abc")
    assert "while processing 'eccentricity'" in info.value.__notes__


# Long batches on a pool have their list of floats built by the calling thread
# while the cases still run; neither the values nor the reported error may
# show it. The count is odd: the cases go in pairs, and a run in which the
# calling thread has taken every pair before the pool is done must not put a
# case past the last. Several runs, since that depends on timing.
@pytest.mark.parametrize("workers", [0, 2, 8])
def test_long_batches_match_one_worker_and_the_scalar(workers):
    values = np.random.default_rng(9).uniform(-10, 10, 150_001)
    expected = [ox.mean_to_eccentric_anomaly(v, 0.95) for v in values.tolist()]
    for _ in range(8):
        got = ox.mean_to_eccentric_anomaly_batch(values, 0.95, workers=workers)
        assert np.array_equal(bits(got), bits(expected))
    assert all(type(x) is float for x in got)
    counts = [sys.getrefcount(got), sys.getrefcount(got[0]), sys.getrefcount(got[-1])]
    assert counts == [2, 2, 2]  # the list's reference, and the argument's


@pytest.mark.parametrize("workers", [0, 2, 8])
@pytest.mark.parametrize("first, second", [(100_000, 190_000), (199_999, 0), (5, 150_000)])
def test_long_batches_report_the_lowest_failing_case(workers, first, second):
    overflow = (OverflowError, "^floating-point overflow in hyperbolic_anomaly_to_mean$")
    non_finite = (ValueError, "^hyperbolic_anomaly must be finite$")
    for kinds in [(1000.0, math.nan), (math.inf, -1000.0)]:
        values = np.linspace(-5, 5, 200_000)
        values[first], values[second] = kinds
        exc, text = overflow if abs(values[min(first, second)]) == 1000.0 else non_finite
        with pytest.raises(exc, match=text):
            ox.hyperbolic_anomaly_to_mean_batch(values, 2.0, workers=workers)


def test_other_threads_run_while_a_long_batch_computes():
    import threading

    values = np.random.default_rng(3).uniform(-3, 3, 1_000_000)
    done = threading.Event()
    thread = threading.Thread(target=lambda: (ox.mean_to_eccentric_anomaly_batch(values, 0.9, workers=2), done.set()))
    ticks = 0
    thread.start()
    while not done.is_set():
        ticks += 1
    thread.join()
    assert ticks > 1000


@pytest.mark.parametrize("batch", [ox.mean_to_eccentric_anomaly_batch, ox.mean_to_true_anomaly_batch])
@pytest.mark.parametrize("n", [1, 2, 3, 6, 7])
def test_solver_batches_taking_cases_in_pairs(batch, n):
    # The elliptic solver's batches solve two cases side by side: any count,
    # and a bad case in either place of a pair, behave as case by case.
    scalar = getattr(ox, batch.__name__.removesuffix("_batch"))
    values = np.random.default_rng(n).uniform(-7, 7, n).tolist()
    for workers in (1, 0):
        assert batch(values, 0.9, workers=workers) == [scalar(v, 0.9) for v in values]
        for bad in range(n):
            with pytest.raises(ValueError, match="^mean_anomaly must be finite$"):
                batch(values[:bad] + [math.inf] + values[bad + 1:], 0.9, workers=workers)
