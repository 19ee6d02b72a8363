"""Lambert arcs from Earth to Mars as Ray remote tasks.

The planets travel to every remote call as arguments (they pickle), and each
LambertProblem travels back. Needs the `ray` extra.

    python examples/distributed/ray_arcs.py [ARCS]
"""

import sys

import ray

import orvex_native as ox

DAY = 86400.0


def arc(earth, mars, departure, days):
    """The zero-revolution Lambert arc leaving Earth at `departure` (MJD2000)
    and reaching Mars `days` later."""
    r1, r2 = earth.state(departure)[:3], mars.state(departure + days)[:3]
    return ox.LambertProblem(r1, r2, days * DAY, ox.MU_SUN)


@ray.remote
def remote_arc(earth, mars, departure, days):
    return arc(earth, mars, departure, days)


if __name__ == "__main__":
    arcs = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    # Each task runs its batches on one thread: the worker processes share the CPUs.
    ray.init(num_cpus=2, include_dashboard=False, log_to_driver=False,
             runtime_env={"env_vars": {"ORVEX_NUM_THREADS": "1"}})
    try:
        tasks = [(earth, mars, 10_400.0 + 5.0 * k, 250.0) for k in range(arcs)]
        problems = ray.get([remote_arc.remote(*task) for task in tasks])
    finally:
        ray.shutdown()
    assert all(p.solutions[0].departure_velocity == arc(*t).solutions[0].departure_velocity
               for p, t in zip(problems, tasks))
    print(f"{len(problems)} arcs solved as Ray tasks; equal to this process's: True")
