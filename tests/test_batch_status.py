"""Per-case statuses of the batches: with `status=True` a batch answers every
row it can, gives a refused row NaN (None where it returns objects) and an
int8 code naming the error its scalar function raises for that row; answered
rows carry the scalar function's bits, whatever the number of workers."""

import math
import pickle
import struct

import numpy as np
import pytest

import _orvex_native as ox
from test_array_inputs import ENTRIES, EARTH
from test_sims_flanagan import alpha as sims_flanagan_alpha_leg
from test_sims_flanagan import fixed as sims_flanagan_leg
from test_zoh_leg import leg as zoh_leg

MU = ox.MU_EARTH
WORKERS = [1, 3]
NAN = math.nan


def expected_code(error):
    """The status code of a scalar function's exception: the batches' table."""
    kind = type(error)
    if kind is ValueError:
        text = str(error)
        if text.startswith("invalid "):
            return 1
        return 2 if text.endswith("must be finite") else 5
    return {ox.SingularGeometryError: 3, ox.ConvergenceError: 4, ox.UnsupportedCapabilityError: 6,
            OverflowError: 7, ox.IntegrationError: 8, ox.OrvexError: 9}[kind]


# The codes as stores hold them: a code, once given, keeps its meaning.
CODES = {
    0: "Answered", 1: "Invalid", 2: "NonFinite", 3: "SingularGeometry", 4: "NotConverged", 5: "DimensionMismatch",
    6: "Unsupported", 7: "Overflow", 8: "Integration", 9: "DatasetUnavailable", 10: "NonFinitePosition",
    11: "NonFiniteTime", 12: "NonPositiveTime", 13: "DegeneratePositions", 14: "CollinearPositions", 15: "PolarPlane",
    16: "TooManyRevolutions", 17: "NoSuchSolution",
}


def test_one_enumeration_names_every_code():
    import enum
    import orvex_native

    cls = ox.CaseStatus
    assert issubclass(cls, enum.IntEnum) and cls.__module__ == "orvex_native" and cls.__qualname__ == "CaseStatus"
    assert orvex_native.CaseStatus is cls and "CaseStatus" in ox.__all__
    assert {member.value: member.name for member in cls} == CODES
    for member in cls:
        # By reference: the class is found again, not rebuilt.
        data = pickle.dumps(member)
        assert b"orvex_native" in data and pickle.loads(data) is member
        assert member.__doc__ and cls.__name__ not in member.__doc__
    # The batches' arrays stay int8 and compare with the members.
    _, status = ox.propagate_lagrangian_batch([[7.0e6, 0, 0, 0, 7546.0, 0]] * 2, [600.0, NAN], MU, status=True)
    assert status.dtype == np.int8 and list(status) == [cls.Answered, cls.NonFinite]
    assert [cls(code).name for code in status] == ["Answered", "NonFinite"]


def bits(value):
    """A value's exact content: floats by their bits, arrays by their bytes."""
    if isinstance(value, np.ndarray):
        return value.dtype.str, value.shape, value.tobytes()
    if isinstance(value, float):
        return struct.pack("<d", value)
    if isinstance(value, (list, tuple)):
        return type(value), [bits(v) for v in value]
    if value is None or isinstance(value, (bool, int, str)):
        return value
    return type(value), pickle.dumps(value)


def rows_of(result, n):
    """The per-row parts of a batch result: arrays and lists by row, tuples of them zipped."""
    if isinstance(result, tuple):
        return list(zip(*(rows_of(part, n) for part in result)))
    assert len(result) == n
    return [result[i] for i in range(n)]


def refused_like(row):
    """Whether a refused row is all NaN (None for an object)."""
    if row is None:
        return True
    if isinstance(row, tuple):
        return all(refused_like(part) for part in row)
    values = np.asarray(row, dtype=float)
    return values.size > 0 and bool(np.isnan(values).all())


def scalar_outcome(scalar, args):
    try:
        return 0, scalar(*args)
    except (ValueError, OverflowError, ox.OrvexError) as error:
        return expected_code(error), None


def check_against_scalars(batch, scalar, rows, workers, as_scalar=lambda r: r):
    """batch(workers, status=True) against scalar(*row) row by row; returns the statuses."""
    result, status = batch(workers, status=True)
    assert isinstance(status, np.ndarray) and status.dtype == np.int8 and status.shape == (len(rows),)
    for i, (row, got) in enumerate(zip(rows, rows_of(result, len(rows)))):
        code, expected = scalar_outcome(scalar, row)
        assert status[i] == code, (i, row)
        if code:
            assert refused_like(got), (i, got)
        else:
            assert bits(as_scalar(got)) == bits(expected), i
    # The default keeps the first failure rule: the lowest refused row's error.
    codes = [c for c in status if c]
    if codes:
        with pytest.raises((ValueError, OverflowError, ox.OrvexError)) as info:
            batch(workers)
        assert expected_code(info.value) == codes[0]
    else:
        assert bits(batch(workers)) == bits(result)
    return status


def as_list(row):
    return [float(x) for x in row]


# --- The propagations, states x times ------------------------------------------

STATES = [
    [7.0e6, 1.0e5, 2.0e4, 100.0, 7500.0, 10.0],                       # elliptic
    [7.0e6, 0.0, 0.0, 0.0, 1.2e4, 500.0],                             # hyperbolic
    [0.0, 0.0, 0.0, 100.0, 7500.0, 10.0],                             # at the centre
    [7.0e6, 0.0, NAN, 0.0, 7500.0, 0.0],                              # not finite
    [7.0e6, 0.0, 0.0, 0.0, math.sqrt(2.0 * MU / 7.0e6), 0.0],          # parabolic
]
TIMES = [0.0, 1000.0, -5.0e4, 3.0e7, NAN, math.inf]
GRID = [(s, t) for s in STATES for t in TIMES]
# Nondimensional, mu = 1, for the integrated models; more rows than the SIMD
# lanes of the two-body integrator take at once.
UNIT_STATES = [[1.0, 0.0, 0.0, 0.0, 1.1, 0.1], [1.0, 0.0, 0.0, 0.0, NAN, 0.0], [0.0, 0.0, 0.0, 0.0, 1.0, 0.0]]
UNIT_GRID = [(s, t) for s in UNIT_STATES for t in (0.5, 2.0, NAN, 7.0)] * 2
CR3BP_STATES = [[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.8, 0.0, NAN, 0.0, 0.2, 0.0], [-0.01, 0.0, 0.0, 0.0, 0.0, 0.0]]
CR3BP_GRID = [(s, t) for s in CR3BP_STATES for t in (0.5, math.inf, 1.5)]
with_stm = lambda r: (as_list(r[0]), [as_list(row) for row in r[1]])  # noqa: E731

PROPAGATIONS = {
    "lagrangian": (ox.propagate_lagrangian_batch, ox.propagate_lagrangian, as_list, GRID, MU),
    "universal": (ox.propagate_universal_batch, ox.propagate_universal, as_list, GRID, MU),
    "keplerian": (ox.propagate_keplerian_batch, ox.propagate_keplerian, as_list, GRID, MU),
    "lagrangian_with_stm": (ox.propagate_lagrangian_with_stm_batch, ox.propagate_lagrangian_with_stm, with_stm,
                            GRID, MU),
    "kepler_dynamics": (ox.propagate_kepler_dynamics_batch, ox.propagate_kepler_dynamics, as_list, UNIT_GRID, 1.0),
    "kepler_dynamics_with_stm": (ox.propagate_kepler_dynamics_with_stm_batch, ox.propagate_kepler_dynamics_with_stm,
                                 with_stm, UNIT_GRID, 1.0),
    "cr3bp": (ox.propagate_cr3bp_batch, ox.propagate_cr3bp, as_list, CR3BP_GRID, ox.CR3BP_MU_EARTH_MOON),
}


@pytest.mark.parametrize("workers", WORKERS)
@pytest.mark.parametrize("name", PROPAGATIONS)
def test_propagations(name, workers):
    batch, scalar, as_scalar, grid, mu = PROPAGATIONS[name]
    states = np.array([s for s, _ in grid])
    times = np.array([t for _, t in grid])
    status = check_against_scalars(lambda w, **k: batch(states, times, mu, workers=w, **k), scalar,
                                   [(s, t, mu) for s, t in grid], workers, as_scalar)
    assert 0 < np.count_nonzero(status) < len(grid)


# --- Element conversions ---------------------------------------------------------

CONVERSIONS = {
    "cartesian_to_classical": (ox.cartesian_to_classical_batch, ox.cartesian_to_classical, STATES, (MU,)),
    "classical_to_cartesian": (ox.classical_to_cartesian_batch, ox.classical_to_cartesian, [
        [7.0e6, 0.1, 0.5, 1.0, 2.0, 0.3], [7.0e6, 1.5, 0.5, 1.0, 2.0, 0.3], [-7.0e6, 1.5, 0.5, 1.0, 2.0, 0.3],
        [-7.0e6, 1.5, 0.5, 1.0, 2.0, 2.5], [7.0e6, NAN, 0.5, 1.0, 2.0, 0.3], [0.0, 0.0, 0.5, 1.0, 2.0, 0.3]], (MU,)),
    "cartesian_to_modified_equinoctial": (ox.cartesian_to_modified_equinoctial_batch,
                                          ox.cartesian_to_modified_equinoctial, STATES, (MU,)),
    "modified_equinoctial_to_classical": (ox.modified_equinoctial_to_classical_batch,
                                          ox.modified_equinoctial_to_classical, [
        [7.0e6, 0.1, 0.0, 0.1, 0.0, 1.0], [-7.0e6, 0.1, 0.0, 0.1, 0.0, 1.0], [7.0e6, 1.0, 0.0, 0.0, 0.0, 1.0],
        [7.0e6, 0.1, 0.0, math.inf, 0.0, 1.0]], ()),
}


@pytest.mark.parametrize("workers", WORKERS)
@pytest.mark.parametrize("name", CONVERSIONS)
def test_element_conversions(name, workers):
    batch, scalar, rows, shared = CONVERSIONS[name]
    status = check_against_scalars(lambda w, **k: batch(np.array(rows), *shared, workers=w, **k), scalar,
                                   [(row, *shared) for row in rows], workers, as_list)
    assert 0 < np.count_nonzero(status) < len(rows)


# --- MIMA2 ------------------------------------------------------------------------

LEO = [7.0e6, 0.0, 0.0, 0.0, 7.546e3, 0.0]


@pytest.mark.parametrize("workers", WORKERS)
def test_mima2(workers):
    rows = [
        (LEO, [100.0, 50.0, 0.0], [0.0, -80.0, 20.0], 3000.0),
        ([0.0, 0.0, 0.0] + LEO[3:], [100.0, 50.0, 0.0], [0.0, -80.0, 20.0], 3000.0),
        (LEO, [NAN, 50.0, 0.0], [0.0, -80.0, 20.0], 3000.0),
        (LEO, [100.0, 0.0, 30.0], [10.0, -80.0, 0.0], 1500.0),
        (LEO, [100.0, 50.0, 0.0], [0.0, -80.0, 20.0], -1.0),
        ([8.0e6, 0.0, 1.0e5, 0.0, 7.0e3, 100.0], [20.0, 50.0, 0.0], [0.0, -8.0, 20.0], 6000.0),
    ]
    columns = [np.array([row[k] for row in rows]) for k in range(4)]
    status = check_against_scalars(lambda w, **k: ox.mima2_batch(*columns, 0.5, 3000.0, MU, workers=w, **k),
                                   ox.mima2, [(*row, 0.5, 3000.0, MU) for row in rows], workers,
                                   lambda r: (float(r[0]), float(r[1])))
    assert list(status) == [0, 3, 2, 0, 1, 0]


# --- The legs' mismatch batches ---------------------------------------------------

SIMS_FLANAGAN_LEGS = [
    sims_flanagan_leg(),
    sims_flanagan_leg(maximum_thrust=1e300, departure_mass=1e-10, cut=1.0),
    sims_flanagan_leg(cut=0.0),
    sims_flanagan_leg(time_of_flight=0.0, departure_state=[1, 0, 0, 1e308, 0, 0], arrival_state=[1, 0, 0, -1e308, 0, 0]),
]
LEG_BATCHES = {
    "SimsFlanaganLeg.mismatch_constraints_batch": (ox.SimsFlanaganLeg.mismatch_constraints_batch, SIMS_FLANAGAN_LEGS,
                                                   lambda leg: leg.mismatch_constraints()),
    "SimsFlanaganLeg.mismatch_jacobian_batch": (ox.SimsFlanaganLeg.mismatch_jacobian_batch, SIMS_FLANAGAN_LEGS,
                                                lambda leg: leg.mismatch_jacobian()),
    "SimsFlanaganAlphaLeg.mismatch_constraints_batch": (
        ox.SimsFlanaganAlphaLeg.mismatch_constraints_batch,
        [sims_flanagan_alpha_leg(), sims_flanagan_alpha_leg(maximum_thrust=1e300, arrival_mass=1e-10, cut=0.0)],
        lambda leg: leg.mismatch_constraints()),
    "ZohLeg.mismatch_constraints_batch": (ox.ZohLeg.mismatch_constraints_batch,
                                          [zoh_leg(), zoh_leg(maximum_steps=1), zoh_leg(cut=0.0)],
                                          lambda leg: leg.mismatch_constraints()),
    "ZohLeg.mismatch_jacobian_batch": (ox.ZohLeg.mismatch_jacobian_batch,
                                       [zoh_leg(maximum_steps=1), zoh_leg(), zoh_leg(maximum_steps=1)],
                                       lambda leg: leg.mismatch_jacobian()),
}


@pytest.mark.parametrize("workers", WORKERS)
@pytest.mark.parametrize("name", LEG_BATCHES)
def test_leg_mismatch_batches(name, workers):
    batch, legs, scalar = LEG_BATCHES[name]
    result, status = batch(legs, workers=workers, status=True)
    assert isinstance(result, list)
    status = check_against_scalars(lambda w, **k: batch(legs, workers=w, **k), scalar, [(leg,) for leg in legs],
                                   workers)
    assert 0 < np.count_nonzero(status) < len(legs)


# --- Every batch: statuses of valid rows ------------------------------------------

ELLIPTIC = ["mean_to_eccentric_anomaly", "eccentric_to_mean_anomaly", "eccentric_to_true_anomaly",
            "true_to_eccentric_anomaly", "mean_to_true_anomaly", "true_to_mean_anomaly"]
HYPERBOLIC = ["gudermannian_to_true_anomaly", "true_to_gudermannian_anomaly", "hyperbolic_mean_to_anomaly",
              "hyperbolic_anomaly_to_mean", "hyperbolic_anomaly_to_true", "true_to_hyperbolic_anomaly",
              "hyperbolic_mean_to_true", "true_to_hyperbolic_mean"]
SEQUENCE_ENTRIES = {
    **{f"{name}_batch": (getattr(ox, f"{name}_batch"), dict(values=[0.0, 1.0, 2.0, 7.0, -3.0], eccentricity=0.5))
       for name in ELLIPTIC},
    **{f"{name}_batch": (getattr(ox, f"{name}_batch"), dict(values=[0.0, 0.5, -0.5, 1.5], eccentricity=2.0))
       for name in HYPERBOLIC},
    **{f"stumpff_{k}_batch": (getattr(ox, f"stumpff_{k}_batch"), dict(values=[0.0, 1.0, -1.0, 40.0])) for k in "cs"},
    "alpha_to_direct_batch": (ox.alpha_to_direct_batch, dict(alphas=[[0.5, 0.5], [0.25, 0.5, 0.25]], total_time=4.0)),
    "direct_to_alpha_batch": (ox.direct_to_alpha_batch, dict(times=[[1.0, 2.0], [3.0]])),
    "eta_to_direct_batch": (ox.eta_to_direct_batch, dict(etas=[[0.5, 1.0], [0.25]], maximum_time=8.0)),
    "direct_to_eta_batch": (ox.direct_to_eta_batch, dict(times=[[4.0, 6.0], [2.0]], maximum_time=10.0)),
    **{f"SimsFlanaganLeg.{what}_batch": (getattr(ox.SimsFlanaganLeg, f"{what}_batch"),
                                         dict(legs=[sims_flanagan_leg(), sims_flanagan_leg(cut=0.0)]))
       for what in ("mismatch_constraints", "mismatch_jacobian", "throttle_constraints", "throttle_jacobian")},
    **{f"SimsFlanaganAlphaLeg.{what}_batch": (getattr(ox.SimsFlanaganAlphaLeg, f"{what}_batch"),
                                              dict(legs=[sims_flanagan_alpha_leg()] * 2))
       for what in ("mismatch_constraints", "throttle_constraints", "throttle_jacobian")},
    **{f"ZohLeg.{what}_batch": (getattr(ox.ZohLeg, f"{what}_batch"), dict(legs=[zoh_leg(), zoh_leg(cut=0.0)]))
       for what in ("mismatch_constraints", "mismatch_jacobian", "state_history")},
}
VALID_ENTRIES = {**{name: entry for name, entry in ENTRIES.items() if name.endswith("_batch")}, **SEQUENCE_ENTRIES}
# No provider holds accelerations: its batch has no valid row.
VALID_ENTRIES["Planet.acceleration_batch"] = (EARTH.acceleration_batch, dict(epochs_mjd2000=[]))

def module_batches():
    names = {name for name in dir(ox) if name.endswith("_batch")}
    for owner in dir(ox):
        cls = getattr(ox, owner)
        if isinstance(cls, type):
            names |= {f"{owner}.{name}" for name in vars(cls) if name.endswith("_batch")}
    return names


def test_every_batch_has_a_valid_call_below():
    assert module_batches() == set(VALID_ENTRIES)


@pytest.mark.parametrize("name", sorted(VALID_ENTRIES))
def test_statuses_of_valid_rows_leave_the_results_as_they_are(name):
    call, kwargs = VALID_ENTRIES[name]
    expected = call(**kwargs)
    result, status = call(**kwargs, status=True)
    assert bits(result) == bits(expected)
    rows = len(next(iter(kwargs.values())))
    assert status.dtype == np.int8 and status.shape == (rows,) and not status.any()
    assert bits(call(**kwargs, status=False)) == bits(expected)


# --- What still fails the whole call ----------------------------------------------

GOOD_STATES = np.array(STATES[:2])
WHOLE_CALL_ERRORS = [
    (lambda: ox.propagate_lagrangian_batch(GOOD_STATES, [1.0, 2.0], MU, workers=1025, status=True), ValueError,
     "invalid workers: must not exceed 1024"),
    (lambda: ox.propagate_lagrangian_batch(GOOD_STATES, [1.0], MU, status=True), ValueError, None),
    (lambda: ox.propagate_lagrangian_batch(GOOD_STATES, [1.0, 2.0], -1.0, status=True), ValueError, "invalid mu"),
    (lambda: ox.propagate_lagrangian_batch(GOOD_STATES, [1.0, 2.0], NAN, status=True), ValueError,
     "mu must be finite"),
    (lambda: ox.mean_to_eccentric_anomaly_batch([0.0, 1.0], 1.5, status=True), ValueError, "invalid eccentricity"),
    (lambda: ox.mima2_batch(GOOD_STATES, [[1.0, 0, 0]] * 2, [[1.0, 0, 0]] * 2, [3000.0] * 2, NAN, 3000.0, MU,
                            status=True), ValueError, "maximum_thrust must be finite"),
    (lambda: EARTH.acceleration_batch([0.0, 1.0], status=True), ox.UnsupportedCapabilityError,
     "does not support acceleration"),
    (lambda: ox.norm_batch([[1.0, 2.0, 3.0]], 0, True), TypeError,
     r"norm_batch\(\) takes from 1 to 2 positional arguments but 3 were given"),
    (lambda: ox.norm_batch([[1.0, 2.0, 3.0]], status=1), TypeError, None),
]


@pytest.mark.parametrize("call, exc, text", WHOLE_CALL_ERRORS)
def test_errors_of_the_whole_call_still_raise(call, exc, text):
    with pytest.raises(exc, match=text):
        call()


def test_the_text_signature_shows_status_keyword_only():
    import inspect

    parameter = inspect.signature(ox.propagate_lagrangian_batch).parameters["status"]
    assert parameter.kind is inspect.Parameter.KEYWORD_ONLY and parameter.default is False
    assert ox.propagate_lagrangian_batch.__text_signature__ == "(states, times, mu, workers=0, *, status=False)"


@pytest.mark.parametrize("workers", WORKERS)
def test_objects_of_refused_rows_are_none(workers):
    states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0],
                       [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0]] * 2)
    parameters = [1.0, 0.01, 1.0]
    status = check_against_scalars(
        lambda w, **k: ox.pontryagin_cartesian_control_batch(states, ox.Optimality.Time, parameters, workers=w, **k),
        ox.pontryagin_cartesian_control, [(row, ox.Optimality.Time, parameters) for row in states], workers)
    assert list(status) == [0, 1, 0, 1]
    problems, status = ox.lambert_problem_batch([[1.0, 0, 0]] * 3, [[0, 1.0, 0], [2.0, 0, 0], [0, 0, 1.0]],
                                                [1.0, 1.0, NAN], 1.0, workers=workers, status=True)
    # The Lambert solver's refusals get their own codes, as in lambert_scan.
    assert problems[1] is problems[2] is None
    assert list(status) == [ox.CaseStatus.Answered, ox.CaseStatus.CollinearPositions, ox.CaseStatus.NonFiniteTime]
    assert bits(problems[0]) == bits(ox.LambertProblem([1.0, 0, 0], [0, 1.0, 0], 1.0, 1.0))


def empty(kwargs):
    """The call with no cases: every argument that holds one item per case, cut to none."""
    rows = len(next(iter(kwargs.values())))

    def cut(value):
        if not hasattr(value, "__len__") or isinstance(value, str) or len(value) != rows:
            return value
        try:
            return np.asarray(value, dtype=float)[:0]  # keeps the width of rows
        except (TypeError, ValueError):
            return value[:0]  # ragged rows, or objects

    return {k: cut(v) for k, v in kwargs.items()}


@pytest.mark.parametrize("name", sorted(VALID_ENTRIES))
def test_statuses_of_no_cases(name):
    call, kwargs = VALID_ENTRIES[name]
    kwargs = empty(kwargs)
    result, status = call(**kwargs, status=True)
    assert bits(result) == bits(call(**kwargs))
    assert status.dtype == np.int8 and status.shape == (0,)
