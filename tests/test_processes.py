"""Beyond one process: the library's objects travel to worker processes and
back, through a spawned multiprocessing pool, a ProcessPoolExecutor and a
dask.distributed cluster of two worker processes, and the results are the
bits one process computes."""

import concurrent.futures
import multiprocessing
import sys

import numpy as np
import pytest

import orvex_native as ox

# Clusters and process pools: one at a time when the suite is spread over
# processes.
pytestmark = pytest.mark.xdist_group("processes")

DAY = 86400.0


def planets():
    return ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")


def porkchop_block(departures, arrivals, earth, mars):
    """Departure and arrival velocities of every (departure, arrival) pair, and
    the scan's status: arrays of shape (n, m, 3), (n, m, 3), (n, m)."""
    leave, reach = earth.states(departures, workers=1), mars.states(arrivals, workers=1)
    n, m = len(departures), len(arrivals)
    times = ((arrivals[None, :] - departures[:, None]) * DAY).ravel()
    v1, v2, status = ox.lambert_scan(np.repeat(leave[:, :3], m, axis=0), np.tile(reach[:, :3], (n, 1)), times,
                                     ox.MU_SUN, workers=1)
    return v1.reshape(n, m, 3), v2.reshape(n, m, 3), status.reshape(n, m)


def packed_block(departures, arrivals, earth, mars):
    """porkchop_block's results in one float array of shape (n, m, 7)."""
    v1, v2, status = porkchop_block(departures, arrivals, earth, mars)
    return np.concatenate([v1, v2, status[..., None].astype(float)], axis=-1)


def arc_between(earth, mars, departure, days):
    """A task that takes planets and returns a LambertProblem."""
    r1, r2 = earth.state(departure)[:3], mars.state(departure + days)[:3]
    return ox.LambertProblem(r1, r2, days * DAY, ox.MU_SUN, False, 1)


def leg_mismatch(leg):
    return leg, leg.mismatch_constraints(), leg.mismatch_jacobian()


def the_leg(throttles):
    earth, mars = planets()
    m = 1000.0
    return ox.SimsFlanaganLeg(earth.state(10_400.0), m, throttles, mars.state(10_650.0), m - 150.0, 250 * DAY, 0.3,
                              30_000.0, ox.MU_SUN, 0.5)


@pytest.fixture(scope="module")
def legs():
    rng = np.random.default_rng(52)
    return [the_leg(rng.uniform(-0.5, 0.5, (6, 3)).tolist()) for _ in range(4)]


GRID = (np.linspace(10_350.0, 10_750.0, 60), np.linspace(10_300.0, 11_200.0, 50))


def test_the_porkchop_marks_refused_cells():
    # Arrivals before departure are refused cells, not a failed block.
    v1, _, status = porkchop_block(*GRID, *planets())
    backwards = GRID[1][None, :] <= GRID[0][:, None]
    assert backwards.any() and (status[backwards] != 0).all() and np.isnan(v1[backwards]).all()
    assert (status[~backwards] == 0).mean() > 0.99


@pytest.mark.parametrize("pool", ["multiprocessing", "executor"])
def test_spawned_processes_carry_objects_both_ways(pool, legs):
    earth, mars = planets()
    tasks = [(earth, mars, 10_400.0 + 20 * k, 200.0 + 10 * k) for k in range(6)]
    context = multiprocessing.get_context("spawn")
    if pool == "multiprocessing":
        with context.Pool(2) as workers:
            arcs = workers.starmap(arc_between, tasks)
            leg_results = workers.map(leg_mismatch, legs)
    else:
        with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as workers:
            arcs = list(workers.map(arc_between, *zip(*tasks)))
            leg_results = list(workers.map(leg_mismatch, legs))
    for task, arc in zip(tasks, arcs):
        here = arc_between(*task)
        assert isinstance(arc, ox.LambertProblem)
        assert [(s.departure_velocity, s.arrival_velocity) for s in arc.solutions] == [
            (s.departure_velocity, s.arrival_velocity) for s in here.solutions]
    for leg, (back, mismatch, jacobian) in zip(legs, leg_results):
        assert mismatch == leg.mismatch_constraints() and jacobian == leg.mismatch_jacobian()
        assert back.mismatch_jacobian() == jacobian


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    import cloudpickle

    # The workers cannot import this test file: its functions travel by value.
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    # The scheduler's HTTP routes on a free port: its default, 8787, may be
    # another cluster's, and taking the next one warns.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  scheduler_kwargs={"dashboard_address": ":0"},
                                  silence_logs=50) as cluster, distributed.Client(cluster) as client:
        yield client
    cloudpickle.unregister_pickle_by_value(sys.modules[__name__])


def test_dask_array_porkchop_with_planets_as_arguments(client):
    import dask.array as da

    earth, mars = planets()
    departures, arrivals = GRID
    lazy = da.blockwise(packed_block, "ijk", da.from_array(departures, chunks=16), "i",
                        da.from_array(arrivals, chunks=16), "j", new_axes={"k": 7}, dtype=float,
                        earth=earth, mars=mars)
    on_cluster = client.compute(lazy).result()
    here = packed_block(departures, arrivals, earth, mars)
    assert on_cluster.shape == here.shape
    assert np.array_equal(on_cluster, here, equal_nan=True)


def test_dask_maps_legs_as_objects(client, legs):
    results = client.gather(client.map(leg_mismatch, legs))
    for leg, (back, mismatch, jacobian) in zip(legs, results):
        assert mismatch == leg.mismatch_constraints() and jacobian == leg.mismatch_jacobian()
        assert back.mismatch_constraints() == mismatch


def test_dask_submits_a_planet_factory(client):
    before = set(client.scheduler_info()["workers"])
    earth = client.submit(ox.Planet.jpl_low_precision, "earth").result(timeout=600)
    here = ox.Planet.jpl_low_precision("earth")
    epochs = np.linspace(-20_000.0, 18_000.0, 101)
    assert earth.name == here.name and np.array_equal(earth.states(epochs), here.states(epochs))
    # Both workers are alive and still answer.
    assert set(client.scheduler_info()["workers"]) == before and len(before) == 2
    answers = client.gather([client.submit(ox.Planet.state, here, 9_000.0 + k, workers=[w], pure=False)
                             for k, w in enumerate(sorted(before))])
    assert answers == [here.state(9_000.0 + k) for k in range(2)]
