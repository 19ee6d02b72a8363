"""Propagation through piecewise-constant (zero-order-hold) control schedules:
the four models against independent truths (analytic two-body motion, the
Taylor CR3BP propagation, scipy's DOP853 on the same equations, the mass-flow
law, time reversal), the order of the schedule and request checks with their
texts, mid-run model failures, and the batch forms against the scalar ones."""

import math

import numpy as np
import pytest

import _orvex_native as ox

MU = 0.012150585609624
KEPLER_STATE = [1.0, 0.05, 0.02, -0.03, 1.05, 0.1, 1.0]
CR3BP_STATE = [0.8, 0.0, 0.05, 0.0, 0.45, 0.0, 1.0]
EQUINOCTIAL_STATE = [1.0, 0.0, 0.0, 0.0, 0.0, 0.3, 1.0]
SAIL_STATE = KEPLER_STATE[:6]


def close(a, b, tol):
    return np.max(np.abs(np.asarray(a) - np.asarray(b))) < tol


# --- independent truths ---------------------------------------------------------


def test_zero_thrust_kepler_is_two_body_motion():
    rows = [[0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.3, 0.3, 0.3]]
    final = ox.propagate_zoh_kepler(KEPLER_STATE, [0.0, 1.5, 2.0, 4.5], rows, 0.1)
    exact = ox.propagate_lagrangian(KEPLER_STATE[:6], 4.5, 1.0)
    assert close(final[:6], exact, 1e-10)
    assert final[6] == 1.0


def test_zero_thrust_cr3bp_matches_taylor_propagation():
    rows = [[0.0, 1.0, 0.0, 0.0]] * 3
    final = ox.propagate_zoh_cr3bp(CR3BP_STATE, [0.0, 1.0, 2.5, 3.0], rows, 0.2, MU)
    taylor = ox.propagate_cr3bp(CR3BP_STATE[:6], 3.0, MU)
    assert close(final[:6], taylor, 1e-10)


def test_zero_lightness_sail_is_two_body_motion():
    final = ox.propagate_zoh_solar_sail(SAIL_STATE, [0.0, 2.0, 3.0], [[0.3, 0.1], [0.5, -0.2]], 0.0)
    assert len(final) == 6
    assert close(final, ox.propagate_lagrangian(SAIL_STATE, 3.0, 1.0), 1e-10)


def test_zero_thrust_equinoctial_advances_only_the_longitude():
    # A circular orbit of p = 1: the true longitude grows at rate 1.
    final = ox.propagate_zoh_equinoctial(EQUINOCTIAL_STATE, [0.0, 1.0, 2.0], [[0.0, 1.0, 0.0, 0.0]] * 2, 0.1)
    assert final[:5] == EQUINOCTIAL_STATE[:5] and final[6] == 1.0
    assert abs(final[5] - (0.3 + 2.0)) < 1e-12


@pytest.mark.parametrize("model", ["kepler", "cr3bp", "equinoctial"])
def test_mass_follows_the_linear_flow_law(model):
    state = {"kepler": KEPLER_STATE, "cr3bp": CR3BP_STATE, "equinoctial": EQUINOCTIAL_STATE}[model]
    constants = (0.3, MU) if model == "cr3bp" else (0.3,)
    rows = [[0.01, 0.0, 1.0, 0.0], [0.02, 1.0, 0.0, 0.0]]
    final = getattr(ox, f"propagate_zoh_{model}")(state, [0.0, 1.0, 3.0], rows, *constants)
    # m' = -(c T) exp((-1 / m) / 1e16), whose factor is 0.9999999999999999 near m = 1.
    rate = lambda thrust: -(0.3 * thrust) * math.exp((-1.0 / 1.0) / 1e16)
    assert abs(final[6] - (1.0 + rate(0.01) * 1.0 + rate(0.02) * 2.0)) < 1e-15


@pytest.mark.parametrize("model", ["kepler", "cr3bp", "equinoctial", "solar_sail"])
def test_forward_then_backward_returns_the_start(model):
    state = {"kepler": KEPLER_STATE, "cr3bp": CR3BP_STATE, "equinoctial": EQUINOCTIAL_STATE,
             "solar_sail": SAIL_STATE}[model]
    if model == "solar_sail":
        rows, constants = [[0.2, 0.1], [0.4, -0.3]], (0.02,)
    else:
        rows, constants = [[0.02, 0.0, 1.0, 0.0], [0.01, 0.6, 0.0, 0.8]], (0.5, MU) if model == "cr3bp" else (0.5,)
    fn = getattr(ox, f"propagate_zoh_{model}")
    forward = fn(state, [1.0, 2.0, 3.5], rows, *constants)
    back = fn(forward, [1.0, 2.0, 3.5], rows, *constants, backward=True)
    assert close(back, state, 1e-9)
    assert not close(forward, state, 1e-3)
    if model != "solar_sail":
        assert forward[6] < state[6] and back[6] > forward[6]


def test_backward_single_segment_takes_the_state_at_its_end():
    # Backward from t1 to t0 equals forward from t1 to t0 in reversed time: the
    # zero-thrust motion is two-body motion over -2.
    final = ox.propagate_zoh_kepler(KEPLER_STATE, [5.0, 7.0], [[0.0, 1.0, 0.0, 0.0]], 0.1, backward=True)
    assert close(final[:6], ox.propagate_lagrangian(KEPLER_STATE[:6], -2.0, 1.0), 1e-10)


def test_backward_keeps_rows_in_place():
    rows = [[0.05, 1.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0]]
    # Thrust on the first segment only: backward, the mass grows only over [0, 1].
    final = ox.propagate_zoh_kepler(KEPLER_STATE, [0.0, 1.0, 3.0], rows, 0.4, backward=True)
    rate = -(0.4 * 0.05) * math.exp((-1.0 / 1.0) / 1e16)
    assert abs(final[6] - (1.0 - rate * 1.0)) < 1e-14


def test_constant_thrust_kepler_arc_matches_scipy():
    solve_ivp = pytest.importorskip("scipy.integrate").solve_ivp
    thrust, direction, c = 0.02, (0.2, 0.9, 0.1), 0.3

    def rhs(_, s):
        r = math.sqrt(s[0] ** 2 + s[1] ** 2 + s[2] ** 2)
        m = s[6]
        acc = [-s[i] / r**3 + thrust * direction[i] / m for i in range(3)]
        return [s[3], s[4], s[5], *acc, -(c * thrust) * math.exp((-1.0 / m) / 1e16)]

    sol = solve_ivp(rhs, (0.0, 6.0), KEPLER_STATE, method="DOP853", rtol=1e-13, atol=1e-13)
    final = ox.propagate_zoh_kepler(KEPLER_STATE, [0.0, 6.0], [[thrust, *direction]], c)
    assert close(final, sol.y[:, -1], 1e-9)
    # The same rhs in the model itself.
    assert close(ox.zoh_kepler_rhs(KEPLER_STATE, thrust, list(direction), c), rhs(0.0, KEPLER_STATE), 1e-15)


# --- checks and their order ---------------------------------------------------------

GOOD_ROWS = [[0.01, 1.0, 0.0, 0.0], [0.01, 0.0, 1.0, 0.0]]


@pytest.mark.parametrize(
    "state, boundaries, controls, extra, text",
    [
        (CR3BP_STATE[:6], [0.0, 1.0, 0.5], GOOD_ROWS, {}, "state: expected a sequence of length 7, got length 6"),
        (CR3BP_STATE, [0.0, 1.0, 0.5], [[1.0, 0.0, 0.0], [1.0]], {}, "controls[0]: expected a sequence of length 4, got length 3"),
        (CR3BP_STATE, [], [], {}, "invalid controls: must contain at least one segment"),
        (CR3BP_STATE, [0.0, 1.0, 2.0, 3.0], GOOD_ROWS, {}, "boundaries: expected a sequence of length 3 to match controls, got length 4"),
        (CR3BP_STATE, [0.0, 1.0], GOOD_ROWS, {}, "boundaries: expected a sequence of length 3 to match controls, got length 2"),
        (CR3BP_STATE, [0.0, 1.0, 1.0], GOOD_ROWS, {}, "invalid boundaries: must be strictly increasing"),
        (CR3BP_STATE, [0.0, 2.0, 1.0], GOOD_ROWS, {"backward": True}, "invalid boundaries: must be strictly increasing"),
        (CR3BP_STATE, [2.0, math.nan, 1.0], GOOD_ROWS, {}, "boundaries must be finite"),
        (CR3BP_STATE, [0.0, 1.0, 1.0], [[math.nan, 1, 0, 0], GOOD_ROWS[1]], {}, "invalid boundaries: must be strictly increasing"),
        (CR3BP_STATE, [0.0, 1.0, 2.0], [[math.inf, 1, 0, 0], GOOD_ROWS[1]], {}, "controls must be finite"),
        (CR3BP_STATE, [0.0, 1.0, 2.0], GOOD_ROWS, {"maximum_step": 0.0}, "invalid maximum_step: must be greater than zero"),
        (CR3BP_STATE, [0.0, 1.0, 1.0], GOOD_ROWS, {"maximum_step": 0.0}, "invalid boundaries: must be strictly increasing"),
        (CR3BP_STATE, [0.0, 1.0, 2.0], GOOD_ROWS, {"relative_tolerance": -1.0}, "invalid relative_tolerance: must be greater than zero"),
        (CR3BP_STATE[:6] + [0.0], [0.0, 1.0, 2.0], GOOD_ROWS, {}, "invalid mass: must be greater than zero"),
        (CR3BP_STATE[:6] + [math.nan], [0.0, 1.0, 2.0], GOOD_ROWS, {}, "initial_state must be finite"),
        (CR3BP_STATE, [0.0, 1.0, 2.0], GOOD_ROWS, {"mass_flow_coefficient": math.nan}, "parameters must be finite"),
    ],
)
def test_cr3bp_check_order(state, boundaries, controls, extra, text):
    kwargs = {"mass_flow_coefficient": 0.1, "mu": MU, **extra}
    with pytest.raises(ValueError) as info:
        ox.propagate_zoh_cr3bp(state, boundaries, controls, **kwargs)
    assert str(info.value) == text


def test_sail_rows_have_two_values():
    with pytest.raises(ValueError, match=r"^controls\[0\]: expected a sequence of length 2, got length 4$"):
        ox.propagate_zoh_solar_sail(SAIL_STATE, [0.0, 1.0], [[0.1, 0.2, 0.3, 0.4]], 0.01)


def test_conversion_errors_name_the_parameter():
    with pytest.raises(TypeError) as info:
        ox.propagate_zoh_kepler(KEPLER_STATE, [0.0, 1.0], "abcd", 0.1)
    assert "while processing 'controls'" in getattr(info.value, "__notes__", [])
    with pytest.raises(TypeError) as info:
        ox.propagate_zoh_kepler_batch(np.array([KEPLER_STATE]), [[0.0, 1.0]], [[1.0]], 0.1)
    assert "while processing 'controls'" in getattr(info.value, "__notes__", [])


def test_mid_run_mass_failure_is_the_models_error():
    # m' = -1 (a null direction: the mass flows, nothing accelerates): the
    # mass reaches zero at t = 1, inside the second segment.
    with pytest.raises(ValueError, match=r"^invalid mass: must be greater than zero$"):
        ox.propagate_zoh_kepler(KEPLER_STATE, [0.0, 0.5, 2.0], [[0.0, 1.0, 0.0, 0.0], [1.0, 0.0, 0.0, 0.0]], 1.0)


def test_segment_failure_ends_the_schedule():
    # Falling straight into the centre (at t = pi / 2^1.5) fails in the second
    # segment with the model's own error, its text unchanged.
    state = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]
    with pytest.raises(OverflowError, match=r"^floating-point overflow in ZOH Kepler dynamics$"):
        ox.propagate_zoh_kepler(state, [0.0, 0.5, 2.0, 3.0], [[0.0, 1.0, 0.0, 0.0]] * 3, 0.1)


# --- batches ----------------------------------------------------------------------


def kepler_cases():
    rng = np.random.default_rng(7)
    states = np.array([KEPLER_STATE] * 5) + rng.normal(scale=0.01, size=(5, 7))
    boundaries = [[0.0, 1.0], [0.0, 0.5, 2.0], [1.0, 1.5, 2.0, 4.0], [-1.0, 0.0], [0.0, 3.0]]
    controls = [[[0.01 * (i + 1), 1.0, 0.0, 0.0]] * (len(b) - 1) for i, b in enumerate(boundaries)]
    return states, boundaries, controls


@pytest.mark.parametrize("workers", [0, 1, 3])
@pytest.mark.parametrize("backward", [False, True])
def test_batch_equals_scalar_bitwise(workers, backward):
    states, boundaries, controls = kepler_cases()
    out = ox.propagate_zoh_kepler_batch(states, boundaries, controls, 0.2, backward=backward, workers=workers)
    assert out.shape == (5, 7)
    for i in range(5):
        single = ox.propagate_zoh_kepler(list(states[i]), boundaries[i], controls[i], 0.2, backward=backward)
        assert list(out[i]) == single


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_other_batches_equal_scalar(workers):
    states = np.array([CR3BP_STATE, CR3BP_STATE])
    states[1, 0] = 0.81
    args = ([[0.0, 1.0], [0.0, 0.5, 1.5]], [[[0.01, 1, 0, 0]], [[0.01, 0, 1, 0], [0.02, 1, 0, 0]]])
    out = ox.propagate_zoh_cr3bp_batch(states, *args, 0.1, MU, workers=workers)
    for i in range(2):
        assert list(out[i]) == ox.propagate_zoh_cr3bp(list(states[i]), args[0][i], args[1][i], 0.1, MU)
    eq = np.array([EQUINOCTIAL_STATE] * 2)
    out = ox.propagate_zoh_equinoctial_batch(eq, *args, 0.1, workers=workers)
    assert list(out[1]) == ox.propagate_zoh_equinoctial(EQUINOCTIAL_STATE, args[0][1], args[1][1], 0.1)
    sails = np.array([SAIL_STATE] * 2)
    rows = [[[0.1, 0.2]], [[0.1, 0.2], [0.3, 0.0]]]
    out = ox.propagate_zoh_solar_sail_batch(sails, args[0], rows, 0.02, workers=workers)
    assert out.shape == (2, 6)
    assert list(out[1]) == ox.propagate_zoh_solar_sail(SAIL_STATE, args[0][1], rows[1], 0.02)


def test_batch_shape_checks():
    states = np.array([KEPLER_STATE] * 3)
    rows = [[[0.0, 1, 0, 0]]] * 3
    for workers in (0, 1, 2000):
        with pytest.raises(ValueError, match=r"^boundaries: expected a sequence of length 3 to match states, got length 2$"):
            ox.propagate_zoh_kepler_batch(states, [[0.0, 1.0]] * 2, rows, 0.1, workers=workers)
    with pytest.raises(ValueError, match=r"^controls: expected a sequence of length 3 to match states, got length 1$"):
        ox.propagate_zoh_kepler_batch(states, [[0.0, 1.0]] * 3, rows[:1], 0.1)
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(3, 7\)$"):
        ox.propagate_zoh_solar_sail_batch(states, [[0.0, 1.0]] * 3, [[[0.1, 0.2]]] * 3, 0.1)
    empty = ox.propagate_zoh_kepler_batch(np.zeros((0, 7)), [], [], 0.1)
    assert empty.shape == (0, 7)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.propagate_zoh_kepler_batch(np.zeros((0, 7)), [], [], 0.1, workers=1025)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_batch_reports_the_first_failing_case(workers):
    states = np.array([KEPLER_STATE] * 4)
    boundaries = [[0.0, 1.0], [0.0, 1.0, 1.0], [], [0.0, 1.0]]
    controls = [[[0.0, 1, 0, 0]], [[0.0, 1, 0, 0]] * 2, [], [[0.0, 1, 0, 0]]]
    with pytest.raises(ValueError, match=r"^invalid boundaries: must be strictly increasing$"):
        ox.propagate_zoh_kepler_batch(states, boundaries, controls, 0.1, workers=workers)
