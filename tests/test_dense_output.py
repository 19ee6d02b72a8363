"""States at requested times from one integration (`t_eval`), for every
numerical propagation and its batch: against separate propagations to each
time, against the exact two-body solution at 50 digits, the interval's ends
bit for bit, zero duration, the rules for the times, and batches against the
scalar forms."""

import math
import re

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
import two_body_reference as ref
from support import bits

MU = ox.CR3BP_MU_EARTH_MOON
BCP = (ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
KEPLER = [1.0, 0.1, 0.05, -0.1, 1.2, 0.1]  # e about 0.45, period about 5
CR3BP = [0.8, 0.0, 0.05, 0.0, 0.45, 0.0]

# Zero-order-hold schedules: one fixed grid; a propagation between two times
# of it runs the part of the grid between them.
GRID = [0.0, 1.0, 2.5, 3.0]
THRUST_ROWS = [[0.01, 1.0, 0.0, 0.0], [0.02, 0.0, 1.0, 0.0], [0.01, 0.0, 0.0, 1.0]]
SAIL_ROWS = [[0.3, 0.1], [0.5, -0.2], [0.1, 0.3]]
PONTRYAGIN_PARAMETERS = [1.0, 0.05, 1.5, 0.1, 1.0]
CARTESIAN = [1.0, 0.1, 0.05, -0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]
EQUINOCTIAL = [1.1, 0.05, -0.03, 0.02, 0.03, 0.7, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]


def schedule(t0, tf, rows):
    """The boundaries, rows and direction of the grid's part between t0 and tf."""
    lo, hi = min(t0, tf), max(t0, tf)
    bounds = [lo] + [b for b in GRID if lo < b < hi] + [hi]
    picked = [rows[max(k for k in range(len(GRID) - 1) if GRID[k] <= a)] for a in bounds[:-1]]
    return bounds, picked, tf < t0


def model(name, *parameters):
    """A form over (state, t0, tf, **options) for the functions of the
    (state, final_time, <parameters>, initial_time=...) kind."""
    single, batch = getattr(ox, name), getattr(ox, name + "_batch")
    return (lambda s, t0, tf, **kw: single(s, tf, *parameters, initial_time=t0, **kw),
            lambda states, t0, tfs, **kw: batch(states, tfs, *parameters, initial_time=t0, **kw))


def zoh(name, rows, *constants):
    single, batch = getattr(ox, name), getattr(ox, name + "_batch")

    def one(s, t0, tf, **kw):
        bounds, picked, backward = schedule(t0, tf, rows)
        return single(s, bounds, picked, *constants, backward=backward, **kw)

    def many(states, t0, tfs, **kw):
        cuts = [schedule(t0, tf, rows) for tf in tfs]
        (backward,) = {c[2] for c in cuts}
        return batch(states, [c[0] for c in cuts], [c[1] for c in cuts], *constants, backward=backward, **kw)

    return one, many


def pontryagin(name, optimality, parameters):
    single, batch = getattr(ox, name), getattr(ox, name + "_batch")
    return (lambda s, t0, tf, **kw: single(s, tf, optimality, parameters, initial_time=t0, **kw),
            lambda states, t0, tfs, **kw: batch(states, tfs, optimality, parameters, initial_time=t0, **kw))


# name: (scalar, batch, state, interval, whether it gives matrices)
FORMS = {
    "kepler_dynamics": (*model("propagate_kepler_dynamics", 1.0), KEPLER, (0.0, 7.0), False),
    "cr3bp": (*model("propagate_cr3bp", MU), CR3BP, (0.0, 3.0), False),
    "bcp": (*model("propagate_bcp", *BCP), CR3BP, (0.5, 3.0), False),
    "kepler_dynamics_with_stm": (*model("propagate_kepler_dynamics_with_stm", 1.0), KEPLER, (0.0, 7.0), True),
    "cr3bp_with_stm": (*model("propagate_cr3bp_with_stm", MU), CR3BP, (0.0, 3.0), True),
    "bcp_with_stm": (*model("propagate_bcp_with_stm", *BCP), CR3BP, (0.5, 3.0), True),
    "zoh_kepler": (*zoh("propagate_zoh_kepler", THRUST_ROWS, 0.1), KEPLER + [1.0], (0.0, 3.0), False),
    "zoh_cr3bp": (*zoh("propagate_zoh_cr3bp", THRUST_ROWS, 0.2, MU), CR3BP + [1.0], (0.0, 3.0), False),
    "zoh_equinoctial": (*zoh("propagate_zoh_equinoctial", THRUST_ROWS, 0.1), [1.0, 0.0, 0.0, 0.0, 0.0, 0.3, 1.0],
                        (0.0, 3.0), False),
    "zoh_solar_sail": (*zoh("propagate_zoh_solar_sail", SAIL_ROWS, 0.01), KEPLER, (0.0, 3.0), False),
    "pontryagin_cartesian": (*pontryagin("propagate_pontryagin_cartesian", ox.Optimality.Mass, PONTRYAGIN_PARAMETERS), CARTESIAN,
                             (0.0, 1.0), False),
    "pontryagin_equinoctial": (*pontryagin("propagate_pontryagin_equinoctial", ox.Optimality.Time,
                                         PONTRYAGIN_PARAMETERS[:3]), EQUINOCTIAL,
                               (0.0, 1.0), False),
}


def split(result, with_stm):
    """(state, matrix or None) of a scalar result as arrays."""
    if with_stm:
        return np.asarray(result[0]), np.asarray(result[1])
    return np.asarray(result), None


@pytest.mark.parametrize("backward", [False, True], ids=["forward", "backward"])
@pytest.mark.parametrize("form", FORMS)
def test_samples_are_the_states_of_separate_propagations(form, backward):
    # Nine times across many steps, the ends included: each sample against a
    # propagation that stops there (its own steps), within the integrations'
    # tolerance; the ends bit for bit: the initial state, and the final state
    # that the call gives without times.
    single, _, state, (t0, tf), with_stm = FORMS[form]
    if backward:
        t0, tf = tf, t0
    times = np.linspace(t0, tf, 9)
    trajectory = single(state, t0, tf, t_eval=times)
    assert isinstance(trajectory, ox.Trajectory)
    assert trajectory.t.tolist() == times.tolist() and trajectory.events is None
    assert trajectory.states.shape == (9, len(state))
    plain = single(state, t0, tf)
    assert bits(trajectory.final[0] if with_stm else trajectory.final).tolist() == bits(split(plain, with_stm)[0]).tolist()
    final_state, final_stm = split(plain, with_stm)
    assert bits(trajectory.states[0]).tolist() == bits(state).tolist()
    assert bits(trajectory.states[-1]).tolist() == bits(final_state).tolist()
    if with_stm:
        assert trajectory.stms.shape == (9, 6, 6)
        assert trajectory.stms[0].tolist() == np.eye(6).tolist()
        assert bits(trajectory.stms[-1]).tolist() == bits(final_stm).tolist()
        assert bits(trajectory.final[1]).tolist() == bits(final_stm).tolist()
    else:
        assert trajectory.stms is None
    for k in range(1, 8):
        alone, alone_stm = split(single(state, t0, times[k]), with_stm)
        scale = np.maximum(np.abs(alone), 1.0)
        assert np.max(np.abs(trajectory.states[k] - alone) / scale) < 1e-9, (k, trajectory.states[k] - alone)
        if with_stm:
            assert np.max(np.abs(trajectory.stms[k] - alone_stm) / np.maximum(np.abs(alone_stm), 1.0)) < 1e-8


@pytest.mark.parametrize("backward", [False, True], ids=["forward", "backward"])
@pytest.mark.parametrize("form", ["kepler_dynamics", "kepler_dynamics_with_stm"])
def test_two_body_samples_against_the_exact_solution(form, backward):
    # Two revolutions of an eccentric orbit sampled at 40 times, against the
    # universal-variable solution at 50 digits: the samples inside steps are
    # as good as the steps' ends (the interpolant keeps the tolerance).
    single, _, state, _, with_stm = FORMS[form]
    t0, tf = (0.0, -10.0) if backward else (0.0, 10.0)
    times = np.linspace(t0, tf, 40)
    trajectory = single(state, t0, tf, t_eval=times)
    worst = 0.0
    for t, got in zip(times[1:], trajectory.states[1:]):
        exact = ref.final_state(state, float(t), 1.0, digits=50)
        with mpmath.workdps(50):
            error = max(abs(mpmath.mpf(float(g)) - e) / max(abs(e), 1) for g, e in zip(got, exact))
        worst = max(worst, float(error))
    assert worst < 2e-10, worst
    if with_stm:
        k = 17
        reference = ref.solution(state, float(times[k]), 1.0, digits=50)[1]
        matrix = np.array([[float(v) for v in row] for row in reference])
        assert np.max(np.abs(trajectory.stms[k] - matrix) / np.maximum(np.abs(matrix), 1.0)) < 1e-8


@pytest.mark.parametrize("form", [name for name in FORMS if not name.startswith("zoh")])  # a schedule has length
def test_zero_duration_takes_only_the_initial_time(form):
    single, _, state, (t0, _), with_stm = FORMS[form]
    trajectory = single(state, t0, t0, t_eval=[t0])
    assert bits(trajectory.states).tolist() == bits([state]).tolist()
    if with_stm:
        assert trajectory.stms.tolist() == [np.eye(6).tolist()]
    with pytest.raises(ValueError, match="^invalid evaluation_times: a zero-duration propagation accepts only the "
                                         "initial time$"):
        single(state, t0, t0, t_eval=[t0, t0])


TIME_ERRORS = [
    ([], "invalid evaluation_times: must contain at least one time"),
    ([0.5, math.nan], "evaluation_time must be finite"),
    ([0.5, math.inf], "evaluation_time must be finite"),
    ([-0.25, 0.5], "invalid evaluation_times: all times must lie in the closed propagation interval"),
    ([0.5, 1.5], "invalid evaluation_times: all times must lie in the closed propagation interval"),
    ([0.5, 0.5], "invalid evaluation_times: times must be strictly monotone in the propagation direction"),
    ([0.5, 0.25], "invalid evaluation_times: times must be strictly monotone in the propagation direction"),
]


@pytest.mark.parametrize("form", ["cr3bp", "cr3bp_with_stm", "zoh_kepler", "pontryagin_cartesian"])
@pytest.mark.parametrize(("unit_times", "message"), TIME_ERRORS)
def test_times_that_are_refused(form, unit_times, message):
    # The rules, in unit time over [0, 1] and mirrored for a backward run.
    single, batch, state, (t0, tf), _ = FORMS[form]
    for a, b in [(t0, tf), (tf, t0)]:
        times = [a + (b - a) * u for u in unit_times]
        with pytest.raises(ValueError, match=f"^{message}$"):
            single(state, a, b, t_eval=times)
        with pytest.raises(ValueError, match=f"^{message}$"):
            batch(np.array([state, state]), a, [b, b], t_eval=times)
    with pytest.raises(ValueError, match=r"^t_eval: expected an array of shape \(N,\), got shape \(2, 1\)"):
        single(state, t0, tf, t_eval=[[t0], [tf]])


def first_time_error(times, a, b):
    # The rules in their order, time by time: the message of the first that fails.
    lo, hi, sign = min(a, b), max(a, b), 1.0 if b > a else -1.0
    for k, t in enumerate(times):
        if not math.isfinite(t):
            return TIME_ERRORS[1][1]
        if t < lo or t > hi:
            return TIME_ERRORS[3][1]
        if k > 0 and not sign * (t - times[k - 1]) > 0.0:
            return TIME_ERRORS[5][1]
    return None


FAULTS = {"nan": lambda t, before: math.nan, "-inf": lambda t, before: -math.inf,
          "inf": lambda t, before: math.inf, "below": lambda t, before: -0.5,
          "above": lambda t, before: 1.5, "repeat": lambda t, before: before, "back": lambda t, before: before - 1e-3}


@pytest.mark.parametrize("backward", [False, True])
@pytest.mark.parametrize("second", ["nan", "above", "back"])
@pytest.mark.parametrize("first", FAULTS)
def test_long_time_lists_name_their_first_fault(first, second, backward):
    # Faults anywhere in lists long enough to be checked several times at once:
    # the error is the first broken rule in the order of the times, also with
    # a later fault of another kind.
    single, _, state, (t0, tf), _ = FORMS["cr3bp"]
    a, b = (tf, t0) if backward else (t0, tf)
    unit = [0.03 + 0.07 * k for k in range(14)]
    for k in range(len(unit)):
        for later in (None, min(k + 1 + k % 5, len(unit) - 1)):
            faulty = list(unit)
            faulty[k] = FAULTS[first](faulty[k], faulty[k - 1])
            if later is not None and later > k:
                faulty[later] = FAULTS[second](faulty[later], faulty[later - 1])
            times = [a + (b - a) * u if math.isfinite(u) else u for u in faulty]
            message = first_time_error(times, a, b)
            with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
                single(state, a, b, t_eval=times)
    times = [a + (b - a) * u for u in unit]
    assert single(state, a, b, t_eval=times).states.shape == (len(unit), 6)


@pytest.mark.parametrize("form", FORMS)
def test_batches_are_their_scalar_forms(form):
    # Per-case rows and one shared row, bit for bit the scalar forms, whatever
    # the workers; under status=True a refused case (its times outside its
    # interval) is NaN and coded, the others untouched.
    single, batch, state, (t0, tf), with_stm = FORMS[form]
    states = np.array([state, state, state])
    ends = [tf, t0 + 0.5 * (tf - t0), tf]
    rows = np.array([np.linspace(t0, e, 5) for e in ends])
    expected = [single(state, t0, e, t_eval=row) for e, row in zip(ends, rows)]
    for workers in (1, 3):
        got = batch(states, t0, ends, t_eval=rows, workers=workers)
        assert got.states.shape == (3, 5, len(state)) and got.t.tolist() == rows.tolist()
        assert bits(got.states).tolist() == bits([e.states for e in expected]).tolist()
        finals = got.final[0] if with_stm else got.final
        assert bits(finals).tolist() == bits([split(e.final, with_stm)[0] for e in expected]).tolist()
        if with_stm:
            assert bits(got.stms).tolist() == bits([e.stms for e in expected]).tolist()
    shared = batch(states[:2], t0, [tf, tf], t_eval=rows[0])
    assert bits(shared.states).tolist() == bits([expected[0].states] * 2).tolist()
    (got, status) = batch(states, t0, [tf, tf, tf], t_eval=np.array([rows[0], rows[0][::-1], rows[0]]), status=True)
    assert status.tolist() == [0, 1, 0]
    assert np.isnan(got.states[1]).all() and bits(got.states[[0, 2]]).tolist() == bits([expected[0].states] * 2).tolist()
    without = batch(states, t0, [tf, tf, tf])
    assert bits(got.final[0][0] if with_stm else got.final[0]).tolist() == bits(
        without[0][0] if with_stm else without[0]).tolist()


def test_batch_times_must_match_the_cases():
    with pytest.raises(ValueError, match=r"^t_eval: expected an array of shape \(K,\) or \(2, K\) to match states, "
                                         r"got shape \(3, 2\)$"):
        ox.propagate_cr3bp_batch(np.array([CR3BP, CR3BP]), [1.0, 1.0], MU, t_eval=[[0.0, 1.0]] * 3)


@pytest.mark.parametrize("count", [41, 801])
@pytest.mark.parametrize("form", ["kepler_dynamics", "cr3bp", "bcp", "cr3bp_with_stm", "zoh_cr3bp"])
def test_a_sample_does_not_depend_on_the_others(form, count):
    # Times asked together (several inside one step, formed side by side in
    # groups of eight, four or one) or each with only the ends: the same bits.
    single, _, state, (t0, tf), _ = FORMS[form]
    times = np.linspace(t0, tf, count)
    together = single(state, t0, tf, t_eval=times).states
    for k in (count * np.array([1, 7, 20, 33, 39]) // 41):
        alone = single(state, t0, tf, t_eval=[t0, times[k], tf]).states[1]
        assert bits(alone).tolist() == bits(together[k]).tolist(), k


TIME_FORMS = {
    "list": lambda a: a.tolist(),
    "tuple": lambda a: tuple(a.tolist()),
    "int64": lambda a: a.astype(np.int64),
    "float32": lambda a: a.astype(np.float32),
    "big-endian": lambda a: a.astype(">f8"),
    "non-contiguous": lambda a: np.repeat(a, 2)[::2],
    "negative-stride": lambda a: np.ascontiguousarray(a[::-1])[::-1],
}


@pytest.mark.parametrize("form", TIME_FORMS.values(), ids=TIME_FORMS.keys())
def test_times_read_as_any_real_array(form):
    # Whatever reads as the same float64 values gives the same bits.
    times = np.array([0.0, 1.0, 2.0, 3.0])
    given = form(times)
    expected = ox.propagate_cr3bp(CR3BP, 3.0, MU, t_eval=np.asarray(given, dtype=np.float64))
    got = ox.propagate_cr3bp(CR3BP, 3.0, MU, t_eval=given)
    assert bits(got.states).tolist() == bits(expected.states).tolist()
    assert got.t.tolist() == np.asarray(given, dtype=np.float64).tolist()
    shared = ox.propagate_cr3bp_batch(np.array([CR3BP]), [3.0], MU, t_eval=given)
    assert bits(shared.states[0]).tolist() == bits(expected.states).tolist()


@pytest.mark.parametrize("bad, text", [("abc", "got str"), (np.ones(3, dtype=bool), "got ndarray of dtype bool"),
                                       (1j, "got complex")])
def test_times_that_are_not_real_arrays_are_refused_by_name(bad, text):
    for call in (lambda: ox.propagate_cr3bp(CR3BP, 3.0, MU, t_eval=bad),
                 lambda: ox.propagate_cr3bp_batch(np.array([CR3BP]), [3.0], MU, t_eval=bad)):
        with pytest.raises(TypeError) as info:
            call()
        assert info.value.args == (f"t_eval: expected an array of real numbers, {text}",)


@pytest.mark.parametrize("events", [None, [{"kind": "linear", "coefficients": [0, 1, 0, 0, 0, 0]}]], ids=["plain", "events"])
def test_result_arrays_are_the_calls_own(events):
    # The times come back as a copy: changing the given array afterwards
    # changes neither the result nor a second call's; both arrays own
    # their C-ordered, writable data.
    given = np.array([0.0, 1.0, 2.5, 3.0])
    first = ox.propagate_cr3bp(CR3BP, 3.0, MU, t_eval=given, events=events)
    given[1] = 2.0
    assert first.t.tolist() == [0.0, 1.0, 2.5, 3.0]
    second = ox.propagate_cr3bp(CR3BP, 3.0, MU, t_eval=given, events=events)
    assert second.t.tolist() == [0.0, 2.0, 2.5, 3.0]
    assert bits(second.states[2:]).tolist() == bits(first.states[2:]).tolist()
    for array in (first.t, first.states):
        assert array.flags.c_contiguous and array.flags.writeable and array.flags.owndata
        assert not np.shares_memory(array, given)
    assert first.states.shape == (4, 6)
