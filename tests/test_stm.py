"""Numerical propagation with state-transition matrices.

The matrices are checked against independent truths: the analytic Lagrangian
STM of the two-body problem, central differences of the plain (Taylor)
propagation of the CR3BP and bicircular models, det = 1, composition over two
legs; the state part against the plain propagation. Then the refusals with
their texts and precedence, and the batch rule. The C++ checks of the
augmented states, the variational right-hand sides and both backends live in
tests/cpp/stm_checks.cpp. Last, the analytic Reynolds matrix of the two-body
problem posed in other units of length and time."""

import math

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import assert_group_passes
from unit_systems import GM, STATE, TIME, binaries, binary, decimals

EARTH_MOON = ox.BCP_MU_EARTH_MOON
BCP = (ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
HALO = [0.82, 0.0, 0.05, 0.0, 0.17, 0.0]
NEAR_MOON = [0.85, 0.05, 0.02, 0.01, 0.25, 0.01]
IDENTITY = np.eye(6)

# (single, batch, plain, model parameters, state, duration)
MODELS = {
    "kepler": (ox.propagate_kepler_dynamics_with_stm, ox.propagate_kepler_dynamics_with_stm_batch,
               ox.propagate_kepler_dynamics, (1.0,), [1.0, 0.1, -0.05, -0.1, 0.95, 0.2], 2.5),
    "cr3bp": (ox.propagate_cr3bp_with_stm, ox.propagate_cr3bp_with_stm_batch, ox.propagate_cr3bp,
              (EARTH_MOON,), NEAR_MOON, 1.5),
    "bcp": (ox.propagate_bcp_with_stm, ox.propagate_bcp_with_stm_batch, ox.propagate_bcp, BCP, HALO, 1.5),
}


# ---------------------------------------------------------------- C++ checks


@pytest.mark.build_tree
@pytest.mark.parametrize("group", ["augmented", "variational", "taylor", "dop853"])
def test_core_checks(group):
    assert_group_passes("stm_checks", group)


# ---------------------------------------------------------------- results


@pytest.mark.parametrize("model", list(MODELS))
def test_zero_duration_is_the_exact_identity(model):
    single, batch, _, parameters, state, _ = MODELS[model]
    final, stm = single(state, 0.75, *parameters, initial_time=0.75)
    assert final == state
    assert stm == IDENTITY.tolist()
    states, stms = batch(np.array([state, state]), np.array([0.75, 0.75]), *parameters, initial_time=0.75)
    assert (states == np.array([state, state])).all() and (stms == IDENTITY).all()


@pytest.mark.parametrize("model", list(MODELS))
def test_single_form_result_shapes(model):
    single, _, _, parameters, state, duration = MODELS[model]
    final, stm = single(np.array(state), duration, *parameters)  # an array is a sequence too
    assert isinstance(final, list) and len(final) == 6 and all(type(v) is float for v in final)
    assert isinstance(stm, list) and len(stm) == 6 and all(isinstance(r, list) and len(r) == 6 for r in stm)
    assert single(state, duration, *parameters, maximum_step=None) == single(state, duration, *parameters)




@pytest.mark.parametrize("mu, state, duration", [
    (1.0, [1.0, 0.1, -0.05, -0.1, 0.95, 0.2], 2.5),
    (1.0, [1.0, 0.0, 0.2, 0.0, 1.3, 0.1], -4.0),  # eccentric, backward
    (1.0, [1.0, 0.0, 0.0, 0.1, 1.6, 0.2], 3.0),  # hyperbolic
    (ox.MU_EARTH, [7.0e6, 0.0, 0.0, 0.0, 7500.0, 1000.0], 5000.0),  # SI
])
def test_kepler_matches_the_lagrangian_stm(mu, state, duration):
    final, stm = ox.propagate_kepler_dynamics_with_stm(state, duration, mu)
    ref_final, ref_stm = ox.propagate_lagrangian_with_stm(state, duration, mu)
    stm, ref_stm = np.array(stm), np.array(ref_stm)
    # position and velocity blocks each relative to their own scale
    assert np.allclose(final, ref_final, rtol=1e-9, atol=1e-9 * np.max(np.abs(ref_final)))
    assert np.max(np.abs(stm - ref_stm)) <= 1e-8 * np.max(np.abs(ref_stm))


def central_differences(plain, state, duration, parameters, h=2e-6):
    """The matrix by central differences of the plain (Taylor) propagation,
    with steps h and h / 2 combined by Richardson's rule (fourth order)."""
    def difference(h):
        columns = []
        for j in range(6):
            step = np.zeros(6)
            step[j] = h
            ends = [plain(list(np.asarray(state) + sign * step), duration, *parameters, relative_tolerance=1e-15,
                          absolute_tolerance=1e-15) for sign in (1, -1)]
            columns.append((np.array(ends[0]) - np.array(ends[1])) / (2 * h))
        return np.array(columns).T
    return (4 * difference(h / 2) - difference(h)) / 3


@pytest.mark.parametrize("model", ["cr3bp", "bcp"])
def test_three_body_stms_are_derivatives_of_the_plain_propagation(model):
    single, _, plain, parameters, state, duration = MODELS[model]
    final, stm = single(state, duration, *parameters)
    stm = np.array(stm)
    assert np.max(np.abs(stm - central_differences(plain, state, duration, parameters))) <= 1e-7 * np.max(np.abs(stm))
    assert np.allclose(final, plain(state, duration, *parameters), rtol=0, atol=1e-10)
    assert abs(np.linalg.det(stm) - 1.0) < 1e-10


@pytest.mark.parametrize("model", list(MODELS))
def test_stms_compose(model):
    single, _, _, parameters, state, duration = MODELS[model]
    t0, t1, t2 = 0.3, 0.3 + 0.4 * duration, 0.3 + duration
    _, whole = single(state, t2, *parameters, initial_time=t0)
    middle, first = single(state, t1, *parameters, initial_time=t0)
    _, second = single(middle, t2, *parameters, initial_time=t1)
    whole = np.array(whole)
    assert np.max(np.abs(np.array(second) @ np.array(first) - whole)) <= 1e-9 * np.max(np.abs(whole))


def test_solver_failures_print_the_augmented_state():
    with pytest.raises(ox.IntegrationError) as info:
        ox.propagate_cr3bp_with_stm(NEAR_MOON, 1.0, EARTH_MOON, maximum_step=1e-7)
    text = info.value.args[0]
    assert text.startswith("integration of CR3BP dynamics failed: Maximum step count reached at (t, y) = (")
    assert ", AugmentedState { state: [0.8" in text and ", sensitivities: [[1.0" in text
    assert text.endswith("]] }). Try increasing max_steps, relaxing tolerances, or shortening the integration "
                         "interval.")


# ---------------------------------------------------------------- batches


def batch_cases(model, n=12, seed=11):
    rng = np.random.default_rng(seed)
    _, _, _, _, state, duration = MODELS[model]
    states = np.array(state) + rng.normal(scale=0.003, size=(n, 6))
    return states, rng.uniform(-duration, duration, n)


@pytest.mark.parametrize("model", list(MODELS))
def test_batch_equals_scalar_for_every_worker_count(model):
    single, batch, _, parameters, _, _ = MODELS[model]
    states, times = batch_cases(model)
    expected = [single(list(s), t, *parameters, initial_time=0.1) for s, t in zip(states, times)]
    for workers in (0, 1, 3):
        final, stms = batch(states, times, *parameters, initial_time=0.1, workers=workers)
        assert final.shape == (len(states), 6) and stms.shape == (len(states), 6, 6)
        assert stms.flags.c_contiguous and final.dtype == stms.dtype == np.float64
        for k, (f, m) in enumerate(expected):
            assert final[k].tolist() == f and stms[k].tolist() == m


def test_batch_reports_the_lowest_failing_case():
    states, times = batch_cases("cr3bp", n=10)
    states[7] = [-EARTH_MOON, 0, 0, 0, 0, 0]  # on the first primary
    states[3] = [1 - EARTH_MOON, 0, 0, 0, 0, 0]  # on the second
    for workers in (0, 1, 3):
        with pytest.raises(ox.SingularGeometryError, match="^singular geometry in CR3BP primary-two distance$"):
            ox.propagate_cr3bp_with_stm_batch(states, times, EARTH_MOON, workers=workers)


# ---------------------------------------------------------------- refusals


@pytest.mark.parametrize("call, cls, text", [
    # the model's check runs before the zero-duration answer
    (lambda: ox.propagate_cr3bp_with_stm(NEAR_MOON, 0.0, 1.5), ValueError,
     "invalid mu: must lie in the closed interval [0, 1]"),
    (lambda: ox.propagate_kepler_dynamics_with_stm([1, 0, 0, 0, 1, 0], 1.0, 0.0), ValueError,
     "invalid mu: must be greater than zero"),
    (lambda: ox.propagate_cr3bp_with_stm([-EARTH_MOON, 0, 0, 0.1, 0.2, 0], 1.0, EARTH_MOON),
     ox.SingularGeometryError, "singular geometry in CR3BP primary-one distance"),
    (lambda: ox.propagate_bcp_with_stm(HALO, 1.0, BCP[0], -1.0, BCP[2], BCP[3]), ValueError,
     "invalid mu_sun: must be non-negative"),
    (lambda: ox.propagate_cr3bp_with_stm(NEAR_MOON, math.nan, EARTH_MOON), ValueError, "final_time must be finite"),
    (lambda: ox.propagate_cr3bp_with_stm(NEAR_MOON, 1.0, EARTH_MOON, relative_tolerance=0.0), ValueError,
     "invalid relative_tolerance: must be greater than zero"),
    (lambda: ox.propagate_cr3bp_with_stm(NEAR_MOON, 1.0, EARTH_MOON, maximum_step=-1.0), ValueError,
     "invalid maximum_step: must be greater than zero"),
    (lambda: ox.propagate_cr3bp_with_stm(NEAR_MOON[:5], 1.0, EARTH_MOON), ValueError,
     "state: expected a sequence of length 6, got length 5"),
    (lambda: ox.propagate_bcp_with_stm(HALO + [0.0], 1.0, *BCP), ValueError,
     "state: expected a sequence of length 6, got length 7"),
])
def test_refusals(call, cls, text):
    with pytest.raises(cls) as info:
        call()
    assert type(info.value) is cls and info.value.args == (text,)


def test_conversions_come_before_the_state_length():
    with pytest.raises(TypeError) as info:
        ox.propagate_cr3bp_with_stm([1.0, 2.0], 1.0, "mu")
    assert "while processing 'mu'" in getattr(info.value, "__notes__", [])
    with pytest.raises(TypeError):
        ox.propagate_kepler_dynamics_with_stm("abcdef", 1.0, 1.0)
    with pytest.raises(TypeError):
        ox.propagate_bcp_with_stm(HALO, 1.0, *BCP[:3])


def test_batch_refusals():
    states = np.array([NEAR_MOON] * 3)
    # an empty batch validates nothing shared, but the workers limit still holds
    final, stms = ox.propagate_cr3bp_with_stm_batch(np.empty((0, 6)), np.empty(0), -1.0)
    assert final.shape == (0, 6) and stms.shape == (0, 6, 6)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.propagate_cr3bp_with_stm_batch(np.empty((0, 6)), np.empty(0), EARTH_MOON, workers=2000)
    with pytest.raises(ValueError, match=r"^final_times: expected an array of shape \(3,\) to match states, got shape \(4,\)$"):
        ox.propagate_cr3bp_with_stm_batch(states, np.zeros(4), EARTH_MOON, workers=2000)
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(3, 7\)$"):
        ox.propagate_bcp_with_stm_batch(np.zeros((3, 7)), np.zeros(4), *BCP)
    with pytest.raises(TypeError):
        ox.propagate_cr3bp_with_stm_batch(states.astype(str), np.zeros(3), EARTH_MOON)
    with pytest.raises(ValueError, match=r"^invalid mu: must lie in the closed interval \[0, 1\]$"):
        ox.propagate_cr3bp_with_stm_batch(states, np.zeros(3), 2.0)


# ---------------------------------------------------------------- the Reynolds matrix in other units


def skew(b):
    return np.array([[0.0, -b[2], b[1]], [b[2], 0.0, -b[0]], [-b[1], b[0], 0.0]])


def reynolds_fundamental(r0, v0, r, v, t, mu):
    """The fundamental matrix Y(t) of the Reynolds construction, in numpy."""
    n0 = np.linalg.norm(r0)
    p, w = r0 / math.sqrt(mu * n0), n0 * v0 / mu
    big_r, big_v = skew(r), skew(v)
    rho = mu / np.linalg.norm(r) ** 3
    d = big_r @ big_v + skew(np.cross(r, v))
    e = rho * big_r @ big_r - big_v @ big_v
    return np.vstack([np.column_stack([big_r, -d @ p, -d @ w, 1.5 * t * v - r]),
                      np.column_stack([big_v, e @ p, e @ w, 0.5 * v - 1.5 * t * rho * r])])


def reynolds_error_scale(state, final, t):
    """eps cond(Y(0)) |Y(t)| |Y(0)^-1|: the size of the rounding errors of a
    Reynolds matrix of a problem in canonical units (mu = 1)."""
    s, f = np.array(state), np.array(final)
    y0 = reynolds_fundamental(s[:3], s[3:], s[:3], s[3:], 0.0, 1.0)
    yt = reynolds_fundamental(s[:3], s[3:], f[:3], f[3:], t, 1.0)
    return 2.2e-16 * np.linalg.cond(y0) * np.linalg.norm(yt, 2) * np.linalg.norm(np.linalg.inv(y0), 2)


def canonical_arcs(n=12, seed=41):
    """Elliptic and hyperbolic arcs with mu = 1 and 1 <= |r0| < 4: already in
    their own units, so that power-of-two units reproduce their bits."""
    rng = np.random.default_rng(seed)
    arcs = []
    while len(arcs) < n:
        hyperbolic = len(arcs) % 3 == 2
        a = -rng.uniform(1, 3) if hyperbolic else rng.uniform(1, 3)
        e = rng.uniform(1.05, 3.0) if hyperbolic else rng.uniform(0.0, 0.9)
        nu = rng.uniform(-2.0, 2.0) if hyperbolic else rng.uniform(-3.0, 3.0)
        state = ox.classical_to_cartesian([a, e, rng.uniform(0.05, 3.0), rng.uniform(0, 6), rng.uniform(0, 6), nu], 1.0)
        if 1.0 <= np.linalg.norm(state[:3]) < 4.0:
            t = rng.uniform(-8.0, 8.0)
            arcs.append((list(state), ox.propagate_lagrangian(list(state), t, 1.0), t))
    return arcs


ARCS = canonical_arcs()


def reynolds_in_units(state, final, t, units):
    """The Reynolds matrix of the arc posed in `units`, brought back to canonical units."""
    m = ox.state_transition_matrix_reynolds(units.scale_all(state, STATE), units.scale_all(final, STATE),
                                            units.scale(t, TIME), units.scale(1.0, GM))
    return np.array(units.scale_matrix(m, STATE, STATE, back=True))


def test_reynolds_agrees_with_the_lagrangian_stm():
    for state, final, t in ARCS:
        reynolds = np.array(ox.state_transition_matrix_reynolds(state, final, t, 1.0))
        lagrangian = np.array(ox.state_transition_matrix_lagrangian(state, t, 1.0))
        assert np.abs(reynolds - lagrangian).max() <= 16 * reynolds_error_scale(state, final, t)


@pytest.mark.parametrize("units", decimals([
    ("1e-12", "86400"), ("1e-9", "3.15576e7"), ("1", "1e-80"),  # once refused: every entry below the pivot threshold
    ("1e-12", "1"), ("1", "3e13"), ("3e19", "3e13"), ("1e7", "86400"), ("1", "1e15"), ("1e3", "1e20"),
]), ids=lambda u: u.name)
def test_reynolds_in_decimal_units(units):
    for state, final, t in ARCS:
        canonical = np.array(ox.state_transition_matrix_reynolds(state, final, t, 1.0))
        error = np.abs(reynolds_in_units(state, final, t, units) - canonical).max()
        assert error <= 16 * reynolds_error_scale(state, final, t)


@pytest.mark.parametrize("units", binaries([(-60, 0), (40, 0), (0, 40), (0, -300), (100, 200), (-200, 40), (20, -36),
                                            (0, 16), (0, -1), (2, 3), (-30, 31), (8, -20)]),
                         ids=lambda u: u.name)
def test_reynolds_in_power_of_two_units_keeps_the_bits(units):
    # Lengths by an even power of two: the arcs' own units follow exactly,
    # near the caller's units (a time unit within 2^32) as far from them.
    for state, final, t in ARCS:
        canonical = np.array(ox.state_transition_matrix_reynolds(state, final, t, 1.0))
        assert np.array_equal(reynolds_in_units(state, final, t, units), canonical)


def test_reynolds_refuses_what_cannot_be_held():
    # Forty time units along a circle: |d r / d v0| reaches about 120 time
    # units, which in units of 2^1018 leaves the doubles; every input is held.
    state, t = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 40.0
    final = ox.propagate_lagrangian(state, t, 1.0)
    units = binary(700, 1018)
    assert np.abs(np.array(ox.state_transition_matrix_reynolds(state, final, t, 1.0))[:3, 3:]).max() > 64
    with pytest.raises(OverflowError) as info:
        ox.state_transition_matrix_reynolds(units.scale_all(state, STATE), units.scale_all(final, STATE),
                                            units.scale(t, TIME), units.scale(1.0, GM))
    assert info.value.args == ("floating-point overflow in state_transition_matrix_reynolds",)
