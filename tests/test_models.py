"""Two-body, CR3BP and bicircular right-hand sides, the Jacobi constant and
the effective potential.

Pinned example values (bit for bit, signed zeros included), then independent
truths: the CR3BP right-hand side vanishes at the five Earth-Moon Lagrange
points found here with brentq, the Jacobi constant is conserved along a scipy
trajectory and its gradient is orthogonal to the flow, the models agree with
NumPy versions of their formulas. Then every refusal with its text and
precedence, and the batch rule."""

import math

import numpy as np
import pytest
from scipy.integrate import solve_ivp
from scipy.optimize import brentq

import _orvex_native as ox
from support import bits, hexes

MU_EM = ox.CR3BP_MU_EARTH_MOON
BCP_EM = (ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
NAN, INF = math.nan, math.inf


# ---------------------------------------------------------------- reference values


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: ox.kepler_rhs([1, 0, 0, 0, 1, 0], 1.0), [0.0, 1.0, 0.0, -1.0, -0.0, -0.0]),
        (lambda: ox.cr3bp_jacobi_constant([0, 0.5, 0, 0, 0, 0], 0.5), 3.07842712474619),
        (lambda: ox.cr3bp_effective_potential([0, 0.5, 0, 0, 0, 0], 0.5), 1.539213562373095),
        (lambda: ox.cr3bp_jacobi_constant([0, 0.5, 0, 0.1, 0, 0], 0.5), 3.06842712474619),
        (lambda: ox.cr3bp_effective_potential([0, 0.5, 0, 0.1, 0, 0], 0.5), 1.539213562373095),
        # Sun on +x at time 0: CR3BP terms 3.1666..., direct +0.4444..., indirect -0.25.
        (lambda: ox.bcp_rhs(0.0, [0.5, 0, 0, 0, 0, 0], 0.25, 1.0, 2.0, 1.0),
         [0.0, 0.0, 0.0, 3.3611111111111116, 0.0, -0.0]),
    ],
)
def test_reference_values(call, expected):
    result = call()
    assert type(result) is type(expected)
    assert hexes(result) == hexes(expected)


def test_bcp_example_terms():
    """The bicircular example split into its terms, computed independently."""
    x, mu, mu_sun, rho = 0.5, 0.25, 1.0, 2.0
    cr3bp = x - (1 - mu) * (x + mu) / abs(x + mu) ** 3 - mu * (x + mu - 1) / abs(x + mu - 1) ** 3
    assert cr3bp == pytest.approx(3.1666666666666665, rel=1e-15)
    direct = -mu_sun * (x - rho) / abs(x - rho) ** 3
    ax = ox.bcp_rhs(0.0, [x, 0, 0, 0, 0, 0], mu, mu_sun, rho, 1.0)[3]
    assert ax == pytest.approx(cr3bp + direct - mu_sun / rho**2, rel=1e-15)


# ---------------------------------------------------------------- NumPy references


def np_cr3bp(s, mu):
    x, y, z, vx, vy, vz = s
    r1 = math.sqrt((x + mu) ** 2 + y * y + z * z)
    r2 = math.sqrt((x + mu - 1) ** 2 + y * y + z * z)
    k1, k2 = (1 - mu) / r1**3, mu / r2**3
    return np.array([vx, vy, vz, x + 2 * vy - k1 * (x + mu) - k2 * (x + mu - 1),
                     y - 2 * vx - (k1 + k2) * y, -(k1 + k2) * z])


def np_bcp(t, s, mu, mu_sun, rho, omega):
    c, sn = math.cos(omega * t), math.sin(omega * t)
    d = np.array([s[0] - rho * c, s[1] - rho * sn, s[2]])
    sun = -mu_sun * d / np.linalg.norm(d) ** 3 - mu_sun * np.array([c, sn, 0.0]) / rho**2
    return np_cr3bp(s, mu) + np.concatenate([np.zeros(3), sun])


@pytest.fixture(scope="module")
def random_states():
    rng = np.random.default_rng(15)
    states = np.column_stack([rng.uniform(-1.5, 1.5, (200, 3)), rng.uniform(-1, 1, (200, 3))])
    return states


def test_models_match_reference_formulas(random_states):
    for s in random_states:
        r = np.linalg.norm(s[:3])
        np.testing.assert_allclose(ox.kepler_rhs(s, 2.5), np.concatenate([s[3:], -2.5 * s[:3] / r**3]),
                                   rtol=1e-14, atol=1e-14)
        np.testing.assert_allclose(ox.cr3bp_rhs(s, MU_EM), np_cr3bp(s, MU_EM), rtol=1e-13, atol=1e-13)
        np.testing.assert_allclose(ox.bcp_rhs(3.7, s, *BCP_EM), np_bcp(3.7, s, *BCP_EM), rtol=1e-12, atol=1e-12)


def replica_kepler(s, mu):
    """The two-body right-hand side with the model's own operation order."""
    x, y, z = s[:3]
    r2 = (x * x + y * y) + z * z
    inv3 = 1.0 / (r2 * math.sqrt(r2))
    return [s[3], s[4], s[5], -mu * x * inv3, -mu * y * inv3, -mu * z * inv3]


def replica_cr3bp(s, mu):
    x, y, z, vx, vy, vz = s
    q = x + mu
    accelerations = []
    for r, gm in (((q, y, z), 1.0 - mu), ((q - 1.0, y, z), mu)):
        r2 = (r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]
        inv3 = 1.0 / (r2 * math.sqrt(r2))
        accelerations.append([-gm * c * inv3 for c in r])
    a1, a2 = accelerations
    return [vx, vy, vz, a2[0] + (a1[0] + (x + (vy + vy))), a2[1] + (a1[1] + (y - (vx + vx))), a1[2] + a2[2]]


@pytest.mark.parametrize("scale", [1e-55, 1e-45, 1e-30, 1e-3, 1.0, 7e6, 1.5e11, 1e30, 1e45, 1e55])
def test_bit_exact_across_scales(scale):
    """The same bits for ordinary and extreme magnitudes (where the gravity
    terms take their fully checked path), against a Python replica."""
    rng = np.random.default_rng(int(-math.log10(scale) * 10) % 1000)
    for s in rng.uniform(-1, 1, (20, 6)):
        s = [float(v) for v in np.concatenate([s[:3] * scale, s[3:]])]
        for mu in (1.0, 3.986e14, 1e-20):
            assert hexes(ox.kepler_rhs(s, mu)) == hexes(replica_kepler(s, mu))
    for s in rng.uniform(-1, 1, (20, 6)):
        s = [float(v) for v in np.concatenate([s[:3] * min(scale, 1e10), s[3:]])]
        s[0] += 0.5  # near primary two (at 0.5) for small scales
        assert hexes(ox.cr3bp_rhs(s, 0.5)) == hexes(replica_cr3bp(s, 0.5))
        s[3:5] = [1e301, -1e305]  # velocities past the common case, still finite when doubled
        assert hexes(ox.cr3bp_rhs(s, 0.5)) == hexes(replica_cr3bp(s, 0.5))


def test_bcp_reductions(random_states):
    for s in random_states[:50]:
        # No Sun: exactly the CR3BP.
        assert hexes(ox.bcp_rhs(2.0, s, 0.3, 0.0, 5.0, 0.4)) == hexes(ox.cr3bp_rhs(s, 0.3))
        # omega_sun = 0 keeps the Sun on +x whatever the time.
        assert ox.bcp_rhs(9.0, s, 0.3, 2.0, 5.0, 0.0) == ox.bcp_rhs(0.0, s, 0.3, 2.0, 5.0, 0.0)


# ---------------------------------------------------------------- invariants


def collinear_points(mu):
    def fx(x):
        return x - (1 - mu) * (x + mu) / abs(x + mu) ** 3 - mu * (x + mu - 1) / abs(x + mu - 1) ** 3

    eps = 1e-9
    return [brentq(fx, -mu + eps, 1 - mu - eps, xtol=1e-16, rtol=8.9e-16),
            brentq(fx, 1 - mu + eps, 2.0, xtol=1e-16, rtol=8.9e-16),
            brentq(fx, -2.0, -mu - eps, xtol=1e-16, rtol=8.9e-16)]


def test_rhs_vanishes_at_lagrange_points():
    l1, l2, l3 = collinear_points(MU_EM)
    assert 0.83 < l1 < 0.84 and 1.15 < l2 < 1.16 and -1.01 < l3 < -1.0
    points = [(l1, 0.0), (l2, 0.0), (l3, 0.0), (0.5 - MU_EM, math.sqrt(3) / 2), (0.5 - MU_EM, -math.sqrt(3) / 2)]
    for x, y in points:
        f = ox.cr3bp_rhs([x, y, 0, 0, 0, 0], MU_EM)
        assert max(map(abs, f)) < 2e-15, (x, y, f)
        f = ox.bcp_rhs(1.0, [x, y, 0, 0, 0, 0], MU_EM, 0.0, 1.0, 1.0)
        assert max(map(abs, f)) < 2e-15


def test_jacobi_constant_conserved_along_trajectory():
    s0 = [0.85, 0.0, 0.05, 0.0, 0.2, 0.0]
    sol = solve_ivp(lambda t, s: ox.cr3bp_rhs(s, MU_EM), (0.0, 6.0), s0, method="DOP853",
                    rtol=1e-13, atol=1e-14, dense_output=True)
    assert sol.success
    samples = sol.sol(np.linspace(0.0, 6.0, 200)).T
    j = ox.cr3bp_jacobi_constant_batch(np.ascontiguousarray(samples), MU_EM)
    assert np.ptp(j) < 1e-10
    # The trajectory really moves: the potential alone changes a lot.
    assert np.ptp(ox.cr3bp_effective_potential_batch(np.ascontiguousarray(samples), MU_EM)) > 1e-2


def test_jacobi_gradient_orthogonal_to_flow(random_states):
    for s in random_states[:40]:
        grad = np.empty(6)
        for j in range(6):
            h = 1e-6
            up, down = s.copy(), s.copy()
            up[j] += h
            down[j] -= h
            grad[j] = (ox.cr3bp_jacobi_constant(up, 0.3) - ox.cr3bp_jacobi_constant(down, 0.3)) / (2 * h)
        f = np.array(ox.cr3bp_rhs(s, 0.3))
        assert abs(grad @ f) < 1e-7 * max(1.0, np.linalg.norm(grad) * np.linalg.norm(f))


def test_jacobi_is_twice_potential_minus_speed(random_states):
    for s in random_states[:50]:
        j = ox.cr3bp_jacobi_constant(s, MU_EM)
        assert j == pytest.approx(2 * ox.cr3bp_effective_potential(s, MU_EM) - s[3:] @ s[3:], rel=1e-15, abs=1e-15)


# ---------------------------------------------------------------- refusals


STATE = [0.3, 0.2, 0.1, 0.0, 0.1, 0.0]
NAN_V = [0.3, 0.2, 0.1, 0.0, NAN, 0.0]
NOT_FINITE_STATE = "state must be finite"
MU_RANGE = "invalid mu: must lie in the closed interval [0, 1]"


@pytest.mark.parametrize(
    "call, cls, text",
    [
        (lambda: ox.kepler_rhs(STATE, 0.0), ValueError, "invalid mu: must be greater than zero"),
        (lambda: ox.kepler_rhs(STATE, -1.0), ValueError, "invalid mu: must be greater than zero"),
        (lambda: ox.kepler_rhs(STATE, NAN), ValueError, "mu must be finite"),
        (lambda: ox.kepler_rhs(NAN_V, NAN), ValueError, NOT_FINITE_STATE),
        (lambda: ox.cr3bp_rhs(NAN_V, 0.1), ValueError, NOT_FINITE_STATE),
        (lambda: ox.bcp_rhs(0.0, NAN_V, 0.1, 1, 3, 1), ValueError, NOT_FINITE_STATE),
        (lambda: ox.cr3bp_jacobi_constant(NAN_V, 0.1), ValueError, NOT_FINITE_STATE),
        (lambda: ox.cr3bp_effective_potential(NAN_V, 0.1), ValueError, NOT_FINITE_STATE),
        (lambda: ox.bcp_rhs(INF, NAN_V, NAN, 1, 3, 1), ValueError, "time must be finite"),
        (lambda: ox.cr3bp_rhs(STATE, 1.0000001), ValueError, MU_RANGE),
        (lambda: ox.cr3bp_rhs(STATE, -1e-300), ValueError, MU_RANGE),
        (lambda: ox.cr3bp_jacobi_constant(STATE, INF), ValueError, "mu must be finite"),
        (lambda: ox.cr3bp_effective_potential(STATE, 2.0), ValueError, MU_RANGE),
        (lambda: ox.cr3bp_rhs([-0.1, 0, 0, 1, 1, 1], 0.1), ox.SingularGeometryError,
         "singular geometry in CR3BP primary-one distance"),
        (lambda: ox.cr3bp_rhs([0.9, 0, 0, 1, 1, 1], 0.1), ox.SingularGeometryError,
         "singular geometry in CR3BP primary-two distance"),
        (lambda: ox.cr3bp_jacobi_constant([0.9, 0, 0, 1, 1, 1], 0.1), ox.SingularGeometryError,
         "singular geometry in CR3BP primary-two distance"),
        (lambda: ox.cr3bp_effective_potential([-0.1, 0, 0, 1, 1, 1], 0.1), ox.SingularGeometryError,
         "singular geometry in CR3BP primary-one distance"),
        # A squared distance that underflows is a zero distance.
        (lambda: ox.kepler_rhs([1e-200, 0, 0, 0, 1, 0], 1.0), ox.SingularGeometryError,
         "singular geometry in Kepler dynamics radius"),
        (lambda: ox.kepler_rhs([1e300, 1e300, 0, 0, 1, 0], 1.0), OverflowError,
         "floating-point overflow in Kepler dynamics radius"),
        # 1/r^3 overflows past validation; so does, earlier, the gradient alone.
        (lambda: ox.kepler_rhs([1e-110, 0, 0, 0, 1, 0], 1.0), OverflowError,
         "floating-point overflow in Kepler dynamics radius"),
        (lambda: ox.kepler_rhs([1e-70, 0, 0, 0, 1, 0], 1.0), OverflowError,
         "floating-point overflow in Kepler dynamics radius"),
        (lambda: ox.cr3bp_rhs([1e-70, 0, 0, 0, 1, 0], 0.0), OverflowError,
         "floating-point overflow in CR3BP primary-one distance"),
        (lambda: ox.cr3bp_rhs([1.0, 1e-70, 0, 0, 1, 0], 0.0), OverflowError,
         "floating-point overflow in CR3BP primary-two distance"),
        (lambda: ox.bcp_rhs(0.0, [2.0, 1e-70, 0, 0, 0, 0], 0.1, 1.0, 2.0, 1.0), OverflowError,
         "floating-point overflow in BCP Sun distance"),
        (lambda: ox.kepler_rhs([1e-100, 0, 0, 1e300, 0, 0], 1e-200), OverflowError,
         "floating-point overflow in Kepler dynamics radius"),
        (lambda: ox.kepler_rhs([1, 0, 0, 0, INF, 0], 1.0), ValueError, NOT_FINITE_STATE),
        (lambda: ox.kepler_rhs([1e-150, 0, 0, 0, 0, 0], 1e300), OverflowError,
         "floating-point overflow in Kepler dynamics radius"),
        (lambda: ox.cr3bp_rhs([0.3, 0.2, 0.1, 0.0, 1e308, 0.0], 0.1), OverflowError,
         "floating-point overflow in CR3BP dynamics"),
        (lambda: ox.bcp_rhs(0.0, [0.3, 0.2, 0.1, -1e308, 0.0, 0.0], 0.1, 1.0, 3.0, 1.0), OverflowError,
         "floating-point overflow in BCP dynamics"),
        (lambda: ox.cr3bp_jacobi_constant([0.3, 0, 0, 1e200, 0, 0], 0.1), OverflowError,
         "floating-point overflow in CR3BP dynamics"),
        (lambda: ox.bcp_rhs(0.0, STATE, 0.1, -1.0, 3.0, 1.0), ValueError, "invalid mu_sun: must be non-negative"),
        (lambda: ox.bcp_rhs(0.0, STATE, 0.1, NAN, 3.0, 1.0), ValueError, "mu_sun must be finite"),
        (lambda: ox.bcp_rhs(0.0, STATE, 0.1, 1.0, 0.0, 1.0), ValueError, "invalid rho_sun: must be greater than zero"),
        (lambda: ox.bcp_rhs(0.0, STATE, 0.1, 1.0, INF, 1.0), ValueError, "rho_sun must be finite"),
        (lambda: ox.bcp_rhs(0.0, STATE, 0.1, 1.0, 3.0, NAN), ValueError, "omega_sun must be finite"),
        (lambda: ox.bcp_rhs(0.0, STATE, 1.5, NAN, 0.0, NAN), ValueError, MU_RANGE),
        (lambda: ox.bcp_rhs(0.0, [-0.1, 0, 0, 0, 0, 0], 0.1, NAN, 0.0, 1.0), ValueError, "mu_sun must be finite"),
        (lambda: ox.bcp_rhs(0.0, [-0.1, 0, 0, 0, 0, 0], 0.1, 1.0, 3.0, 1.0), ox.SingularGeometryError,
         "singular geometry in BCP primary-one distance"),
        (lambda: ox.bcp_rhs(0.0, [0.9, 0, 0, 0, 0, 0], 0.1, 1.0, 3.0, 1.0), ox.SingularGeometryError,
         "singular geometry in BCP primary-two distance"),
        (lambda: ox.bcp_rhs(0.0, [3.0, 0, 0, 0, 0, 0], 0.1, 1.0, 3.0, 1.0), ox.SingularGeometryError,
         "singular geometry in BCP Sun distance"),
        # Without the Sun's mass the state must still avoid the Sun's position.
        (lambda: ox.bcp_rhs(0.0, [3.0, 0, 0, 0, 0, 0], 0.1, 0.0, 3.0, 1.0), ox.SingularGeometryError,
         "singular geometry in BCP Sun distance"),
        (lambda: ox.kepler_rhs([1, 0, 0, 0, 1], 1.0), ValueError, "state: expected a sequence of length 6, got length 5"),
        (lambda: ox.bcp_rhs(0.0, [1] * 7, NAN, 1, 1, 1), ValueError, "state: expected a sequence of length 6, got length 7"),
        (lambda: ox.cr3bp_effective_potential([], 0.1), ValueError, "state: expected a sequence of length 6, got length 0"),
    ],
)
def test_refusals(call, cls, text):
    with pytest.raises(cls) as info:
        call()
    assert type(info.value) is cls
    assert info.value.args == (text,)


@pytest.mark.parametrize("mu", [0.0, 1.0])
def test_mass_ratio_ends_accepted(mu):
    s = [0.3, 0.4, 0.1, 0.1, 0.0, 0.2]
    assert all(map(math.isfinite, ox.cr3bp_rhs(s, mu)))
    assert math.isfinite(ox.cr3bp_jacobi_constant(s, mu))
    assert all(map(math.isfinite, ox.bcp_rhs(0.0, s, mu, 1.0, 3.0, 1.0)))


def test_sun_distance_depends_on_time():
    s = [3.0, 0.0, 0.0, 0.0, 0.0, 0.0]
    with pytest.raises(ox.SingularGeometryError):
        ox.bcp_rhs(0.0, s, 0.1, 1.0, 3.0, 1.0)
    assert all(map(math.isfinite, ox.bcp_rhs(1.0, s, 0.1, 1.0, 3.0, 1.0)))
    with pytest.raises(ox.SingularGeometryError):
        ox.bcp_rhs(1.0, s, 0.1, 1.0, 3.0, 0.0)


@pytest.mark.parametrize("fn", [ox.kepler_rhs, ox.cr3bp_rhs, ox.cr3bp_jacobi_constant, ox.cr3bp_effective_potential])
def test_scalar_arguments(fn):
    with pytest.raises(TypeError):
        fn("abcdef", 0.1)
    with pytest.raises(TypeError):
        fn([0.3, 0.2, 0.1, 0.0, 0.1, 0.0])
    with pytest.raises(TypeError) as info:
        fn(STATE, "0.1")
    assert "while processing 'mu'" in getattr(info.value, "__notes__", [""])[0]
    base = fn(STATE, 0.1)
    assert fn(tuple(STATE), 0.1) == base
    assert fn(np.array(STATE), np.float64(0.1)) == base
    assert fn(state=STATE, mu=0.1) == base


def test_bcp_arguments_convert_in_order():
    with pytest.raises(TypeError) as info:
        ox.bcp_rhs("t", "abcdef", 0.1, 1, 3, 1)
    assert "while processing 'time'" in info.value.__notes__[0]
    with pytest.raises(TypeError) as info:
        ox.bcp_rhs(0.0, [1, 2, 3], 0.1, 1, 3, None)
    assert "while processing 'omega_sun'" in info.value.__notes__[0]


# ---------------------------------------------------------------- batches


SCALAR_OF = {
    ox.kepler_rhs_batch: lambda s: ox.kepler_rhs(s, 0.7),
    ox.cr3bp_rhs_batch: lambda s: ox.cr3bp_rhs(s, 0.7),
    ox.cr3bp_jacobi_constant_batch: lambda s: ox.cr3bp_jacobi_constant(s, 0.7),
    ox.cr3bp_effective_potential_batch: lambda s: ox.cr3bp_effective_potential(s, 0.7),
}


@pytest.mark.parametrize("batch", list(SCALAR_OF))
@pytest.mark.parametrize("workers", [0, 1, 3])
def test_batch_equals_scalar(batch, workers, random_states):
    states = random_states[::-1]  # a non-contiguous view
    out = batch(states, 0.7, workers=workers)
    expected = [SCALAR_OF[batch](s) for s in states]
    assert out.dtype == np.float64 and out.shape == np.shape(expected)
    assert hexes(out) == hexes(expected)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_bcp_batch_equals_scalar(workers, random_states):
    times = np.linspace(-5.0, 5.0, len(random_states))
    out = ox.bcp_rhs_batch(times, random_states, *BCP_EM, workers=workers)
    expected = [ox.bcp_rhs(t, s, *BCP_EM) for t, s in zip(times, random_states)]
    assert hexes(out) == hexes(expected)


@pytest.mark.parametrize("batch, shape", [(ox.kepler_rhs_batch, (0, 6)), (ox.cr3bp_rhs_batch, (0, 6)),
                                          (ox.cr3bp_jacobi_constant_batch, (0,)),
                                          (ox.cr3bp_effective_potential_batch, (0,))])
def test_empty_batches(batch, shape):
    assert batch(np.empty((0, 6)), 0.1).shape == shape
    assert ox.bcp_rhs_batch(np.empty(0), np.empty((0, 6)), 0.1, 1, 3, 1).shape == (0, 6)


@pytest.mark.parametrize("batch", list(SCALAR_OF))
def test_batch_precedence(batch):
    for workers in (0, 5000):
        with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(4, 7\)$"):
            batch(np.zeros((4, 7)), 0.1, workers=workers)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        batch(np.full((3, 6), 0.5), NAN, workers=1025)
    batch(np.full((3, 6), 0.5), 0.1, workers=1024)
    assert hexes(batch([[0.5] * 6], 0.1)) == hexes(batch(np.full((1, 6), 0.5), 0.1))  # a list of rows
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(6,\)$"):
        batch(np.zeros(6), 0.1)  # one dimension


def test_bcp_batch_precedence():
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(4, 5\)$"):
        ox.bcp_rhs_batch(np.zeros(3), np.zeros((4, 5)), 0.1, 1, 3, 1, workers=5000)
    with pytest.raises(ValueError, match=r"^times: expected an array of shape \(4,\) to match states, got shape \(3,\)$"):
        ox.bcp_rhs_batch(np.zeros(3), np.full((4, 6), 0.5), 0.1, 1, 3, 1, workers=5000)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.bcp_rhs_batch(np.zeros(4), np.full((4, 6), 0.5), 0.1, -1, 3, 1, workers=1025)
    with pytest.raises(ValueError, match=r"^times: expected an array of shape \(N,\), got shape \(4, 1\)"):
        ox.bcp_rhs_batch(np.zeros((4, 1)), np.full((4, 6), 0.5), 0.1, 1, 3, 1)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_lowest_failing_row_wins(workers):
    mu = 0.1
    states = np.full((8, 6), 0.5)
    states[2] = [-mu, 0, 0, 0, 0, 0]  # on primary one
    states[5] = [1 - mu, 0, 0, 0, 0, 0]  # on primary two
    with pytest.raises(ox.SingularGeometryError, match="primary-one"):
        ox.cr3bp_rhs_batch(states, mu, workers=workers)
    states[2, 4] = NAN
    with pytest.raises(ValueError, match="^state must be finite$"):
        ox.cr3bp_jacobi_constant_batch(states, mu, workers=workers)
    times = np.zeros(8)
    times[1] = INF
    with pytest.raises(ValueError, match="^time must be finite$"):
        ox.bcp_rhs_batch(times, states, mu, 1.0, 3.0, 1.0, workers=workers)


def test_large_batches_do_not_depend_on_workers():
    """Arrays large enough to be copied on the pool and held on huge pages."""
    rng = np.random.default_rng(99)
    states = np.column_stack([rng.uniform(-1.5, 1.5, (120_000, 3)), rng.uniform(-1, 1, (120_000, 3))])
    times = rng.uniform(-3, 3, 120_000)
    for batch, args in ((ox.cr3bp_rhs_batch, (states, MU_EM)), (ox.bcp_rhs_batch, (times, states, *BCP_EM)),
                        (ox.cr3bp_jacobi_constant_batch, (states, MU_EM))):
        serial = batch(*args, workers=1)
        for workers in (0, 3):
            assert np.array_equal(bits(batch(*args, workers=workers)), bits(serial))
    assert hexes(serial[::9973]) == hexes([ox.cr3bp_jacobi_constant(s, MU_EM) for s in states[::9973]])
