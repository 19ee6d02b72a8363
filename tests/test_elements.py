"""Element conversions (Cartesian, classical, modified equinoctial) and the
equinoctial Jacobians: round trips, an independent high-precision reference,
conservation identities, every refusal with its exact text and precedence,
Jacobians against central differences, and the batch forms."""

import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from support import bits
from unit_systems import ELEMENTS, GM, STATE, TIME, decimal

TWO_PI = 2.0 * math.pi
MUS = [("earth", ox.MU_EARTH, 7.0e6), ("sun", ox.MU_SUN, 1.5e11), ("unit", 1.0, 1.0)]
SINGULAR = ox.SingularGeometryError


# ---------------------------------------------------------------- helpers


def random_elements(rng, n, scale, hyperbolic, retrograde):
    """Random classical elements away from the singular sets.

    Elliptic e in [0.01, 0.95); hyperbolic e in [1.05, 4) with nu inside 90% of
    the asymptote angle; inclinations in (0.05, 1.5) or (1.65, 3.09)."""
    if hyperbolic:
        e = rng.uniform(1.05, 4.0, n)
        a = -scale * rng.uniform(0.5, 2.0, n)
        nu = 0.9 * np.arccos(-1.0 / e) * rng.uniform(-1.0, 1.0, n)
    else:
        e = rng.uniform(0.01, 0.95, n)
        a = scale * rng.uniform(0.5, 2.0, n)
        nu = rng.uniform(-math.pi, math.pi, n)
    i = rng.uniform(1.65, 3.09, n) if retrograde else rng.uniform(0.05, 1.5, n)
    raan = rng.uniform(0.0, TWO_PI, n)
    argp = rng.uniform(0.0, TWO_PI, n)
    return np.column_stack([a, e, i, raan, argp, nu])


def angle_gap(x, y):
    """Distance between angles on the circle."""
    d = np.mod(np.asarray(x) - np.asarray(y) + math.pi, TWO_PI) - math.pi
    return np.abs(d)


def mp_classical_to_cartesian(elements, mu):
    """Perifocal state rotated by R3(Omega) R1(i) R3(omega), at 40 digits."""
    with mpmath.workdps(40):
        a, e, i, raan, argp, nu = (mpmath.mpf(v) for v in elements)
        p = a * (1 - e * e)
        r = p / (1 + e * mpmath.cos(nu))
        pos = mpmath.matrix([r * mpmath.cos(nu), r * mpmath.sin(nu), 0])
        vel = mpmath.sqrt(mpmath.mpf(mu) / p) * mpmath.matrix([-mpmath.sin(nu), e + mpmath.cos(nu), 0])

        def rz(t):
            c, s = mpmath.cos(t), mpmath.sin(t)
            return mpmath.matrix([[c, -s, 0], [s, c, 0], [0, 0, 1]])

        def rx(t):
            c, s = mpmath.cos(t), mpmath.sin(t)
            return mpmath.matrix([[1, 0, 0], [0, c, -s], [0, s, c]])

        rot = rz(raan) * rx(i) * rz(argp)
        return [float(v) for v in list(rot * pos) + list(rot * vel)]


def scale_of(states):
    """Per-row position and velocity magnitudes, broadcast over six columns."""
    states = np.atleast_2d(states)
    rn = np.linalg.norm(states[:, :3], axis=1, keepdims=True)
    vn = np.linalg.norm(states[:, 3:], axis=1, keepdims=True)
    return np.hstack([np.repeat(rn, 3, axis=1), np.repeat(vn, 3, axis=1)])


def wrap(d):
    return (d + math.pi) % TWO_PI - math.pi


# ---------------------------------------------------------------- round trips

# Families of random orbits: about each body, elliptic or hyperbolic, prograde
# or retrograde.
ORBIT_FAMILIES = [
    pytest.param(mu, scale, hyp, retro, id=f"{name}-{'hyp' if hyp else 'ell'}-{'retro' if retro else 'pro'}")
    for name, mu, scale in MUS
    for hyp in (False, True)
    for retro in (False, True)
]


@pytest.mark.parametrize("mu, scale, hyperbolic, retrograde", ORBIT_FAMILIES)
def test_round_trips(mu, scale, hyperbolic, retrograde):
    rng = np.random.default_rng(abs(hash((mu, hyperbolic, retrograde))) % 2**32)
    kep = random_elements(rng, 1500, scale, hyperbolic, retrograde)
    states = ox.classical_to_cartesian_batch(kep, mu)

    # Cartesian -> classical recovers the elements (angles modulo a turn).
    back = ox.cartesian_to_classical_batch(states, mu)
    np.testing.assert_allclose(back[:, :2], kep[:, :2], rtol=2e-12)
    assert angle_gap(back[:, 2:], kep[:, 2:]).max() < 1e-11
    assert np.all((back[:, 3:] >= 0.0) & (back[:, 3:] <= TWO_PI))

    # Cartesian -> equinoctial -> Cartesian.
    mee = ox.cartesian_to_modified_equinoctial_batch(states, mu, retrograde)
    assert np.all(np.abs(mee[:, 5]) <= math.pi)
    again = ox.modified_equinoctial_to_cartesian_batch(mee, mu, retrograde)
    assert np.max(np.abs(again - states) / scale_of(states)) < 1e-12

    # Classical -> equinoctial agrees with the route through the state.
    direct = ox.classical_to_modified_equinoctial_batch(kep, retrograde)
    np.testing.assert_allclose(direct[:, 0], mee[:, 0], rtol=1e-12)
    assert np.max(np.abs(direct[:, 1:5] - mee[:, 1:5])) < 1e-11
    assert angle_gap(direct[:, 5], mee[:, 5]).max() < 1e-11

    # Equinoctial -> classical closes the loop.
    kep2 = ox.modified_equinoctial_to_classical_batch(mee, retrograde)
    np.testing.assert_allclose(kep2[:, :2], kep[:, :2], rtol=2e-12)
    assert angle_gap(kep2[:, 2:], kep[:, 2:]).max() < 1e-11


@pytest.mark.parametrize("mu, scale, hyperbolic, retrograde", ORBIT_FAMILIES)
def test_states_conserve_energy_and_angular_momentum(mu, scale, hyperbolic, retrograde):
    rng = np.random.default_rng(7)
    kep = random_elements(rng, 500, scale, hyperbolic, retrograde)
    s = ox.classical_to_cartesian_batch(kep, mu)
    a, e, i, raan = kep[:, 0], kep[:, 1], kep[:, 2], kep[:, 3]
    r = np.linalg.norm(s[:, :3], axis=1)
    v2 = np.sum(s[:, 3:] ** 2, axis=1)
    np.testing.assert_allclose(0.5 * v2 - mu / r, -mu / (2.0 * a), rtol=1e-12)
    h = np.cross(s[:, :3], s[:, 3:])
    np.testing.assert_allclose(np.sum(h * h, axis=1), mu * a * (1.0 - e * e), rtol=1e-12)
    normal = np.column_stack([np.sin(i) * np.sin(raan), -np.sin(i) * np.cos(raan), np.cos(i)])
    hn = h / np.linalg.norm(h, axis=1, keepdims=True)
    assert np.max(np.abs(hn - normal)) < 1e-13


@pytest.mark.parametrize("name, mu, scale", MUS)
def test_classical_to_cartesian_matches_high_precision(name, mu, scale):
    rng = np.random.default_rng(11)
    rows = np.vstack([random_elements(rng, 10, scale, hyp, retro) for hyp in (False, True) for retro in (False, True)])
    for row in rows:
        got = np.array(ox.classical_to_cartesian(list(row), mu))
        want = np.array(mp_classical_to_cartesian(row, mu))
        assert np.max(np.abs(got - want) / scale_of(want)[0]) < 1e-14


# ------------------------------------------------ angles near 0 and pi


def mp_classical(state, mu):
    """e, i, Omega, omega and nu that the double state defines, at 60 digits:
    the exact angular momentum and eccentricity vectors, each angle from
    atan2 of both its components."""
    with mpmath.workdps(60):
        x, y, z, vx, vy, vz = (mpmath.mpf(v) for v in state)
        mu = mpmath.mpf(mu)
        r = mpmath.sqrt(x * x + y * y + z * z)
        hx, hy, hz = y * vz - z * vy, z * vx - x * vz, x * vy - y * vx
        h = mpmath.sqrt(hx * hx + hy * hy + hz * hz)
        n = mpmath.sqrt(hx * hx + hy * hy)
        rv, v2 = x * vx + y * vy + z * vz, vx * vx + vy * vy + vz * vz
        ex, ey, ez = (((v2 - mu / r) * c - rv * w) / mu for c, w in ((x, vx), (y, vy), (z, vz)))
        e = mpmath.sqrt(ex * ex + ey * ey + ez * ez)
        nx, ny = -hy / n, hx / n
        sin_w = (hx * ny * ez - hy * nx * ez + hz * (nx * ey - ny * ex)) / h
        sin_nu = (hx * (ey * z - ez * y) + hy * (ez * x - ex * z) + hz * (ex * y - ey * x)) / h
        angles = [mpmath.atan2(n, hz), mpmath.atan2(hx, -hy), mpmath.atan2(sin_w, nx * ex + ny * ey),
                  mpmath.atan2(sin_nu, ex * x + ey * y + ez * z)]
        return [e] + [a % (2 * mpmath.pi) for a in angles]


def mp_orientation(state):
    """Inclination, node and argument of periapsis that the double state
    defines, at 60 digits (mu = 1)."""
    return mp_classical(state, 1.0)[1:4]


ORIENTATIONS = [
    # i, Omega, omega: inclinations and arguments at and next to 0 and pi
    (1e-9, 0.4, 0.5), (1e-6, 0.4, 0.5), (1e-12, 2.0, 1.0), (math.pi - 1e-9, 0.4, 0.5),
    (math.pi - 1e-6, 3.0, 2.0), (0.47, 1.0, math.pi), (0.47, 1.0, 0.0), (0.47, 1e-9, 1e-9),
    (0.47, math.pi - 1e-9, math.pi + 1e-9), (math.pi / 2, 1e-12, TWO_PI - 1e-12), (2.9, 5.0, 1e-7),
]


@pytest.mark.parametrize("e", [1e-3, 0.7283, 3.0])
@pytest.mark.parametrize("inclination, raan, argp", ORIENTATIONS)
def test_orientation_angles_keep_their_digits_near_0_and_pi(inclination, raan, argp, e):
    a = 1.0 if e < 1 else -1.0
    state = ox.classical_to_cartesian([a, e, inclination, raan, argp, 0.3], 1.0)
    got = ox.cartesian_to_classical(state, 1.0)[2:5]
    want = mp_orientation(state)
    # Within a few roundings of the angle the state defines: relative to the
    # angle near 0, absolute (an ulp of pi or 2 pi) elsewhere; the periapsis
    # direction of a computed eccentricity vector is good to about eps / e.
    # An arccosine kept only half the digits there (i = 1e-9 came back as 0).
    for value, exact, name in zip(got, want, ["i", "raan", "argp"]):
        gap = float(angle_gap(value, float(exact)))
        near_zero = min(abs(float(exact)), abs(TWO_PI - float(exact)))
        conditioning = 8 * 2.0**-52 / e if name == "argp" else 0.0
        assert gap <= 4 * 2.0**-52 * near_zero + 1.8e-15 + conditioning, (name, value, float(exact))
    assert got[0] == pytest.approx(inclination, rel=1e-12)


def test_perigee_on_the_node_line_propagates_through_the_elements():
    # A GTO with its perigee on the line of nodes: omega a rounding from pi.
    # Through elements it used to come back pi + 1.5e-8 and miss the two-body
    # state by half a metre after ten days.
    mu = 3.986004418e14
    state = ox.classical_to_cartesian([24396e3, 0.7283, math.radians(27), 1.0, math.pi, 0.3], mu)
    assert float(angle_gap(ox.cartesian_to_classical(state, mu)[4], math.pi)) < 1e-15
    through_elements = ox.propagate_keplerian(state, 864000.0, mu)
    direct = ox.propagate_lagrangian(state, 864000.0, mu)
    assert np.linalg.norm(np.subtract(through_elements[:3], direct[:3])) < 1e-4


# ------------------------------------------- nearly circular and nearly radial


def random_rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    return q if np.linalg.det(q) > 0 else -q


def orbit_state(rotation, mu, a, e, nu):
    """The state at true anomaly nu of the orbit (a, e) in the plane of `rotation`."""
    p = a * (1.0 - e * e)
    r = p / (1.0 + e * math.cos(nu))
    pos = rotation @ [r * math.cos(nu), r * math.sin(nu), 0.0]
    vel = rotation @ (math.sqrt(mu / p) * np.array([-math.sin(nu), e + math.cos(nu), 0.0]))
    return [float(v) for v in np.concatenate([pos, vel])]


def argument_of_latitude(state):
    """Angle from the ascending node to the position, in the direction of motion."""
    r, v = np.array(state[:3]), np.array(state[3:])
    h = np.cross(r, v)
    node = np.array([-h[1], h[0], 0.0])
    return math.atan2(np.dot(np.cross(node, r), h) / np.linalg.norm(h), np.dot(node, r))


def mp_energy_axis(state, mu):
    """-mu / 2E of the state, at 40 digits."""
    with mpmath.workdps(40):
        r = mpmath.sqrt(sum(mpmath.mpf(x) ** 2 for x in state[:3]))
        energy = sum(mpmath.mpf(x) ** 2 for x in state[3:]) / 2 - mpmath.mpf(mu) / r
        return float(-mpmath.mpf(mu) / (2 * energy))


@pytest.mark.parametrize("e, tolerance", [(0.0, 1e-12), (1e-12, 1e-12), (1e-8, 1e-12), (1e-4, 1e-11)])
def test_nearly_circular_states_keep_their_argument_of_latitude(e, tolerance):
    # Near a circle the periapsis is round-off; omega + nu must still be the
    # argument of latitude, and the elements must lead back to the state. (At
    # e = 1e-4 the periapsis direction itself carries ~1e-12 of round-off.)
    rng = np.random.default_rng(int(e * 1e12) + 3)
    mu = ox.MU_EARTH
    for _ in range(100):
        state = orbit_state(random_rotation(rng), mu, 7.0e6, e, rng.uniform(0.0, TWO_PI))
        try:
            kep = ox.cartesian_to_classical(state, mu)
        except SINGULAR:  # an eccentricity vector of exactly zero
            assert e == 0.0
            continue
        assert angle_gap(kep[4] + kep[5], argument_of_latitude(state)) < tolerance
        back = ox.classical_to_cartesian(kep, mu)
        assert np.max(np.abs(np.subtract(back, state)) / scale_of(state)[0]) < tolerance
        # 1 ms on: a few metres, not the far side of the orbit.
        moved = ox.propagate_keplerian(state, 1e-3, mu)
        reference = ox.propagate_lagrangian(state, 1e-3, mu)
        assert np.max(np.abs(np.subtract(moved, reference)) / scale_of(state)[0]) < tolerance


# ------------------------- tiny inclinations and eccentricities, huge states


def tilted_state(tilt, turn, length=1.0):
    """At `length` on the x-y plane's direction `turn`, moving at 1.1 along
    it and out of the plane at 1.1 tilt (mu = length): an ellipse of e = 0.21
    with its periapsis at the node and an inclination of about `tilt`."""
    c, s = math.cos(turn), math.sin(turn)
    return [length * c, length * s, 0.0, -1.1 * s, 1.1 * c, 1.1 * tilt], length


@pytest.mark.parametrize("tilt", [1e-154, 1e-160, 1e-200, 1e-300, 1e-307])
@pytest.mark.parametrize("turn, length", [(0.0, 1.0), (0.7, 1.0), (2.5, 1e300), (4.0, 1e-300)])
def test_tiny_inclinations_keep_their_digits(tilt, turn, length):
    # |h_xy|^2 underflowed below i of about 1.5e-154: i = 1e-160 came back
    # 6e10 units in the last place off, and from 1e-162 down states with a
    # node were refused as equatorial.
    state, mu = tilted_state(tilt, turn, length)
    e, i, raan, argp, nu = ox.cartesian_to_classical(state, mu)[1:]
    want = mp_classical(state, mu)
    assert abs(i - want[1]) <= 4 * math.ulp(float(want[1])), (i, float(want[1]))
    # e is the difference of (v x h) / mu, 1.21 here, and r / |r|.
    assert abs(e - want[0]) <= 8 * 2.0**-52 * 1.21
    for got, exact in zip([raan, argp, nu], want[2:]):
        assert float(angle_gap(got, float(exact))) <= 8 * 2.0**-52, (got, float(exact))


@pytest.mark.parametrize("mu", [1e-300, 1e-250])
def test_states_whose_eccentricity_squared_overflows(mu):
    # e of about 1e299: e * e overflowed, and with it the whole conversion,
    # though a = -mu / 2E is an ordinary number.
    state = [0.3, -1.0, 0.2, 0.1, 0.7, -0.4]
    a, e = ox.cartesian_to_classical(state, mu)[:2]
    with mpmath.workdps(50):
        r = mpmath.sqrt(sum(mpmath.mpf(x) ** 2 for x in state[:3]))
        energy = sum(mpmath.mpf(x) ** 2 for x in state[3:]) / 2 - mpmath.mpf(mu) / r
        assert abs(a - (-mpmath.mpf(mu) / (2 * energy))) <= 8 * 2.0**-52 * abs(a)
        assert e == pytest.approx(float(mp_classical(state, mu)[0]), rel=1e-14)


@pytest.mark.parametrize("small", [1e-154, 1e-170, 1e-250, 1e-300])
@pytest.mark.parametrize("retrograde", [False, True])
def test_equinoctial_elements_with_tiny_pairs(small, retrograde):
    # f^2 + g^2 and h^2 + k^2 underflowed the same way: i and e lost their
    # digits, and pairs below about 1e-162 were refused as singular.
    with mpmath.workdps(50):
        for p, f, g, h, k in [(1.0, 0.1, -0.05, small, 2 * small), (2.0, small, -3 * small, 0.3, -0.1)]:
            got = ox.modified_equinoctial_to_classical([p, f, g, h, k, 0.3], retrograde)
            tilt = 2 * mpmath.atan(mpmath.sqrt(mpmath.mpf(h) ** 2 + mpmath.mpf(k) ** 2))
            want_i = mpmath.pi - tilt if retrograde else tilt
            want_e = mpmath.sqrt(mpmath.mpf(f) ** 2 + mpmath.mpf(g) ** 2)
            assert abs(got[1] - want_e) <= 2 * math.ulp(float(want_e)), (got[1], float(want_e))
            assert abs(got[2] - want_i) <= 2 * math.ulp(float(want_i)), (got[2], float(want_i))
            assert got[3] == math.atan2(k, h) % TWO_PI


@pytest.mark.parametrize("e", [1e-12, 1e-9, 1.4e-8, 1.5e-8, 1e-7, 1e-5, 1e-3, 1e-2, 0.1, 0.2, 0.3])
def test_round_trip_through_elements_on_both_sides_of_every_switch(e):
    # omega from the eccentricity vector and sin nu from r.v disagreed by
    # about eps / e: from e = 2^-26 (1.49e-8) up, omega + nu missed the
    # argument of latitude, and a low orbit's state came back 6.3 cm off at
    # e = 1.5e-8 (8 nm just below). Now a few roundings of the state at
    # every eccentricity.
    rng = np.random.default_rng(int(e * 1e9) + 5)
    mu = ox.MU_EARTH
    worst = 0.0
    for _ in range(60):
        state = orbit_state(random_rotation(rng), mu, 7.0e6, e, rng.uniform(0.0, TWO_PI))
        back = ox.classical_to_cartesian(ox.cartesian_to_classical(state, mu), mu)
        worst = max(worst, float(np.max(np.abs(np.subtract(back, state)) / scale_of(state)[0])))
    assert worst <= 16 * 2.0**-52, worst


@pytest.mark.parametrize("e", [3e-17, 1e-16, 1.4e-16, 1e-14, 1e-10])
def test_nearly_circular_states_are_not_refused(e):
    # The eccentricity vector was formed in doubles, whose difference
    # (v x h) / mu - r / |r| is exactly zero for many states of exact
    # eccentricity 3e-17 ... 1.4e-16: they were refused as circular.
    rng = np.random.default_rng(int(-math.log10(e) * 10))
    mu = ox.MU_EARTH
    for _ in range(25):
        state = orbit_state(random_rotation(rng), mu, 7.0e6, e, rng.uniform(0.0, TWO_PI))
        want = mp_classical(state, mu)
        got = ox.cartesian_to_classical(state, mu)
        assert got[1] == pytest.approx(float(want[0]), rel=1e-12), (got[1], float(want[0]))
        # Every angle to within the eccentricity vector's own conditioning.
        for value, exact in zip(got[2:], want[1:]):
            assert float(angle_gap(value, float(exact))) <= 1e-12, (value, float(exact))


# 1 - e^2 is round-off here: the semi-major axis must come from the energy.
RADIAL_STATE = [7e6, 2e6, -3e6, 8890.008893133436, 2540.002529083462, -3810.003810005715]
# Its eccentricity evaluates to exactly 1, yet the energy is clearly positive.
RADIAL_HYPERBOLIC_STATE = [3e6, -2e6, 6e6, 4833.034073645695, -3222.022697761515, 9666.068144836532]


def nearly_radial_state(rng, mu, a, one_minus_e2):
    """A state at 7000 to 25000 km with the given a and a semilatus rectum
    a (1 - e^2): its velocity is almost entirely radial."""
    r = rng.uniform(7e6, 2.5e7)
    v_t = math.sqrt(mu * abs(a) * one_minus_e2) / r
    v_r = math.sqrt(mu * (2.0 / r - 1.0 / a) - v_t * v_t) * rng.choice([-1.0, 1.0])
    rot = random_rotation(rng)
    return [float(v) for v in np.concatenate([rot @ [r, 0.0, 0.0], rot @ [v_r, v_t, 0.0]])]


def test_nearly_radial_state_of_the_report():
    mu = 3.986004418e14
    a, e = ox.cartesian_to_classical(RADIAL_STATE, mu)[:2]
    assert a == pytest.approx(mp_energy_axis(RADIAL_STATE, mu), rel=1e-14)
    assert a == pytest.approx(3.2026042945e8, rel=1e-10) and e < 1.0
    a, e = ox.cartesian_to_classical(RADIAL_HYPERBOLIC_STATE, ox.MU_EARTH)[:2]
    assert a == pytest.approx(mp_energy_axis(RADIAL_HYPERBOLIC_STATE, ox.MU_EARTH), rel=1e-14)
    assert a < 0.0 and e > 1.0


@pytest.mark.parametrize("sign", [1.0, -1.0], ids=["ellipse", "hyperbola"])
@pytest.mark.parametrize("one_minus_e2", [1e-9, 1e-12, 1e-16, 1e-20])
def test_nearly_radial_states_take_the_axis_from_the_energy(sign, one_minus_e2):
    rng = np.random.default_rng(int(-math.log10(one_minus_e2)) + (sign > 0))
    mu = ox.MU_EARTH
    for _ in range(40):
        state = nearly_radial_state(rng, mu, sign * rng.uniform(2.4e7, 3.6e7), one_minus_e2)
        kep = ox.cartesian_to_classical(state, mu)
        assert kep[0] == pytest.approx(mp_energy_axis(state, mu), rel=1e-13)
        assert (kep[0] > 0.0) == (kep[1] < 1.0)
        if one_minus_e2 > 1e-14:
            # Elements to state: the energy holds to the precision with which
            # a, e can hold the orbit (1 - e*e carries round-off of e's size).
            back = ox.classical_to_cartesian(kep, mu)
            assert mp_energy_axis(back, mu) == pytest.approx(kep[0], rel=1e-13 / one_minus_e2)


def test_nearly_radial_elements_round_trip():
    # Nearly radial elements to a state far from periapsis and back: the
    # state carries its semi-major axis in its energy far better than in the
    # 1 - e^2 computed from it.
    mu = ox.MU_EARTH
    for k in (30, 36, 40):
        for a, e in ((3e7, 1.0 - 2.0**-k), (-3e7, 1.0 + 2.0**-k)):
            p = a * (1.0 - e * e)
            nu = math.acos((p / 2e7 - 1.0) / e)  # r = 20000 km
            state = ox.classical_to_cartesian([a, e, 1.0, 2.0, 3.0, nu], mu)
            back = ox.cartesian_to_classical(state, mu)
            assert back[0] == pytest.approx(mp_energy_axis(state, mu), rel=1e-14)
            assert (back[1] < 1.0) == (a > 0.0)


def test_known_conversions():
    # Hyperbolic state: a < 0, e > 1; periapsis on the x axis, node on the x axis.
    a, e, i, raan, argp, nu = ox.cartesian_to_classical([1.0, 0.0, 0.0, 0.0, 2.0, 0.1], 1.0)
    assert a < 0.0 and e > 1.0
    assert (raan, argp, nu) == (0.0, 0.0, 0.0)
    assert i == pytest.approx(math.atan2(0.1, 2.0), abs=1e-15)
    # No asymptote test below e = 1.
    assert len(ox.classical_to_cartesian([1.0, 0.99, 0.0, 0.0, 0.0, math.pi], 1.0)) == 6
    # A positive subnormal semilatus rectum passes.
    assert len(ox.classical_to_cartesian([1e-320, 0.9, 0.0, 0.0, 0.0, 0.0], 1.0)) == 6
    # Unreduced angles are used as they come; L is not reduced either.
    assert ox.classical_to_modified_equinoctial([1.0, 0.1, 0.5, 6.0, 6.0, 6.0])[5] == 18.0
    assert ox.classical_to_modified_equinoctial([1.0, 0.1, 0.5, 100.0, -50.0, 7.0])[5] == (-50.0 + 7.0) + 100.0
    # i = 0 prograde: h = k = 0.
    assert ox.classical_to_modified_equinoctial([1.0, 0.1, 0.0, 0.3, 0.2, 0.1])[3:5] == [0.0, 0.0]
    # A prograde equatorial state gives h = k = 0 with the flag clear.
    mee = ox.cartesian_to_modified_equinoctial([1.0, 0.0, 0.0, 0.0, 1.1, 0.0], 1.0)
    assert mee[3] == 0.0 and mee[4] == 0.0
    # Retrograde inclination from equinoctial elements.
    kep = ox.modified_equinoctial_to_classical([1.0, 0.1, 0.0, 1.0, 1.0, 0.0], True)
    assert kep[2] == pytest.approx(math.pi - 2.0 * math.atan(math.sqrt(2.0)), abs=4e-16)
    # w = 1 on a hyperbolic set: no asymptote.
    assert len(ox.modified_equinoctial_to_cartesian([1.0, 2.0, 0.0, 0.0, 0.0, math.pi / 2], 1.0)) == 6


def test_flag_changes_omega_terms_and_half_angle():
    kep = [7e6, 0.2, 0.7, 0.4, 1.1, 0.3]
    pro = ox.classical_to_modified_equinoctial(kep, False)
    retro = ox.classical_to_modified_equinoctial(kep, True)
    assert pro[0] == retro[0]
    assert pro[1] == pytest.approx(0.2 * math.cos(1.1 + 0.4))
    assert retro[1] == pytest.approx(0.2 * math.cos(1.1 - 0.4))
    assert pro[3] == pytest.approx(math.tan(0.35) * math.cos(0.4))
    assert retro[3] == pytest.approx(math.cos(0.4) / math.tan(0.35))
    assert pro[5] == pytest.approx(1.4 + 0.4) and retro[5] == pytest.approx(1.4 - 0.4)


def test_argument_conversions_accepted():
    state = [7e6, 1.0, 2e5, 10.0, 7.5e3, 1e3]
    ref = ox.cartesian_to_modified_equinoctial(state, ox.MU_EARTH, False)
    assert ox.cartesian_to_modified_equinoctial(tuple(state), np.float64(ox.MU_EARTH), np.bool_(False)) == ref
    assert ox.cartesian_to_modified_equinoctial(np.array(state), int(ox.MU_EARTH), retrograde=False) == \
        ox.cartesian_to_modified_equinoctial(state, float(int(ox.MU_EARTH)))
    assert ox.cartesian_to_modified_equinoctial(state=state, mu=ox.MU_EARTH) == ref


# ---------------------------------------------------------------- refusals

PARABOLIC = "invalid elements: parabolic classical elements require a different representation"
CONVENTION = "invalid elements: the convention requires a > 0 for e < 1 and a < 0 for e > 1"
INCLINATION = "invalid inclination: must lie in 0..=pi"
MU_BAD = "invalid mu: must be greater than zero"
P_BAD = "invalid semilatus_rectum: must be greater than zero"
NAN, INF = math.nan, math.inf
PI_UP = 3.1415926535897936

c2k, k2c = ox.cartesian_to_classical, ox.classical_to_cartesian
c2m, k2m = ox.cartesian_to_modified_equinoctial, ox.classical_to_modified_equinoctial
m2c, m2k = ox.modified_equinoctial_to_cartesian, ox.modified_equinoctial_to_classical
jc, jm = ox.cartesian_to_modified_equinoctial_jacobian, ox.modified_equinoctial_to_cartesian_jacobian

REFUSALS = [
    # classical validation, in both functions that run it, and its order
    (k2c, ([NAN, -1.0, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, "elements must be finite"),
    (k2c, ([1.0, 0.1, INF, 0.0, 0.0, 0.0], -1.0), ValueError, "elements must be finite"),
    (k2c, ([1.0, -1e-300, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, "invalid eccentricity: must be non-negative"),
    (k2c, ([0.0, 0.5, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, PARABOLIC),
    (k2c, ([0.0, 0.0, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, PARABOLIC),
    (k2c, ([-1.0, 1.0, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, PARABOLIC),
    (k2c, ([-1.0, 0.5, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, CONVENTION),
    (k2c, ([1.0, 2.0, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError, CONVENTION),
    (k2c, ([1.0, 2.0, 9.0, 0.0, 0.0, 0.0], 1.0), ValueError, CONVENTION),
    (k2c, ([7e6, 0.1, 4.0, 0.0, 0.0, 0.0], 3.986e14), ValueError, INCLINATION),
    (k2c, ([7e6, 0.1, PI_UP, 0.0, 0.0, 0.0], 3.986e14), ValueError, INCLINATION),
    (k2c, ([7e6, 0.1, -1e-300, 0.0, 0.0, 0.0], 3.986e14), ValueError, INCLINATION),
    (k2c, ([7e6, 0.1, 4.0, 0.0, 0.0, 0.0], -1.0), ValueError, INCLINATION),
    (k2m, ([7e6, 0.1, 4.0, 0.0, 0.0, 0.0],), ValueError, INCLINATION),
    (k2m, ([-1.0, 0.5, 0.0, 0.0, 0.0, 0.0], True), ValueError, CONVENTION),
    (k2m, ([1.0, 1.0, 0.0, 0.0, 0.0, 0.0],), ValueError, PARABOLIC),
    # classical -> Cartesian own checks: mu, asymptote, semilatus rectum
    (k2c, ([1.0, 0.1, 0.1, 0.0, 0.0, 0.0], NAN), ValueError, "mu must be finite"),
    (k2c, ([1.0, 0.1, 0.1, 0.0, 0.0, 0.0], 0.0), ValueError, MU_BAD),
    (k2c, ([-1.0, 3.0, 0.0, 0.0, 0.0, 2.5], 1.0), ValueError,
     "invalid true_anomaly: lies at or beyond a hyperbolic asymptote"),
    (k2c, ([5e-324, 0.9, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError,
     "invalid elements: must define a positive finite semilatus rectum"),
    (k2c, ([-1e300, 1e200, 0.0, 0.0, 0.0, 0.0], 1.0), ValueError,
     "invalid elements: must define a positive finite semilatus rectum"),
    # Cartesian inputs: state before mu
    (c2k, ([1.0, NAN, 0.0, 0.0, 1.0, 0.0], -1.0), ValueError, "state must be finite"),
    (c2k, ([1.0, 0.0, 0.0, 0.0, 1.0, 0.1], INF), ValueError, "mu must be finite"),
    (c2k, ([1.0, 0.0, 0.0, 0.0, 1.0, 0.1], -0.0), ValueError, MU_BAD),
    (c2m, ([1.0, 0.0, 0.0, INF, 1.0, 0.1], 1.0), ValueError, "state must be finite"),
    (c2m, ([1.0, 0.0, 0.0, 0.0, 1.0, 0.1], -2.0), ValueError, MU_BAD),
    # Cartesian -> classical geometry
    (c2k, ([1.0, 0.0, 0.0, 0.0, 1.0, 1.0], 1.0), ValueError,
     "invalid state: exactly parabolic states have no finite semi-major axis"),
    (c2k, ([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0), SINGULAR, "singular geometry in cartesian_to_classical"),
    (c2k, ([1.0, 0.0, 0.0, 0.0, 1.2, 0.0], 1.0), SINGULAR, "singular geometry in cartesian_to_classical"),
    (c2k, ([0.0, 0.0, 0.0, 0.0, 1.2, 0.0], 1.0), SINGULAR, "singular geometry in cartesian_to_classical"),
    (c2k, ([1.0, 0.0, 0.0, 2.0, 0.0, 0.0], 1.0), SINGULAR, "singular geometry in cartesian_to_classical"),
    (c2k, ([1.0, 0.0, 0.0, 0.0, 0.0, 1.0], 1.0), SINGULAR, "singular geometry in cartesian_to_classical"),
    (c2k, ([1e200, 0.0, 1e200, 0.0, 1e200, 0.0], 1.0), OverflowError,
     "floating-point overflow in cartesian_to_classical"),
    # Cartesian -> equinoctial geometry
    (c2m, ([0.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0), SINGULAR, "singular geometry in cartesian_to_modified_equinoctial"),
    (c2m, ([1.0, 0.0, 0.0, 3.0, 0.0, 0.0], 1.0), SINGULAR, "singular geometry in cartesian_to_modified_equinoctial"),
    (c2m, ([1.0, 0.0, 0.0, 0.0, 1.1, 0.0], 1.0, True), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial"),
    (c2m, ([1.0, 0.0, 0.0, 0.0, -1.1, 0.0], 1.0, False), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial"),
    # classical -> equinoctial singular sets and p underflow
    (k2m, ([1.0, 0.1, math.pi, 0.0, 0.0, 0.0], False), SINGULAR,
     "singular geometry in classical_to_modified_equinoctial"),
    (k2m, ([1.0, 0.1, 0.0, 0.0, 0.0, 0.0], True), SINGULAR,
     "singular geometry in classical_to_modified_equinoctial"),
    (k2m, ([5e-324, 0.9, 0.5, 0.0, 0.0, 0.0], False), ValueError,
     "invalid elements: must define a positive semilatus rectum"),
    (k2m, ([1.0, 0.1, 0.5, 0.0, 1e308, 1e308], False), OverflowError,
     "floating-point overflow in classical_to_modified_equinoctial"),
    # equinoctial inputs: elements, then p, then mu
    (m2c, ([1.0, NAN, 0.0, 0.0, 0.0, 0.0], -1.0), ValueError, "elements must be finite"),
    (m2c, ([0.0, 0.1, 0.0, 0.0, 0.0, 0.0], -1.0), ValueError, P_BAD),
    (m2c, ([-1.0, 0.1, 0.0, 0.0, 0.0, 0.0], NAN), ValueError, P_BAD),
    (m2c, ([1.0, 0.1, 0.0, 0.0, 0.0, 0.0], NAN), ValueError, "mu must be finite"),
    (m2c, ([1.0, 0.1, 0.0, 0.0, 0.0, 0.0], 0.0), ValueError, MU_BAD),
    (m2c, ([1.0, 2.0, 0.0, 0.0, 0.0, math.pi], 1.0), ValueError,
     "invalid true_longitude: lies at or beyond an orbital asymptote"),
    (m2c, ([1e300, 1.0, 0.0, 0.0, 0.0, 3.14159], 1.0), OverflowError,
     "floating-point overflow in modified_equinoctial_to_cartesian"),
    (m2k, ([1.0, 0.1, 0.0, 0.0, INF, 0.0],), ValueError, "elements must be finite"),
    (m2k, ([-0.0, 0.1, 0.0, 0.0, 0.1, 0.0],), ValueError, P_BAD),
    (m2k, ([1.0, 0.0, 0.0, 0.0, 0.0, 0.0],), SINGULAR, "singular geometry in modified_equinoctial_to_classical"),
    (m2k, ([1.0, 0.0, 0.0, 1.0, 1.0, 0.0],), SINGULAR, "singular geometry in modified_equinoctial_to_classical"),
    (m2k, ([1.0, 0.1, 0.0, 0.0, 0.0, 0.0], True), SINGULAR,
     "singular geometry in modified_equinoctial_to_classical"),
    (m2k, ([1.0, 1.0, 0.0, 0.1, 0.0, 0.0],), ValueError,
     "invalid elements: exactly parabolic elements have no finite semi-major axis"),
    (m2k, ([1e308, 0.9, 0.0, 0.1, 0.0, 0.0],), OverflowError,
     "floating-point overflow in modified_equinoctial_to_classical"),
    # Jacobian, Cartesian side
    (jc, ([1.0, 0.0, NAN, 0.0, 1.0, 0.0], -1.0), ValueError, "state must be finite"),
    (jc, ([1.0, 0.0, 0.0, 0.0, 1.0, 0.1], NAN), ValueError, "mu must be finite"),
    (jc, ([1.0, 0.0, 0.0, 0.0, 1.0, 0.1], 0.0), ValueError, MU_BAD),
    (jc, ([1.0, 0.0, 0.0, 0.0, 1.1, 0.0], 1.0, True), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial_jacobian"),
    (jc, ([1.0, 0.0, 0.0, 0.0, -1.1, 0.0], 1.0), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial_jacobian"),
    (jc, ([1.0, 2.0, 3.0, 2.0, 4.0, 6.0], 1.0), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial_jacobian"),
    (jc, ([0.0, 0.0, 0.0, 1.0, 2.0, 3.0], 1.0), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial_jacobian"),
    (jc, ([1e200, 0.0, 0.0, 0.0, 1e200, 1e200], 1.0), SINGULAR,
     "singular geometry in cartesian_to_modified_equinoctial_jacobian"),
    # Jacobian, equinoctial side: mu before p; its own asymptote text
    (jm, ([1.0, NAN, 0.0, 0.0, 0.0, 0.0], -1.0), ValueError, "elements must be finite"),
    (jm, ([0.0, 0.1, 0.0, 0.0, 0.1, 0.0], -1.0), ValueError, MU_BAD),
    (jm, ([0.0, 0.1, 0.0, 0.0, 0.1, 0.0], INF), ValueError, "mu must be finite"),
    (jm, ([0.0, 0.1, 0.0, 0.0, 0.1, 0.0], 1.0), ValueError, P_BAD),
    (jm, ([7e6, -1.0, 0.0, 0.1, 0.1, 0.0], ox.MU_EARTH), ValueError,
     "invalid elements: true longitude is at or beyond an orbital asymptote"),
    (jm, ([7e300, 0.1, 0.0, 1e200, 0.1, 0.0], ox.MU_EARTH), OverflowError,
     "floating-point overflow in modified_equinoctial_to_cartesian_jacobian"),
]


@pytest.mark.parametrize("fn, args, exc, text", REFUSALS,
                         ids=[f"{c[0].__name__}-{k}" for k, c in enumerate(REFUSALS)])
def test_refusals(fn, args, exc, text):
    with pytest.raises(exc) as info:
        fn(*args)
    assert type(info.value) is exc
    assert info.value.args == (text,)


@pytest.mark.parametrize("fn, args, exc, text", REFUSALS,
                         ids=[f"{c[0].__name__}_batch-{k}" for k, c in enumerate(REFUSALS)])
def test_refusals_in_batch_form(fn, args, exc, text):
    batch = getattr(ox, fn.__name__ + "_batch")
    with pytest.raises(exc) as info:
        batch(np.array([args[0]], dtype=float), *args[1:])
    assert info.value.args == (text,)


def test_classical_elements_at_the_inclination_bounds_convert():
    for i in (0.0, -0.0, math.pi):
        assert len(k2c([7e6, 0.1, i, 0.0, 0.0, 0.0], ox.MU_EARTH)) == 6


ALL_SCALAR = [
    (c2k, ("state", "mu")), (k2c, ("elements", "mu")),
    (c2m, ("state", "mu", "retrograde")), (k2m, ("elements", "retrograde")),
    (m2c, ("elements", "mu", "retrograde")), (m2k, ("elements", "retrograde")),
    (jc, ("state", "mu", "retrograde")), (jm, ("elements", "mu", "retrograde")),
]


@pytest.mark.parametrize("fn, params", ALL_SCALAR, ids=[f.__name__ for f, _ in ALL_SCALAR])
def test_scalar_argument_precedence(fn, params):
    five = [1.0, 0.0, 0.0, 0.0, 1.0]
    extra = {"mu": 1.0, "retrograde": False}
    # A wrong length, after every conversion has succeeded.
    with pytest.raises(ValueError) as info:
        fn(five, *[extra[p] for p in params[1:]])
    assert str(info.value) == f"{params[0]}: expected a sequence of length 6, got length 5"
    assert not getattr(info.value, "__notes__", None)
    # A str is not a sequence of floats.
    with pytest.raises(TypeError) as info:
        fn("abcdef", *[extra[p] for p in params[1:]])
    assert info.value.__notes__ == [f"while processing '{params[0]}'"]
    # Each later parameter fails in its own conversion before the length test.
    bad = {"mu": "x", "retrograde": 1}
    for k, name in enumerate(params[1:], start=1):
        args = [five] + [bad[p] if j == k else extra[p] for j, p in enumerate(params[1:], start=1)]
        with pytest.raises(TypeError) as info:
            fn(*args)
        assert info.value.__notes__ == [f"while processing '{name}'"]


def test_docstrings_open_with_signatures():
    # Python splits the text signature off the docstring.
    assert c2k.__text_signature__ == "(state, mu)"
    assert c2k.__doc__.splitlines()[0] == (
        "Convert a Cartesian `[x,y,z,vx,vy,vz]` state to `[a,e,i,Omega,omega,nu]`.")
    assert ox.modified_equinoctial_to_cartesian_jacobian_batch.__text_signature__ == \
        "(elements, mu, retrograde=False, workers=0, *, status=False)"
    assert ox.classical_to_modified_equinoctial_batch.__doc__.splitlines()[0] == (
        "Batch-convert an `N x 6` NumPy array of classical elements to equinoctial elements.")


# ---------------------------------------------------------------- Jacobians


def random_states(mu, scale, retrograde, n, seed):
    rng = np.random.default_rng(seed)
    kep = np.vstack([random_elements(rng, n, scale, hyp, retrograde) for hyp in (False, True)])
    return ox.classical_to_cartesian_batch(kep, mu)


def central_difference(fn, x, steps, periodic_row=None):
    cols = []
    for j in range(6):
        up, down = list(x), list(x)
        up[j] += steps[j]
        down[j] -= steps[j]
        d = np.array(fn(up)) - np.array(fn(down))
        if periodic_row is not None:
            d[periodic_row] = wrap(d[periodic_row])
        cols.append(d / (2.0 * steps[j]))
    return np.column_stack(cols)


@pytest.mark.parametrize("name, mu, scale", MUS)
@pytest.mark.parametrize("retrograde", [False, True])
def test_cartesian_jacobian_matches_central_differences(name, mu, scale, retrograde):
    for state in random_states(mu, scale, retrograde, 10, 3):
        jac = np.array(jc(list(state), mu, retrograde))
        mee = np.array(c2m(list(state), mu, retrograde))
        rn, vn = np.linalg.norm(state[:3]), np.linalg.norm(state[3:])
        steps = [1e-6 * rn] * 3 + [1e-6 * vn] * 3
        fd = central_difference(lambda s: c2m(s, mu, retrograde), state, steps, periodic_row=5)
        # Compare in dimensionless units: rows by p (row 0), columns by |r|, |v|.
        row_scale = np.array([mee[0], 1, 1, 1, 1, 1])[:, None]
        col_scale = np.array([rn] * 3 + [vn] * 3)[None, :]
        assert np.max(np.abs(jac - fd) * col_scale / row_scale) < 1e-7


@pytest.mark.parametrize("name, mu, scale", MUS)
@pytest.mark.parametrize("retrograde", [False, True])
def test_equinoctial_jacobian_matches_central_differences(name, mu, scale, retrograde):
    states = random_states(mu, scale, retrograde, 10, 5)
    for mee in ox.cartesian_to_modified_equinoctial_batch(states, mu, retrograde):
        jac = np.array(jm(list(mee), mu, retrograde))
        cart = np.array(m2c(list(mee), mu, retrograde))
        steps = [1e-6 * mee[0]] + [1e-7] * 5
        fd = central_difference(lambda m: m2c(m, mu, retrograde), mee, steps)
        rn, vn = np.linalg.norm(cart[:3]), np.linalg.norm(cart[3:])
        row_scale = np.array([rn] * 3 + [vn] * 3)[:, None]
        col_scale = np.array([mee[0], 1, 1, 1, 1, 1])[None, :]
        assert np.max(np.abs(jac - fd) * col_scale / row_scale) < 1e-7


@pytest.mark.parametrize("name, mu, scale", MUS)
@pytest.mark.parametrize("retrograde", [False, True])
def test_jacobians_are_mutual_inverses(name, mu, scale, retrograde):
    states = random_states(mu, scale, retrograde, 200, 9)
    mee = ox.cartesian_to_modified_equinoctial_batch(states, mu, retrograde)
    forward = ox.cartesian_to_modified_equinoctial_jacobian_batch(states, mu, retrograde)
    inverse = ox.modified_equinoctial_to_cartesian_jacobian_batch(mee, mu, retrograde)
    # Make both dimensionless so the identity test is scale-free.
    sc = scale_of(states)
    d_state = sc[:, :, None]
    d_mee = np.ones_like(mee)
    d_mee[:, 0] = mee[:, 0]
    fwd = forward * sc[:, None, :] / d_mee[:, :, None]
    inv = inverse * d_mee[:, None, :] / d_state
    np.testing.assert_allclose(inv @ fwd, np.broadcast_to(np.eye(6), fwd.shape), atol=1e-10)
    np.testing.assert_allclose(fwd @ inv, np.broadcast_to(np.eye(6), fwd.shape), atol=1e-10)


def test_equatorial_prograde_jacobian_structure():
    jac = np.array(jc([1.0, 0.0, 0.0, 0.0, 1.1, 0.0], 1.0))
    assert np.all(np.isfinite(jac))
    assert np.flatnonzero(jac[3]).tolist() == [5]  # h depends on vz only
    assert np.flatnonzero(jac[4]).tolist() == [2]  # k depends on z only


# ---------------------------------------------------------------- batch forms

BATCHES = [
    ("cartesian_to_classical", (1.0,), (6,)),
    ("classical_to_cartesian", (1.0,), (6,)),
    ("cartesian_to_modified_equinoctial", (1.0, True), (6,)),
    ("classical_to_modified_equinoctial", (True,), (6,)),
    ("modified_equinoctial_to_cartesian", (1.0, True), (6,)),
    ("modified_equinoctial_to_classical", (True,), (6,)),
    ("cartesian_to_modified_equinoctial_jacobian", (1.0, True), (6, 6)),
    ("modified_equinoctial_to_cartesian_jacobian", (1.0, True), (6, 6)),
]


def batch_inputs(name, n):
    """Valid rows for the input kind of a function, unit mu, retrograde set."""
    rng = np.random.default_rng(21)
    kep = np.vstack([random_elements(rng, n // 2, 1.0, False, True), random_elements(rng, n - n // 2, 1.0, True, True)])
    if name.startswith("classical"):
        return kep
    states = ox.classical_to_cartesian_batch(kep, 1.0)
    if name.startswith("cartesian"):
        return states
    return ox.cartesian_to_modified_equinoctial_batch(states, 1.0, True)


@pytest.mark.parametrize("name, extra, shape", BATCHES, ids=[b[0] for b in BATCHES])
def test_batch_equals_scalar_bit_for_bit(name, extra, shape):
    scalar, batch = getattr(ox, name), getattr(ox, name + "_batch")
    rows = batch_inputs(name, 101)
    want = np.array([scalar(list(r), *extra) for r in rows])
    for workers in (0, 1, 3):
        got = batch(rows, *extra, workers=workers)
        assert got.shape == (len(rows),) + shape and got.dtype == np.float64
        assert got.flags.c_contiguous
        assert np.array_equal(bits(got), bits(want))
    # Any strides: a column-major copy reads the same rows.
    assert np.array_equal(batch(np.asfortranarray(rows), *extra), want)


@pytest.mark.parametrize("name, extra, shape", BATCHES, ids=[b[0] for b in BATCHES])
def test_batch_of_zero_rows_and_workers_limit(name, extra, shape):
    batch = getattr(ox, name + "_batch")
    out = batch(np.zeros((0, 6)), *extra)
    assert out.shape == (0,) + shape
    for workers in (1025, 2000):
        with pytest.raises(ValueError) as info:
            batch(np.zeros((0, 6)), *extra, workers=workers)
        assert str(info.value) == "invalid workers: must not exceed 1024"
    assert batch(np.zeros((0, 6)), *extra, workers=1024).shape == (0,) + shape


@pytest.mark.parametrize("name, extra, shape", BATCHES, ids=[b[0] for b in BATCHES])
def test_batch_argument_errors(name, extra, shape):
    batch = getattr(ox, name + "_batch")
    first = "states" if name.startswith("cartesian") else "elements"
    with pytest.raises(ValueError) as info:
        batch(np.zeros((3, 5)), *extra, workers=2000)  # width before the workers limit
    assert str(info.value) == f"{first}: expected an array of shape (N, 6), got shape (3, 5)"
    assert not getattr(info.value, "__notes__", None)
    with pytest.raises(ValueError, match=rf"^{first}: expected an array of shape \(N, 6\), got shape \(6,\)$"):
        batch(np.zeros(6), *extra)
    for bad in (np.zeros((2, 6), dtype=complex), [["0.0"] * 6]):
        with pytest.raises(TypeError, match=f"^{first}: expected an array of real numbers, got ") as info:
            batch(bad, *extra)
        assert info.value.__notes__ == [f"while processing '{first}'"]
    with pytest.raises(OverflowError) as info:
        batch(np.zeros((1, 6)), *extra, workers=-1)
    assert info.value.__notes__ == ["while processing 'workers'"]


@pytest.mark.parametrize("name, extra, shape", BATCHES, ids=[b[0] for b in BATCHES])
@pytest.mark.parametrize("workers", [0, 1, 8])
def test_batch_reports_first_failing_row(name, extra, shape, workers):
    batch = getattr(ox, name + "_batch")
    rows = batch_inputs(name, 64)
    rows[7, :] = 0.0  # fails by geometry or validation, whichever the kind
    rows[3, 2] = math.nan
    with pytest.raises(ValueError) as info:
        batch(rows, *extra, workers=workers)
    expected = "state must be finite" if name.startswith("cartesian") else "elements must be finite"
    assert str(info.value) == expected
    # Only row 7 wrong: its own error is reported.
    rows[3] = batch_inputs(name, 64)[3]
    with pytest.raises((ValueError, SINGULAR)) as info:
        batch(rows, *extra, workers=workers)
    with pytest.raises(type(info.value)) as single:
        getattr(ox, name)(list(rows[7]), *extra)
    assert str(info.value) == str(single.value)


def test_batch_nan_row_discards_all_results():
    states = random_states(1.0, 1.0, False, 20, 1)
    states[-1, 0] = math.nan
    with pytest.raises(ValueError, match="^state must be finite$"):
        ox.cartesian_to_modified_equinoctial_batch(states, 1.0, workers=4)


def test_batch_jacobian_array_layout():
    states = random_states(ox.MU_EARTH, 7e6, False, 5, 2)
    out = ox.cartesian_to_modified_equinoctial_jacobian_batch(states, ox.MU_EARTH)
    assert out.shape == (10, 6, 6) and out.flags.c_contiguous and out.flags.writeable
    for n in (0, 4, 9):
        assert out[n].tolist() == jc(list(states[n]), ox.MU_EARTH)


# ---------------------------------------------------------------- answers beyond the doubles
#
# The conversions and their Jacobians posed in other units give the canonical
# answer (test_units.py). Here, answers that no double holds, in units where
# every input does (lengths times 1e300, times times 1e299, mu 1e302):
# canonical inputs whose finite answers reach beyond 1e9.

ASYMPTOTE = math.acos(-0.5) - 1e-12
NEARLY_PARABOLIC = [1.0, 0.0, 0.0, 0.0, math.sqrt(1 - 1e-11), math.sqrt(1 - 1e-11)]  # a = 5e10
BEYOND_RANGE = {
    # function, its inputs' dimensions, canonical inputs
    "classical_to_cartesian": (k2c, ELEMENTS + [GM], [-1.0, 2.0, 0.5, 0.1, 0.2, ASYMPTOTE, 1.0]),
    "modified_equinoctial_to_cartesian": (m2c, ELEMENTS + [GM], [3.0, 2.0, 0.0, 0.1, 0.2, ASYMPTOTE, 1.0]),
    "cartesian_to_classical": (c2k, STATE + [GM], NEARLY_PARABOLIC + [1.0]),
    # 2.5e9 out after 2.5
    "propagate_keplerian": (ox.propagate_keplerian, STATE + [TIME, GM], [1.0, 0.0, 0.0, 0.0, 1e9, 0.5, 2.5, 1.0]),
}


@pytest.mark.parametrize("name", BEYOND_RANGE)
def test_answers_beyond_the_range_overflow(name):
    f, dims, x = BEYOND_RANGE[name]
    assert np.all(np.isfinite(f(x[:6], *x[6:])))
    scaled = decimal("1e300", "1e299").scale_all(x, dims)
    with pytest.raises(OverflowError) as info:
        f(scaled[:6], *scaled[6:])
    # The final conversion's text for the propagation, as in any units.
    context = "classical_to_cartesian" if name == "propagate_keplerian" else name
    assert str(info.value) == f"floating-point overflow in {context}"
