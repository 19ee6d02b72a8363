"""Pickling and copying: every kind of object comes back with the same bits and
the same answers, in this interpreter and in a fresh one; classes and their
functions pickle by reference; a pickle is input, checked on loading as the
constructors check their arguments."""

import copy
import io
import json
import math
import pickle
import pickletools
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import orvex_native as ox

TESTS = Path(__file__).resolve().parent
M = ox.ZohModel

# Epochs inside the JPL table's years, so that every planet answers them all.
EPOCHS = np.linspace(-73000.0, 18000.0, 257)
NAN, INF = math.nan, math.inf

DEPARTURE = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
ARRIVAL = [-0.2, 1.3, 0.05, -0.85, -0.1, 0.02]
THROTTLES = [[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0, -0.0, 0.0], [-0.3, 0.1, 0.2]]
LEG = dict(departure_state=DEPARTURE, departure_mass=1.0, throttles=THROTTLES, arrival_state=ARRIVAL,
           arrival_mass=0.9, time_of_flight=3.0, maximum_thrust=0.05, exhaust_velocity=1.5, mu=1.0, cut=0.6)

# Indexed by int(model) (the variants are not hashable).
ZOH_STATES = [[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0], [0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0],
              [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0], [1.0, 0.0, 0.0, 0.0, 1.0, 0.1]]
ZOH_ROWS = [[0.01, 0.0, 1.0, 0.0], [0.01, 0.6, 0.8, 0.0], [0.01, 0.0, 1.0, 0.0], [0.3, 0.1]]
ZOH_CONSTANTS = [[0.1], [0.1, 0.0121505856], [0.1], [0.02]]


def zoh_leg(model, **options):
    i = int(model)
    rows = [[v * (1.0 + 0.1 * k) for v in ZOH_ROWS[i]] for k in range(3)]
    return ox.ZohLeg(model, ZOH_STATES[i], rows, ZOH_STATES[i], [0.0, 0.2, 0.45, 0.75], ZOH_CONSTANTS[i], **options)


# Every kind of object, each made the ways its record can differ.
MAKERS = {
    "epoch": lambda: ox.Epoch(9000.123456789),
    "epoch-calendar": lambda: ox.Epoch.from_calendar(1850, 3, 4, 5, 6, 7, 8, 9),
    # Beyond the calendar's years and beyond what a day count holds exactly.
    "epoch-far": lambda: ox.Epoch(-1.0e8).add_seconds(1e-6),
    "epoch-last": lambda: ox.Epoch(1.0e8).add_days(6.7e6),
    "jpl": lambda: ox.Planet.jpl_low_precision("earth"),
    "jpl-safe-radius": lambda: ox.Planet.jpl_low_precision("MARS", safe_radius=5.5e6),
    "vsop": lambda: ox.Planet.vsop2013("jupiter"),
    "vsop-minimum": lambda: ox.Planet.vsop2013("Neptune", ox.Planet.vsop2013_minimum_threshold()),
    "vsop-odd-threshold": lambda: ox.Planet.vsop2013("earth_moon", 3.3e-7),
    "kepler-state": lambda: ox.Planet.keplerian_from_state(
        -12345.678901234567, [1.4e11, -3.0e10, 2.0e9, 6.0e3, 2.9e4, -1.0e2], 1.32712440018e20),
    "kepler-elements": lambda: ox.Planet.keplerian_from_classical(
        -9059.673990867217, [2.2e11, 0.3, 0.2, 1.0, 2.0, -2.5], 1.32712440018e20, "rock", 4.3e13, 3.4e6, 3.9e6),
    "kepler-hyperbola": lambda: ox.Planet.keplerian_from_classical(
        1.0e6, [-1.0e8, 1.7, 2.9, -0.4, 5.0, 0.3], 3.986e14, name="flyer", safe_radius=7.0e6),
    "lambert": lambda: ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.1], 2.0, 1.0),
    "lambert-multi": lambda: ox.LambertProblem([1.0, 0.0, 0.0], [-0.5, 0.8, 0.1], 20.0, 1.0, True, 7),
    "lambert-own-units": lambda: ox.LambertProblem(
        [1.5e11, 1.0e9, 0.0], [-2.0e11, 1.2e11, 3.0e9], 3.0e7, 1.32712440018e20, False, 2),
    "lambert-from-batch": lambda: ox.lambert_problem_batch(
        np.array([[1.0, 0.0, 0.0]]), np.array([[-0.5, 0.8, 0.1]]), np.array([20.0]), 1.0, False, 3)[0],
    "lambert-solution-zero": lambda: ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.1], 20.0, 1.0, False, 3).solutions[0],
    "lambert-solution-left": lambda: ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.1], 20.0, 1.0, False, 3).solutions[3],
    "lambert-solution-right": lambda: ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.1], 20.0, 1.0, False, 3).solutions[2],
    "sims-flanagan": lambda: ox.SimsFlanaganLeg(**LEG),
    "sims-flanagan-cut-zero": lambda: ox.SimsFlanaganLeg(**{**LEG, "cut": -0.0}),
    "sims-flanagan-alpha": lambda: ox.SimsFlanaganAlphaLeg(**LEG, segment_durations=[0.5, 1.0, 0.0, 1.5]),
    "sims-flanagan-weights": lambda: ox.SimsFlanaganAlphaLeg.from_time_weights(**LEG, time_weights=[0.3, 0.1, 0.7, 1.1]),
    "zoh-kepler": lambda: zoh_leg(M.Kepler),
    "zoh-cr3bp": lambda: zoh_leg(M.Cr3bp, cut=0.3, maximum_step=0.05, maximum_steps=5000),
    "zoh-equinoctial": lambda: zoh_leg(M.Equinoctial, relative_tolerance=1e-10, absolute_tolerance=1e-11),
    "zoh-solar-sail": lambda: zoh_leg(M.SolarSail, cut=1.0),
    "zoh-model": lambda: M.Cr3bp,
    "optimality": lambda: ox.Optimality.Time,
}
VARIANTS = {"zoh-model", "optimality"}


def canonical(value):
    """A value with every float as its exact bits (hex text), for ==."""
    if isinstance(value, float):
        return float.hex(value)
    if isinstance(value, np.ndarray):
        return [list(value.shape), [float.hex(float(v)) for v in value.ravel()]]
    if isinstance(value, (list, tuple)):
        return [canonical(v) for v in value]
    if value is None or isinstance(value, (bool, int, str)):
        return value
    if isinstance(value, (ox.ZohModel, ox.Optimality)):
        return repr(value)
    raise TypeError(type(value))


def answer(call, *args):
    """What a call gives, its answer or its error, as canonical values."""
    try:
        return ["ok", canonical(call(*args))]
    except Exception as error:  # noqa: BLE001 - an error is an answer too
        return [type(error).__name__, str(error)]


def solution_fingerprint(s):
    return [canonical([s.departure_velocity, s.arrival_velocity, s.x, s.iterations, s.revolutions, s.path])]


def fingerprint(obj):
    """Every attribute of the object and the answers of its methods, bit for bit."""
    if isinstance(obj, ox.Epoch):
        return [obj.microseconds_since_mjd2000, float.hex(obj.mjd2000), float.hex(obj.jd), obj.to_iso(), repr(obj)]
    if isinstance(obj, ox.Planet):
        return [
            obj.name, canonical([obj.central_mu, obj.body_mu, obj.radius, obj.safe_radius]), obj.has_acceleration(),
            answer(obj.states, EPOCHS), answer(obj.state, 1234.5), answer(obj.period_batch, EPOCHS[::8]),
            *(answer(obj.elements_batch, EPOCHS[::8], r) for r in ("classical_true", "modified_equinoctial")),
        ]
    if isinstance(obj, ox.LambertProblem):
        return [canonical([obj.initial_position, obj.final_position, obj.time, obj.mu]), obj.clockwise,
                obj.maximum_revolutions, [solution_fingerprint(s) for s in obj.solutions]]
    if isinstance(obj, ox.LambertSolution):
        return solution_fingerprint(obj)
    if isinstance(obj, (ox.SimsFlanaganLeg, ox.SimsFlanaganAlphaLeg)):
        common = [obj.segment_count, obj.forward_segment_count, obj.backward_segment_count, float.hex(obj.cut),
                  float.hex(obj.time_of_flight), answer(obj.mismatch_constraints), answer(obj.throttle_constraints),
                  answer(obj.throttle_jacobian)]
        if isinstance(obj, ox.SimsFlanaganLeg):
            return common + [answer(obj.mismatch_jacobian)]
        return common + [canonical(obj.segment_durations)]
    if isinstance(obj, ox.ZohLeg):
        return [repr(obj.model), obj.state_dimension, obj.control_dimension, obj.segment_count,
                obj.forward_segment_count, obj.backward_segment_count, answer(obj.mismatch_constraints),
                answer(obj.mismatch_jacobian), answer(obj.state_history, 3)]
    if isinstance(obj, (ox.ZohModel, ox.Optimality)):
        return [repr(obj), int(obj)]
    raise TypeError(type(obj))


@pytest.fixture(scope="module")
def originals():
    objects = {name: make() for name, make in MAKERS.items()}
    return objects, {name: fingerprint(obj) for name, obj in objects.items()}


MODES = {
    **{f"pickle-{p}": (lambda o, p=p: pickle.loads(pickle.dumps(o, protocol=p))) for p in range(2, 6)},
    "copy": copy.copy,
    "deepcopy": copy.deepcopy,
}


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("name", MAKERS)
def test_round_trip_gives_the_same_bits_and_answers(originals, name, mode):
    objects, fingerprints = originals
    obj = objects[name]
    back = MODES[mode](obj)
    assert type(back) is type(obj)
    if name in VARIANTS:
        assert back is obj
    else:
        assert back is not obj
    assert fingerprint(back) == fingerprints[name]
    # The record itself, options and all, as the object would pickle again.
    if name not in VARIANTS:
        assert canonical(list(back.__reduce__()[1])) == canonical(list(obj.__reduce__()[1]))
    # The object it came from is untouched.
    assert fingerprint(obj) == fingerprints[name]


def test_reconstruction_differs_from_the_public_day_count_forms(originals):
    # Reduced to a day count, these records would not come back: the far
    # epoch's count and the Keplerian planet's reference epoch are not what a
    # double number of days gives (the planet made from elements keeps the
    # state, not the elements).
    objects, _ = originals
    far = objects["epoch-far"]
    assert ox.Epoch(far.mjd2000).microseconds_since_mjd2000 != far.microseconds_since_mjd2000
    planet = objects["kepler-elements"]
    callable_, args = planet.__reduce__()
    assert callable_ is ox.Planet._keplerian_from_record
    assert args[0] == ox.Epoch(-9059.673990867217).microseconds_since_mjd2000
    assert ox.Epoch(args[0] / 8.64e10).microseconds_since_mjd2000 != args[0]
    assert list(args[1]) == planet.state(ox.Epoch._from_microseconds(args[0]).mjd2000)


def test_a_problem_pickles_the_revolution_count_it_was_asked_for(originals):
    objects, _ = originals
    multi = objects["lambert-multi"]
    assert multi.__reduce__()[1][-1] == 7
    assert multi.maximum_revolutions < 7


def test_deepcopy_keeps_sharing_within_the_copied_structure(originals):
    objects, fingerprints = originals
    leg, planet = objects["sims-flanagan"], objects["jpl"]
    structure = {"legs": [leg, leg], "planet": planet, "model": M.Kepler}
    copied = copy.deepcopy(structure)
    assert copied["legs"][0] is copied["legs"][1] and copied["legs"][0] is not leg
    assert copied["planet"] is not planet and copied["model"] is M.Kepler
    assert fingerprint(copied["planet"]) == fingerprints["jpl"]
    loaded = pickle.loads(pickle.dumps(structure))
    assert loaded["legs"][0] is loaded["legs"][1]
    assert fingerprint(loaded["legs"][0]) == fingerprints["sims-flanagan"]


@pytest.mark.parametrize("protocol", range(2, 6))
def test_variants_come_back_as_the_same_objects(protocol):
    for cls in (ox.ZohModel, ox.Optimality):
        for variant in [getattr(cls, n) for n in ("Kepler", "Cr3bp", "Equinoctial", "SolarSail", "Mass", "Time")
                        if hasattr(cls, n)]:
            assert pickle.loads(pickle.dumps(variant, protocol=protocol)) is variant
            assert copy.copy(variant) is variant and copy.deepcopy(variant) is variant


def test_pickles_name_the_public_package_only(originals):
    objects, _ = originals
    for name, obj in objects.items():
        data = pickle.dumps(obj, protocol=4)
        globals_ = {arg for op, arg, _ in pickletools.genops(data) if op.name in ("SHORT_BINUNICODE", "BINUNICODE")}
        assert "orvex_native" in globals_, name
        assert "_orvex_native" not in globals_, name


# ---------------------------------------------------------------------------
# Classes and their functions pickle by reference (properties, as Python's
# own, do not pickle at all).

REFERENCES = [
    "Epoch", "Planet", "LambertProblem", "LambertSolution", "SimsFlanaganLeg", "SimsFlanaganAlphaLeg", "ZohLeg",
    "ZohModel", "Optimality",
    "Planet.jpl_low_precision", "Planet.vsop2013", "Planet.keplerian_from_classical", "Planet.jpl_supported_bodies",
    "Epoch.from_iso", "Epoch.now", "SimsFlanaganAlphaLeg.from_time_weights", "ZohLeg.mismatch_constraints_batch",
    "Planet.states", "Epoch.add_days", "Epoch.__reduce__", "ZohLeg.state_history",
    # The private reconstructors that pickles of instances call.
    "Epoch._from_microseconds", "Planet._keplerian_from_record", "LambertSolution._restore",
    "SimsFlanaganLeg.mismatch_jacobian",
]


def resolve(path):
    obj = ox
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def picklers():
    yield "pickle", pickle.dumps
    try:
        import cloudpickle
    except ImportError:
        return
    yield "cloudpickle", cloudpickle.dumps


def run_fresh(code, stdin=b""):
    """Runs code in a fresh interpreter (the module found as here) and returns its output."""
    done = subprocess.run([sys.executable, "-c", code], input=stdin, capture_output=True, timeout=300,
                          cwd=TESTS, check=False)
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout


def test_classes_and_functions_pickle_by_reference():
    payloads = {}
    for which, dumps in picklers():
        for path in REFERENCES:
            data = dumps(resolve(path))
            # By reference: a few names, nothing of the class's body.
            assert len(data) < 200, (which, path, len(data))
            assert pickle.loads(data) is resolve(path)
            payloads[f"{which} {path}"] = data.hex()
    code = (
        "import json, pickle, sys\n"
        "payloads = json.load(sys.stdin)\n"
        "loaded = {key: pickle.loads(bytes.fromhex(data)) for key, data in payloads.items()}\n"
        "import orvex_native as ox\n"
        "def resolve(path):\n"
        "    obj = ox\n"
        "    for part in path.split('.'): obj = getattr(obj, part)\n"
        "    return obj\n"
        "print(json.dumps(sorted(k for k, v in loaded.items() if v is not resolve(k.split()[1]))))\n"
        "for which in sorted({k.split()[0] for k in loaded}):\n"
        "    print(which, loaded[which + ' Planet.jpl_low_precision']('venus').name)\n"
    )
    lines = run_fresh(code, json.dumps(payloads).encode()).decode().splitlines()
    assert lines == ["[]", *(f"{which} venus(jpl_lp)" for which, _ in sorted(picklers()))]
    if len(list(picklers())) == 1:
        pytest.skip("cloudpickle is not installed")


def test_fresh_interpreter_loads_the_same_bits_and_answers(originals):
    objects, fingerprints = originals
    pickles = {f"{name} {p}": pickle.dumps(obj, protocol=p).hex() for name, obj in objects.items() for p in (2, 5)}
    variants = {name: repr(objects[name]) for name in VARIANTS}
    code = (
        "import json, pickle, sys\n"
        "import test_pickle as t\n"
        "pickles, variants = json.load(sys.stdin)\n"
        "out = {key: t.fingerprint(pickle.loads(bytes.fromhex(data))) for key, data in pickles.items()}\n"
        "same = {name: pickle.loads(bytes.fromhex(pickles[name + ' 5'])) is eval('t.ox.' + text)\n"
        "        for name, text in variants.items()}\n"
        "print(json.dumps([out, same]))\n"
    )
    out, same = json.loads(run_fresh(code, json.dumps([pickles, variants]).encode()))
    for key, got in out.items():
        assert got == fingerprints[key.split()[0]], key
    assert same == {name: True for name in VARIANTS}


# ---------------------------------------------------------------------------
# A pickle is input: what it carries is checked on loading.


class Tampered:
    """Pickles as the given (callable, args): a pickle whose fields were changed."""

    def __init__(self, callable_, args):
        self.reduced = (callable_, tuple(args))

    def __reduce__(self):
        return self.reduced


def tampered(obj, index, value):
    callable_, args = obj.__reduce__()
    args = list(args)
    args[index] = value(args[index]) if callable(value) else value
    return pickle.dumps(Tampered(callable_, args))


def replace_item(i, v):
    return lambda seq: [v if k == i else x for k, x in enumerate(seq)]


# (object, argument index, new value or a function of the old one, error, what
# the message and its notes say)
TAMPERED = [
    ("epoch", 0, 1.5, TypeError, "cannot be interpreted as an integer"),
    ("epoch", 0, NAN, TypeError, "cannot be interpreted as an integer"),
    ("epoch", 0, "7", TypeError, "cannot be interpreted as an integer"),
    ("epoch", 0, 2**63, OverflowError, "int too big to convert .* processing 'microseconds'"),
    ("jpl", 0, "vulcan", ValueError, "invalid name: supported names are mercury"),
    ("jpl", 0, "pluto", ValueError, "invalid name"),
    ("jpl", 0, 3, TypeError, "not an instance of 'str'"),
    ("jpl", 1, NAN, ValueError, "safe_radius must be finite"),
    ("jpl", 1, INF, ValueError, "safe_radius must be finite"),
    ("jpl", 1, -1.0, ValueError, "invalid safe_radius: must be at least the physical radius"),
    ("jpl", 1, "big", TypeError, "must be real number, not str .* processing 'safe_radius'"),
    ("vsop", 0, "vulcan", ValueError, "invalid name"),
    ("vsop", 0, None, TypeError, "'None' is not an instance of 'str'"),
    ("vsop", 1, NAN, ValueError, "threshold must be finite"),
    ("vsop", 1, -INF, ValueError, "threshold must be finite"),
    ("vsop", 1, 1e-12, ValueError, "invalid threshold"),
    ("vsop", 1, [1e-5], TypeError, "must be real number, not list .* processing 'threshold'"),
    ("kepler-elements", 0, 1.5, TypeError, "cannot be interpreted as an integer"),
    ("kepler-elements", 0, -(2**63) - 1, OverflowError, "processing 'reference_epoch_microseconds'"),
    ("kepler-elements", 1, replace_item(4, NAN), ValueError, "state must be finite"),
    ("kepler-elements", 1, replace_item(0, INF), ValueError, "state must be finite"),
    ("kepler-elements", 1, lambda s: s[:5], ValueError, "state: expected a sequence of length 6, got length 5"),
    ("kepler-elements", 1, lambda s: s + [0.0], ValueError, "state: expected a sequence of length 6, got length 7"),
    ("kepler-elements", 1, "abcdef", TypeError, "a str cannot be converted .* processing 'state'"),
    ("kepler-elements", 1, [0.0, 0.0, 0.0, 1.0, 2.0, 3.0], ox.SingularGeometryError, "two_body_propagation"),
    ("kepler-elements", 2, -1.0, ValueError, "invalid central_mu"),
    ("kepler-elements", 2, NAN, ValueError, "central_mu must be finite"),
    ("kepler-elements", 3, 3, TypeError, "not an instance of 'str'"),
    ("kepler-elements", 4, -4.3e13, ValueError, "invalid body_mu"),
    ("kepler-elements", 5, NAN, ValueError, "radius must be finite"),
    ("kepler-elements", 6, 1.0, ValueError, "invalid safe_radius: must be at least the physical radius"),
    ("lambert", 0, [1.0, NAN, 0.0], ValueError, "position must be finite"),
    ("lambert", 0, [1.0, 0.0], ValueError, "^initial_position: expected a sequence of length 3, got length 2"),
    ("lambert", 1, [1.0, 0.0, 0.0], ox.SingularGeometryError, "singular geometry in LambertProblem::new"),
    ("lambert", 2, -2.0, ValueError, "invalid time/mu"),
    ("lambert", 2, INF, ValueError, "time must be finite"),
    ("lambert", 3, NAN, ValueError, "mu must be finite"),
    ("lambert", 4, 1, TypeError, "not an instance of 'bool'"),
    ("lambert", 5, -1, OverflowError, "processing 'maximum_revolutions'"),
    ("lambert", 5, 1.0, TypeError, "cannot be interpreted as an integer .* processing 'maximum_revolutions'"),
    ("lambert-solution-left", 0, [NAN, 0.0, 0.0], ValueError, "departure_velocity must be finite"),
    ("lambert-solution-left", 1, [0.0, INF, 0.0], ValueError, "arrival_velocity must be finite"),
    ("lambert-solution-left", 0, [1.0, 2.0], ValueError,
     "^departure_velocity: expected a sequence of length 3, got length 2"),
    ("lambert-solution-left", 1, "xyz", TypeError, "a str cannot be converted .* processing 'arrival_velocity'"),
    ("lambert-solution-left", 2, NAN, ValueError, "x must be finite"),
    ("lambert-solution-left", 2, -1.0, ValueError, "invalid x: must be greater than -1"),
    ("lambert-solution-left", 3, 0, ValueError, "invalid iterations"),
    ("lambert-solution-left", 3, 16, ValueError, "invalid iterations"),
    ("lambert-solution-left", 3, -1, OverflowError, "processing 'iterations'"),
    ("lambert-solution-left", 4, 0, ValueError, "invalid path"),
    ("lambert-solution-left", 4, 100001, ValueError, "invalid revolutions"),
    ("lambert-solution-left", 5, "up", ValueError, "invalid path: must be 'zero', 'left', or 'right'"),
    ("lambert-solution-left", 5, "zero", ValueError, "invalid path"),
    ("lambert-solution-left", 5, 1, TypeError, "not an instance of 'str' .* processing 'path'"),
    ("lambert-solution-zero", 5, "right", ValueError, "invalid path"),
    ("sims-flanagan", 0, replace_item(1, NAN), ValueError, "must be finite"),
    ("sims-flanagan", 0, lambda s: s[:5], ValueError, "^departure_state: expected a sequence of length 6, got length 5"),
    ("sims-flanagan", 1, -1.0, ValueError, "invalid mass: must be greater than zero"),
    ("sims-flanagan", 2, replace_item(1, [0.1, 0.2]), ValueError,
     r"^throttles\[1\]: expected a sequence of length 3, got length 2"),
    ("sims-flanagan", 2, replace_item(0, [0.1, INF, 0.2]), ValueError, "must be finite"),
    ("sims-flanagan", 2, "throttles", TypeError, "a str cannot be converted .* processing 'throttles'"),
    ("sims-flanagan", 4, -0.9, ValueError, "invalid mass: must be greater than zero"),
    ("sims-flanagan", 5, NAN, ValueError, "time_of_flight must be finite"),
    ("sims-flanagan", 6, -0.05, ValueError, "maximum_thrust"),
    ("sims-flanagan", 7, 0.0, ValueError, "exhaust_velocity"),
    ("sims-flanagan", 9, 1.5, ValueError, "cut"),
    ("sims-flanagan-alpha", 3, [0.5, 1.0, -0.1, 1.5], ValueError, "segment_durations"),
    ("sims-flanagan-alpha", 3, [0.5, 1.0, 1.5], ValueError, "segment_durations: expected a sequence of length 4 to match throttles"),
    ("sims-flanagan-alpha", 3, [0.5, 1.0, NAN, 1.5], ValueError, "segment_durations"),
    ("zoh-kepler", 0, 0, TypeError, "not an instance of 'ZohModel'"),
    ("zoh-kepler", 0, M.SolarSail, ValueError, "^initial_state: expected a sequence of length 6, got length 7"),
    ("zoh-kepler", 1, replace_item(6, -1.0), ValueError, "invalid mass: must be greater than zero"),
    ("zoh-kepler", 1, replace_item(0, NAN), ValueError, "must be finite"),
    ("zoh-kepler", 2, replace_item(0, [0.01, 0.0, 1.0]), ValueError,
     r"^controls\[0\]: expected a sequence of length 4, got length 3"),
    ("zoh-kepler", 4, [0.0, 0.45, 0.2, 0.75], ValueError, "invalid boundaries: must be strictly increasing"),
    ("zoh-kepler", 5, [0.1, 0.2], ValueError, "^constants: expected a sequence of length 1, got length 2"),
    ("zoh-kepler", 6, 2.0, ValueError, "invalid cut"),
    ("zoh-kepler", 7, NAN, ValueError, "relative_tolerance must be finite"),
    ("zoh-kepler", 8, -1e-12, ValueError, "absolute_tolerance"),
    ("zoh-kepler", 9, -0.1, ValueError, "maximum_step"),
    ("zoh-kepler", 10, 0, ValueError, "invalid maximum_steps"),
]


@pytest.mark.parametrize(("name", "index", "value", "error", "text"), TAMPERED,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(TAMPERED)])
def test_tampered_pickles_are_refused_as_the_constructors_refuse(name, index, value, error, text):
    data = tampered(MAKERS[name](), index, value)
    with pytest.raises(error) as raised:
        pickle.loads(data)
    assert type(raised.value) is error
    # The message, then the note naming the argument where there is one.
    told = " | ".join([str(raised.value), *getattr(raised.value, "__notes__", [])])
    assert re.search(text, told), told


@pytest.mark.parametrize(("field", "value"), [
    ("state", [1.0, 2.0, 3.0, NAN, 0.0, 0.0]), ("state", [1.0] * 4), ("state", [0.0] * 6), ("central_mu", 0.0),
    ("name", b"x"), ("body_mu", INF), ("radius", -1.0), ("safe_radius", NAN), ("body_mu", "1"),
])
def test_keplerian_reconstructor_refuses_what_the_factory_refuses(field, value):
    # The private reconstructor of a Keplerian planet against the public
    # factory it stands in for: the same error for the same field.
    good = dict(state=[1.0e7, 0.0, 0.0, 0.0, 7.0e3, 0.0], central_mu=3.986e14, name="sat", body_mu=1.0,
                radius=2.0, safe_radius=3.0)
    fields = {**good, field: value}
    state = fields.pop("state")
    expected = answer(ox.Planet.keplerian_from_state, 0.0, state, *fields.values())
    got = answer(ox.Planet._keplerian_from_record, 0, state, *fields.values())
    assert got == expected and got[0] != "ok"


def test_tampered_variant_names_are_refused():
    data = pickle.dumps(M.Kepler, protocol=4)
    with pytest.raises(AttributeError):
        pickle.loads(data.replace(b"Kepler", b"Keplex"))
    data = pickle.dumps(ox.Optimality.Mass, protocol=2)
    with pytest.raises(AttributeError):
        pickle.loads(data.replace(b"Mass", b"Mars"))


def test_every_field_of_a_pickle_round_trips_through_the_checks():
    # The untampered reduce tuples are accepted: each check is a real
    # boundary, not a refusal of everything.
    for name, make in MAKERS.items():
        if name in VARIANTS:
            continue
        callable_, args = make().__reduce__()
        assert fingerprint(callable_(*args)) == fingerprint(make()), name


@pytest.mark.parametrize("name", [n for n in MAKERS if n not in VARIANTS or n == "zoh-model"])
def test_truncated_pickles_are_refused(name):
    data = pickle.dumps(MAKERS[name](), protocol=4)
    for end in range(len(data)):
        with pytest.raises(Exception):  # noqa: B017 - the pickle module's own errors, whichever
            pickle.loads(data[:end])
    # And through a stream, as a file would be read.
    with pytest.raises(Exception):  # noqa: B017
        pickle.load(io.BytesIO(data[: len(data) // 2]))
