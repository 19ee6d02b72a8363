"""Kepler's equation as residual, first and second derivative: elliptic,
hyperbolic, anomaly-difference and universal-variable forms."""

import math

import mpmath
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _orvex_native as ox

ELLIPTIC_TEXT = "invalid eccentricity: elliptic eccentricity must satisfy 0 <= e < 1"
HYPERBOLIC_TEXT = "invalid eccentricity: hyperbolic eccentricity must satisfy e > 1"


def central_difference(f, x, h):
    return (f(x + h) - f(x - h)) / (2.0 * h)


# --- derivatives against central differences -------------------------------


def elliptic_family(rng):
    e = rng.uniform(0.0, 0.99)
    m = rng.uniform(-5, 5)
    return (
        lambda x: ox.elliptic_kepler_residual(x, m, e),
        lambda x: ox.elliptic_kepler_derivative(x, e),
        lambda x: ox.elliptic_kepler_second_derivative(x, e),
        rng.uniform(-7, 7),
    )


def hyperbolic_family(rng):
    e = 1.0 + 10 ** rng.uniform(-2, 3)
    m = rng.uniform(-50, 50)
    return (
        lambda x: ox.hyperbolic_kepler_residual(x, m, e),
        lambda x: ox.hyperbolic_kepler_derivative(x, e),
        lambda x: ox.hyperbolic_kepler_second_derivative(x, e),
        rng.uniform(-4, 4),
    )


def elliptic_difference_family(rng):
    dm, s0, a, r0 = rng.uniform(-3, 3), rng.uniform(-2, 2), rng.uniform(0.5, 4), rng.uniform(0.2, 5)
    sa = math.sqrt(a)
    return (
        lambda x: ox.elliptic_difference_residual(x, dm, s0, sa, a, r0),
        lambda x: ox.elliptic_difference_derivative(x, s0, sa, a, r0),
        lambda x: ox.elliptic_difference_second_derivative(x, s0, sa, a, r0),
        rng.uniform(-7, 7),
    )


def hyperbolic_difference_family(rng):
    dm, s0, a, r0 = rng.uniform(-3, 3), rng.uniform(-2, 2), -rng.uniform(0.5, 4), rng.uniform(0.2, 5)
    sa = math.sqrt(-a)
    return (
        lambda x: ox.hyperbolic_difference_residual(x, dm, s0, sa, a, r0),
        lambda x: ox.hyperbolic_difference_derivative(x, s0, sa, a, r0),
        lambda x: ox.hyperbolic_difference_second_derivative(x, s0, sa, a, r0),
        rng.uniform(-4, 4),
    )


def universal_family(alpha_range):
    def make(rng):
        r0, vr0, mu, dt = rng.uniform(0.5, 3), rng.uniform(-1, 1), rng.uniform(0.5, 2), rng.uniform(-5, 5)
        alpha = rng.uniform(*alpha_range)
        return (
            lambda x: ox.universal_kepler_residual(x, dt, r0, vr0, alpha, mu),
            lambda x: ox.universal_kepler_derivative(x, r0, vr0, alpha, mu),
            lambda x: ox.universal_kepler_second_derivative(x, r0, vr0, alpha, mu),
            rng.uniform(-3, 3),
        )

    return make


FAMILIES = {
    "elliptic": elliptic_family,
    "hyperbolic": hyperbolic_family,
    "elliptic_difference": elliptic_difference_family,
    "hyperbolic_difference": hyperbolic_difference_family,
    "universal_ellipse": universal_family((0.1, 2.0)),
    "universal_parabola": universal_family((0.0, 0.0)),
    "universal_hyperbola": universal_family((-2.0, -0.1)),
    # psi crosses the series/closed-form switch of the Stumpff functions
    "universal_small_psi": universal_family((-0.2, 0.2)),
}


@pytest.mark.parametrize("seed, family", list(enumerate(FAMILIES.values())), ids=list(FAMILIES))
def test_derivatives_match_central_differences(seed, family):
    rng = np.random.default_rng(seed)
    for _ in range(60):
        f, df, d2f, x = family(rng)
        h = 1e-5 * max(1.0, abs(x))
        assert df(x) == pytest.approx(central_difference(f, x, h), rel=1e-7, abs=1e-7 * (1 + abs(f(x))))
        assert d2f(x) == pytest.approx(central_difference(df, x, h), rel=1e-7, abs=1e-7 * (1 + abs(df(x))))


# --- the forms agree with one another --------------------------------------


def test_elliptic_difference_form_is_kepler_equation_between_two_points():
    # For an ellipse sigma0/sqrt(a) = e sin E0 and 1 - r0/a = e cos E0, so the
    # difference residual equals the plain residual at E0 + dE, M0 + dM.
    rng = np.random.default_rng(3)
    for _ in range(300):
        e, a, e0 = rng.uniform(0, 0.95), rng.uniform(0.3, 5), rng.uniform(-math.pi, math.pi)
        de, dm = rng.uniform(-6, 6), rng.uniform(-6, 6)
        sa = math.sqrt(a)
        r0 = a * (1 - e * math.cos(e0))
        sigma0 = e * math.sin(e0) * sa
        m0 = e0 - e * math.sin(e0)
        got = ox.elliptic_difference_residual(de, dm, sigma0, sa, a, r0)
        expected = ox.elliptic_kepler_residual(e0 + de, m0 + dm, e)
        assert got == pytest.approx(expected, abs=1e-13 * (1 + abs(de) + abs(dm)))


def test_hyperbolic_difference_form_is_kepler_equation_between_two_points():
    rng = np.random.default_rng(4)
    for _ in range(300):
        e, a, h0 = 1 + rng.uniform(0.01, 5), -rng.uniform(0.3, 5), rng.uniform(-3, 3)
        dh, dm = rng.uniform(-3, 3), rng.uniform(-6, 6)
        sa = math.sqrt(-a)
        r0 = a * (1 - e * math.cosh(h0))
        sigma0 = e * math.sinh(h0) * sa
        m0 = e * math.sinh(h0) - h0
        got = ox.hyperbolic_difference_residual(dh, dm, sigma0, sa, a, r0)
        expected = ox.hyperbolic_kepler_residual(h0 + dh, m0 + dm, e)
        assert got == pytest.approx(expected, abs=1e-12 * (1 + abs(m0) + e * math.cosh(h0 + dh)))


@pytest.mark.parametrize("conic", ["ellipse", "hyperbola"])
def test_universal_form_agrees_with_difference_form(conic):
    # With ds = sqrt(|a|) dE (or dH) and sqrt(mu) dt = |a|^(3/2) dM, the
    # universal residual is |a|^(3/2) times the difference residual.
    rng = np.random.default_rng(5 if conic == "ellipse" else 6)
    for _ in range(300):
        mu, r0, sigma0 = rng.uniform(0.5, 3), rng.uniform(0.3, 3), rng.uniform(-1, 1)
        if conic == "ellipse":
            a = r0 * rng.uniform(0.6, 3)
            dx = rng.uniform(-6, 6)
            diff = ox.elliptic_difference_residual
        else:
            a = -rng.uniform(0.3, 5)
            dx = rng.uniform(-3, 3)
            diff = ox.hyperbolic_difference_residual
        sa = math.sqrt(abs(a))
        dm = rng.uniform(-4, 4)
        vr0 = sigma0 * math.sqrt(mu) / r0
        dt = abs(a) ** 1.5 * dm / math.sqrt(mu)
        got = ox.universal_kepler_residual(sa * dx, dt, r0, vr0, 1.0 / a, mu)
        expected = abs(a) ** 1.5 * diff(dx, dm, sigma0, sa, a, r0)
        scale = abs(a) ** 1.5 * (1 + abs(dm) + abs(dx)) * (math.cosh(dx) if a < 0 else 1)
        assert got == pytest.approx(expected, abs=1e-12 * scale)


def test_parabola_is_a_cubic():
    rng = np.random.default_rng(8)
    for _ in range(100):
        ds, dt, r0, vr0, mu = rng.uniform(-3, 3), rng.uniform(-5, 5), rng.uniform(0.1, 3), rng.uniform(-1, 1), rng.uniform(0.1, 4)
        sigma = r0 * vr0 / math.sqrt(mu)
        cubic = r0 * ds + ds**3 / 6 + sigma * ds**2 / 2 - math.sqrt(mu) * dt
        assert ox.universal_kepler_residual(ds, dt, r0, vr0, 0.0, mu) == pytest.approx(cubic, abs=1e-13 * (1 + abs(cubic) + abs(ds) ** 3))
        assert ox.universal_kepler_derivative(ds, r0, vr0, 0, mu) == pytest.approx(r0 + ds**2 / 2 + sigma * ds, rel=1e-14, abs=1e-14)


# --- exact values -------------------------------------------------------------


def test_published_values():
    assert ox.elliptic_kepler_residual(0, 0, 0) == 0.0
    assert ox.elliptic_kepler_residual(1, 0.5, 0.5) == pytest.approx(0.0792645075960518, abs=1e-15)
    assert ox.elliptic_kepler_derivative(0, 0.9) == 0.09999999999999998


def test_order_of_operations_is_the_documented_one():
    # The residuals are evaluated with one fixed grouping, so the same
    # grouping written here in Python (same libm) reproduces every bit.
    rng = np.random.default_rng(9)
    for _ in range(200):
        x, m, e = rng.uniform(-7, 7), rng.uniform(-7, 7), rng.uniform(0, 0.99)
        assert ox.elliptic_kepler_residual(x, m, e) == (x - math.sin(x) * e) - m
        assert ox.elliptic_kepler_derivative(x, e) == 1 - math.cos(x) * e
        eh = 1 + rng.uniform(0.01, 10)
        h = rng.uniform(-5, 5)
        assert ox.hyperbolic_kepler_residual(h, m, eh) == (eh * math.sinh(h) - h) - m
        assert ox.hyperbolic_kepler_derivative(h, eh) == eh * math.cosh(h) + (-1)
        s0, sa, a, r0 = rng.uniform(-2, 2), rng.uniform(0.5, 2), rng.uniform(-3, 3) or 1.0, rng.uniform(0.1, 3)
        k, q = s0 / sa, 1 - r0 / a
        assert ox.elliptic_difference_residual(x, m, s0, sa, a, r0) == ((x - m) + (1 - math.cos(x)) * k) - math.sin(x) * q
        assert ox.elliptic_difference_derivative(x, s0, sa, a, r0) == (math.sin(x) * k + 1) - math.cos(x) * q
        assert ox.hyperbolic_difference_residual(h, m, s0, sa, a, r0) == q * math.sinh(h) + ((-m - h) + k * (math.cosh(h) + (-1)))
        assert ox.hyperbolic_difference_derivative(h, s0, sa, a, r0) == (k * math.sinh(h) + (-1)) + q * math.cosh(h)


KEPLER_FORMS = [
    # residual through the module, the same through mpmath, the magnitudes of its terms
    (lambda x, m, e: ox.elliptic_kepler_residual(x, m, e),
     lambda x, m, e: (x - mpmath.sin(x) * e) - m,
     lambda x, m, e: abs(x) + abs(e * math.sin(x)) + abs(m), (0.0, 0.999)),
    (lambda x, m, e: ox.elliptic_kepler_derivative(x, e),
     lambda x, m, e: 1 - mpmath.cos(x) * e,
     lambda x, m, e: 1 + abs(e * math.cos(x)), (0.0, 0.999)),
    (lambda x, m, e: ox.hyperbolic_kepler_residual(x, m, e),
     lambda x, m, e: (e * mpmath.sinh(x) - x) - m,
     lambda x, m, e: abs(e * math.sinh(x)) + abs(x) + abs(m), (1.001, 50.0)),
    (lambda x, m, e: ox.hyperbolic_kepler_derivative(x, e),
     lambda x, m, e: e * mpmath.cosh(x) - 1,
     lambda x, m, e: e * math.cosh(x) + 1, (1.001, 50.0)),
]


@pytest.mark.parametrize("form", range(len(KEPLER_FORMS)))
@settings(max_examples=200, deadline=None)
@given(x=st.floats(-20.0, 20.0), m=st.floats(-50.0, 50.0), u=st.floats(0.0, 1.0))
def test_kepler_forms_agree_with_exact_arithmetic(form, x, m, u):
    # Against 60-digit evaluation: a few roundings of the terms' size apart.
    native, exact, size, (lo, hi) = KEPLER_FORMS[form]
    e = lo + (hi - lo) * u
    with mpmath.workdps(60):
        truth = float(exact(mpmath.mpf(x), mpmath.mpf(m), mpmath.mpf(e)))
    assert abs(native(x, m, e) - truth) <= 8 * 2.0**-52 * size(x, m, e)


@pytest.mark.parametrize("dx, form", [(0.0, "elliptic"), (0.0, "hyperbolic")])
def test_difference_forms_at_zero_anomaly_change(dx, form):
    dm, s0, sa, a, r0 = 0.3, 0.2, 2.0, 4.0, 3.0
    k, q = s0 / sa, 1 - r0 / a
    residual = getattr(ox, f"{form}_difference_residual")
    derivative = getattr(ox, f"{form}_difference_derivative")
    second = getattr(ox, f"{form}_difference_second_derivative")
    assert residual(dx, dm, s0, sa, a, r0) == -dm
    assert derivative(dx, s0, sa, a, r0) == (1 - q if form == "elliptic" else q - 1)
    assert second(dx, s0, sa, a, r0) == k


def test_universal_form_at_zero_universal_anomaly():
    dt, r0, vr0, alpha, mu = 2.0, 3.0, 0.5, 0.1, 4.0
    assert ox.universal_kepler_residual(0.0, dt, r0, vr0, alpha, mu) == -math.sqrt(mu) * dt
    assert ox.universal_kepler_derivative(0.0, r0, vr0, alpha, mu) == r0
    assert ox.universal_kepler_second_derivative(0.0, r0, vr0, alpha, mu) == r0 * vr0 / math.sqrt(mu)


def test_inconsistent_difference_inputs_are_evaluated_as_given():
    assert math.isfinite(ox.elliptic_difference_residual(0.5, 0.3, 0.2, 2.0, -4.0, 3.0))
    assert math.isfinite(ox.hyperbolic_difference_derivative(0.5, 0.2, 7.0, 4.0, 3.0))


# --- eccentricity ranges and errors --------------------------------------------

ELLIPTIC = [
    lambda x, e: ox.elliptic_kepler_residual(x, 0.0, e),
    ox.elliptic_kepler_derivative,
    ox.elliptic_kepler_second_derivative,
]
HYPERBOLIC = [
    lambda x, e: ox.hyperbolic_kepler_residual(x, 0.0, e),
    ox.hyperbolic_kepler_derivative,
    ox.hyperbolic_kepler_second_derivative,
]


@pytest.mark.parametrize("fn", ELLIPTIC)
def test_elliptic_eccentricity_range(fn):
    for e in (0.0, -0.0, math.nextafter(1.0, 0.0)):
        fn(0.3, e)
    for e in (1.0, -1e-300, 2.0):
        with pytest.raises(ValueError, match=f"^{ELLIPTIC_TEXT}$"):
            fn(0.3, e)
    # finiteness of the anomaly comes before the range
    with pytest.raises(ValueError, match="^eccentric_anomaly must be finite$"):
        fn(math.nan, 2.0)


@pytest.mark.parametrize("fn", HYPERBOLIC)
def test_hyperbolic_eccentricity_range(fn):
    fn(0.3, math.nextafter(1.0, 2.0))
    for e in (1.0, 0.5, -2.0):
        with pytest.raises(ValueError, match=f"^{HYPERBOLIC_TEXT}$"):
            fn(0.3, e)
    with pytest.raises(ValueError, match="^hyperbolic_anomaly must be finite$"):
        fn(math.inf, 0.5)
    with pytest.raises(ValueError, match="^eccentricity must be finite$"):
        fn(0.3, math.nan)


@pytest.mark.parametrize(
    "call, exc, text",
    [
        (lambda: ox.elliptic_kepler_residual(0.0, math.nan, 0.1), ValueError, "mean_anomaly must be finite"),
        (lambda: ox.hyperbolic_kepler_residual(800.0, 0.0, 2.0), OverflowError, "floating-point overflow in hyperbolic_kepler_residual"),
        (lambda: ox.hyperbolic_kepler_residual(710.0, 0.0, 2.0), OverflowError, "floating-point overflow in hyperbolic_kepler_residual"),
        (lambda: ox.hyperbolic_kepler_derivative(800.0, 2.0), OverflowError, "floating-point overflow in hyperbolic_kepler_derivative"),
        (lambda: ox.hyperbolic_kepler_second_derivative(-800.0, 2.0), OverflowError, "floating-point overflow in hyperbolic_kepler_second_derivative"),
        (lambda: ox.elliptic_kepler_residual(1e308, -1e308, 0.5), OverflowError, "floating-point overflow in elliptic_kepler_residual"),
        # difference forms: delta_mean_anomaly first, then the shared validator
        (lambda: ox.elliptic_difference_residual(math.nan, math.nan, 1, 1, 1, 1), ValueError, "delta_mean_anomaly must be finite"),
        (lambda: ox.elliptic_difference_residual(math.nan, 0, 1, 1, 1, 1), ValueError, "delta_anomaly must be finite"),
        (lambda: ox.hyperbolic_difference_derivative(0, math.inf, 1, -1, 1), ValueError, "sigma0 must be finite"),
        (lambda: ox.hyperbolic_difference_second_derivative(0, 1, math.nan, 0, 0), ValueError, "sqrt_abs_semi_major_axis must be finite"),
        (lambda: ox.elliptic_difference_derivative(0, 1, 0, math.nan, 0), ValueError, "semi_major_axis must be finite"),
        (lambda: ox.elliptic_difference_second_derivative(0, 1, 1, 1, math.inf), ValueError, "initial_radius must be finite"),
        (lambda: ox.elliptic_difference_residual(0, 0, 1, 0, 0, 0), ValueError, "invalid sqrt_abs_semi_major_axis: must be positive"),
        (lambda: ox.hyperbolic_difference_residual(0, 0, 1, -1, 1, 1), ValueError, "invalid sqrt_abs_semi_major_axis: must be positive"),
        (lambda: ox.elliptic_difference_residual(0, 0, 1, 1, -0.0, 0), ValueError, "invalid semi_major_axis: must be non-zero"),
        (lambda: ox.hyperbolic_difference_derivative(0, 1, 1, 1, -1), ValueError, "invalid initial_radius: must be positive"),
        (lambda: ox.hyperbolic_difference_residual(800, 0, 1, 1, -1, 1), OverflowError, "floating-point overflow in hyperbolic_difference_residual"),
        (lambda: ox.hyperbolic_difference_derivative(800, 1, 1, -1, 1), OverflowError, "floating-point overflow in hyperbolic_difference_derivative"),
        (lambda: ox.hyperbolic_difference_second_derivative(800, 1, 1, -1, 1), OverflowError, "floating-point overflow in hyperbolic_difference_second_derivative"),
        (lambda: ox.elliptic_difference_residual(1e308, -1e308, 0, 1, 1, 1), OverflowError, "floating-point overflow in elliptic_difference_residual"),
        # universal form: delta_time first, then the validator, then S before C
        (lambda: ox.universal_kepler_residual(0, math.nan, 1, 0, 0, 0), ValueError, "delta_time must be finite"),
        (lambda: ox.universal_kepler_residual(0, 1, 0, 0, 0, -1), ValueError, "invalid initial_radius: must be positive"),
        (lambda: ox.universal_kepler_derivative(0, -1, 0, math.nan, 1), ValueError, "alpha must be finite"),
        (lambda: ox.universal_kepler_derivative(math.inf, -1, 0, 0, 1), ValueError, "delta_s must be finite"),
        (lambda: ox.universal_kepler_second_derivative(0, 1, math.nan, 0, 1), ValueError, "initial_radial_velocity must be finite"),
        (lambda: ox.universal_kepler_second_derivative(0, 1, 0, 0, math.inf), ValueError, "mu must be finite"),
        (lambda: ox.universal_kepler_second_derivative(0, 1, 0, 0, 0), ValueError, "invalid mu: must be positive"),
        (lambda: ox.universal_kepler_residual(1e200, 1, 1, 0.5, 1, 1), ValueError, "x must be finite"),
        (lambda: ox.universal_kepler_residual(1000, 1, 1, 0.5, -1, 1), OverflowError, "floating-point overflow in stumpff_s"),
        (lambda: ox.universal_kepler_derivative(1000, 1, 0.5, -1, 1), OverflowError, "floating-point overflow in stumpff_s"),
        (lambda: ox.universal_kepler_second_derivative(1000, 1, 0.5, -1, 1), OverflowError, "floating-point overflow in stumpff_s"),
        (lambda: ox.universal_kepler_residual(1, 1e300, 1, 0.5, 0, 1e30), OverflowError, "floating-point overflow in universal_kepler_residual"),
    ],
)
def test_error_texts_and_precedence(call, exc, text):
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    assert str(info.value) == text


def test_argument_conversion():
    assert ox.elliptic_kepler_derivative(0, 0) == 1.0
    assert ox.universal_kepler_derivative(delta_s=0, initial_radius=2, initial_radial_velocity=0, alpha=0, mu=1) == 2.0
    with pytest.raises(TypeError) as info:
        ox.elliptic_kepler_residual(0.0, "x", 2.0)
    assert "while processing 'mean_anomaly'" in info.value.__notes__
    with pytest.raises(TypeError):
        ox.hyperbolic_kepler_derivative(1.0)
