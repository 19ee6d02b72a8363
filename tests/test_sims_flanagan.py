"""Sims-Flanagan legs: records, mismatch, analytic Jacobian, throttle constraints, batches."""

import math
import os
import pathlib

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output
from support import EPS, hexes, outcome
from unit_systems import ACCELERATION, GM, ONE, SPEED, STATE, TIME, binaries, binary, decimals

# A nondimensional transfer (mu = 1, circular departure at r = 1) keeps the
# finite differences well conditioned.
DEPARTURE = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
ARRIVAL = [-0.2, 1.3, 0.05, -0.85, -0.1, 0.02]


def kwargs(**changes):
    base = dict(
        departure_state=DEPARTURE, departure_mass=1.0,
        throttles=[[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0, 0.0, 0.0]],
        arrival_state=ARRIVAL, arrival_mass=0.9,
        time_of_flight=3.0, maximum_thrust=0.05, exhaust_velocity=1.5, mu=1.0, cut=0.5,
    )
    base.update(changes)
    return base


def alpha_kwargs(durations=None, **changes):
    k = kwargs(**changes)
    n = len(k["throttles"])
    k["segment_durations"] = durations if durations is not None else [k["time_of_flight"] / n] * n
    return k


def fixed(**changes):
    return ox.SimsFlanaganLeg(**kwargs(**changes))


def alpha(durations=None, **changes):
    return ox.SimsFlanaganAlphaLeg(**alpha_kwargs(durations, **changes))


def weights(w, **changes):
    k = kwargs(**changes)
    k["time_weights"] = w
    return ox.SimsFlanaganAlphaLeg.from_time_weights(**k)


# ---------------------------------------------------------------------------
# An independent walk: coasts through propagate_lagrangian, impulses in Python.


def reference_half_leg(start, throttles, durations, thrust, ve, mu, forward_count, forward):
    n = len(throttles)
    state = list(start)

    def coast(t):
        state[:6] = ox.propagate_lagrangian(state[:6], t, mu)

    def impulse(k, s):
        a = (thrust * durations[k]) / state[6]
        dv = [a * u for u in throttles[k]]
        for c in range(3):
            state[3 + c] = state[3 + c] + s * dv[c]
        norm = math.sqrt((dv[0] * dv[0] + dv[1] * dv[1]) + dv[2] * dv[2])
        state[6] = state[6] * math.exp((-s * norm) / ve)

    if forward:
        if forward_count == 0:
            return state
        coast(durations[0] * 0.5)
        for k in range(forward_count):
            impulse(k, 1.0)
            coast((durations[k] + durations[k + 1]) * 0.5 if k + 1 < forward_count else durations[k] * 0.5)
    else:
        if forward_count == n:
            return state
        coast(durations[n - 1] * -0.5)
        for k in range(n - 1, forward_count - 1, -1):
            impulse(k, -1.0)
            coast((durations[k] + durations[k - 1]) * -0.5 if k > forward_count else durations[k] * -0.5)
    return state


def reference_mismatch(k, durations):
    n = len(k["throttles"])
    f = int(n * k["cut"])
    args = (k["throttles"], durations, k["maximum_thrust"], k["exhaust_velocity"], k["mu"], f)
    fw = reference_half_leg(list(k["departure_state"]) + [k["departure_mass"]], *args, True)
    bw = reference_half_leg(list(k["arrival_state"]) + [k["arrival_mass"]], *args, False)
    return [a - b for a, b in zip(fw, bw)]


# ---------------------------------------------------------------------------
# Records


def test_properties_and_forward_counts():
    leg = fixed()
    assert (leg.segment_count, leg.forward_segment_count, leg.backward_segment_count) == (3, 1, 2)
    assert leg.cut == 0.5 and leg.time_of_flight == 3.0
    k = kwargs()
    del k["cut"]
    assert ox.SimsFlanaganLeg(**k).cut == 0.5
    for cut, n, f in [(0.0, 3, 0), (-0.0, 3, 0), (1.0, 3, 3), (0.5, 1, 0), (0.29, 100, 28), (0.5, 4, 2)]:
        for leg in (fixed(throttles=[[0.0, 0.0, 0.0]] * n, cut=cut), alpha(throttles=[[0.0, 0.0, 0.0]] * n, cut=cut)):
            assert leg.segment_count == n
            assert leg.forward_segment_count == f
            assert leg.backward_segment_count == n - f


def test_alpha_leg_keeps_its_values():
    leg = alpha([1.0, 0.0, 5.0], time_of_flight=2.0)  # durations need not add up
    assert leg.time_of_flight == 2.0
    d = leg.segment_durations
    assert d == [1.0, 0.0, 5.0]
    d[0] = 99.0
    assert leg.segment_durations == [1.0, 0.0, 5.0]
    assert leg.segment_durations is not leg.segment_durations
    assert not hasattr(leg, "mismatch_jacobian")
    assert not hasattr(ox.SimsFlanaganAlphaLeg, "mismatch_jacobian_batch")
    with pytest.raises(AttributeError):
        leg.cut = 0.1


def test_inputs_as_tuples_and_arrays():
    a = fixed()
    b = ox.SimsFlanaganLeg(**kwargs(departure_state=tuple(DEPARTURE), throttles=np.array(kwargs()["throttles"]),
                                    arrival_state=np.array(ARRIVAL), departure_mass=np.float64(1.0)))
    assert a.mismatch_constraints() == b.mismatch_constraints()


def test_from_time_weights_round_trips_durations():
    assert weights([1, 1, 2], time_of_flight=4.0).segment_durations == [1.0, 1.0, 2.0]
    one = weights([0.37], throttles=[[0.1, 0.0, 0.0]], time_of_flight=math.pi)
    assert one.segment_durations == [math.pi]
    w = [0.3, 1.7, 2.9]
    leg = weights(w, time_of_flight=7.5)
    d = leg.segment_durations
    assert math.isclose(sum(d), 7.5, rel_tol=1e-15)
    assert all(math.isclose(di / wi, d[0] / w[0], rel_tol=1e-15) for di, wi in zip(d, w))
    assert type(leg) is ox.SimsFlanaganAlphaLeg and leg.time_of_flight == 7.5
    # The same durations given directly give the same leg.
    assert alpha(d, time_of_flight=7.5).mismatch_constraints() == leg.mismatch_constraints()


OV, VE, SG = OverflowError, ValueError, ox.SingularGeometryError
BAD_RADIUS = "singular geometry in Sims-Flanagan endpoint radius"
LEG_ERRORS = [
    # (constructor, changes, exception, text)
    ("fixed", dict(departure_state=DEPARTURE + [1.0]), VE, "departure_state: expected a sequence of length 6, got length 7"),
    ("fixed", dict(departure_state=[1, 0, math.nan, 0, 1, 0]), VE, "state must be finite"),
    ("fixed", dict(departure_state=[0, 0, 0, 0, 1, 0]), SG, BAD_RADIUS),
    ("fixed", dict(departure_state=[1e-170] * 3 + [0, 1, 0]), SG, BAD_RADIUS),
    ("fixed", dict(departure_state=[1e200] * 3 + [0, 1, 0]), OV, "floating-point overflow in Sims-Flanagan endpoint radius"),
    ("fixed", dict(departure_state=[0, 0, 0, 0, 1, 0], departure_mass=math.nan), SG, BAD_RADIUS),
    ("fixed", dict(departure_mass=math.inf), VE, "mass must be finite"),
    ("fixed", dict(departure_mass=0.0), VE, "invalid mass: must be greater than zero"),
    ("fixed", dict(throttles=[[0.1, 0.2]], arrival_mass=-1.0), VE,
     "throttles[0]: expected a sequence of length 3, got length 2"),
    ("fixed", dict(arrival_state=ARRIVAL[:5]), VE, "arrival_state: expected a sequence of length 6, got length 5"),
    ("fixed", dict(arrival_mass=-1.0, throttles=[[math.nan, 0, 0]]), VE, "invalid mass: must be greater than zero"),
    ("fixed", dict(arrival_state=[0, 0, 0, 0, 0, 0]), SG, BAD_RADIUS),
    ("fixed", dict(time_of_flight=math.nan), VE, "time_of_flight must be finite"),
    ("fixed", dict(time_of_flight=-1.0), VE, "invalid time_of_flight: must be greater than or equal to zero"),
    ("fixed", dict(maximum_thrust=math.inf), VE, "maximum_thrust must be finite"),
    ("fixed", dict(maximum_thrust=-1e-300), VE, "invalid maximum_thrust: must be greater than or equal to zero"),
    ("fixed", dict(exhaust_velocity=math.nan), VE, "exhaust_velocity must be finite"),
    ("fixed", dict(exhaust_velocity=0.0), VE, "invalid exhaust_velocity: must be greater than zero"),
    ("fixed", dict(exhaust_velocity=-0.0), VE, "invalid exhaust_velocity: must be greater than zero"),
    ("fixed", dict(mu=math.inf), VE, "mu must be finite"),
    ("fixed", dict(mu=0.0), VE, "invalid mu: must be greater than zero"),
    ("fixed", dict(cut=math.nan), VE, "cut must be finite"),
    ("fixed", dict(cut=1.0000000000000002), VE, "invalid cut: must lie in 0..=1"),
    ("fixed", dict(cut=-0.1), VE, "invalid cut: must lie in 0..=1"),
    ("fixed", dict(throttles=[]), VE, "invalid throttles: at least one segment is required"),
    ("fixed", dict(throttles=[[0, 0, 0], [0, math.inf, 0]]), VE, "throttles must be finite"),
    ("alpha", dict(durations=[1.0, 1.0]), VE, "segment_durations: expected a sequence of length 3 to match throttles, got length 2"),
    ("alpha", dict(durations=[1.0, -1.0, math.inf]), VE, "invalid segment_durations: must be greater than or equal to zero"),
    ("alpha", dict(durations=[1.0, math.nan, -1.0]), VE, "segment_durations must be finite"),
    ("alpha", dict(durations=[1.0], throttles=[]), VE, "invalid throttles: at least one segment is required"),
    ("weights", dict(w=[0, 1, 1]), VE, "invalid time_weights: must be greater than zero"),
    ("weights", dict(w=[1, math.nan, -1]), VE, "time_weights must be finite"),
    ("weights", dict(w=[1e308, 1e308, 1.0]), OV, "floating-point overflow in Sims-Flanagan time-weight normalization"),
    ("weights", dict(w=[1, 1, 1], time_of_flight=math.nan), VE, "time_of_flight must be finite"),
    ("weights", dict(w=[]), VE, "time_weights: expected a sequence of length 3 to match throttles, got length 0"),
    ("weights", dict(w=[], throttles=[]), VE, "invalid throttles: at least one segment is required"),
    ("weights", dict(w=[0, 1, 1], departure_state=[0, 0, 0, 0, 1, 0]), SG, BAD_RADIUS),
    ("weights", dict(w=[0, 1, 1], exhaust_velocity=0.0), VE, "invalid exhaust_velocity: must be greater than zero"),
]


@pytest.mark.parametrize("kind, changes, exc, text", LEG_ERRORS)
def test_construction_errors_in_check_order(kind, changes, exc, text):
    changes = dict(changes)
    make = {"fixed": fixed, "alpha": alpha, "weights": weights}[kind]
    if kind == "alpha":
        call = lambda: alpha(changes.pop("durations"), **changes)  # noqa: E731
    elif kind == "weights":
        call = lambda: weights(changes.pop("w"), **changes)  # noqa: E731
    else:
        call = lambda: make(**changes)  # noqa: E731
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    assert info.value.args == (text,)


@pytest.mark.parametrize("cls", [ox.SimsFlanaganLeg, ox.SimsFlanaganAlphaLeg])
def test_conversion_errors_name_the_parameter(cls):
    k = alpha_kwargs() if cls is ox.SimsFlanaganAlphaLeg else kwargs()
    for name, value, exc in [("cut", None, TypeError), ("departure_state", "abcdef", TypeError),
                             ("throttles", [[0.1, "x", 0.0]], TypeError), ("mu", 10**400, OverflowError)]:
        with pytest.raises(exc) as info:
            cls(**{**k, name: value})
        assert info.value.__notes__ == [f"while processing '{name}'"]
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'mu'"):
        cls(**{key: v for key, v in k.items() if key not in ("mu", "cut")})


# ---------------------------------------------------------------------------
# Mismatch


@pytest.mark.parametrize("cut", [0.0, 0.2, 0.5, 0.7, 1.0])
@pytest.mark.parametrize("n", [1, 3, 8])
def test_mismatch_matches_an_independent_walk(cut, n):
    rng = np.random.default_rng(n)
    throttles = rng.uniform(-0.6, 0.6, (n, 3)).tolist()
    k = kwargs(throttles=throttles, cut=cut)
    expected = reference_mismatch(k, [k["time_of_flight"] / n] * n)
    got = ox.SimsFlanaganLeg(**k).mismatch_constraints()
    assert got == expected
    durations = rng.uniform(0.0, 1.0, n).tolist()
    ka = alpha_kwargs(durations, throttles=throttles, cut=cut)
    assert ox.SimsFlanaganAlphaLeg(**ka).mismatch_constraints() == reference_mismatch(ka, durations)


@pytest.mark.parametrize("cut", [0.0, 0.25, 0.5, 0.9, 1.0])
def test_consistent_leg_has_zero_mismatch_at_every_cut(cut):
    # The arrival is the departure walked forward over every segment. The
    # backward impulse divides by the mass it meets in the backward order, so
    # the walk back is not the exact inverse: the residual is of the order of
    # the mass spent per impulse, and vanishes with it.
    throttles = [[0.4, 0.3, -0.2], [0.0, 0.9, 0.1], [-0.5, 0.5, 0.5], [0.2, -0.1, 0.0]]
    n = len(throttles)
    residual = []
    for ve in (1e7, 2e7):
        end = reference_half_leg(DEPARTURE + [1.0], throttles, [3.0 / n] * n, 0.05, ve, 1.0, n, True)
        leg = fixed(throttles=throttles, arrival_state=end[:6], arrival_mass=end[6], cut=cut, exhaust_velocity=ve)
        residual.append(np.max(np.abs(leg.mismatch_constraints())))
    if cut == 1.0:
        assert residual == [0.0, 0.0]
    else:
        assert 0.0 < residual[0] < 1e-9
        assert residual[1] == pytest.approx(residual[0] / 2, rel=1e-3)


def test_zero_time_of_flight_gives_endpoint_difference_exactly():
    for leg in (fixed(time_of_flight=0.0), alpha([0.0, 0.0, 0.0])):
        assert leg.mismatch_constraints() == [a - b for a, b in zip(DEPARTURE + [1.0], ARRIVAL + [0.9])]


@pytest.mark.parametrize("cut", [0.0, 0.5, 1.0])
def test_zero_throttles_coast_exactly_as_propagate_lagrangian(cut):
    n, dt = 4, 3.0 / 4
    legs = [fixed(throttles=[[0.0, 0.0, 0.0]] * n, cut=cut), fixed(maximum_thrust=0.0, throttles=[[0.3, 0.1, 0.2]] * n, cut=cut)]
    f = int(n * cut)
    fw, bw = list(DEPARTURE), list(ARRIVAL)
    if f:
        for t in [dt / 2] + [dt] * (f - 1) + [dt / 2]:
            fw = ox.propagate_lagrangian(fw, t, 1.0)
    if f < n:
        for t in [-dt / 2] + [-dt] * (n - f - 1) + [-dt / 2]:
            bw = ox.propagate_lagrangian(bw, t, 1.0)
    expected = [a - b for a, b in zip(fw, bw)] + [1.0 - 0.9]
    for leg in legs:
        assert leg.mismatch_constraints() == expected


def test_cut_moves_all_impulses_to_one_side():
    # With the cut at 0 the departure is not walked: the mismatch moves with it one for one.
    base = fixed(cut=0.0).mismatch_constraints()
    moved = fixed(cut=0.0, departure_state=[2.0, 0.0, 0.0, 0.0, 1.0, 0.0], departure_mass=3.0).mismatch_constraints()
    assert [b - a for a, b in zip(base, moved)] == [1.0, 0, 0, 0, 0, 0, 2.0]
    base = fixed(cut=1.0).mismatch_constraints()
    moved = fixed(cut=1.0, arrival_state=[0.8, 1.3, 0.05, -0.85, -0.1, 0.02], arrival_mass=0.5).mismatch_constraints()
    assert np.allclose([a - b for a, b in zip(base, moved)], [1.0, 0, 0, 0, 0, 0, -0.4], rtol=0, atol=1e-15)


def test_alpha_leg_with_equal_durations_is_the_fixed_leg():
    for cut in (0.0, 0.5, 1.0):
        assert alpha(cut=cut).mismatch_constraints() == fixed(cut=cut).mismatch_constraints()
    # The time of flight of an alpha leg enters nothing.
    assert alpha([0.5, 1.0, 2.0]).mismatch_constraints() == alpha([0.5, 1.0, 2.0], time_of_flight=9.0).mismatch_constraints()


MISMATCH_ERRORS = [
    (dict(maximum_thrust=1e300, departure_mass=1e-10, cut=1.0), OverflowError,
     "floating-point overflow in Sims-Flanagan impulse"),
    (dict(maximum_thrust=1e300, arrival_mass=1e-10, cut=0.0), OverflowError,
     "floating-point overflow in Sims-Flanagan impulse"),
    (dict(time_of_flight=0.0, departure_state=[1, 0, 0, 1e308, 0, 0], arrival_state=[1, 0, 0, -1e308, 0, 0]),
     OverflowError, "floating-point overflow in Sims-Flanagan mismatch"),
]


@pytest.mark.parametrize("changes, exc, text", MISMATCH_ERRORS)
def test_mismatch_errors(changes, exc, text):
    with pytest.raises(exc) as info:
        fixed(**changes).mismatch_constraints()
    assert info.value.args == (text,)


def test_forward_error_is_reported_first():
    leg = fixed(maximum_thrust=1e300, departure_mass=1e-10, arrival_state=[1, 0, 0, 1e200, 0, 0])
    with pytest.raises(OverflowError, match="Sims-Flanagan impulse"):
        leg.mismatch_constraints()


# ---------------------------------------------------------------------------
# Jacobian


def fd_jacobian(k):
    """Central differences of mismatch_constraints over every input, in the Jacobian's column order."""
    n = len(k["throttles"])

    def mismatch(**changes):
        return np.array(ox.SimsFlanaganLeg(**{**k, **changes}).mismatch_constraints())

    def column(make, x, scale=1.0):
        h = 1e-6 * max(abs(x), scale)
        return (make(x + h) - make(x - h)) / (2 * h)

    def endpoint(which):
        cols = []
        for j in range(7):
            if j < 6:
                state = list(k[f"{which}_state"])

                def make(x, j=j, state=state):
                    s = list(state)
                    s[j] = x
                    return mismatch(**{f"{which}_state": s})

                part = state[:3] if j < 3 else state[3:]
                cols.append(column(make, state[j], max(math.hypot(*part), 1.0)))
            else:
                cols.append(column(lambda x: mismatch(**{f"{which}_mass": x}), k[f"{which}_mass"]))
        return np.array(cols).T

    controls = []
    for i in range(n):
        for c in range(3):
            def make(x, i=i, c=c):
                t = [list(r) for r in k["throttles"]]
                t[i][c] = x
                return mismatch(throttles=t)

            controls.append(column(make, k["throttles"][i][c]))
    controls.append(column(lambda x: mismatch(time_of_flight=x), k["time_of_flight"]))
    return endpoint("departure"), endpoint("arrival"), np.array(controls).T


@pytest.mark.parametrize("cut", [0.0, 0.5, 1.0])
@pytest.mark.parametrize("n", [1, 3, 10])
def test_jacobian_matches_central_differences(n, cut):
    rng = np.random.default_rng(10 * n + int(4 * cut))
    throttles = rng.uniform(-0.7, 0.7, (n, 3)).tolist()
    throttles[n // 2] = [0.0, 0.0, 0.0]  # a zero throttle: the |dv| derivative is taken as zero
    k = kwargs(throttles=throttles, cut=cut, maximum_thrust=0.2)
    dep, arr, ctl = (np.array(b) for b in ox.SimsFlanaganLeg(**k).mismatch_jacobian())
    assert dep.shape == (7, 7) and arr.shape == (7, 7) and ctl.shape == (7, 3 * n + 1)
    fdep, farr, fctl = fd_jacobian(k)
    for got, want in ((dep, fdep), (arr, farr), (ctl, fctl)):
        np.testing.assert_allclose(got, want, rtol=1e-6, atol=1e-7)
    # Columns of forward segments come from the forward walk alone, and so on:
    # with a cut at an end, one endpoint block is exactly (minus) the identity.
    f = int(n * cut)
    if f == 0:
        assert dep.tolist() == np.eye(7).tolist()
    if f == n:
        assert arr.tolist() == (-np.eye(7)).tolist()


def test_jacobian_on_hyperbolic_arcs():
    rng = np.random.default_rng(11)
    k = kwargs(departure_state=[1.0, 0.1, 0.0, 0.2, 1.6, 0.1], arrival_state=[-0.5, 2.5, 0.3, -1.1, 0.6, 0.05],
               throttles=rng.uniform(-0.7, 0.7, (4, 3)).tolist(), maximum_thrust=0.2)
    got = [np.array(b) for b in ox.SimsFlanaganLeg(**k).mismatch_jacobian()]
    for g, want in zip(got, fd_jacobian(k)):
        np.testing.assert_allclose(g, want, rtol=1e-6, atol=1e-7)


def test_jacobian_in_si_units():
    mu, au = ox.MU_SUN, ox.ASTRONOMICAL_UNIT
    v = math.sqrt(mu / au)
    rng = np.random.default_rng(5)
    k = dict(departure_state=[au, 0, 0, 0, v, 0], departure_mass=1500.0,
             throttles=rng.uniform(-0.5, 0.5, (5, 3)).tolist(),
             arrival_state=[0, 1.2 * au, 0.01 * au, -0.9 * v, 0.05 * v, 0], arrival_mass=1300.0,
             time_of_flight=200 * 86400.0, maximum_thrust=0.3, exhaust_velocity=3000 * 9.80665, mu=mu, cut=0.6)
    got = [np.array(b) for b in ox.SimsFlanaganLeg(**k).mismatch_jacobian()]
    for g, want in zip(got, fd_jacobian(k)):
        scale = np.maximum(np.abs(want).max(axis=1, keepdims=True), 1e-300)
        assert np.max(np.abs(g - want) / scale) < 1e-5


def test_jacobian_with_zero_time_of_flight():
    # Every coast is the identity and every impulse zero, yet the time column is not:
    # each impulse adds s u (w T / m) to the velocity rows and each coast tau times the rate.
    n, T = 3, 0.05
    throttles = kwargs()["throttles"]
    dep, arr, ctl = ox.SimsFlanaganLeg(**kwargs(time_of_flight=0.0, cut=0.0)).mismatch_jacobian()
    ctl = np.array(ctl)
    assert np.array(dep).tolist() == np.eye(7).tolist()
    assert np.all(ctl[:, :-1] == 0.0)
    # Backward walk only (cut 0): coasts total -tof, the rate at the arrival is constant.
    r = np.array(ARRIVAL[:3])
    rate = np.concatenate([ARRIVAL[3:], -r / np.linalg.norm(r) ** 3])
    expected = -(-1.0 * rate)  # minus the backward walk's d(state)/d(tof) = -rate
    expected_v = sum(np.array(u) * (T / n) / 0.9 for u in throttles)
    np.testing.assert_allclose(ctl[:6, -1], expected + np.concatenate([np.zeros(3), expected_v]), rtol=1e-14, atol=1e-16)
    assert ctl[6, -1] == 0.0  # |dv| = 0: its derivative is taken as zero


def test_jacobian_at_the_parabolic_limit_matches_central_differences():
    # v^2/2 - mu/r is exactly zero: the coast's matrix is that of the exact
    # parabola, and the Jacobian follows the mismatch to either side of it.
    k = kwargs(departure_state=[2.0, 0.0, 0.0, 0.0, 1.0, 0.0], throttles=[[0.0, 0.0, 0.0]], cut=1.0)
    got = [np.array(b) for b in ox.SimsFlanaganLeg(**k).mismatch_jacobian()]
    for g, want in zip(got, fd_jacobian(k)):
        np.testing.assert_allclose(g, want, rtol=1e-6, atol=1e-7)


def test_jacobian_impulse_overflow():
    with pytest.raises(OverflowError) as info:
        fixed(maximum_thrust=1e300, departure_mass=1e-10, cut=1.0).mismatch_jacobian()
    assert info.value.args == ("floating-point overflow in Sims-Flanagan impulse sensitivities",)


# ---------------------------------------------------------------------------
# Throttle constraints


@pytest.mark.parametrize("u, c", [((0, 0, 0), -1.0), ((1, 0, 0), 0.0), ((0.6, 0.8, 0), 0.0), ((2, 0, 0), 3.0),
                                  ((0.1, 0.2, 0.3), -0.86)])
def test_throttle_constraint_values(u, c):
    assert fixed(throttles=[list(u)]).throttle_constraints() == [c]
    assert fixed(throttles=[list(u)]).throttle_jacobian() == [[2.0 * x for x in u]]


def test_throttle_jacobian_layout_and_both_classes():
    t = [[0.1, 0.2, 0.3], [-0.5, 0.0, 1.0]]
    expected = [[0.2, 0.4, 0.6, 0.0, 0.0, 0.0], [0.0, 0.0, 0.0, -1.0, 0.0, 2.0]]
    for leg in (fixed(throttles=t), alpha([5.0, 0.0], throttles=t)):
        assert leg.throttle_jacobian() == expected
        assert leg.throttle_constraints() == [((0.01 + 0.04) + 0.09) - 1, ((0.25 + 0.0) + 1.0) - 1]
    # The Jacobian is the derivative of the constraints.
    rng = np.random.default_rng(3)
    t = rng.uniform(-1, 1, (4, 3))
    jac = np.array(fixed(throttles=t.tolist()).throttle_jacobian())
    h = 1e-6
    for col in range(12):
        tp, tm = t.copy(), t.copy()
        tp.flat[col] += h
        tm.flat[col] -= h
        fd = (np.array(fixed(throttles=tp.tolist()).throttle_constraints()) -
              np.array(fixed(throttles=tm.tolist()).throttle_constraints())) / (2 * h)
        np.testing.assert_allclose(jac[:, col], fd, atol=1e-9)


def overcommit_refuses_huge_blocks():
    try:
        return pathlib.Path("/proc/sys/vm/overcommit_memory").read_text().strip() in ("0", "2")
    except OSError:
        return False


@pytest.mark.skipif(not overcommit_refuses_huge_blocks(), reason="the kernel grants any allocation")
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer's allocator aborts instead of failing the allocation")
def test_too_large_throttle_jacobian_is_a_memory_error():
    leg = fixed(throttles=np.zeros((200_000, 3)))  # the dense Jacobian would need 960 GB
    assert len(leg.throttle_constraints()) == 200_000
    with pytest.raises(MemoryError):
        leg.throttle_jacobian()
    with pytest.raises(MemoryError):
        ox.SimsFlanaganLeg.throttle_jacobian_batch([leg, fixed()], workers=2)


# ---------------------------------------------------------------------------
# Batches


def some_legs(cls, count=9):
    rng = np.random.default_rng(count)
    legs = []
    for i in range(count):
        n = 1 + i % 4
        t = rng.uniform(-0.8, 0.8, (n, 3)).tolist()
        cut = [0.0, 0.5, 1.0, 0.3][i % 4]
        legs.append(fixed(throttles=t, cut=cut) if cls is ox.SimsFlanaganLeg else
                    alpha(rng.uniform(0, 1, n).tolist(), throttles=t, cut=cut))
    return legs


BATCHES = [
    (ox.SimsFlanaganLeg, "mismatch_constraints"),
    (ox.SimsFlanaganLeg, "throttle_constraints"),
    (ox.SimsFlanaganLeg, "mismatch_jacobian"),
    (ox.SimsFlanaganLeg, "throttle_jacobian"),
    (ox.SimsFlanaganAlphaLeg, "mismatch_constraints"),
    (ox.SimsFlanaganAlphaLeg, "throttle_constraints"),
    (ox.SimsFlanaganAlphaLeg, "throttle_jacobian"),
]


@pytest.mark.parametrize("cls, method", BATCHES)
def test_batch_equals_scalar_for_any_workers(cls, method):
    batch = getattr(cls, method + "_batch")
    legs = some_legs(cls)
    expected = [getattr(leg, method)() for leg in legs]
    for workers in (0, 1, 2, 3, 8, 1024):
        assert batch(legs, workers=workers) == expected
    assert batch(tuple(legs[:1]), 8) == expected[:1]
    assert batch([]) == []
    with pytest.raises(ValueError) as info:
        batch([], workers=1025)
    assert info.value.args == ("invalid workers: must not exceed 1024",)
    other = ox.SimsFlanaganAlphaLeg if cls is ox.SimsFlanaganLeg else ox.SimsFlanaganLeg
    for bad in ([legs[0], some_legs(other, 1)[0]], "legs", legs[0], [None]):
        with pytest.raises(TypeError) as info:
            batch(bad)
        assert info.value.__notes__ == ["while processing 'legs'"]
    with pytest.raises(OverflowError):
        batch(legs, workers=-1)


@pytest.mark.parametrize("cls, method", BATCHES)
def test_batch_holds_legs_that_only_it_references(cls, method):
    # The cases read the records of the leg objects in place: legs that a
    # sequence makes as it is read, referenced by nothing else, must live until
    # the batch is done.
    rng = np.random.default_rng(4)
    rows = [(rng.uniform(-0.8, 0.8, (2, 3)).tolist(), rng.uniform()) for _ in range(300)]

    class MadeOnRead:
        def __len__(self):
            return len(rows)

        def __getitem__(self, i):
            t, cut = rows[i]
            return fixed(throttles=t, cut=cut) if cls is ox.SimsFlanaganLeg else alpha([0.4, 0.7], throttles=t, cut=cut)

    made = MadeOnRead()
    expected = [getattr(made[i], method)() for i in range(len(rows))]
    for workers in (1, 3):
        assert getattr(cls, method + "_batch")(made, workers=workers) == expected


@pytest.mark.parametrize("method", ["mismatch_constraints", "mismatch_jacobian"])
def test_batch_raises_the_first_failing_legs_error(method):
    ok = fixed()
    impulse = fixed(maximum_thrust=1e300, departure_mass=1e-10, cut=1.0)
    parabolic = fixed(departure_state=[2.0, 0.0, 0.0, 0.0, 1.0, 0.0], throttles=[[0.0, 0.0, 0.0]], cut=1.0)
    late = fixed(time_of_flight=0.0, departure_state=[1, 0, 0, 1e308, 0, 0], arrival_state=[1, 0, 0, -1e308, 0, 0])
    batch = getattr(ox.SimsFlanaganLeg, method + "_batch")
    for workers in (1, 2, 8):
        with pytest.raises(OverflowError, match="Sims-Flanagan impulse"):
            batch([ok] * 5 + [impulse] + [ok] * 5 + [late], workers=workers)
    if method == "mismatch_jacobian":
        # A coast whose state leaves the doubles, ahead of the impulse's error.
        far = fixed(departure_state=[1.0, 0.0, 0.0, 0.0, 1e200, 0.0], time_of_flight=1e150,
                    throttles=[[0.0, 0.0, 0.0]], cut=1.0)
        with pytest.raises(OverflowError, match="propagate_lagrangian"):
            batch([ok, far, impulse], workers=4)
    else:
        with pytest.raises(OverflowError, match="Sims-Flanagan mismatch"):
            batch([ok, parabolic, late, impulse], workers=4)


# ---------------------------------------------------------------------------
# Core constructors


@pytest.mark.build_tree
def test_core_constructor_check_order():
    assert check_output("sims_flanagan_core_order") == [
        "invalid time_weights: must be greater than zero",  # before the departure, unlike in Python
        "singular geometry in Sims-Flanagan endpoint radius",
        "singular geometry in Sims-Flanagan endpoint radius",
        "invalid cut: must lie in 0..=1",
        "invalid throttles: at least one segment is required",
        "throttles must be finite",
        "ok",
        "28",
        "1 1 2",
    ]


# ---------------------------------------------------------------------------
# Units
#
# The leg posed in other consistent units (lengths times L, times times T, mu
# times L^3/T^2, the thrust, a force on unscaled masses, times L/T^2; masses,
# throttles and the cut as they are) has the canonical leg's Jacobian with
# each entry times its row's unit over its column's (unit_systems.py). Its
# mismatch in other units: test_units.py.

COMPONENTS = STATE + [ONE]  # the mismatch's rows, the endpoints' columns
PARAMETER_DIMENSIONS = dict(time_of_flight=TIME, maximum_thrust=ACCELERATION, exhaust_velocity=SPEED, mu=GM)
UNIT_CUTS = [0.0, 0.25, 0.5, 1.0]


def unit_problem(cut):
    rng = np.random.default_rng(7)
    return kwargs(throttles=rng.uniform(-0.7, 0.7, (4, 3)).tolist(), cut=cut, maximum_thrust=0.2)


def in_units(k, units):
    """The leg's arguments in `units`."""
    k = dict(k)
    for which in ("departure_state", "arrival_state"):
        k[which] = units.scale_all(k[which], STATE)
    for name, d in PARAMETER_DIMENSIONS.items():
        k[name] = units.scale(k[name], d)
    return k


def jacobian_in_units(jacobian, units, back=False):
    """The blocks (departure, arrival, controls) in `units` (or back from them), as arrays."""
    dep, arr, ctl = jacobian
    controls = [ONE] * (len(ctl[0]) - 1) + [TIME]
    return [np.array(units.scale_matrix(b, COMPONENTS, columns, back))
            for b, columns in ((dep, COMPONENTS), (arr, COMPONENTS), (ctl, controls))]


def jacobian_blocks(jacobian):
    """The blocks of one physical kind: rows r, v, m against columns r, v, m of each endpoint, throttles, time."""
    dep, arr, ctl = (np.asarray(b) for b in jacobian)
    for rows in (slice(0, 3), slice(3, 6), slice(6, 7)):
        for cols in (slice(0, 3), slice(3, 6), slice(6, 7)):
            yield dep[rows, cols]
            yield arr[rows, cols]
        yield ctl[rows, :-1]
        yield ctl[rows, -1:]


def canonical_jacobian(cut):
    return [np.array(b) for b in ox.SimsFlanaganLeg(**unit_problem(cut)).mismatch_jacobian()]


def check_batch(legs):
    expected = [leg.mismatch_jacobian() for leg in legs]
    for workers in (1, 3):
        assert ox.SimsFlanaganLeg.mismatch_jacobian_batch(legs, workers=workers) == expected


@pytest.mark.parametrize("cut", UNIT_CUTS)
def test_canonical_unit_problem_matches_central_differences(cut):
    # The truth the unit systems below are held against, by a second method.
    for got, want in zip(canonical_jacobian(cut), fd_jacobian(unit_problem(cut))):
        np.testing.assert_allclose(got, want, rtol=1e-6, atol=1e-7)


# L = 2^k with k even, T = 2^m: every input and every entry scales exactly.
@pytest.mark.parametrize("units", binaries([(-8, 0), (64, 20), (-400, -100), (-400, -400), (400, 400), (400, 300),
                                            (0, -300), (0, 400), (-100, 350), (200, -200), (-250, -390), (366, 130)]),
                         ids=lambda u: u.name)
def test_jacobian_in_power_of_two_units_is_the_canonical_one_exactly(units):
    legs = [ox.SimsFlanaganLeg(**in_units(unit_problem(cut), units)) for cut in UNIT_CUTS]
    for cut, leg in zip(UNIT_CUTS, legs):
        want = jacobian_in_units(canonical_jacobian(cut), units)
        got = [np.array(b) for b in leg.mismatch_jacobian()]
        assert [g.tobytes() for g in got] == [w.tobytes() for w in want]
        canonical = ox.SimsFlanaganLeg(**unit_problem(cut))
        assert leg.throttle_constraints() == canonical.throttle_constraints()
        assert leg.throttle_jacobian() == canonical.throttle_jacobian()
    check_batch(legs)


# Decimal units, usual and extreme: the scaled inputs are rounded, so the
# answer brought back agrees with the canonical one within a few eps per block.
@pytest.mark.parametrize("units", decimals([
    *[(length, time) for length in ["1e-12", "1.496e11", "3e19"] for time in ["1", "86400", "3.15576e13"]],
    ("1e-9", "3.15576e7"), ("3.0857e16", "3.15576e7"),
    ("1e20", "1e-120"), ("1e-150", "1e-100"), ("1e-100", "1e-30"), ("1e120", "1e30")]), ids=lambda u: u.name)
def test_jacobian_in_decimal_units_is_the_canonical_one(units):
    legs = [ox.SimsFlanaganLeg(**in_units(unit_problem(cut), units)) for cut in UNIT_CUTS]
    for cut, leg in zip(UNIT_CUTS, legs):
        got = jacobian_in_units(leg.mismatch_jacobian(), units, back=True)
        for g, w in zip(jacobian_blocks(got), jacobian_blocks(canonical_jacobian(cut))):
            size = np.abs(w).max()
            assert np.abs(g - w).max() <= 64 * EPS * size, (cut, g, w)
    check_batch(legs)


def test_jacobian_beyond_the_doubles_is_an_overflow():
    # L = 2^-500, T = 2^-1030, no thrust: every input is a double, but the
    # velocity's derivatives by the positions, of order 1/T, are not.
    leg = ox.SimsFlanaganLeg(**in_units(unit_problem(0.5) | dict(maximum_thrust=0.0), binary(-500, -1030)))
    leg.mismatch_constraints()
    for call in (leg.mismatch_jacobian, lambda: ox.SimsFlanaganLeg.mismatch_jacobian_batch([leg, leg], workers=2)):
        with pytest.raises(OverflowError) as info:
            call()
        assert info.value.args == ("floating-point overflow in Sims-Flanagan mismatch Jacobian",)


def jacobian_outcome(k, units):
    """The leg's Jacobian posed in `units`: its error's kind and text, or its
    blocks brought back to the caller's units."""
    return outcome(lambda: ox.SimsFlanaganLeg(**in_units(k, units)).mismatch_jacobian(),
                   keep=lambda blocks: jacobian_in_units(blocks, units, back=True))


# Units far from the leg's own in which its Jacobian can still be held: its
# entries reach 5e303 in the blocks of a time and of an inverse time, and
# 1e301 in the time-of-flight column, so these keep the time unit near 1 and
# shrink the lengths.
@pytest.mark.parametrize("units", binaries([(-300, 0), (-200, 0), (-250, -1)]), ids=lambda u: u.name)
def test_jacobian_of_a_very_long_coast_does_not_depend_on_the_units(units):
    # A coast of 1e160 time units without thrust: some derivatives are not
    # numbers. In other units the same leg must come to the same outcome: the
    # same error, or the same blocks, their NaNs in the same places and every
    # other entry exactly scaled.
    k = unit_problem(0.5) | dict(maximum_thrust=0.0, time_of_flight=1e160)
    kind, want = jacobian_outcome(k, binary(0, 0))
    got_kind, got = jacobian_outcome(k, units)
    assert got_kind == kind
    if kind != "ok":
        assert got == want
        return
    for g, w in zip(got, want):
        assert np.array_equal(np.isnan(g), np.isnan(w))
        assert hexes(g[~np.isnan(g)]) == hexes(w[~np.isnan(w)])
