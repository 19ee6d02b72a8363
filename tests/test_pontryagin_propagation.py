"""Numerical propagation of the Pontryagin state/costate systems.

The argument handling comes first: conversions, the state and parameter-list
lengths, the batch shapes and the order in which the driver checks times,
state, parameters, options and the system at the initial state, each with
its exact text; the zero-length interval; the first failing case of a batch.
Then the integration against independent truths: the minimized Hamiltonian
is a first integral, zero thrust is two-body motion (analytic propagation),
forward then backward returns the start, scipy's DOP853 on the same
right-hand side agrees; batches equal the scalar form bit for bit; the
solver's step limit and a model error met mid-run reach Python as specified.
"""

import math
import re


import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import assert_group_passes

MASS, TIME = ox.Optimality.Mass, ox.Optimality.Time
SINGULAR = ox.SingularGeometryError

# mu, maximum thrust, exhaust velocity, barrier, lambda0
MASS_PARAMETERS = [1.0, 0.05, 1.5, 0.1, 1.0]
TIME_PARAMETERS = MASS_PARAMETERS[:3]
MODES = {"mass": (MASS, MASS_PARAMETERS), "time": (TIME, TIME_PARAMETERS)}

# Near-circular unit orbits with costates of order one.
CARTESIAN = [1.0, 0.1, 0.05, -0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]
EQUINOCTIAL = [1.1, 0.05, -0.03, 0.02, 0.03, 0.7, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]

SYSTEMS = {
    "cartesian": (ox.propagate_pontryagin_cartesian, ox.propagate_pontryagin_cartesian_batch, CARTESIAN),
    "equinoctial": (ox.propagate_pontryagin_equinoctial, ox.propagate_pontryagin_equinoctial_batch, EQUINOCTIAL),
}
NAMES = {
    ("cartesian", "mass"): "Cartesian mass-optimal Pontryagin dynamics",
    ("cartesian", "time"): "Cartesian time-optimal Pontryagin dynamics",
    ("equinoctial", "mass"): "equinoctial mass-optimal Pontryagin dynamics",
    ("equinoctial", "time"): "equinoctial time-optimal Pontryagin dynamics",
}
CASES = [(system, mode) for system in SYSTEMS for mode in MODES]


def mismatch(name, expected, got):
    return f"^{name}: expected a sequence of length {expected}, got length {got}$"


def shape_mismatch(name, expected, got):
    return re.escape(f"{name}: expected an array of shape {expected}, got shape {got}")


def with_zero_primer(system, state):
    """The state with the costates that form the primer vector set to zero:
    the velocity costates (Cartesian) or all six element costates."""
    state = list(state)
    for i in (range(10, 13) if system == "cartesian" else range(7, 13)):
        state[i] = 0.0
    return state


# ---------------------------------------------------------------- arguments


@pytest.mark.parametrize("system", SYSTEMS)
def test_optimality_must_be_the_enum(system):
    single, batch, state = SYSTEMS[system]
    for value in (0, 1, True, "Mass", None):
        with pytest.raises(TypeError) as info:
            single(state, 1.0, value, MASS_PARAMETERS)
        assert "while processing 'optimality'" in getattr(info.value, "__notes__", [])
        with pytest.raises(TypeError):
            batch(np.array([state]), np.array([1.0]), value, MASS_PARAMETERS)


@pytest.mark.parametrize("system", SYSTEMS)
def test_conversions_come_before_the_lengths(system):
    single, batch, state = SYSTEMS[system]
    # A bad final_time is reported before the short state is looked at.
    with pytest.raises(TypeError) as info:
        single(state[:13], "1.0", MASS, MASS_PARAMETERS[:3])
    assert "while processing 'final_time'" in info.value.__notes__
    with pytest.raises(TypeError):
        single("abcdefghijklmn", 1.0, MASS, MASS_PARAMETERS)
    with pytest.raises(TypeError) as info:
        single(state, 1.0, MASS, MASS_PARAMETERS, maximum_step="1")
    assert "while processing 'maximum_step'" in info.value.__notes__
    with pytest.raises(TypeError) as info:
        batch(np.array([state[:13]]), np.array([1.0, 2.0]), MASS, MASS_PARAMETERS, workers=1.5)
    assert "while processing 'workers'" in info.value.__notes__
    with pytest.raises(TypeError):
        batch(np.array([state], dtype=np.complex128), np.array([1.0]), MASS, MASS_PARAMETERS)
    with pytest.raises(ValueError, match=shape_mismatch("final_times", "(N,)", "(1, 1)")):
        batch(np.array([state]), np.array([[1.0]]), MASS, MASS_PARAMETERS)


@pytest.mark.parametrize("system", SYSTEMS)
def test_state_and_parameter_lengths(system):
    single, _, state = SYSTEMS[system]
    # The state's length first, whatever the parameter list holds.
    with pytest.raises(ValueError, match=mismatch("state", 14, 13)):
        single(state[:13], 1.0, MASS, MASS_PARAMETERS[:3])
    with pytest.raises(ValueError, match=mismatch("state", 14, 15)):
        single(state + [0.0], 1.0, TIME, TIME_PARAMETERS)
    # Extra values are never ignored, missing ones never filled in.
    with pytest.raises(ValueError, match=mismatch("parameters", 5, 3)):
        single(state, 1.0, MASS, TIME_PARAMETERS)
    with pytest.raises(ValueError, match=mismatch("parameters", 3, 5)):
        single(state, 1.0, TIME, MASS_PARAMETERS)
    with pytest.raises(ValueError, match=mismatch("parameters", 5, 4)):
        single(state, 0.0, MASS, MASS_PARAMETERS[:4])


@pytest.mark.parametrize("system", SYSTEMS)
def test_batch_shapes(system):
    _, batch, state = SYSTEMS[system]
    states = np.array([state] * 3)
    # Width before the count of final times, the count before the parameters.
    with pytest.raises(ValueError, match=shape_mismatch("states", "(N, 14)", "(3, 13)")):
        batch(states[:, :13], np.zeros(2), MASS, TIME_PARAMETERS)
    with pytest.raises(ValueError, match=shape_mismatch("final_times", "(3,) to match states", "(4,)")):
        batch(states, np.zeros(4), MASS, TIME_PARAMETERS, workers=2000)
    with pytest.raises(ValueError, match=mismatch("parameters", 5, 3)):
        batch(states, np.zeros(3), MASS, TIME_PARAMETERS, workers=2000)
    with pytest.raises(ValueError, match=mismatch("parameters", 3, 5)):
        batch(states, np.zeros(3), TIME, MASS_PARAMETERS, workers=2000)
    # The workers limit only after every shape passed.
    with pytest.raises(ValueError, match="^invalid workers: must not exceed 1024$"):
        batch(states, np.zeros(3), TIME, TIME_PARAMETERS, workers=1025)


@pytest.mark.parametrize("system", SYSTEMS)
def test_empty_batch(system):
    _, batch, _ = SYSTEMS[system]
    empty = np.zeros((0, 14))
    # No case runs, so no value is validated...
    bad = [-1.0, math.nan, 0.0, -2.0, math.inf]
    for optimality, parameters in ((MASS, bad), (TIME, bad[:3])):
        result = batch(empty, np.zeros(0), optimality, parameters, relative_tolerance=-1.0, workers=3)
        assert isinstance(result, np.ndarray) and result.shape == (0, 14) and result.dtype == np.float64
    # ... but the counts and the workers limit still are.
    with pytest.raises(ValueError, match=mismatch("parameters", 5, 4)):
        batch(empty, np.zeros(0), MASS, bad[:4])
    with pytest.raises(ValueError, match=shape_mismatch("final_times", "(0,) to match states", "(1,)")):
        batch(empty, np.zeros(1), MASS, bad)
    with pytest.raises(ValueError, match="^invalid workers: must not exceed 1024$"):
        batch(empty, np.zeros(0), MASS, bad, workers=2000)


# ---------------------------------------------------------------- driver checks


def check_cases(system, mode):
    """(keyword arguments of one call, expected exception, expected text),
    in the order the driver tests them."""
    _, parameters = MODES[mode]
    state = SYSTEMS[system][2]
    nan_state = list(state)
    nan_state[4] = math.nan
    nan_parameters = list(parameters)
    nan_parameters[-1] = math.nan  # lambda0 (mass) or exhaust velocity (time)
    zero_mass = list(state)
    zero_mass[6] = 0.0
    primer = "Cartesian" if system == "cartesian" else "equinoctial"
    return [
        # Times, state and parameters, each before everything after it.
        (dict(initial_time=math.nan, state=nan_state, final_time=math.nan), ValueError,
         "initial_time must be finite"),
        (dict(final_time=math.inf, state=nan_state), ValueError, "final_time must be finite"),
        (dict(state=nan_state, parameters=nan_parameters), ValueError, "initial_state must be finite"),
        (dict(parameters=nan_parameters, relative_tolerance=0.0), ValueError, "parameters must be finite"),
        # The options before the system check, in field order.
        (dict(state=zero_mass, relative_tolerance=0.0, absolute_tolerance=math.nan), ValueError,
         "invalid relative_tolerance: must be greater than zero"),
        (dict(state=zero_mass, absolute_tolerance=math.nan), ValueError, "absolute_tolerance must be finite"),
        (dict(state=zero_mass, maximum_step=-1.0), ValueError, "invalid maximum_step: must be greater than zero"),
        (dict(state=zero_mass, maximum_step=0.0), ValueError, "invalid maximum_step: must be greater than zero"),
        # The system at the initial state: parameter values, mass, primer.
        (dict(parameters=[-1.0] + parameters[1:], state=zero_mass), ValueError,
         "invalid mu: must be greater than zero"),
        (dict(parameters=parameters[:2] + [0.0] + parameters[3:]), ValueError,
         "invalid exhaust_velocity: must be greater than zero"),
        (dict(parameters=parameters[:1] + [-0.5] + parameters[2:]), ValueError,
         "invalid maximum_thrust: must be greater than or equal to zero"),
        (dict(state=zero_mass), ValueError, "invalid mass: must be greater than zero"),
        (dict(state=with_zero_primer(system, state)), SINGULAR,
         f"singular geometry in {primer} Pontryagin primer norm"),
    ]


def call_single(system, mode, final_time=1.0, **kw):
    single, _, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    args = dict(state=state, final_time=final_time, optimality=optimality, parameters=parameters)
    args.update(kw)
    return single(**args)


def call_batch(system, mode, final_time=1.0, workers=0, **kw):
    _, batch, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    kw.setdefault("state", state)
    # Case 1 is valid and has nothing to integrate.
    states = np.array([kw.pop("state"), SYSTEMS[system][2]])
    final_times = np.array([final_time, kw.get("initial_time", 0.0)])
    return batch(states, final_times, optimality, kw.pop("parameters", parameters), workers=workers, **kw)


@pytest.mark.parametrize("system, mode", CASES)
@pytest.mark.parametrize("final_time", [0.0, 1.0])
def test_driver_check_order(system, mode, final_time):
    # The same errors, in the same order, over a zero-length interval (no
    # integration at all) and a real one; singly and as the first case of a
    # batch.
    for kw, exception, text in check_cases(system, mode):
        kw.setdefault("final_time", final_time)
        pattern = "^" + text.replace("(", r"\(").replace(")", r"\)") + "$"
        with pytest.raises(exception, match=pattern):
            call_single(system, mode, **kw)
        with pytest.raises(exception, match=pattern):
            call_batch(system, mode, **kw)


@pytest.mark.parametrize("mode", MODES)
def test_equinoctial_geometry_checks(mode):
    state = list(EQUINOCTIAL)
    state[0] = 0.0
    with pytest.raises(ValueError, match="^invalid semilatus_rectum: must be greater than zero$"):
        call_single("equinoctial", mode, 0.0, state=state)
    # 1 + f cos L + g sin L = 0 at L = 0 with f = -1.
    state = list(EQUINOCTIAL)
    state[1], state[2], state[5] = -1.0, 0.0, 0.0
    with pytest.raises(SINGULAR, match="^singular geometry in equinoctial Pontryagin radial denominator$"):
        call_single("equinoctial", mode, 0.0, state=state)


@pytest.mark.parametrize("mode", MODES)
def test_cartesian_zero_radius(mode):
    state = [0.0, 0.0, 0.0] + CARTESIAN[3:]
    with pytest.raises(SINGULAR, match="^singular geometry in Cartesian Pontryagin radius$"):
        call_single("cartesian", mode, 0.0, state=state)


@pytest.mark.parametrize("system, mode", CASES)
def test_zero_length_interval_returns_the_state(system, mode):
    single, batch, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    assert single(state, 3.0, optimality, parameters, initial_time=3.0) == state
    # -0.0 equals 0.0: nothing to integrate.
    assert single(state, -0.0, optimality, parameters) == state
    states = np.array([state, [v * 1.01 for v in state]])
    result = batch(states, np.array([3.0, 3.0]), optimality, parameters, initial_time=3.0, workers=2)
    assert np.array_equal(result, states)


@pytest.mark.parametrize("system, mode", CASES)
@pytest.mark.parametrize("workers", [0, 1, 3])
def test_batch_reports_the_first_failing_case(system, mode, workers):
    _, batch, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    zero_mass = list(state)
    zero_mass[6] = 0.0
    states = np.array([state, zero_mass, with_zero_primer(system, state), zero_mass, state])
    with pytest.raises(ValueError, match="^invalid mass: must be greater than zero$"):
        batch(states, np.zeros(5), optimality, parameters, workers=workers)
    # Reversed: the primer error of case 1 now comes first.
    states = np.array([state, with_zero_primer(system, state), zero_mass])
    with pytest.raises(SINGULAR):
        batch(states, np.zeros(3), optimality, parameters, workers=workers)


# ---------------------------------------------------------------- integration

# One orbit of the unit circular orbit, roughly.
ARC = 6.0


def hamiltonian(system, state, optimality, parameters):
    fn = ox.pontryagin_cartesian_hamiltonian if system == "cartesian" else ox.pontryagin_equinoctial_hamiltonian
    return fn(list(state), optimality, parameters)


@pytest.mark.parametrize("system, mode", CASES)
def test_hamiltonian_is_conserved(system, mode):
    # The systems do not depend on time, so the minimized Hamiltonian is a
    # first integral of every arc, thrusting or coasting.
    single, _, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    h0 = hamiltonian(system, state, optimality, parameters)
    for final_time in (0.5, ARC, -ARC):
        final = single(state, final_time, optimality, parameters)
        h1 = hamiltonian(system, final, optimality, parameters)
        assert abs(h1 - h0) <= 1e-10 * abs(h0), (final_time, h0, h1)


@pytest.mark.parametrize("system, mode", CASES)
def test_zero_thrust_is_two_body_motion(system, mode):
    single, _, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    parameters = [parameters[0], 0.0] + parameters[2:]
    mu = parameters[0]
    for final_time in (ARC, -2.5):
        final = single(state, final_time, optimality, parameters, initial_time=0.7)
        if system == "cartesian":
            start, end = state[:6], final[:6]
        else:
            start = ox.modified_equinoctial_to_cartesian(state[:6], mu)
            end = ox.modified_equinoctial_to_cartesian(final[:6], mu)
        expected = ox.propagate_lagrangian(start, final_time - 0.7, mu)
        np.testing.assert_allclose(end, expected, rtol=0, atol=1e-10)
        # No thrust, no mass flow.
        assert final[6] == state[6]


@pytest.mark.parametrize("system, mode", CASES)
def test_forward_then_backward_returns(system, mode):
    single, _, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    there = single(state, 1.3 + ARC, optimality, parameters, initial_time=1.3)
    assert there[6] < state[6]  # thrust burns mass
    back = single(there, 1.3, optimality, parameters, initial_time=1.3 + ARC)
    np.testing.assert_allclose(back, state, rtol=1e-10, atol=1e-10)


@pytest.mark.parametrize("mode", MODES)
def test_cartesian_matches_scipy(mode):
    solve_ivp = pytest.importorskip("scipy.integrate").solve_ivp
    optimality, parameters = MODES[mode]

    def rhs(t, y):
        return ox.pontryagin_cartesian_rhs(list(y), optimality, parameters)

    for final_time in (ARC, -ARC):
        reference = solve_ivp(rhs, (0.0, final_time), CARTESIAN, method="DOP853", rtol=1e-13, atol=1e-13).y[:, -1]
        ours = ox.propagate_pontryagin_cartesian(CARTESIAN, final_time, optimality, parameters)
        np.testing.assert_allclose(ours, reference, rtol=1e-9, atol=1e-9)


@pytest.mark.parametrize("system, mode", CASES)
def test_batch_equals_scalar(system, mode):
    single, batch, state = SYSTEMS[system]
    optimality, parameters = MODES[mode]
    rng = np.random.default_rng(20)
    states = np.array(state) * (1.0 + 0.05 * rng.standard_normal((7, 14)))
    final_times = rng.uniform(-ARC, ARC, 7)
    final_times[3] = 0.4  # the initial time: nothing to integrate
    kw = dict(initial_time=0.4, relative_tolerance=1e-10, absolute_tolerance=1e-11, maximum_step=0.5)
    expected = np.array([single(list(s), t, optimality, parameters, **kw) for s, t in zip(states, final_times)])
    for workers in (0, 1, 3):
        result = batch(states, final_times, optimality, parameters, workers=workers, **kw)
        assert result.shape == (7, 14)
        assert np.array_equal(result, expected)
    # A transposed view reads like its contiguous copy.
    assert np.array_equal(batch(np.ascontiguousarray(states.T).T, final_times, optimality, parameters, **kw), expected)


def test_maximum_step_none_is_omitted():
    a = ox.propagate_pontryagin_cartesian(CARTESIAN, ARC, MASS, MASS_PARAMETERS)
    b = ox.propagate_pontryagin_cartesian(CARTESIAN, ARC, MASS, MASS_PARAMETERS, maximum_step=None)
    c = ox.propagate_pontryagin_cartesian(CARTESIAN, ARC, MASS, MASS_PARAMETERS, maximum_step=0.01)
    assert a == b
    assert a != c
    np.testing.assert_allclose(a, c, rtol=1e-10, atol=1e-10)


@pytest.mark.parametrize("system, mode", [("cartesian", "mass"), ("equinoctial", "time")])
def test_step_limit(system, mode):
    # 100000 step attempts cannot cover 6 time units in steps of 5e-5.
    pattern = f"^integration of {NAMES[system, mode]} failed: Maximum step count reached at \\(t, y\\) = \\(\\d"
    with pytest.raises(ox.IntegrationError, match=pattern) as info:
        call_single(system, mode, ARC, maximum_step=5e-5)
    assert str(info.value).endswith(
        "]). Try increasing max_steps, relaxing tolerances, or shortening the integration interval.")
    # t and the 14 values where the last attempt started: 100000 steps of
    # 5e-5 end near t = 5.
    t, values = re.search(r"= \((\S+), \[(.*)\]\)\. Try", str(info.value)).groups()
    assert float(t) == pytest.approx(5.0)
    assert len([float(v) for v in values.split(", ")]) == 14


# Full throttle at a mass flow of 10 per time unit empties a mass of 0.5 at
# t = 0.05 while adding little speed: the model's own mass error ends the
# integration, not a solver failure.
EMPTYING = {
    "cartesian": ([1.0, 1.0, 0.1], {}),
    "equinoctial": ([1.0, 0.1, 0.01], dict(relative_tolerance=1e-4, absolute_tolerance=1e-4)),
}


@pytest.mark.parametrize("system", SYSTEMS)
def test_model_error_during_the_integration(system):
    parameters, kw = EMPTYING[system]
    state = SYSTEMS[system][2][:6] + [0.5] + SYSTEMS[system][2][7:]
    with pytest.raises(ValueError, match="^invalid mass: must be greater than zero$"):
        call_single(system, "time", 1.0, parameters=parameters, state=state, **kw)
    # Backwards the mass grows, by the mass flow times the duration.
    final = call_single(system, "time", -0.05, parameters=parameters, state=state, **kw)
    assert final[6] == pytest.approx(1.0, rel=1e-9)


@pytest.mark.parametrize("workers", [1, 3])
def test_batch_case_failing_mid_run(workers):
    # Case 1 runs out of mass on the way; the others are unaffected and the
    # whole call fails with case 1's error.
    parameters, _ = EMPTYING["cartesian"]
    good = CARTESIAN[:6] + [2.0] + CARTESIAN[7:]
    empty = CARTESIAN[:6] + [0.5] + CARTESIAN[7:]
    final_times = np.full(3, 0.1)
    with pytest.raises(ValueError, match="^invalid mass: must be greater than zero$"):
        ox.propagate_pontryagin_cartesian_batch(np.array([good, empty, good]), final_times, TIME, parameters,
                                                workers=workers)
    result = ox.propagate_pontryagin_cartesian_batch(np.array([good, good]), final_times[:2], TIME, parameters,
                                                     workers=workers)
    assert np.array_equal(result[1], ox.propagate_pontryagin_cartesian(good, 0.1, TIME, parameters))


# ---------------------------------------------------------------- from C++


@pytest.mark.build_tree
@pytest.mark.parametrize("group", ["counts", "allocations"])
def test_core_checks(group):
    # Counts 3 + 15 steps + 11 rejections, the end on the final time in both
    # directions, no work over a zero-length interval; no heap allocation in
    # a successful propagation of any of the four systems.
    assert_group_passes("pontryagin_integration_checks", group)
