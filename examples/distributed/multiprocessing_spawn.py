"""Lambert arcs from Earth to Mars on a pool of spawned worker processes.

The planets travel to every task as arguments (they pickle), and the
LambertProblem each task returns travels back. Spawn is the start method that
works everywhere; the `if __name__ == "__main__":` guard keeps the spawned
workers, which import this file, from starting pools of their own.

    python examples/distributed/multiprocessing_spawn.py [ARCS]
"""

import multiprocessing
import sys

import orvex_native as ox

DAY = 86400.0


def arc(earth, mars, departure, days):
    """The zero-revolution Lambert arc leaving Earth at `departure` (MJD2000)
    and reaching Mars `days` later."""
    r1, r2 = earth.state(departure)[:3], mars.state(departure + days)[:3]
    return ox.LambertProblem(r1, r2, days * DAY, ox.MU_SUN)


if __name__ == "__main__":
    arcs = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    tasks = [(earth, mars, 10_400.0 + 5.0 * k, 250.0) for k in range(arcs)]
    with multiprocessing.get_context("spawn").Pool(4) as pool:
        problems = pool.starmap(arc, tasks)
    # The workers' arcs are the bits this process computes.
    assert all(p.solutions[0].departure_velocity == arc(*t).solutions[0].departure_velocity
               for p, t in zip(problems, tasks))
    print(f"{len(problems)} arcs solved on 4 spawned processes; equal to this process's: True")
