"""The four zero-order-hold low-thrust models: thrusted Kepler, thrusted CR3BP,
modified equinoctial and ideal solar sail.

Pinned values bit for bit, then independent truths: with zero thrust each
model reduces to its uncontrolled model, the equinoctial rates equal the
Cartesian ones mapped through the element Jacobian, the sail matches its
textbook formula and has no acceleration edge-on to the Sun. Then the
refusals with their texts and precedence, and the batch rule."""

import math

import numpy as np
import pytest

import _orvex_native as ox
from support import hexes

NAN, INF = math.nan, math.inf
MU_EM = ox.CR3BP_MU_EARTH_MOON
KEPLER7 = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]


# ---------------------------------------------------------------- reference values


@pytest.mark.parametrize(
    "call, expected",
    [
        # Zero thrust: the mass rate is a negative zero for c > 0.
        (lambda: ox.zoh_kepler_rhs(KEPLER7, 0.0, [1, 0, 0], 1.0), [0.0, 1.0, 0.0, -1.0, 0.0, 0.0, -0.0]),
        # exp(-1e-16) rounds below one.
        (lambda: ox.zoh_kepler_rhs(KEPLER7, 1.0, [1, 0, 0], 1.0), [0.0, 1.0, 0.0, 0.0, 0.0, 0.0, -0.9999999999999999]),
        (lambda: ox.zoh_kepler_rhs(KEPLER7, 1.0, [0, 0, 0], 1.0), [0.0, 1.0, 0.0, -1.0, 0.0, 0.0, -0.9999999999999999]),
        (lambda: ox.zoh_kepler_rhs(KEPLER7, 1.0, [0, 2, 0], 0.0), [0.0, 1.0, 0.0, -1.0, 2.0, 0.0, -0.0]),
        # Gravity and light pressure cancel.
        (lambda: ox.zoh_solar_sail_rhs(KEPLER7[:6], 0.0, 0.0, 1.0), [0.0, 1.0, 0.0, 0.0, 0.0, 0.0]),
        (lambda: ox.zoh_cr3bp_rhs([0.5, 0, 0, 0, 0, 0, 1], 0.0, [0, 0, 0], 1.0, 0.0),
         [0.0, 0.0, 0.0, -3.5, 0.0, 0.0, -0.0]),
        (lambda: ox.zoh_equinoctial_rhs([1, 0, 0, 0, 0, 0, 1], 0.0, [0, 0, 0], 1.0),
         [0.0, 0.0, 0.0, 0.0, 0.0, 1.0, -0.0]),
    ],
)
def test_reference_values(call, expected):
    assert hexes(call()) == hexes(expected)


def test_mass_flow_law():
    for m in (1.0, 1e-3, 1e-15, 1e-16, 1e-17):
        mdot = ox.zoh_kepler_rhs([1, 0, 0, 0, 1, 0, m], 2.0, [1, 0, 0], 0.5)[6]
        assert mdot == -(0.5 * 2.0) * math.exp((-1.0 / m) / 1e16)
    assert hexes([ox.zoh_kepler_rhs([1, 0, 0, 0, 1, 0, 1e-20], 2.0, [1, 0, 0], 0.5)[6]]) == hexes([-0.0])


# ---------------------------------------------------------------- reductions and references


@pytest.fixture(scope="module")
def orbits():
    """Random elliptic orbits (mu = 1) as Cartesian states and equinoctial elements."""
    rng = np.random.default_rng(16)
    out = []
    for _ in range(40):
        elements = [rng.uniform(0.5, 3.0), rng.uniform(0.0, 0.8), rng.uniform(0.05, 3.0),
                    rng.uniform(0, 6.28), rng.uniform(0, 6.28), rng.uniform(0, 6.28)]
        cart = np.array(ox.classical_to_cartesian(elements, 1.0))
        mee = np.array(ox.cartesian_to_modified_equinoctial(cart, 1.0))
        out.append((cart, mee, rng.uniform(0.2, 2.0), rng.uniform(-1, 1, 3)))
    return out


def test_zero_thrust_reduces_to_uncontrolled_models(orbits):
    for cart, mee, m, d in orbits:
        s7 = np.append(cart, m)
        np.testing.assert_allclose(ox.zoh_kepler_rhs(s7, 0.0, d, 0.3)[:6], ox.kepler_rhs(cart, 1.0),
                                   rtol=1e-15, atol=1e-15)
        np.testing.assert_allclose(ox.zoh_cr3bp_rhs(s7, 0.0, d, 0.3, MU_EM)[:6], ox.cr3bp_rhs(cart, MU_EM),
                                   rtol=1e-14, atol=1e-14)
        np.testing.assert_allclose(ox.zoh_solar_sail_rhs(cart, 0.3, 0.2, 0.0), ox.kepler_rhs(cart, 1.0),
                                   rtol=1e-15, atol=1e-15)
        rates = ox.zoh_equinoctial_rhs(np.append(mee, m), 0.0, d, 0.3)
        assert rates[:5] == [0.0] * 5
        assert rates[5] == pytest.approx(math.sqrt(1.0 / mee[0] ** 3) * (1 + mee[1] * math.cos(mee[5])
                                                                         + mee[2] * math.sin(mee[5])) ** 2, rel=1e-14)


def rtn_frame(cart):
    r, v = cart[:3], cart[3:]
    rhat = r / np.linalg.norm(r)
    h = np.cross(r, v)
    nhat = h / np.linalg.norm(h)
    return rhat, np.cross(nhat, rhat), nhat


def test_equinoctial_rates_are_mapped_cartesian_rates(orbits):
    """d(elements)/dt = J(x) dx/dt, with the thrust turned from RTN to Cartesian axes."""
    for cart, mee, m, rtn in orbits:
        thrust, c = 0.05, 0.7
        rhat, that, nhat = rtn_frame(cart)
        direction = rtn[0] * rhat + rtn[1] * that + rtn[2] * nhat
        cart_rates = np.array(ox.zoh_kepler_rhs(np.append(cart, m), thrust, direction, c))
        jac = np.array(ox.cartesian_to_modified_equinoctial_jacobian(cart, 1.0))
        mee_rates = np.array(ox.zoh_equinoctial_rhs(np.append(mee, m), thrust, rtn, c))
        np.testing.assert_allclose(mee_rates[:6], jac @ cart_rates[:6], rtol=1e-10, atol=1e-11)
        assert mee_rates[6] == cart_rates[6]
        # The thrust part alone, against the Jacobian's velocity columns.
        bare = np.array(ox.zoh_equinoctial_rhs(np.append(mee, m), 0.0, rtn, c))
        np.testing.assert_allclose(mee_rates[:6] - bare[:6], jac[:, 3:] @ (thrust * direction / m),
                                   rtol=1e-9, atol=1e-12)


def np_sail(s, alpha, beta, lightness):
    r, v = np.asarray(s[:3]), np.asarray(s[3:])
    rn = np.linalg.norm(r)
    rhat = r / rn
    h = np.cross(r, v)
    hhat = h / np.linalg.norm(h)
    push = lightness * math.cos(alpha) ** 2 / rn**2 * (
        math.cos(alpha) * rhat + math.sin(alpha) * math.cos(beta) * hhat
        + math.sin(alpha) * math.sin(beta) * np.cross(hhat, rhat))
    return np.concatenate([v, -r / rn**3 + push])


def test_solar_sail_formula(orbits):
    rng = np.random.default_rng(3)
    for cart, _, _, _ in orbits:
        alpha, beta, lightness = rng.uniform(-1.5, 1.5), rng.uniform(-3, 3), rng.uniform(0, 0.3)
        np.testing.assert_allclose(ox.zoh_solar_sail_rhs(cart, alpha, beta, lightness),
                                   np_sail(cart, alpha, beta, lightness), rtol=1e-13, atol=1e-14)
        # Edge-on (alpha = pi/2): only cos^2(pi/2) ~ 4e-33 of the light pressure is left.
        edge = np.array(ox.zoh_solar_sail_rhs(cart, math.pi / 2, beta, 1.0))
        gravity = np.array(ox.kepler_rhs(cart, 1.0))
        r2 = cart[:3] @ cart[:3]
        assert np.max(np.abs(edge - gravity)) <= 4e-33 / r2 + 1e-16 * np.max(np.abs(gravity))


# ---------------------------------------------------------------- replicas in the models' operation order


def mass_rate(thrust, c, m):
    return -(c * thrust) * math.exp((-1.0 / m) / 1e16)


def replica_kepler(s, T, d, c):
    x, y, z, vx, vy, vz, m = s
    r2 = (x * x + y * y) + z * z
    k = -1.0 / (r2 * math.sqrt(r2))
    return [vx, vy, vz, x * k + (T * d[0]) / m, y * k + (T * d[1]) / m, z * k + (T * d[2]) / m,
            mass_rate(T, c, m)]


def replica_cr3bp(s, T, d, c, mu):
    x, y, z, vx, vy, vz, m = s
    d1, d2 = x + mu, (mu + x) + (-1.0)
    r1sq, r2sq = (y * y + d1 * d1) + z * z, (y * y + d2 * d2) + z * z
    k1, k2 = (1.0 - mu) / (r1sq * math.sqrt(r1sq)), mu / (r2sq * math.sqrt(r2sq))
    return [vx, vy, vz, (T * d[0]) / m + (((x + 2.0 * vy) - d1 * k1) - d2 * k2),
            (T * d[1]) / m + ((y - 2.0 * vx) - y * (k1 + k2)), (T * d[2]) / m - z * (k1 + k2), mass_rate(T, c, m)]


def replica_equinoctial(s, T, d, c):
    p, f, g, h, k, L, m = s
    sL, cL = math.sin(L), math.cos(L)
    w = g * sL + (f * cL + 1.0)
    s2 = (h * h + 1.0) + k * k
    hk = h * sL - k * cL
    sp = math.sqrt(p)
    tr, tt, tn = T * d[0], T * d[1], T * d[2]
    q = sp * ((s2 / w) * 0.5)
    return [(tt * (sp * ((p + p) / w))) / m,
            (sp * ((sL * tr + tt * ((f + cL * (w + 1.0)) / w)) - (hk * (g / w)) * tn)) / m,
            (sp * ((hk * (f / w)) * tn + (tt * ((g + sL * (w + 1.0)) / w) - cL * tr))) / m,
            (tn * (cL * q)) / m, (tn * (sL * q)) / m,
            (w * w) / p**1.5 + (((sp * hk) / w) * tn) / m, mass_rate(T, c, m)]


def replica_sail(s, alpha, beta, lightness):
    x, y, z, vx, vy, vz = s
    sa, ca, sb, cb = math.sin(alpha), math.cos(alpha), math.sin(beta), math.cos(beta)
    h = (y * vz - z * vy, vx * z - vz * x, x * vy - y * vx)
    r2 = (x * x + y * y) + z * z
    h2 = (h[0] * h[0] + h[1] * h[1]) + h[2] * h[2]
    rn, hn = math.sqrt(r2), math.sqrt(h2)
    r = (x, y, z)
    rhat = [v / rn for v in r]
    hhat = [v / hn for v in h]
    t = (rhat[2] * hhat[1] - rhat[1] * hhat[2], rhat[0] * hhat[2] - rhat[2] * hhat[0],
         rhat[1] * hhat[0] - hhat[1] * rhat[0])
    sail = (ca * ca) * (lightness / r2)
    c_r, c_h, c_t = ca * sail, (sa * cb) * sail, (sa * sb) * sail
    gk = -1.0 / (r2 * rn)
    return [vx, vy, vz] + [c_h * hhat[i] + ((gk * r[i] + c_r * rhat[i]) + c_t * t[i]) for i in range(3)]


def test_models_bit_exact_against_replicas(orbits):
    rng = np.random.default_rng(5)
    for cart, mee, m, d in orbits:
        T, c = float(rng.uniform(0, 0.2)), float(rng.uniform(0, 2))
        s7, e7, d = [float(v) for v in np.append(cart, m)], [float(v) for v in np.append(mee, m)], list(map(float, d))
        assert hexes(ox.zoh_kepler_rhs(s7, T, d, c)) == hexes(replica_kepler(s7, T, d, c))
        assert hexes(ox.zoh_cr3bp_rhs(s7, T, d, c, MU_EM)) == hexes(replica_cr3bp(s7, T, d, c, MU_EM))
        assert hexes(ox.zoh_equinoctial_rhs(e7, T, d, c)) == hexes(replica_equinoctial(e7, T, d, c))
        alpha, beta, lightness = (float(v) for v in rng.uniform(-1.5, 1.5, 3))
        assert hexes(ox.zoh_solar_sail_rhs(s7[:6], alpha, beta, lightness)) == hexes(
            replica_sail(s7[:6], alpha, beta, lightness))


def test_thrust_scales_with_direction_length():
    s = [0.8, 0.3, 0.1, -0.2, 1.0, 0.05, 0.6]
    gravity = np.array(ox.zoh_cr3bp_rhs(s, 0.0, [0, 0, 0], 0.2, MU_EM))
    one = np.array(ox.zoh_cr3bp_rhs(s, 0.1, [0.6, 0.8, 0.0], 0.2, MU_EM))
    two = np.array(ox.zoh_cr3bp_rhs(s, 0.1, [1.2, 1.6, 0.0], 0.2, MU_EM))
    np.testing.assert_allclose(two[3:6] - gravity[3:6], 2 * (one[3:6] - gravity[3:6]), rtol=1e-12)
    np.testing.assert_allclose(one[3:6] - gravity[3:6], 0.1 / 0.6 * np.array([0.6, 0.8, 0.0]), rtol=1e-12)
    zero_direction = ox.zoh_cr3bp_rhs(s, 0.1, [0, 0, 0], 0.2, MU_EM)
    assert zero_direction[:6] == list(gravity[:6])
    assert zero_direction[6] == -(0.2 * 0.1) * math.exp((-1 / 0.6) / 1e16)


# ---------------------------------------------------------------- refusals


MASS = "invalid mass: must be greater than zero"
MU_RANGE = "invalid mu: must lie in the closed interval [0, 1]"


@pytest.mark.parametrize(
    "call, cls, text",
    [
        (lambda: ox.zoh_kepler_rhs([1e-160, 0, 0, 0, 1, 0, 1], 0.0, [0, 0, 0], 1.0), OverflowError,
         "floating-point overflow in ZOH Kepler dynamics"),
        (lambda: ox.zoh_kepler_rhs([1e-170, 0, 0, 0, 1, 0, 1], 0.0, [0, 0, 0], 1.0), ox.SingularGeometryError,
         "singular geometry in ZOH Kepler radius"),
        (lambda: ox.zoh_kepler_rhs([1e300, 1e300, 0, 0, 1, 0, 1], 0.0, [0, 0, 0], 1.0), OverflowError,
         "floating-point overflow in ZOH Kepler radius"),
        (lambda: ox.zoh_kepler_rhs([1, 0, 0, 0, 1, 0, 0], 0.0, [0, 0, 0], 1.0), ValueError, MASS),
        (lambda: ox.zoh_kepler_rhs([1, 0, 0, 0, 1, 0, -1], 0.0, [0, 0, 0], 1.0), ValueError, MASS),
        (lambda: ox.zoh_kepler_rhs([1, 0, 0, 0, NAN, 0, 0], NAN, [0, 0, 0], 1.0), ValueError, "state must be finite"),
        (lambda: ox.zoh_kepler_rhs([1, 0, 0, 0, 1, 0, 0], 0.0, [0, INF, 0], 1.0), ValueError,
         "parameters must be finite"),
        (lambda: ox.zoh_kepler_rhs(KEPLER7, 1e300, [1e300, 0, 0], 1.0), OverflowError,
         "floating-point overflow in ZOH Kepler dynamics"),
        (lambda: ox.zoh_cr3bp_rhs([0, 0, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, 0.0), ox.SingularGeometryError,
         "singular geometry in ZOH CR3BP primary-one distance"),
        (lambda: ox.zoh_cr3bp_rhs([1, 0, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, 0.0), ox.SingularGeometryError,
         "singular geometry in ZOH CR3BP primary-two distance"),
        (lambda: ox.zoh_cr3bp_rhs([0, 0, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, 1.0), ox.SingularGeometryError,
         "singular geometry in ZOH CR3BP primary-two distance"),
        (lambda: ox.zoh_cr3bp_rhs([0.5, 0, 0, 0, 1, 0, 0], 0.1, [1, 0, 0], 1.0, 1.5), ValueError, MASS),
        (lambda: ox.zoh_cr3bp_rhs([0.5, 0, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, 1.5), ValueError, MU_RANGE),
        (lambda: ox.zoh_cr3bp_rhs([0.5, 0, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, -0.1), ValueError, MU_RANGE),
        (lambda: ox.zoh_cr3bp_rhs([0.5, 0, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, NAN), ValueError,
         "parameters must be finite"),
        (lambda: ox.zoh_cr3bp_rhs([0.0, 1e300, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, 0.5), OverflowError,
         "floating-point overflow in ZOH CR3BP primary-one distance"),
        (lambda: ox.zoh_equinoctial_rhs([0, 0, 0, 0, 0, 0, 0], 0.1, [1, 0, 0], 1.0), ValueError,
         "invalid semilatus_rectum: must be greater than zero"),
        (lambda: ox.zoh_equinoctial_rhs([1, 0, 0, 0, 0, 0, 0], 0.1, [1, 0, 0], 1.0), ValueError, MASS),
        (lambda: ox.zoh_equinoctial_rhs([1, -1, 0, 0, 0, 0, 1], 0.1, [1, 0, 0], 1.0), ox.SingularGeometryError,
         "singular geometry in ZOH equinoctial radial denominator"),
        (lambda: ox.zoh_solar_sail_rhs([0, 0, 0, 1, 0, 0], 0.1, 0.2, 0.1), ox.SingularGeometryError,
         "singular geometry in ZOH solar-sail radius"),
        (lambda: ox.zoh_solar_sail_rhs([1, 2, 0, 0.5, 1.0, 0], 0.1, 0.2, 0.1), ox.SingularGeometryError,
         "singular geometry in ZOH solar-sail angular momentum"),
        (lambda: ox.zoh_solar_sail_rhs([1, 0, 0, 0, 1e300, 1e300], 0.1, 0.2, 0.1), OverflowError,
         "floating-point overflow in ZOH solar-sail angular momentum"),
        (lambda: ox.zoh_solar_sail_rhs([1, 0, 0, 0, 1, 0], 0.1, INF, 0.1), ValueError, "parameters must be finite"),
        (lambda: ox.zoh_solar_sail_rhs([1e-160, 0, 0, 0, 1, 0], 0.0, 0.0, 1.0), OverflowError,
         "floating-point overflow in ZOH solar-sail dynamics"),
        (lambda: ox.zoh_cr3bp_rhs([0] * 7, 0.1, [1, 0], 1.0, 0.1), ValueError, "direction: expected a sequence of length 3, got length 2"),
        (lambda: ox.zoh_cr3bp_rhs([0] * 6, 0.1, [1, 0, 0], 1.0, 0.1), ValueError,
         "state: expected a sequence of length 7, got length 6"),
        (lambda: ox.zoh_cr3bp_rhs([0] * 6, 0.1, [1, 0, 0, 0], 1.0, 0.1), ValueError,
         "direction: expected a sequence of length 3, got length 4"),
        (lambda: ox.zoh_equinoctial_rhs([1] * 8, 0.1, [], 1.0), ValueError, "rtn_direction: expected a sequence of length 3, got length 0"),
        (lambda: ox.zoh_solar_sail_rhs([1] * 7, 0.1, 0.2, 0.3), ValueError, "state: expected a sequence of length 6, got length 7"),
    ],
)
def test_refusals(call, cls, text):
    with pytest.raises(cls) as info:
        call()
    assert type(info.value) is cls
    assert info.value.args == (text,)


def test_accepted_edges():
    # A hyperbolic state beyond its asymptote (w < 0) is evaluated.
    rates = ox.zoh_equinoctial_rhs([1, -2, 0, 0, 0, 0, 1], 0.1, [1, 0, 0], 1.0)
    assert all(map(math.isfinite, rates))
    for mu in (0.0, 1.0):
        assert all(map(math.isfinite, ox.zoh_cr3bp_rhs([0.5, 0.2, 0, 0, 1, 0, 1], 0.1, [1, 0, 0], 1.0, mu)))
    # Negative thrust, coefficient and lightness carry no check.
    assert all(map(math.isfinite, ox.zoh_kepler_rhs(KEPLER7, -1.0, [1, 0, 0], -2.0)))
    assert all(map(math.isfinite, ox.zoh_solar_sail_rhs(KEPLER7[:6], 0.3, 0.1, -0.5)))


@pytest.mark.parametrize(
    "fn, args",
    [(ox.zoh_kepler_rhs, (0.1, [1, 0, 0], 1.0)), (ox.zoh_cr3bp_rhs, (0.1, [1, 0, 0], 1.0, 0.1)),
     (ox.zoh_equinoctial_rhs, (0.1, [1, 0, 0], 1.0))],
)
def test_scalar_sequences(fn, args):
    with pytest.raises(TypeError):
        fn("1234567", *args)
    state = [0.9, 0.1, 0.0, 0.1, 1.0, 0.0, 1.0]
    base = fn(state, *args)
    assert fn(tuple(state), args[0], tuple(args[1]), *args[2:]) == base
    assert fn(np.array(state), args[0], np.array(args[1], dtype=float), *args[2:]) == base


# ---------------------------------------------------------------- batches


def thrusted_cases(n, rng, equinoctial=False):
    if equinoctial:
        states = np.column_stack([rng.uniform(0.5, 2, n), rng.uniform(-0.3, 0.3, (n, 4)),
                                  rng.uniform(0, 6, n), rng.uniform(0.3, 1.0, n)])
    else:
        states = np.column_stack([rng.uniform(0.2, 1.5, (n, 3)), rng.uniform(-1, 1, (n, 3)), rng.uniform(0.3, 1.0, n)])
    return states, rng.uniform(0, 0.1, n), rng.uniform(-1, 1, (n, 3))


THRUSTED = [
    (ox.zoh_kepler_rhs, ox.zoh_kepler_rhs_batch, (0.3,), False),
    (ox.zoh_cr3bp_rhs, ox.zoh_cr3bp_rhs_batch, (0.3, MU_EM), False),
    (ox.zoh_equinoctial_rhs, ox.zoh_equinoctial_rhs_batch, (0.3,), True),
]


@pytest.mark.parametrize("scalar, batch, shared, equinoctial", THRUSTED)
@pytest.mark.parametrize("workers", [0, 1, 3])
def test_thrusted_batch_equals_scalar(scalar, batch, shared, equinoctial, workers):
    states, thrust, direction = thrusted_cases(300, np.random.default_rng(workers), equinoctial)
    direction = np.asfortranarray(direction)  # any strides
    out = batch(states, thrust, direction, *shared, workers=workers)
    expected = [scalar(s, t, d, *shared) for s, t, d in zip(states, thrust, direction)]
    assert out.shape == (300, 7) and hexes(out) == hexes(expected)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_solar_sail_batch_equals_scalar(workers):
    rng = np.random.default_rng(7)
    states = np.column_stack([rng.uniform(0.5, 1.5, (300, 3)), rng.uniform(-1, 1, (300, 3))])
    alpha, beta = rng.uniform(-1.5, 1.5, 300), rng.uniform(-3, 3, 300)
    out = ox.zoh_solar_sail_rhs_batch(states, alpha, beta, 0.05, workers=workers)
    expected = [ox.zoh_solar_sail_rhs(s, a, b, 0.05) for s, a, b in zip(states, alpha, beta)]
    assert out.shape == (300, 6) and hexes(out) == hexes(expected)


@pytest.mark.parametrize("scalar, batch, shared, equinoctial", THRUSTED)
def test_thrusted_batch_precedence(scalar, batch, shared, equinoctial):
    ok_states = np.full((3, 7), 0.5)
    direction = "rtn_direction" if equinoctial else "direction"
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 7\), got shape \(3, 6\)$"):
        batch(np.zeros((3, 6)), np.zeros(2), np.zeros((3, 2)), *shared, workers=5000)
    with pytest.raises(ValueError, match=rf"^{direction}: expected an array of shape \(N, 3\), got shape \(3, 2\)$"):
        batch(ok_states, np.zeros(1), np.zeros((3, 2)), *shared, workers=5000)
    with pytest.raises(ValueError, match=r"^thrust: expected an array of shape \(3,\) to match states, got shape \(2,\)$"):
        batch(ok_states, np.zeros(2), np.zeros((5, 3)), *shared, workers=5000)
    with pytest.raises(ValueError,
                       match=rf"^{direction}: expected an array of shape \(3, 3\) to match states, got shape \(4, 3\)$"):
        batch(ok_states, np.zeros(3), np.zeros((4, 3)), *shared, workers=5000)
    for n in (0, 1, 3):
        with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
            batch(np.full((n, 7), NAN), np.zeros(n), np.zeros((n, 3)), *shared, workers=2000)
    empty = batch(np.empty((0, 7)), np.empty(0), np.empty((0, 3)), *shared)
    assert empty.shape == (0, 7) and empty.dtype == np.float64
    with pytest.raises(TypeError, match="^thrust: expected an array of real numbers, got bytes"):
        batch(ok_states, b"\x00\x00\x00", np.zeros((3, 3)), *shared)


def test_solar_sail_batch_precedence():
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(3, 7\)$"):
        ox.zoh_solar_sail_rhs_batch(np.zeros((3, 7)), np.zeros(1), np.zeros(1), 0.1, workers=5000)
    with pytest.raises(ValueError, match=r"^alpha: expected an array of shape \(3,\) to match states, got shape \(2,\)$"):
        ox.zoh_solar_sail_rhs_batch(np.zeros((3, 6)), np.zeros(2), np.zeros(1), 0.1, workers=5000)
    with pytest.raises(ValueError, match=r"^beta: expected an array of shape \(3,\) to match states, got shape \(1,\)$"):
        ox.zoh_solar_sail_rhs_batch(np.zeros((3, 6)), np.zeros(3), np.zeros(1), 0.1, workers=5000)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.zoh_solar_sail_rhs_batch(np.zeros((3, 6)), np.zeros(3), np.zeros(3), 0.1, workers=2000)
    assert ox.zoh_solar_sail_rhs_batch(np.empty((0, 6)), np.empty(0), np.empty(0), 0.1).shape == (0, 6)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_lowest_failing_row_wins(workers):
    states, thrust, direction = thrusted_cases(8, np.random.default_rng(1))
    states[2, 6] = 0.0  # no mass
    states[5, :3] = 0.0  # at the centre
    with pytest.raises(ValueError, match="^invalid mass: must be greater than zero$"):
        ox.zoh_kepler_rhs_batch(states, thrust, direction, 0.3, workers=workers)
    sail = np.tile([1.0, 0, 0, 0, 1, 0], (8, 1))
    sail[6, 3:] = [1, 0, 0]  # radial velocity
    sail[3, 0] = 0.0  # no angular momentum either
    sail[3, 4] = 0.0
    with pytest.raises(ox.SingularGeometryError, match="solar-sail radius"):
        ox.zoh_solar_sail_rhs_batch(sail, np.zeros(8), np.zeros(8), 0.1, workers=workers)
