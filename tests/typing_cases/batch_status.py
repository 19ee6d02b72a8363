"""A batch with and without its per-case statuses, typed: mypy --strict
(tests/test_typing.py) gives each form its own result type, and the script
runs."""

from typing import assert_type

import numpy as np
from numpy.typing import NDArray

import orvex_native as ox

states = np.array([[7.0e6, 0.0, 0.0, 0.0, 7546.0, 0.0], [0.0, 0.0, 0.0, 0.0, 7546.0, 0.0]])
times = np.array([600.0, 600.0])

plain = ox.propagate_lagrangian_batch(states[:1], times[:1], ox.MU_EARTH)
assert_type(plain, NDArray[np.float64])

final, status = ox.propagate_lagrangian_batch(states, times, ox.MU_EARTH, status=True)
assert_type(final, NDArray[np.float64])
assert_type(status, NDArray[np.int8])
assert status.tolist() == [0, 3]

problems, codes = ox.lambert_problem_batch([[1.0, 0.0, 0.0]] * 2, [[0.0, 1.0, 0.0], [2.0, 0.0, 0.0]],
                                           [1.0, 1.0], 1.0, status=True)
assert_type(problems, list[ox.LambertProblem | None])
velocities = [p.solutions[0].departure_velocity for p in problems if p is not None]
assert len(velocities) == 1 and codes.tolist() == [ox.CaseStatus.Answered, ox.CaseStatus.CollinearPositions]
assert_type(ox.CaseStatus(codes[1]), ox.CaseStatus)

legs = [ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0], [[0.01, 0.0, 1.0, 0.0]],
                  [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0], [0.0, 0.5], [0.1])]
mismatches, _ = ox.ZohLeg.mismatch_constraints_batch(legs, status=True)
assert_type(mismatches, list[list[float] | None])

asked: bool = bool(len(states))
either = ox.norm_batch(states[:, :3], status=asked)
assert_type(either, NDArray[np.float64] | tuple[NDArray[np.float64], NDArray[np.int8]])
