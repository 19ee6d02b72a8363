"""Plain numerical propagation with the adaptive Taylor integrator:
propagate_kepler_dynamics, propagate_cr3bp, propagate_bcp and their batch
forms, against independent truths (a periodic orbit, the Jacobi constant, the
analytic two-body solution, a high-accuracy DOP853 run, time reversal)."""

import math
import os
import subprocess
import sys

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import run_check

ARENSTORF_MU = 0.012277471
ARENSTORF = [0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0]
ARENSTORF_PERIOD = 17.0652165601579625588917206249
BCP_PARAMETERS = (ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
HALO = [0.82, 0.0, 0.05, 0.0, 0.17, 0.0]


def jacobi(state, mu):
    x, y, z, vx, vy, vz = state
    r1 = math.sqrt((x + mu) ** 2 + y * y + z * z)
    r2 = math.sqrt((x + mu - 1) ** 2 + y * y + z * z)
    return x * x + y * y + 2 * (1 - mu) / r1 + 2 * mu / r2 - (vx * vx + vy * vy + vz * vz)


def test_arenstorf_orbit_closes_and_keeps_its_jacobi_constant():
    final = ox.propagate_cr3bp(ARENSTORF, ARENSTORF_PERIOD, ARENSTORF_MU)
    assert np.max(np.abs(np.subtract(final, ARENSTORF))) < 1e-9
    assert abs(jacobi(final, ARENSTORF_MU) - jacobi(ARENSTORF, ARENSTORF_MU)) < 1e-12
    half = ox.propagate_cr3bp(ARENSTORF, ARENSTORF_PERIOD / 2, ARENSTORF_MU)
    assert abs(half[1]) < 1e-9 and abs(half[3]) < 1e-9  # the orbit is symmetric about the x axis


def random_orbits(rng, count, mu, scale):
    """Elliptic and hyperbolic states: position of size `scale`, speed around circular."""
    states = []
    for i in range(count):
        r = rng.normal(size=3)
        r *= scale / np.linalg.norm(r)
        v = rng.normal(size=3)
        v -= v @ r / (r @ r) * r
        factor = rng.uniform(0.6, 1.25) if i % 2 == 0 else rng.uniform(1.7, 2.5)  # escape is sqrt(2)
        v += rng.normal(scale=0.1, size=3) * np.linalg.norm(v)
        v *= factor * math.sqrt(mu / scale) / np.linalg.norm(v)
        states.append(np.concatenate([r, v]))
    return np.array(states)


@pytest.mark.parametrize("mu, scale", [(1.0, 1.0), (ox.MU_EARTH, 7.0e6)])
def test_kepler_matches_the_lagrangian_propagation(mu, scale):
    rng = np.random.default_rng(17)
    states = random_orbits(rng, 300, mu, scale)
    period = 2 * math.pi * math.sqrt(scale ** 3 / mu)
    times = rng.uniform(-1.5, 1.5, size=len(states)) * period
    numeric = ox.propagate_kepler_dynamics_batch(states, times, mu)
    analytic = ox.propagate_lagrangian_batch(states, times, mu)
    for got, want in zip(numeric, analytic):
        np.testing.assert_allclose(got[:3], want[:3], rtol=0, atol=2e-12 * np.linalg.norm(want[:3]))
        np.testing.assert_allclose(got[3:], want[3:], rtol=0, atol=2e-12 * np.linalg.norm(want[3:]))


def dop853(rhs, state, duration):
    from scipy.integrate import solve_ivp
    sol = solve_ivp(rhs, (0.0, duration), state, method="DOP853", rtol=1e-13, atol=1e-13)
    return sol.y[:, -1]


def cr3bp_rhs(mu):
    def f(t, s):
        x, y, z, vx, vy, vz = s
        r1 = ((x + mu) ** 2 + y * y + z * z) ** -1.5
        r2 = ((x + mu - 1) ** 2 + y * y + z * z) ** -1.5
        return [vx, vy, vz,
                x + 2 * vy - (1 - mu) * (x + mu) * r1 - mu * (x + mu - 1) * r2,
                y - 2 * vx - (1 - mu) * y * r1 - mu * y * r2,
                -(1 - mu) * z * r1 - mu * z * r2]
    return f


def bcp_rhs(mu, mu_sun, rho, omega):
    base = cr3bp_rhs(mu)

    def f(t, s):
        out = base(t, s)
        c, sn = math.cos(omega * t), math.sin(omega * t)
        dx, dy, z = s[0] - rho * c, s[1] - rho * sn, s[2]
        k = mu_sun * (dx * dx + dy * dy + z * z) ** -1.5
        ind = mu_sun / rho ** 2
        return out[:3] + [out[3] - k * dx - ind * c, out[4] - k * dy - ind * sn, out[5] - k * z]
    return f


def kepler_rhs(t, s):
    r3 = (s[0] ** 2 + s[1] ** 2 + s[2] ** 2) ** -1.5
    return [s[3], s[4], s[5], -s[0] * r3, -s[1] * r3, -s[2] * r3]


@pytest.mark.parametrize("model", ["kepler", "cr3bp", "bcp"])
def test_models_match_dop853(model):
    pytest.importorskip("scipy")
    if model == "kepler":
        state, duration = [1.0, 0.1, 0.2, -0.1, 1.1, 0.3], 12.0
        ours = ox.propagate_kepler_dynamics(state, duration, 1.0)
        ref = dop853(kepler_rhs, state, duration)
    elif model == "cr3bp":
        state, duration = HALO, 3.0
        ours = ox.propagate_cr3bp(state, duration, ox.CR3BP_MU_EARTH_MOON)
        ref = dop853(cr3bp_rhs(ox.CR3BP_MU_EARTH_MOON), state, duration)
    else:
        state, duration = HALO, 3.0
        ours = ox.propagate_bcp(state, duration, *BCP_PARAMETERS)
        ref = dop853(bcp_rhs(*BCP_PARAMETERS), state, duration)
    np.testing.assert_allclose(ours, ref, rtol=0, atol=1e-9)


@pytest.mark.parametrize("call", [
    lambda s, t0, t1: ox.propagate_kepler_dynamics(s, t1, 1.0, initial_time=t0),
    lambda s, t0, t1: ox.propagate_cr3bp(s, t1, ox.CR3BP_MU_EARTH_MOON, initial_time=t0),
    lambda s, t0, t1: ox.propagate_bcp(s, t1, *BCP_PARAMETERS, initial_time=t0),
])
def test_forward_then_backward_returns_the_start(call):
    start = [0.9, 0.1, 0.02, 0.05, 0.4, -0.01]
    there = call(start, 0.5, 3.2)
    back = call(there, 3.2, 0.5)
    np.testing.assert_allclose(back, start, rtol=0, atol=1e-11)


def test_bcp_without_sun_mass_is_the_cr3bp():
    mu = ox.CR3BP_MU_EARTH_MOON
    cr3bp = ox.propagate_cr3bp(HALO, 2.0, mu)
    bcp = ox.propagate_bcp(HALO, 2.0, mu, 0.0, 3.0, 0.5)
    np.testing.assert_allclose(bcp, cr3bp, rtol=0, atol=1e-11)


@pytest.mark.parametrize("call", [
    lambda s: ox.propagate_kepler_dynamics(s, 2.5, 1.0, initial_time=2.5),
    lambda s: ox.propagate_cr3bp(s, 0.0, 0.1),
    lambda s: ox.propagate_bcp(s, 1.0, 0.1, 0.2, 3.0, 0.5, initial_time=1.0),
])
def test_zero_duration_returns_the_state(call):
    state = [0.3, -0.2, 0.1, 1e-3, -0.5, 2.0]
    assert call(state) == state


def test_options_and_request_checks():
    s = [0.9, 0.0, 0.0, 0.0, 0.4, 0.0]
    assert ox.propagate_cr3bp(s, 1.0, 0.01, maximum_step=None) == ox.propagate_cr3bp(s, 1.0, 0.01)
    limited = ox.propagate_cr3bp(s, 1.0, 0.01, maximum_step=0.01)
    np.testing.assert_allclose(limited, ox.propagate_cr3bp(s, 1.0, 0.01), rtol=0, atol=1e-12)
    cases = [
        (lambda: ox.propagate_cr3bp(s, 1.0, 0.01, relative_tolerance=0.0), ValueError,
         "invalid relative_tolerance: must be greater than zero"),
        (lambda: ox.propagate_cr3bp(s, 1.0, 0.01, absolute_tolerance=math.inf), ValueError,
         "absolute_tolerance must be finite"),
        (lambda: ox.propagate_cr3bp(s, 1.0, 0.01, maximum_step=-1.0), ValueError,
         "invalid maximum_step: must be greater than zero"),
        (lambda: ox.propagate_cr3bp([0.9, 0, math.nan, 0, 0, 0], math.nan, 0.01), ValueError,
         "final_time must be finite"),
        (lambda: ox.propagate_cr3bp(s, 1.0, math.inf, relative_tolerance=0.0), ValueError,
         "parameters must be finite"),
        (lambda: ox.propagate_cr3bp(s, 1.0, 2.0, relative_tolerance=0.0), ValueError,
         "invalid relative_tolerance: must be greater than zero"),
        (lambda: ox.propagate_cr3bp(s, 0.0, 2.0), ValueError,
         "invalid mu: must lie in the closed interval [0, 1]"),
        (lambda: ox.propagate_cr3bp([-0.01, 0, 0, 0, 0, 0], 1.0, 0.01), ox.SingularGeometryError,
         "singular geometry in CR3BP primary-one distance"),
        (lambda: ox.propagate_kepler_dynamics([1, 0, 0, 0, 1, 0], 1.0, 0.0), ValueError,
         "invalid mu: must be greater than zero"),
        (lambda: ox.propagate_kepler_dynamics([0, 0, 0, 0, 1, 0], 1.0, 1.0), ox.SingularGeometryError,
         "singular geometry in Kepler dynamics radius"),
        (lambda: ox.propagate_kepler_dynamics([1, 0, 0, 0, 1, 0], 1.0, 1.0, initial_time=math.inf), ValueError,
         "initial_time must be finite"),
        (lambda: ox.propagate_bcp(s, 1.0, 0.01, -1.0, 3.0, 0.5), ValueError,
         "invalid mu_sun: must be non-negative"),
        (lambda: ox.propagate_bcp(s, 1.0, 0.01, 1.0, 0.0, 0.5), ValueError,
         "invalid rho_sun: must be greater than zero"),
        (lambda: ox.propagate_bcp([3.0 * math.cos(1.0), 3.0 * math.sin(1.0), 0, 0, 0, 0], 2.0, 0.01, 1.0, 3.0, 0.5,
                                  initial_time=2.0), ox.SingularGeometryError, "singular geometry in BCP Sun distance"),
        (lambda: ox.propagate_cr3bp(s, 10.0, 0.01, maximum_step=1e-5), ox.IntegrationError,
         "integration of CR3BP dynamics failed: maximum step count exceeded"),
        (lambda: ox.propagate_cr3bp([1.0, 0, 0, 0], 1.0, 0.01), ValueError, "state: expected a sequence of length 6, got length 4"),
        (lambda: ox.propagate_cr3bp([1.0, 0.0, 0.0], 1.0, 0.01), ValueError, "state: expected a sequence of length 6, got length 3"),
    ]
    for call, cls, text in cases:
        with pytest.raises(cls) as info:
            call()
        assert type(info.value) is cls and info.value.args == (text,)


def test_conversion_errors_name_the_parameter():
    with pytest.raises(TypeError) as info:
        ox.propagate_cr3bp("abcdef", 1.0, 0.01)
    assert "while processing 'state'" in getattr(info.value, "__notes__", [])
    with pytest.raises(TypeError) as info:
        ox.propagate_bcp([0.9, 0, 0, 0, 0.4, 0], 1.0, 0.01, 0.1, 3.0, 0.5, maximum_step="x")
    assert "while processing 'maximum_step'" in getattr(info.value, "__notes__", [])
    with pytest.raises(TypeError) as info:
        ox.propagate_cr3bp_batch([["0.9", 0, 0, 0, 0.4, 0]], np.ones(1), 0.01)
    assert str(info.value).startswith("states: expected an array of real numbers, got list of dtype <U")
    with pytest.raises(TypeError):
        ox.propagate_cr3bp([0.9, 0, 0, 0, 0.4, 0], 1.0)


def batch_cases(model, n=24, seed=5):
    rng = np.random.default_rng(seed)
    if model == "kepler":
        states = random_orbits(rng, n, 1.0, 1.0)
        return states, rng.uniform(-8, 8, n), (1.0,)
    states = np.array(HALO) + rng.normal(scale=0.01, size=(n, 6))
    params = (ox.CR3BP_MU_EARTH_MOON,) if model == "cr3bp" else BCP_PARAMETERS
    return states, rng.uniform(-3, 3, n), params


SCALAR = {"kepler": ox.propagate_kepler_dynamics, "cr3bp": ox.propagate_cr3bp, "bcp": ox.propagate_bcp}
BATCH = {"kepler": ox.propagate_kepler_dynamics_batch, "cr3bp": ox.propagate_cr3bp_batch,
         "bcp": ox.propagate_bcp_batch}


@pytest.mark.parametrize("model", ["kepler", "cr3bp", "bcp"])
def test_batch_equals_scalar_for_every_worker_count(model):
    states, times, params = batch_cases(model)
    expected = np.array([SCALAR[model](list(s), t, *params, 0.25, 1e-11, 1e-12, 0.5)
                         for s, t in zip(states, times)])
    for workers in (0, 1, 2, 4):
        got = BATCH[model](states, times, *params, 0.25, 1e-11, 1e-12, 0.5, workers=workers)
        assert got.shape == (len(states), 6) and got.dtype == np.float64
        assert got.tobytes() == expected.tobytes()
    # A reversed view reads like its contiguous copy.
    got = BATCH[model](states[::-1], times[::-1], *params, 0.25, 1e-11, 1e-12, 0.5)
    assert got.tobytes() == expected[::-1].tobytes()


# The two-body batch runs its propagations side by side in SIMD lanes (eight
# with AVX-512, four with AVX2, four in the baseline build);
# ORVEX_KEPLER_LANES=4 or 0 asks for a narrower kind than the processor's.
LANE_CHECK = """
import math, sys, numpy as np, _orvex_native as ox
rng = np.random.default_rng(41)
mu, scale, tol, t0, step = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), 0.75, None
speed = math.sqrt(mu / scale)
structured = [[1, 0, 0, 0, 1, 0], [0, 1, 0, 0, 0, 1], [0, 0, 1, 1, 0, 0], [1, 0, 0, 0, -1, 0],
              [0, 0, -1, 0, -1.3, 0], [1, 0, 0, 0, 0.2, 0], [1, 0, 0, 0, 1.6, 0], [-1, 0, 0, 0, 0, 0.9],
              [1, 1, 0, -0.7, 0.7, 0], [1, 0, 0, 0, 1e-3, 1]]
states = [np.multiply(s, [scale] * 3 + [speed] * 3) for s in structured]
for i in range(53):  # dispersed: elliptic, near-parabolic, hyperbolic, every orientation
    r = rng.normal(size=3)
    v = rng.normal(size=3)
    states.append(np.concatenate([r * scale / np.linalg.norm(r),
                                  v * rng.uniform(0.2, 2.2) * speed / np.linalg.norm(v)]))
states = np.array(states)
period = 2 * math.pi * math.sqrt(scale ** 3 / mu)
times = t0 + rng.uniform(-2.5, 2.5, len(states)) * period
times[[3, 17, 40]] = t0  # nothing to integrate
if tol == 1e-9:
    step = period / 40
scalar = np.array([ox.propagate_kepler_dynamics(list(s), t, mu, t0, tol, tol, step) for s, t in zip(states, times)])
for workers in (1, 3):
    batch = ox.propagate_kepler_dynamics_batch(states, times, mu, t0, tol, tol, step, workers=workers)
    assert batch.tobytes() == scalar.tobytes(), np.flatnonzero((batch != scalar).any(axis=1))
print("ok")
"""


@pytest.mark.parametrize("lanes", ["widest", "4", "0"])
# The row at scale 7e14 has series that fall below the normal numbers within
# the order: the step rule then meets subnormal and zero ratios. The last two
# put the squared radii beyond the range where the lanes form s^-3/2
# themselves (2^-500 to 2^500), so that every lane calls pow.
@pytest.mark.parametrize("mu, scale, tol", [(1.0, 1.0, 1e-15), (ox.MU_EARTH, 2.4e7, 1e-12),
                                             (1e-12, 3.0, 1e-9), (1e22, 4e11, 1e-13), (1.0, 7e14, 1e-12),
                                             (1e-200, 1e-80, 1e-12), (1e200, 1e80, 1e-12)])
def test_kepler_batch_lanes_give_the_scalar_bits(lanes, mu, scale, tol):
    env = dict(os.environ)
    env.pop("ORVEX_KEPLER_LANES", None)
    if lanes != "widest":
        env["ORVEX_KEPLER_LANES"] = lanes
    run = subprocess.run([sys.executable, "-c", LANE_CHECK, repr(mu), repr(scale), repr(tol)],
                         capture_output=True, text=True, timeout=300, env=env)
    assert run.stdout.strip() == "ok", run.stderr


@pytest.mark.build_tree
@pytest.mark.parametrize("lanes", ["widest", "4"])
def test_kepler_lane_powers_are_the_library_pow(lanes):
    """The batch lanes' own powers (the power series' start and the step
    rule's radii) against the library's pow bit for bit, hard cases and the
    lanes' calls of pow included (tests/cpp/taylor_checks.cpp). The check
    names the lanes it ran: without wide lanes (a processor without AVX2, a
    build without them) there are none to test."""
    env = dict(os.environ)
    env.pop("ORVEX_KEPLER_LANES", None)
    if lanes != "widest":
        env["ORVEX_KEPLER_LANES"] = lanes
    run = run_check("taylor_checks", "lane_powers", env=env, timeout=300)
    assert run.returncode == 0 and run.stdout.strip().endswith(", 0 failed"), run.stdout + run.stderr
    width = int(run.stdout.split("\n", 1)[0].removeprefix("lanes "))
    if width == 0:
        pytest.skip("the baseline kernels only: this build or processor has no wide lanes")
    assert width in ((4, 8) if lanes == "widest" else (4,))


def test_batch_errors():
    states, times, params = batch_cases("cr3bp", n=8)
    count = r"^final_times: expected an array of shape \(3,\) to match states, got shape \(2,\)$"
    with pytest.raises(ValueError, match=count):
        ox.propagate_cr3bp_batch(states[:3], times[:2], *params)
    with pytest.raises(ValueError, match=count):
        ox.propagate_cr3bp_batch(states[:3], times[:2], *params, workers=2000)
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(2, 7\)$"):
        ox.propagate_cr3bp_batch(np.zeros((2, 7)), times[:2], *params)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.propagate_cr3bp_batch(states, times, *params, workers=1025)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.propagate_bcp_batch(np.zeros((0, 6)), np.zeros(0), *BCP_PARAMETERS, workers=1025)
    assert ox.propagate_kepler_dynamics_batch(np.zeros((0, 6)), np.zeros(0), 1.0).shape == (0, 6)
    bad = states.copy()
    bad[2] = [-ox.CR3BP_MU_EARTH_MOON, 0, 0, 0, 0, 0]       # on the first primary
    bad[5] = [1 - ox.CR3BP_MU_EARTH_MOON, 0, 0, 0, 0, 0]    # on the second
    for workers in (0, 1, 2, 4):
        with pytest.raises(ox.SingularGeometryError, match="primary-one"):
            ox.propagate_cr3bp_batch(bad, times, *params, workers=workers)


def test_first_use_from_many_threads():
    code = """
import threading, numpy as np, _orvex_native as ox
results = []
def run():
    results.append(ox.propagate_bcp([0.82, 0, 0.05, 0, 0.17, 0], 1.0, 0.0121, 0.1, 3.0, 0.5))
threads = [threading.Thread(target=run) for _ in range(8)]
[t.start() for t in threads]; [t.join() for t in threads]
assert len(results) == 8 and all(r == results[0] for r in results)
print("ok")
"""
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=600)
    assert run.stdout.strip() == "ok", run.stderr
