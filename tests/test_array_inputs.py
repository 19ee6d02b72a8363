"""Array arguments are read safely: pinned for the whole call, and read correctly
whatever their alignment."""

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
