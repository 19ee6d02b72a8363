"""Powered and unpowered flybys: the unpowered hyperbola's invariants, the
powered delta-v against an independent law-of-cosines evaluation, the
constraint Jacobian against central differences, the refusals with their
precedence, and the batch forms."""

import math

import numpy as np
import pytest

import _orvex_native as ox

LIMIT = "invalid workers: must not exceed 1024"
MU_RADIUS = "invalid mu/radius: must be greater than zero"
MU_VENUS = 3.24859e14
RP_VENUS = 6.4e6


def random_unit(rng, n):
    v = rng.normal(size=(n, 3))
    return v / np.linalg.norm(v, axis=1)[:, None]


def turn_angle(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return math.atan2(np.linalg.norm(np.cross(a, b)), np.dot(a, b))


def max_turn(v_inf, rp, mu):
    return 2.0 * math.asin(1.0 / (1.0 + rp * v_inf**2 / mu))


@pytest.fixture(scope="module")
def unpowered_cases():
    """Incoming inertial velocities, planet velocities, periapsis radii and
    plane angles around Venus, with v-infinity from 1 to 15 km/s."""
    rng = np.random.default_rng(3)
    n = 500
    planet = random_unit(rng, n) * 35e3
    v_inf = random_unit(rng, n) * rng.uniform(1e3, 15e3, n)[:, None]
    rp = RP_VENUS * rng.uniform(1.0, 10.0, n)
    beta = rng.uniform(-math.pi, math.pi, n)
    return planet + v_inf, planet, rp, beta


def test_unpowered_flyby_keeps_speed_and_turns_by_the_hyperbola(unpowered_cases):
    incoming, planet, rp, beta = unpowered_cases
    for v, vp, r, b in zip(incoming, planet, rp, beta):
        out = np.array(ox.flyby_outgoing_velocity(v.tolist(), vp.tolist(), r, b, MU_VENUS))
        v_in, v_out = v - vp, out - vp
        speed = np.linalg.norm(v_in)
        assert np.linalg.norm(v_out) == pytest.approx(speed, rel=1e-13)
        assert turn_angle(v_in, v_out) == pytest.approx(max_turn(speed, r, MU_VENUS), rel=1e-9, abs=1e-12)
        # The pair is exactly at the edge of what an unpowered flyby with this
        # periapsis allows: both constraints vanish, the powered delta-v too.
        eq, ineq = ox.flyby_constraints(v_in.tolist(), v_out.tolist(), MU_VENUS, r)
        assert abs(eq) <= 1e-12 * speed**2 and abs(ineq) <= 1e-12
        assert ox.flyby_delta_v(v_in.tolist(), v_out.tolist(), MU_VENUS, r) <= 1e-6 * speed
        # A lower periapsis turns further; a higher one cannot reach.
        assert ox.flyby_constraints(v_in.tolist(), v_out.tolist(), MU_VENUS, 0.9 * r)[1] < 0
        assert ox.flyby_delta_v(v_in.tolist(), v_out.tolist(), MU_VENUS, 1.5 * r) > 1e-6 * speed


def test_plane_angle_rotates_the_outgoing_velocity_about_the_incoming_one():
    v, vp = [40e3, 5e3, 1e3], [35e3, 0.0, 0.0]
    rel = np.subtract(v, vp)
    outs = [np.array(ox.flyby_outgoing_velocity(v, vp, RP_VENUS, b, MU_VENUS)) - vp for b in (0.0, 1.0, 2.5)]
    e1 = rel / np.linalg.norm(rel)
    along = [o @ e1 for o in outs]
    assert along == pytest.approx([along[0]] * 3, rel=1e-13)
    # Beta is the angle between the normal parts.
    normal = [o - (o @ e1) * e1 for o in outs]
    assert turn_angle(normal[0], normal[1]) == pytest.approx(1.0, rel=1e-12)
    assert turn_angle(normal[0], normal[2]) == pytest.approx(2.5, rel=1e-12)
    # A very high periapsis barely turns.
    far = ox.flyby_outgoing_velocity(v, vp, 1e20, 0.3, MU_VENUS)
    assert far == pytest.approx(v, rel=1e-9)


def independent_delta_v(v_in, v_out, mu, rp):
    a, b = np.linalg.norm(v_in), np.linalg.norm(v_out)
    alpha = turn_angle(v_in, v_out)
    delta = max_turn(a, rp, mu)
    if alpha <= delta:
        return abs(b - a)
    return math.sqrt(a * a + b * b - 2 * a * b * math.cos(alpha - delta))


def test_powered_delta_v_matches_law_of_cosines():
    rng = np.random.default_rng(5)
    for _ in range(2000):
        v_in = random_unit(rng, 1)[0] * rng.uniform(1e3, 12e3)
        v_out = random_unit(rng, 1)[0] * rng.uniform(1e3, 12e3)
        rp = RP_VENUS * rng.uniform(1.0, 5.0)
        dv = ox.flyby_delta_v(v_in.tolist(), v_out.tolist(), MU_VENUS, rp)
        # The law of cosines cancels when the gap is small next to the speeds.
        assert dv == pytest.approx(independent_delta_v(v_in, v_out, MU_VENUS, rp), rel=1e-9, abs=1e-6)
        assert dv >= abs(np.linalg.norm(v_out) - np.linalg.norm(v_in)) - 1e-6


def test_delta_v_is_zero_exactly_when_an_unpowered_flyby_connects():
    # Outgoing velocities with bit-identical norms: sign flips of the incoming
    # components. The turn then decides alone.
    rng = np.random.default_rng(9)
    seen = {True: 0, False: 0}
    for _ in range(3000):
        v_in = random_unit(rng, 1)[0] * rng.uniform(2e3, 12e3)
        v_out = v_in * rng.choice([-1.0, 1.0], 3)
        rp = RP_VENUS * rng.uniform(1.0, 30.0)
        eq, ineq = ox.flyby_constraints(v_in.tolist(), v_out.tolist(), MU_VENUS, rp)
        if abs(ineq) < 1e-12:
            continue
        dv = ox.flyby_delta_v(v_in.tolist(), v_out.tolist(), MU_VENUS, rp)
        assert eq == 0.0
        assert (dv == 0.0) == (ineq < 0.0)
        seen[dv == 0.0] += 1
    assert min(seen.values()) > 100


def test_constraint_examples():
    v = [3e3, -4e3, 1e3]
    eq, ineq = ox.flyby_constraints(v, v, MU_VENUS, RP_VENUS)
    assert eq == 0.0
    e = RP_VENUS / MU_VENUS * 26e6 + 1
    assert ineq == pytest.approx((1 - 2 / e**2) - 1, rel=1e-15) and ineq < 0
    # Same speed, opposite direction: a turn of pi exceeds any flyby.
    eq, ineq = ox.flyby_constraints(v, [-x for x in v], MU_VENUS, RP_VENUS)
    assert eq == 0.0 and ineq > 0
    # Opposite velocities of equal speed in the delta-v. The turn comes from
    # acos of a rounded cosine, which near -1 is good to about 1e-8 rad.
    dv = ox.flyby_delta_v(v, [-x for x in v], MU_VENUS, RP_VENUS)
    s = math.sqrt(26e6)
    delta = max_turn(s, RP_VENUS, MU_VENUS)
    assert dv == pytest.approx(math.sqrt(2 * s * s - 2 * s * s * math.cos(math.pi - delta)), rel=1e-7)
    assert ox.flyby_delta_v(v, v, MU_VENUS, RP_VENUS) == 0.0
    assert ox.flyby_delta_v(v, [2 * x for x in v], MU_VENUS, RP_VENUS) == pytest.approx(s, rel=1e-15)


def test_delta_v_just_past_the_unpowered_turn_is_not_an_overflow():
    # A pair on the edge of the unpowered range whose turn rounds above it
    # with nearly equal speeds: the law of cosines cancels to slightly below
    # zero before its square root.
    v_in = [3385.834770348189, -3387.497819074922, -5479.387843648713]
    v_out = [-1462.484016178471, -6934.940166328946, -1652.4088777664501]
    assert ox.flyby_delta_v(v_in, v_out, MU_VENUS, RP_VENUS) == 0.0
    assert ox.flyby_delta_v_batch(np.array([v_in]), np.array([v_out]), MU_VENUS, RP_VENUS).tolist() == [0.0]


def test_jacobian_matches_central_differences():
    rng = np.random.default_rng(13)
    for _ in range(200):
        x = np.concatenate([random_unit(rng, 1)[0] * rng.uniform(1e3, 12e3),
                            random_unit(rng, 1)[0] * rng.uniform(1e3, 12e3)])
        rp = RP_VENUS * rng.uniform(1.0, 5.0)
        jac = np.array(ox.flyby_constraints_jacobian(x[:3].tolist(), x[3:].tolist(), MU_VENUS, rp))
        assert jac.shape == (2, 6)
        assert jac[0].tolist() == (2 * x[:3]).tolist() + (-2 * x[3:]).tolist()
        fd = np.empty((2, 6))
        for j in range(6):
            h = 1e-4 * np.linalg.norm(x[3 * (j // 3):3 * (j // 3) + 3])
            hi, lo = x.copy(), x.copy()
            hi[j] += h
            lo[j] -= h
            f_hi = ox.flyby_constraints(hi[:3].tolist(), hi[3:].tolist(), MU_VENUS, rp)
            f_lo = ox.flyby_constraints(lo[:3].tolist(), lo[3:].tolist(), MU_VENUS, rp)
            fd[:, j] = (np.array(f_hi) - np.array(f_lo)) / (2 * h)
        assert np.allclose(jac[0], fd[0], rtol=1e-8, atol=1e-6)
        assert np.allclose(jac[1], fd[1], rtol=1e-5, atol=1e-9 * np.abs(jac[1]).max())


def test_jacobian_of_parallel_velocities_is_finite():
    v = [0.1, 0.7, -0.3]
    jac = ox.flyby_constraints_jacobian(v, [3 * x for x in v], 1.0, 1.0)
    assert all(math.isfinite(x) for row in jac for x in row)


V = [1.0, 2.0, 3.0]
W = [2.0, -1.0, 0.5]
NAN_V = [1.0, math.nan, 3.0]
BIG = [1e200, 0.0, 0.0]


@pytest.mark.parametrize(
    "call, exc, text",
    [
        # Scalars first: mu, radius, then the joint range test.
        (lambda f: f(V, W, math.nan, -1.0), ValueError, "mu must be finite"),
        (lambda f: f(V, W, 1.0, math.inf), ValueError, "radius must be finite"),
        (lambda f: f(NAN_V, W, 0.0, 1.0), ValueError, MU_RADIUS),
        (lambda f: f(V, W, 1.0, -1.0), ValueError, MU_RADIUS),
        # Shape checks precede every core test.
        (lambda f: f([1.0, 2.0], W, -1.0, 1.0), ValueError, "incoming: expected a sequence of length 3, got length 2"),
        (lambda f: f(V, [1.0, 2.0, 3.0, 4.0], -1.0, 1.0), ValueError, "outgoing: expected a sequence of length 3, got length 4"),
    ],
)
@pytest.mark.parametrize("fn", [ox.flyby_delta_v, ox.flyby_constraints, ox.flyby_constraints_jacobian])
def test_shared_refusals(fn, call, exc, text):
    with pytest.raises(exc) as info:
        call(fn)
    assert type(info.value) is exc and info.value.args == (text,)


@pytest.mark.parametrize(
    "fn, args, exc, text",
    [
        # A velocity that is not finite is named as the caller names it.
        (ox.flyby_delta_v, (V, NAN_V), ValueError, "outgoing must be finite"),
        (ox.flyby_delta_v, (NAN_V, V), ValueError, "incoming must be finite"),
        (ox.flyby_delta_v, (BIG, [1.5e308, 1.5e308, 0.0]), OverflowError, "floating-point overflow in norm"),
        (ox.flyby_delta_v, ([0.0] * 3, V), ox.SingularGeometryError, "singular geometry in flyby_delta_v"),
        (ox.flyby_delta_v, (BIG, BIG), OverflowError, "floating-point overflow in dot"),
        (ox.flyby_constraints, (V, NAN_V), ValueError, "outgoing must be finite"),
        (ox.flyby_constraints, (NAN_V, V), ValueError, "incoming must be finite"),
        (ox.flyby_constraints, (BIG, V), OverflowError, "floating-point overflow in dot"),
        (ox.flyby_constraints, ([0.0] * 3, V), ox.SingularGeometryError, "singular geometry in flyby_constraints"),
        (ox.flyby_constraints_jacobian, (V, NAN_V), ValueError, "outgoing must be finite"),
        (ox.flyby_constraints_jacobian, (NAN_V, V), ValueError, "incoming must be finite"),
        (ox.flyby_constraints_jacobian, (V, [0.0] * 3), ox.SingularGeometryError,
         "singular geometry in flyby_constraints"),
    ],
)
def test_vector_refusals(fn, args, exc, text):
    with pytest.raises(exc) as info:
        fn(*args, 1.0, 1.0)
    assert type(info.value) is exc and info.value.args == (text,)


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((V, W, 0.0, math.nan, 1.0), ValueError, MU_RADIUS),  # beta is tested last
        ((V, W, 1.0, math.nan, math.nan), ValueError, "mu must be finite"),
        ((V, W, math.inf, 0.0, 1.0), ValueError, "radius must be finite"),
        ((V, W, 1.0, math.inf, 1.0), ValueError, "beta must be finite"),
        ((NAN_V, W, 1.0, 0.0, 1.0), ValueError, "vector must be finite"),
        ((V, [math.inf, 0, 0], 1.0, 0.0, 1.0), ValueError, "vector must be finite"),
        (([1e308, 0, 0], [-1e308, 0, 0], 1.0, 0.0, 1.0), ValueError, "vector must be finite"),
        (([1.5e308, 1.5e308, 0], [0, 0, 1.0], 1.0, 0.0, 1.0), OverflowError, "floating-point overflow in norm"),
        ((V, V, 1.0, 0.0, 1.0), ox.SingularGeometryError, "singular geometry in flyby_outgoing_velocity"),
        ((V, [0.0] * 3, 1.0, 0.0, 1.0), ox.SingularGeometryError, "singular geometry in normalize"),
        ((V, [-1.0, -2.0, -3.0], 1.0, 0.0, 1.0), ox.SingularGeometryError, "singular geometry in normalize"),
        (([1.0, 2.0], V, -1.0, 0.0, 1.0), ValueError, "incoming: expected a sequence of length 3, got length 2"),
        ((V, [1.0, 2.0], -1.0, 0.0, 1.0), ValueError, "planet_velocity: expected a sequence of length 3, got length 2"),
    ],
)
def test_outgoing_velocity_refusals(args, exc, text):
    with pytest.raises(exc) as info:
        ox.flyby_outgoing_velocity(*args)
    assert type(info.value) is exc and info.value.args == (text,)


def test_argument_conversions():
    with pytest.raises(TypeError) as info:
        ox.flyby_delta_v("abc", W, 1.0, 1.0)
    assert info.value.__notes__ == ["while processing 'incoming'"]
    assert ox.flyby_delta_v(np.array(V), tuple(W), 1, np.float32(1.0)) == ox.flyby_delta_v(V, W, 1.0, 1.0)


# ---------------------------------------------------------------- batches


@pytest.fixture(scope="module")
def pairs():
    rng = np.random.default_rng(17)
    n = 300
    incoming = random_unit(rng, n) * rng.uniform(1e3, 12e3, n)[:, None]
    outgoing = random_unit(rng, n) * rng.uniform(1e3, 12e3, n)[:, None]
    return incoming, outgoing


PAIR_BATCHES = [
    (ox.flyby_delta_v, ox.flyby_delta_v_batch, ()),
    (ox.flyby_constraints, ox.flyby_constraints_batch, (2,)),
    (ox.flyby_constraints_jacobian, ox.flyby_constraints_jacobian_batch, (2, 6)),
]


@pytest.mark.parametrize("scalar, batch, shape", PAIR_BATCHES)
def test_pair_batch_equals_scalar(pairs, scalar, batch, shape):
    incoming, outgoing = pairs
    expected = np.array([scalar(a.tolist(), b.tolist(), MU_VENUS, RP_VENUS) for a, b in zip(incoming, outgoing)])
    for workers in (0, 1, 3):
        got = batch(incoming, outgoing, MU_VENUS, RP_VENUS, workers=workers)
        assert got.shape == (len(incoming),) + shape and got.dtype == np.float64
        assert got.tobytes() == expected.tobytes()
    # Any strides.
    assert batch(incoming[::-2], np.asfortranarray(outgoing[::-2]), MU_VENUS, RP_VENUS).tobytes() == \
        expected[::-2].tobytes()
    assert batch(np.empty((0, 3)), np.empty((0, 3)), MU_VENUS, RP_VENUS).shape == (0,) + shape


@pytest.mark.parametrize("scalar, batch, shape", PAIR_BATCHES)
def test_pair_batch_refusals(pairs, scalar, batch, shape):
    incoming, outgoing = pairs
    bad_in = incoming.copy()
    bad_in[2] = 0.0       # singular
    bad_in[5, 1] = np.nan  # non-finite
    for workers in (0, 1, 3):
        with pytest.raises(ox.SingularGeometryError):
            batch(bad_in, outgoing, MU_VENUS, RP_VENUS, workers=workers)
    COUNT = "outgoing: expected an array of shape (4, 3) to match incoming, got shape (3, 3)"
    cases = [
        ((incoming[:4], outgoing[:3], 1.0, 1.0), COUNT),
        ((incoming[:, :2], outgoing, 1.0, 1.0), "incoming: expected an array of shape (N, 3), got shape (%d, 2)" % len(incoming)),
        ((incoming[:4], np.ones((3, 4)), 1.0, 1.0), "outgoing: expected an array of shape (N, 3), got shape (3, 4)"),
        ((incoming[:4], outgoing[:3], 1.0, 1.0, 1025), COUNT),
        ((incoming, outgoing, 1.0, 1.0, 1025), LIMIT),
        ((incoming, outgoing, -1.0, 1.0), MU_RADIUS),
    ]
    for args, text in cases:
        with pytest.raises(ValueError) as info:
            batch(*args)
        assert info.value.args == (text,)
    with pytest.raises(TypeError) as info:
        batch(incoming.astype(object), outgoing, 1.0, 1.0)
    assert info.value.__notes__ == ["while processing 'incoming'"]


def test_outgoing_velocity_batch(unpowered_cases):
    incoming, planet, rp, beta = unpowered_cases
    expected = np.array([ox.flyby_outgoing_velocity(v.tolist(), p.tolist(), r, b, MU_VENUS)
                         for v, p, r, b in zip(incoming, planet, rp, beta)])
    for workers in (0, 1, 3):
        got = ox.flyby_outgoing_velocity_batch(incoming, planet, rp, beta, MU_VENUS, workers=workers)
        assert got.shape == (len(rp), 3) and got.tobytes() == expected.tobytes()
    empty = ox.flyby_outgoing_velocity_batch(np.empty((0, 3)), np.empty((0, 3)), np.empty(0), np.empty(0), 1.0)
    assert empty.shape == (0, 3)
    bad = beta.copy()
    bad[[2, 5]] = [np.inf, np.nan]
    bad_planet = planet.copy()
    bad_planet[5] = 0.0
    with pytest.raises(ValueError) as info:
        ox.flyby_outgoing_velocity_batch(incoming, bad_planet, rp, bad, MU_VENUS, workers=3)
    assert info.value.args == ("beta must be finite",)
    cases = [
        ((incoming[:4], planet[:3], rp[:4], beta[:4]),
         "planet_velocity: expected an array of shape (4, 3) to match incoming, got shape (3, 3)"),
        ((incoming[:4], planet[:4], rp[:3], beta[:5]),
         "periapsis_radius: expected an array of shape (4,) to match incoming, got shape (3,)"),
        ((incoming[:4], planet[:4], rp[:4], beta[:5]), "beta: expected an array of shape (4,) to match incoming, got shape (5,)"),
        ((incoming[:4], planet[:, :2], rp[:4], beta[:5]),
         "planet_velocity: expected an array of shape (N, 3), got shape (%d, 2)" % len(planet)),
    ]
    for args, text in cases:
        with pytest.raises(ValueError) as info:
            ox.flyby_outgoing_velocity_batch(*args, MU_VENUS, workers=1025)
        assert info.value.args == (text,)
