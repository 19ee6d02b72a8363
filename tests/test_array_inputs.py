"""Array arguments are read safely: pinned for the whole call, and read correctly
whatever their alignment."""

import array
import ast
import os
import pathlib
import pickle
import re
import subprocess
import sys

import numpy as np
import pytest

import _orvex_native as ox

MU = ox.MU_EARTH


def orbit_states(n, seed=3):
    rng = np.random.default_rng(seed)
    states = np.empty((n, 6))
    states[:, :3] = rng.normal(size=(n, 3)) * 1e5 + [7e6, 0.0, 0.0]
    states[:, 3:] = rng.normal(size=(n, 3)) * 10.0 + [0.0, 7.5e3, 1e3]
    return states


class Resizing:
    """A number whose conversion tries to shrink an array bound before it."""

    def __init__(self, array, value):
        self.array, self.value, self.refused = array, value, None

    def _shrink(self):
        try:
            self.array.resize((1,) + self.array.shape[1:], refcheck=False)
            self.refused = False
        except ValueError:
            self.refused = True

    def __float__(self):
        self._shrink()
        return float(self.value)

    def __index__(self):
        self._shrink()
        return int(self.value)


RESIZE_CASES = {
    "vectors before workers": (
        lambda: np.arange(3000.0).reshape(1000, 3).copy(),
        lambda a, r: ox.norm_batch(a, workers=r),
        1,
    ),
    "states before mu": (
        lambda: orbit_states(500),
        lambda a, r: ox.propagate_lagrangian_batch(a, np.full(500, 60.0), r, workers=1),
        MU,
    ),
    "times before mu": (
        lambda: np.linspace(0.0, 3000.0, 500).copy(),
        lambda a, r: ox.propagate_lagrangian_batch(orbit_states(500), a, r, workers=1),
        MU,
    ),
    "grid before mu": (
        lambda: np.linspace(0.0, 3000.0, 500).copy(),
        lambda a, r: ox.propagate_lagrangian_grid(list(orbit_states(1)[0]), a, r, workers=1),
        MU,
    ),
}


@pytest.mark.parametrize("make, call, value", RESIZE_CASES.values(), ids=RESIZE_CASES.keys())
def test_bound_array_cannot_be_resized_by_a_later_conversion(make, call, value):
    expected = call(make(), value)
    array = make()
    later = Resizing(array, value)
    got = call(array, later)
    assert later.refused is True
    assert np.asarray(got).tobytes() == np.asarray(expected).tobytes()
    # The pin ends with the call.
    array.resize((1,) + array.shape[1:], refcheck=False)


def misaligned(values):
    """The same values, in a buffer that starts one byte off."""
    values = np.ascontiguousarray(values, dtype=np.float64)
    raw = b"\0" + values.tobytes()
    return np.frombuffer(raw, np.float64, offset=1).reshape(values.shape)


def packed_rows(values):
    """Rows of a packed record array: every row starts one byte past an 8-byte boundary."""
    values = np.asarray(values, dtype=np.float64)
    record = np.zeros(len(values), dtype=[("pad", "u1"), ("x", "f8", values.shape[1])])
    record["x"] = values
    return record["x"]


@pytest.mark.parametrize("workers", [1, 3])
@pytest.mark.parametrize("layout", [misaligned, packed_rows, lambda v: misaligned(v)[::-2]])
def test_unaligned_rows_are_read_exactly(layout, workers):
    vectors = np.random.default_rng(1).normal(size=(2001, 3))
    view = layout(vectors)
    assert not view.flags.aligned
    expected = ox.norm_batch(np.ascontiguousarray(view), workers=1)
    assert ox.norm_batch(view, workers=workers).tobytes() == expected.tobytes()
    states = layout(orbit_states(301))
    expected = ox.cartesian_to_classical_batch(np.ascontiguousarray(states), MU, workers=1)
    assert ox.cartesian_to_classical_batch(states, MU, workers=workers).tobytes() == expected.tobytes()


@pytest.mark.parametrize("workers", [1, 3])
def test_unaligned_one_dimensional_arrays_are_read_exactly(workers):
    times = np.linspace(-4000.0, 4000.0, 301)
    states = orbit_states(301)
    expected = ox.propagate_lagrangian_batch(states, times, MU, workers=1)
    got = ox.propagate_lagrangian_batch(misaligned(states), misaligned(times), MU, workers=workers)
    assert got.tobytes() == expected.tobytes()
    expected = ox.propagate_lagrangian_grid(list(states[0]), times, MU, workers=1)
    got = ox.propagate_lagrangian_grid(list(states[0]), misaligned(times)[::-1][::-1], MU, workers=workers)
    assert np.asarray(got).tobytes() == np.asarray(expected).tobytes()
    # A sequence-of-floats parameter given an array.
    values = np.linspace(-30.0, 30.0, 101)
    assert ox.stumpff_c_batch(misaligned(values), workers=workers) == ox.stumpff_c_batch(list(values), workers=1)


# --- Any real array-like ---------------------------------------------------------
#
# Every array parameter reads what numpy.asarray(x, dtype=numpy.float64) reads,
# and answers with the bits of the float64 C-contiguous array of the same
# values. The entries and their array parameters come from the stub; ENTRIES
# gives each a call whose arrays are good.

CARTESIAN = [[1.0, 0.0, 0.25, 0.0, 1.125, 0.5], [2.0, 0.5, 0.0, 0.0, 0.75, 0.25], [0.0, 3.0, 0.5, -0.5, 0.0, 0.125]]
CR3BP = [[0.5, 0.0, 0.0, 0.0, 0.5, 0.0], [1.5, 0.25, 0.0, 0.0, -0.5, 0.0], [0.75, 0.5, 0.25, 0.0, 0.0, 0.125]]
ZOH_CARTESIAN = [row + [1.0] for row in CARTESIAN]
ZOH_CR3BP = [row + [1.0] for row in CR3BP]
ZOH_EQUINOCTIAL = [[1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0], [2.0, 0.25, 0.0, 0.125, 0.0, 1.0, 1.5],
                   [1.5, 0.0, 0.5, 0.0, 0.25, 2.0, 2.0]]
PONTRYAGIN_CARTESIAN = [row + [1.0, 0.5, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0] for row in CARTESIAN]
PONTRYAGIN_EQUINOCTIAL = [row + [1.0, 0.5, 0.0, 0.0, 0.0, 1.0, 1.0] for row in ZOH_EQUINOCTIAL]
CLASSICAL = [[2.0, 0.5, 0.5, 1.0, 1.5, 0.25], [1.0, 0.0, 1.0, 0.0, 0.0, 2.0], [3.0, 0.25, 2.0, 3.0, 1.0, 0.5]]
EQUINOCTIAL = [[1.0, 0.125, 0.25, 0.5, 0.25, 0.0], [2.0, 0.25, 0.0, 0.125, 0.5, 1.0], [1.5, 0.0, 0.5, 0.25, 0.25, 2.0]]
VECTORS = [[1.0, 2.0, 3.0], [0.0, 1.0, 0.0], [3.0, 0.0, 4.0]]
OTHER_VECTORS = [[0.5, -1.0, 2.0], [1.0, 1.0, 0.0], [-3.0, 0.25, 4.0]]
DIRECTIONS = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]
TIMES = [1.0, 2.5, 0.5]
RADII = [7.0, 42.0, 10.0]
BCP = (0.01, 300.0, 4.0, 0.9)
PONTRYAGIN = (ox.Optimality.Mass, [1.0, 0.5, 0.25, 0.75, 0.5])
SCHEDULE = dict(boundaries=[[0.0, 1.0]] * 3, controls=[[[0.5, 1.0, 0.0, 0.0]]] * 3)
EARTH = ox.Planet.jpl_low_precision("earth")
EPOCHS = [9000.0, 9100.5, 9200.25]


ENTRIES = {
    "dot_batch": (ox.dot_batch, dict(left=VECTORS, right=OTHER_VECTORS)),
    "norm_batch": (ox.norm_batch, dict(vectors=VECTORS)),
    "normalize_batch": (ox.normalize_batch, dict(vectors=VECTORS)),
    "cross_batch": (ox.cross_batch, dict(left=VECTORS, right=OTHER_VECTORS)),
    "skew_batch": (ox.skew_batch, dict(vectors=VECTORS)),
    "kepler_rhs_batch": (ox.kepler_rhs_batch, dict(states=CARTESIAN, mu=1.0)),
    "cr3bp_rhs_batch": (ox.cr3bp_rhs_batch, dict(states=CR3BP, mu=0.01)),
    "bcp_rhs_batch": (ox.bcp_rhs_batch, dict(times=TIMES, states=CR3BP, mu=BCP[0], mu_sun=BCP[1], rho_sun=BCP[2],
                                             omega_sun=BCP[3])),
    "cr3bp_effective_potential_batch": (ox.cr3bp_effective_potential_batch, dict(states=CR3BP, mu=0.01)),
    "cr3bp_jacobi_constant_batch": (ox.cr3bp_jacobi_constant_batch, dict(states=CR3BP, mu=0.01)),
    "zoh_kepler_rhs_batch": (ox.zoh_kepler_rhs_batch, dict(states=ZOH_CARTESIAN, thrust=TIMES, direction=DIRECTIONS,
                                                           mass_flow_coefficient=0.5)),
    "zoh_cr3bp_rhs_batch": (ox.zoh_cr3bp_rhs_batch, dict(states=ZOH_CR3BP, thrust=TIMES, direction=DIRECTIONS,
                                                         mass_flow_coefficient=0.5, mu=0.01)),
    "zoh_equinoctial_rhs_batch": (ox.zoh_equinoctial_rhs_batch, dict(states=ZOH_EQUINOCTIAL, thrust=TIMES,
                                                                     rtn_direction=DIRECTIONS, mass_flow_coefficient=0.5)),
    "zoh_solar_sail_rhs_batch": (ox.zoh_solar_sail_rhs_batch, dict(states=CARTESIAN, alpha=[0.5, 0.0, 1.0],
                                                                   beta=[0.0, 0.25, 1.5], lightness=0.05)),
    "propagate_zoh_kepler_batch": (ox.propagate_zoh_kepler_batch, dict(states=ZOH_CARTESIAN, **SCHEDULE,
                                                                       mass_flow_coefficient=0.5)),
    "propagate_zoh_cr3bp_batch": (ox.propagate_zoh_cr3bp_batch, dict(states=ZOH_CR3BP, **SCHEDULE,
                                                                     mass_flow_coefficient=0.5, mu=0.01)),
    "propagate_zoh_equinoctial_batch": (ox.propagate_zoh_equinoctial_batch, dict(states=ZOH_EQUINOCTIAL, **SCHEDULE,
                                                                                 mass_flow_coefficient=0.5)),
    "propagate_zoh_solar_sail_batch": (ox.propagate_zoh_solar_sail_batch, dict(
        states=CARTESIAN, boundaries=SCHEDULE["boundaries"], controls=[[[0.5, 0.25]]] * 3, lightness=0.05)),
    **{f"propagate_kepler_dynamics{stm}_batch": (getattr(ox, f"propagate_kepler_dynamics{stm}_batch"),
                                                 dict(states=CARTESIAN, final_times=TIMES, mu=1.0))
       for stm in ("", "_with_stm")},
    **{f"propagate_cr3bp{stm}_batch": (getattr(ox, f"propagate_cr3bp{stm}_batch"),
                                       dict(states=CR3BP, final_times=TIMES, mu=0.01)) for stm in ("", "_with_stm")},
    **{f"propagate_bcp{stm}_batch": (getattr(ox, f"propagate_bcp{stm}_batch"),
                                     dict(states=CR3BP, final_times=TIMES, mu=BCP[0], mu_sun=BCP[1], rho_sun=BCP[2],
                                          omega_sun=BCP[3])) for stm in ("", "_with_stm")},
    **{f"pontryagin_{system}_{what}_batch": (getattr(ox, f"pontryagin_{system}_{what}_batch"),
                                             dict(states=states, optimality=PONTRYAGIN[0], parameters=PONTRYAGIN[1]))
       for system, states in (("cartesian", PONTRYAGIN_CARTESIAN), ("equinoctial", PONTRYAGIN_EQUINOCTIAL))
       for what in ("rhs", "control", "hamiltonian")},
    **{f"propagate_pontryagin_{system}_batch": (getattr(ox, f"propagate_pontryagin_{system}_batch"),
                                                dict(states=states, final_times=[0.01, 0.02, 0.005],
                                                     optimality=PONTRYAGIN[0],
                                                     parameters=PONTRYAGIN[1]))
       for system, states in (("cartesian", PONTRYAGIN_CARTESIAN), ("equinoctial", PONTRYAGIN_EQUINOCTIAL))},
    **{f"{name}_batch": (getattr(ox, f"{name}_batch"), dict({param: rows}, **extra)) for name, param, rows, extra in [
        ("cartesian_to_classical", "states", CARTESIAN, dict(mu=1.0)),
        ("classical_to_cartesian", "elements", CLASSICAL, dict(mu=1.0)),
        ("classical_to_modified_equinoctial", "elements", CLASSICAL, {}),
        ("modified_equinoctial_to_classical", "elements", EQUINOCTIAL, {}),
        ("cartesian_to_modified_equinoctial", "states", CARTESIAN, dict(mu=1.0)),
        ("modified_equinoctial_to_cartesian", "elements", EQUINOCTIAL, dict(mu=1.0)),
        ("cartesian_to_modified_equinoctial_jacobian", "states", CARTESIAN, dict(mu=1.0)),
        ("modified_equinoctial_to_cartesian_jacobian", "elements", EQUINOCTIAL, dict(mu=1.0)),
    ]},
    "Planet.states": (EARTH.states, dict(epochs_mjd2000=EPOCHS)),
    "Planet.acceleration_batch": (EARTH.acceleration_batch, dict(epochs_mjd2000=EPOCHS)),
    "Planet.elements_batch": (EARTH.elements_batch, dict(epochs_mjd2000=EPOCHS)),
    "Planet.period_batch": (EARTH.period_batch, dict(epochs_mjd2000=EPOCHS)),
    "lambert_problem_batch": (ox.lambert_problem_batch, dict(initial_positions=VECTORS, final_positions=OTHER_VECTORS,
                                                             times=TIMES, mu=1.0)),
    "lambert_scan": (ox.lambert_scan, dict(initial_positions=VECTORS, final_positions=OTHER_VECTORS, times=TIMES,
                                           mu=1.0)),
    "hohmann_batch": (ox.hohmann_batch, dict(r1=RADII, r2=TIMES, mu=1.0)),
    "bielliptic_batch": (ox.bielliptic_batch, dict(r1=TIMES, r2=RADII, rb=[60.0, 90.0, 20.0], mu=1.0)),
    **{f"{name}_batch": (getattr(ox, f"{name}_batch"), dict(incoming=VECTORS, outgoing=OTHER_VECTORS, mu=1.0,
                                                           safe_radius=0.5))
       for name in ("flyby_constraints", "flyby_constraints_jacobian", "flyby_delta_v")},
    "flyby_outgoing_velocity_batch": (ox.flyby_outgoing_velocity_batch, dict(
        incoming=VECTORS, planet_velocity=OTHER_VECTORS, periapsis_radius=RADII, beta=TIMES, mu=1.0)),
    "mima_batch": (ox.mima_batch, dict(departure_delta_v=VECTORS, arrival_delta_v=OTHER_VECTORS, times=RADII,
                                       maximum_thrust=0.5, effective_exhaust_velocity=30.0)),
    "mima2_batch": (ox.mima2_batch, dict(initial_states=CARTESIAN, departure_delta_v=VECTORS,
                                         arrival_delta_v=OTHER_VECTORS, times=RADII, maximum_thrust=0.5,
                                         effective_exhaust_velocity=30.0, mu=1.0)),
    **{name: (getattr(ox, name), dict(states=CARTESIAN, times=TIMES, mu=1.0))
       for name in ("propagate_lagrangian_batch", "propagate_universal_batch", "propagate_keplerian_batch",
                    "propagate_lagrangian_with_stm_batch")},
    "propagate_lagrangian_grid": (ox.propagate_lagrangian_grid, dict(state=CARTESIAN[1], time_grid=TIMES, mu=1.0)),
}


def stub_array_parameters():
    """{entry: [array parameters]}, from the stub's annotations."""
    tree = ast.parse(STUB.read_text())
    found = {}

    def visit(body, owner=""):
        for node in body:
            if isinstance(node, ast.ClassDef):
                visit(node.body, node.name + ".")
            elif isinstance(node, ast.FunctionDef):
                # Arrays of epochs take real arrays too (days since MJD2000).
                # A propagation's `t_eval` has rules of its own (None: no
                # times; at least one time): tests/test_dense_output.py.
                params = [a.arg for a in node.args.args + node.args.kwonlyargs
                          if a.arg != "t_eval"
                          and a.annotation is not None and ("_RealArray" in ast.unparse(a.annotation)
                                                           or "_Epochs" in ast.unparse(a.annotation))]
                if params:
                    found[owner + node.name] = params

    visit(tree.body)
    return found


STUB = pathlib.Path(__file__).resolve().parent.parent / "python" / "orvex_native" / "__init__.pyi"
ARRAY_PARAMETERS = stub_array_parameters()


def test_the_table_holds_every_array_taking_entry():
    assert sorted(ENTRIES) == sorted(ARRAY_PARAMETERS)


def outcome(fn, kwargs):
    """What a call gives, bits and all: its result, or its exception's type and text."""
    try:
        return "ok", snapshot(fn(**kwargs))
    except Exception as error:  # the same refusal counts as the same answer
        return "error", type(error), error.args


def snapshot(value):
    if isinstance(value, np.ndarray):
        return value.dtype.str, value.shape, value.tobytes()
    if isinstance(value, (list, tuple)):
        return type(value), [snapshot(v) for v in value]
    if isinstance(value, float):
        return value.hex()
    if isinstance(value, (int, str)) or value is None:
        return value
    if isinstance(value, ox.LambertProblem):
        return [snapshot([s.departure_velocity, s.arrival_velocity, s.x]) for s in value.solutions]
    return pickle.dumps(value)


def read_only(a):
    a = np.array(a, dtype=np.float64)
    a.flags.writeable = False
    return a


def strided(a):
    """The values of a, read backwards at every other row of a reversed buffer."""
    a = np.asarray(a, dtype=np.float64)
    wide = np.zeros((2 * a.shape[0],) + a.shape[1:])[::-1]
    wide[1::2] = a[::-1]
    return wide[::-2]


FORMS = {
    "list": lambda a: np.asarray(a).tolist(),
    "tuple": lambda a: tuple(map(tuple, a)) if np.ndim(a) == 2 else tuple(a),
    "int64": lambda a: (np.asarray(a) * 4).astype(np.int64),
    "uint8": lambda a: np.abs(np.asarray(a) * 4).astype(np.uint8),
    "float32": lambda a: np.asarray(a, dtype=np.float32),
    "float16": lambda a: np.asarray(a, dtype=np.float16),
    "big-endian": lambda a: np.asarray(a, dtype=">f8"),
    "Fortran": lambda a: np.asfortranarray(a, dtype=np.float64),
    "non-contiguous": strided,
    "read-only": read_only,
}


@pytest.mark.parametrize("form", ["list", "tuple", "big-endian", "Fortran", "non-contiguous", "read-only"])
@pytest.mark.parametrize("rows", [CR3BP, TIMES], ids=["rows", "values"])
def test_a_form_that_keeps_the_values_keeps_them(form, rows):
    given = FORMS[form](rows)
    assert np.asarray(given, dtype=np.float64).tolist() == rows
    if form == "non-contiguous":
        assert not given.flags.c_contiguous and not given.flags.f_contiguous


def as_float64(value):
    return np.ascontiguousarray(np.asarray(value, dtype=np.float64))


CASES = [(name, param) for name, params in sorted(ARRAY_PARAMETERS.items()) for param in params]


@pytest.mark.parametrize("form", FORMS.values(), ids=FORMS.keys())
@pytest.mark.parametrize("name, param", CASES, ids=[f"{n}-{p}" for n, p in CASES])
def test_any_real_array_answers_as_its_float64_copy(name, param, form):
    fn, kwargs = ENTRIES[name]
    given = form(kwargs[param])
    expected = outcome(fn, {**kwargs, param: as_float64(given)})
    assert outcome(fn, {**kwargs, param: given}) == expected


@pytest.mark.parametrize("name", sorted(ARRAY_PARAMETERS))
def test_zero_rows_of_any_real_dtype(name):
    fn, kwargs = ENTRIES[name]
    params = ARRAY_PARAMETERS[name]
    empty = {p: np.asarray(kwargs[p])[:0] for p in params}
    for p in ("boundaries", "controls"):
        if p in kwargs:
            empty[p] = []
    expected = outcome(fn, {**kwargs, **{p: as_float64(v) for p, v in empty.items()}})
    assert expected[0] == "ok"
    got = outcome(fn, {**kwargs, **{p: v.astype(np.int32) if p in params else v for p, v in empty.items()}})
    assert got == expected


def test_the_good_calls_answer():
    # The table's calls are answers, not refusals that match (no planet of
    # this library has an acceleration).
    refused = [name for name, (fn, kwargs) in ENTRIES.items() if outcome(fn, kwargs)[0] != "ok"]
    assert refused == ["Planet.acceleration_batch"]


def test_a_float64_array_is_read_in_place():
    # The fast path: no copy of a float64 array, whatever its strides (a
    # copy would not see the write that the later conversion makes).
    states = np.array(CARTESIAN * 100)

    class Later:
        def __float__(self):
            states[0, 0] = 5.0
            return 1.0

    expected = ox.propagate_lagrangian_batch(np.vstack([[5.0] + CARTESIAN[0][1:], CARTESIAN * 100][:1] + [states[1:]]),
                                             np.ones(300), 1.0)
    assert ox.propagate_lagrangian_batch(states, np.ones(300), Later()).tobytes() == expected.tobytes()


REFUSED = {
    "str": ("abc", TypeError, "expected an array of real numbers, got str"),
    "bytes": (b"\x01\x00\x00", TypeError, "expected an array of real numbers, got bytes"),
    "bytearray": (bytearray(b"\x01\x00\x00"), TypeError, "expected an array of real numbers, got bytearray"),
    "None": (None, TypeError, "expected an array of real numbers, got None"),
    "complex": (1j, TypeError, "expected an array of real numbers, got complex"),
    "object": (object(), TypeError, "expected an array of real numbers, got object"),
    "complex array": (np.ones((3, 3), dtype=np.complex64), TypeError,
                      "expected an array of real numbers, got ndarray of dtype complex64"),
    "bool array": (np.ones((3, 3), dtype=bool), TypeError, "expected an array of real numbers, got ndarray of dtype bool"),
    "list of str": ([["1.0"] * 3] * 3, TypeError, "expected an array of real numbers, got list of dtype <U3"),
    "list of objects": ([[1.0, None, 2.0]] * 3, TypeError,
                        "expected an array of real numbers, got list of dtype object"),
    "datetime64 array": (np.zeros(3, dtype="datetime64[D]"), TypeError,
                         "expected an array of real numbers, got ndarray of dtype datetime64[D]"),
}


@pytest.mark.parametrize("bad, exc, text", REFUSED.values(), ids=REFUSED.keys())
@pytest.mark.parametrize("name, param", CASES, ids=[f"{n}-{p}" for n, p in CASES])
def test_what_is_not_a_real_array_is_refused_by_name(name, param, bad, exc, text):
    if name.startswith("Planet.") and bad is REFUSED["datetime64 array"][0]:
        pytest.skip("an array of epochs takes datetime64 arrays (tests/test_planets.py)")
    fn, kwargs = ENTRIES[name]
    with pytest.raises(exc) as info:
        fn(**{**kwargs, param: bad})
    assert info.value.args == (f"{param}: {text}",)
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_a_ragged_list_is_refused_by_name():
    with pytest.raises(ValueError) as info:
        ox.norm_batch([[1.0, 2.0, 3.0], [1.0]])
    assert str(info.value).startswith("vectors: cannot be read as an array: ")
    assert isinstance(info.value.__cause__, ValueError)


def shape_text(shape):
    return "(" + ", ".join(map(str, shape)) + ("," if len(shape) == 1 else "") + ")"


@pytest.mark.parametrize("name, param", CASES, ids=[f"{n}-{p}" for n, p in CASES])
def test_a_wrong_shape_names_the_argument(name, param):
    fn, kwargs = ENTRIES[name]
    good = np.asarray(kwargs[param])
    expected = "(N,)" if good.ndim == 1 else f"(N, {good.shape[1]})"
    bad_shapes = [(2, 3, 4), ()] + ([(3, 2), (3, good.shape[1] + 1), (good.shape[1],)] if good.ndim == 2 else [(3, 1)])
    for shape in bad_shapes:
        with pytest.raises(ValueError) as info:
            fn(**{**kwargs, param: np.ones(shape)})
        assert info.value.args == (f"{param}: expected an array of shape {expected}, got shape {shape_text(shape)}",)


ROW_COUNTS = [(name, params) for name, params in sorted(ARRAY_PARAMETERS.items()) if len(params) > 1]


@pytest.mark.parametrize("name, params", ROW_COUNTS, ids=[n for n, _ in ROW_COUNTS])
def test_a_row_count_names_both_arguments(name, params):
    fn, kwargs = ENTRIES[name]
    # The rows every other array must match: the first two-dimensional one's.
    first = next((p for p in params if np.ndim(kwargs[p]) == 2), params[0])
    for param in params:
        if param == first:
            continue
        good = np.asarray(kwargs[param], dtype=np.float64)
        longer = np.concatenate([good, good[:1]])
        with pytest.raises(ValueError) as info:
            fn(**{**kwargs, param: longer})
        expected = shape_text((3,) + good.shape[1:])
        assert info.value.args == (
            f"{param}: expected an array of shape {expected} to match {first}, got shape {shape_text(longer.shape)}",)


# The Notes paragraph on array arguments quotes, as its example, the error of
# a row count that does not match: this entry's own, naming its arguments.
NOTES_EXAMPLE = re.compile(r'naming the argument \(for example "([^"]*)"\)')
DOCUMENTED_ROW_COUNTS = [name for name in sorted(ENTRIES)
                         if NOTES_EXAMPLE.search(" ".join((ENTRIES[name][0].__doc__ or "").split()))]


@pytest.mark.parametrize("name", DOCUMENTED_ROW_COUNTS)
def test_the_notes_quote_this_entrys_row_count_error(name):
    fn, kwargs = ENTRIES[name]
    example = NOTES_EXAMPLE.search(" ".join(fn.__doc__.split())).group(1)
    param = example.split(":")[0]
    assert param in ARRAY_PARAMETERS[name], example
    fewer = np.asarray(kwargs[param], dtype=np.float64)[:2]
    with pytest.raises(ValueError) as info:
        fn(**{**kwargs, param: fewer})
    counts = re.compile(r"\(\d+(?=[,)])")
    assert counts.sub("(N", str(info.value)) == counts.sub("(N", example)


def test_every_array_notes_paragraph_quotes_an_example():
    with_notes = [name for name in sorted(ENTRIES)
                  if "Array arguments take any real array-like" in " ".join((ENTRIES[name][0].__doc__ or "").split())]
    assert with_notes and with_notes == DOCUMENTED_ROW_COUNTS


# --- Bytes are not a sequence of floats -------------------------------------------

ZOH_LEG_ARGS = dict(model=ox.ZohModel.Kepler, initial_state=[1.0] * 7, controls=[[1.0, 0.0, 0.0, 0.0]],
                    final_state=[1.0] * 7, time_grid=[0.0, 1.0], constants=[0.5])


@pytest.mark.parametrize("bad", [b"\x01\x00\x00\x00\x01\x00", bytearray(b"\x01\x00\x00\x00\x01\x00")],
                         ids=["bytes", "bytearray"])
@pytest.mark.parametrize("call, param", [
    (lambda b: ox.propagate_universal(b, 1.0, 1.0), "state"),
    (lambda b: ox.norm(b[:3]), "vector"),
    (lambda b: ox.stumpff_c_batch(b), "values"),
    (lambda b: ox.ZohLeg(**{**ZOH_LEG_ARGS, "constants": b[:1]}), "constants"),
    (lambda b: ox.ZohLeg(**{**ZOH_LEG_ARGS, "controls": [b[:4]]}), "controls"),
    (lambda b: ox.ZohLeg(**{**ZOH_LEG_ARGS, "controls": b[:4]}), "controls"),
    (lambda b: ox.propagate_zoh_kepler_batch(np.ones((1, 7)), [b[:2]], [[[1.0, 0.0, 0.0, 0.0]]], 0.5), "boundaries"),
    (lambda b: ox.propagate_zoh_kepler_batch(np.ones((1, 7)), [[0.0, 1.0]], [[b[:4]]], 0.5), "controls"),
])
def test_bytes_are_refused_where_floats_are_taken(call, param, bad):
    with pytest.raises(TypeError) as info:
        call(bad)
    assert info.value.args == (f"{param}: expected a sequence of floats, got {type(bad).__name__}",)
    assert info.value.__notes__ == [f"while processing '{param}'"]


# --- One reader: what an array argument refuses, every argument refuses ----------

LEO = [7.0e6, 1.0e5, 2.0e4, 100.0, 7546.0, 10.0]

# Each path by which numbers come in: a sequence of floats (a scalar
# function's state), the rows of a sequence of sequences, an array of
# epochs, an array argument.
PATHS = {
    "sequence": (lambda x: ox.propagate_lagrangian(x, 100.0, MU), "state", np.array(LEO)),
    "rows": (lambda x: ox.alpha_to_direct_batch(x, 1.0), "alphas", np.array([[0.2, 0.3, 0.5]])),
    "epochs": (lambda x: ox.Planet.jpl_low_precision("mars").states(x), "epochs_mjd2000", np.array([0.0, 1.0])),
    "array": (lambda x: ox.propagate_lagrangian_batch(x, [100.0], MU), "states", np.array([LEO])),
}


NOT_REAL = {
    "complex": (lambda v: v + 5j, "ndarray of dtype complex128"),
    "bool": (lambda v: v != 0, "ndarray of dtype bool"),
    "object": (lambda v: v.astype(object), "ndarray of dtype object"),
}


@pytest.mark.parametrize("make, what", NOT_REAL.values(), ids=NOT_REAL.keys())
@pytest.mark.parametrize("path", PATHS)
def test_arrays_that_are_not_real_are_refused_on_every_path(path, make, what):
    call, param, good = PATHS[path]
    call(good)
    with pytest.raises(TypeError) as info:
        call(make(good))
    assert info.value.args == (f"{param}: expected an array of real numbers, got {what}",)
    assert info.value.__notes__ == [f"while processing '{param}'"]


@pytest.mark.parametrize("make", [lambda: memoryview(bytes(6)), lambda: array.array("B", bytes(6)),
                                  lambda: memoryview(bytearray(6)).cast("c")], ids=["memoryview", "array", "chars"])
@pytest.mark.parametrize("path", ["sequence", "array"])
def test_buffers_of_bytes_are_refused(path, make):
    call, param, _ = PATHS[path]
    buffer = make()
    if path == "array":
        buffer = memoryview(bytes(6)).cast("B", (1, 6))
    with pytest.raises(TypeError) as info:
        call(buffer)
    assert info.value.args[0].startswith(f"{param}: expected an array of real numbers, got ")
    assert info.value.args[0].endswith(" of bytes")


def test_complex_numbers_are_not_floats():
    state = ox.propagate_lagrangian(LEO, 100.0, MU)
    for bad in [np.complex128(100.0), np.complex64(100.0), 100.0 + 0j]:
        with pytest.raises(TypeError) as info:
            ox.propagate_lagrangian(LEO, bad, MU)
        assert info.value.__notes__ == ["while processing 'time'"]
    # Items of a sequence are floats too.
    with pytest.raises(TypeError):
        ox.propagate_lagrangian([np.complex128(v) for v in LEO], 100.0, MU)
    assert ox.propagate_lagrangian(LEO, np.float32(100.0), MU) == state


@pytest.mark.parametrize("form", [
    tuple, lambda v: np.array(v), lambda v: np.array(v, dtype=np.float32).astype(np.float64),
    lambda v: array.array("d", v), lambda v: memoryview(array.array("d", v)), lambda v: np.array(v)[::-1][::-1],
], ids=["tuple", "ndarray", "float32-exact", "array", "memoryview", "strided"])
def test_real_forms_of_a_sequence_answer_as_the_list(form):
    values = [float(np.float32(v)) for v in LEO]
    assert ox.propagate_lagrangian(form(values), 100.0, MU) == ox.propagate_lagrangian(values, 100.0, MU)
    rows = [[0.25, 0.5, 0.25], [0.125, 0.875, 0.0625]]
    expected = ox.alpha_to_direct_batch(rows, 7.0)
    assert ox.alpha_to_direct_batch([form(row) for row in rows], 7.0) == expected
    assert ox.alpha_to_direct_batch(np.array(rows), 7.0) == expected


def test_a_wrong_shape_given_as_sequence_names_the_argument():
    with pytest.raises(ValueError) as info:
        ox.propagate_lagrangian(np.ones((1, 6)), 100.0, MU)
    assert info.value.args == ("state: expected an array of shape (N,), got shape (1, 6)",)
    with pytest.raises(ValueError) as info:
        ox.alpha_to_direct_batch(np.ones(3), 1.0)
    assert info.value.args == ("alphas: expected an array of shape (N, M), got shape (3,)",)


HUGE_VIEW = '''
import resource, sys
import numpy as np
import _orvex_native as ox
# Far more rows than memory: refused before any is made.
view = np.broadcast_to(np.ones(3), (2**40, 3))
try:
    ox.alpha_to_direct_batch(view, 1.0)
except MemoryError:
    pass
else:
    sys.exit("a view of 2**40 rows was read")
# A view of 2**40 cases of control rows, each one row.
cases = np.broadcast_to(np.array([1.0, 0.0, 0.0, 0.0]), (2**40, 1, 4))
try:
    ox.propagate_zoh_kepler_batch(np.ones((1, 7)), [[0.0, 1.0]], cases, 0.5)
except MemoryError:
    pass
else:
    sys.exit("a view of 2**40 cases was read")
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
'''


def test_a_huge_view_given_as_rows_or_cases_is_refused_without_reading_it():
    # Under a cap of 3 GiB of address space, so that a reader that goes row
    # by row stops at the cap: then it has used all of it.
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("the address sanitizer aborts where an allocation fails, rather than raise bad_alloc")
    limit = 3 * 2**30
    code = f"import resource; resource.setrlimit(resource.RLIMIT_AS, ({limit}, {limit}))\n" + HUGE_VIEW
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr[-2000:]
    assert int(run.stdout) < 2**20  # kilobytes: under a gigabyte at its peak
