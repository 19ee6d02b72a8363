"""A user's script, typed as a user types theirs: mypy --strict passes on it
(tests/test_typing.py), and it runs. assert_type holds mypy to the precise
types of the results (an untyped package would give Any)."""

from typing import assert_type

import numpy as np
from numpy.typing import NDArray

import orvex_native as ox


def transfer_time(departure: ox.Epoch, arrival: ox.Epoch) -> float:
    return arrival.seconds_since(departure)


launch: ox.Epoch = ox.Epoch.from_iso("2026-11-20T12:00:00")
arrival: ox.Epoch = launch + 250.0
assert launch < arrival and launch != arrival
days: float = arrival.mjd2000 - launch.mjd2000
microseconds: int = arrival.microseconds_since_mjd2000
tof = transfer_time(launch, arrival)

earth = ox.Planet.jpl_low_precision("earth")
mars = ox.Planet.jpl_low_precision("mars", safe_radius=None)
r0: list[float] = earth.state(launch.mjd2000)
r1: list[float] = mars.state(arrival.mjd2000)
radius: float | None = mars.safe_radius

problem = ox.LambertProblem(r0[:3], r1[:3], tof, ox.MU_SUN, clockwise=False, maximum_revolutions=0)
solutions: list[ox.LambertSolution] = problem.solutions
departure: list[float] = r0[:3] + solutions[0].departure_velocity

state: list[float] = ox.propagate_lagrangian(departure, tof, ox.MU_SUN)
assert_type(ox.propagate_lagrangian_with_stm(departure, tof, ox.MU_SUN), tuple[list[float], list[list[float]]])
final, stm = ox.propagate_lagrangian_with_stm(departure, tof, ox.MU_SUN)
elements: list[float] = ox.cartesian_to_classical(state, ox.MU_SUN)
assert_type(ox.hohmann(7e6, 4.2e7, ox.MU_EARTH), tuple[float, float, list[float]])
assert_type(ox.norm(state[:3]), float)
assert_type(ox.Epoch.now(), ox.Epoch)

times: NDArray[np.float64] = np.linspace(0.0, tof, 5)
states: NDArray[np.float64] = np.tile(np.array(departure), (times.size, 1))
arc: NDArray[np.float64] = ox.propagate_lagrangian_batch(states, times, ox.MU_SUN, workers=2)
assert arc.shape == (5, 6)
assert_type(ox.cross_batch(arc[:, :3], arc[:, 3:]), NDArray[np.float64])
anomalies: list[float] = ox.mean_to_eccentric_anomaly_batch([0.1, 0.2], 0.3, workers=0)
# Any real array-like: lists, tuples and int arrays read as float64.
norms = ox.norm_batch([[3.0, 4.0, 0.0], (1, 2, 2)])
assert_type(norms, NDArray[np.float64])
assert norms.tolist() == [5.0, 3.0]
circular: NDArray[np.int64] = np.tile(np.array([1, 0, 0, 0, 1, 0]), (2, 1))
assert_type(ox.propagate_lagrangian_batch(circular, [0.5, 1], 1.0), NDArray[np.float64])
reports: list[tuple[int, int]] = []
with ox.batch_progress(lambda done, total: reports.append((done, total))):
    ox.propagate_lagrangian_batch(states, times, ox.MU_SUN)
assert reports[-1] == (5, 5)

model: ox.ZohModel = ox.ZohModel.Kepler
assert int(model) == 0 and model == ox.ZohModel.Kepler
try:
    ox.propagate_lagrangian([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, -1.0)
except ox.OrvexError as error:
    assert isinstance(error, RuntimeError)
except ValueError:
    pass
print(f"{launch} -> {arrival}: {days:.1f} days, {len(solutions)} arc(s), {arc.shape[0]} states")
