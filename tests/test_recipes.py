"""The distribution recipes of the user guide are scripts in
examples/distributed/ and examples/porkchop_dask.py; each runs here in a
subprocess, at a small size, and checks its own answers against this
process's. The porkchop scan writes a Zarr store on the workers: a scan
stopped part way and resumed gives the arrays of one uninterrupted run, and
the cells this process computes."""

import importlib.util
import os
import pathlib
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import orvex_native as ox

# Scripts over the installed package, run once (in the first CI run).
pytestmark = [pytest.mark.run_once, pytest.mark.xdist_group("processes")]

ROOT = pathlib.Path(__file__).resolve().parents[1]
RECIPES = ROOT / "examples" / "distributed"


def run_script(path, *arguments, timeout=300):
    # Ray's node may start slowly on a loaded machine.
    env = {**os.environ, "RAY_raylet_start_wait_time_s": "300"}
    run = subprocess.run([sys.executable, str(path), *map(str, arguments)], capture_output=True, text=True,
                         timeout=timeout, cwd=path.parent, env=env)
    assert run.returncode == 0, run.stderr[-4000:]
    return run.stdout


def needs(*modules):
    """Skips where a module the recipe imports is not installed."""
    for module in modules:
        if importlib.util.find_spec(module) is None:
            pytest.skip(f"{module} is not installed")


@pytest.mark.parametrize("script, size, modules, says", [
    ("multiprocessing_spawn.py", 8, (), "equal to this process's: True"),
    ("process_pool.py", 300, (), "least C3"),
    ("dask_arrays.py", 300, ("distributed",), "least C3"),
    ("ray_arcs.py", 8, ("ray",), "equal to this process's: True"),
])
def test_recipe_runs(script, size, modules, says):
    needs(*modules)
    assert says in run_script(RECIPES / script, size)


def the_example():
    spec = importlib.util.spec_from_file_location("porkchop_dask", ROOT / "examples" / "porkchop_dask.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def scan(store, *more):
    """Runs the example on a grid of 16 blocks; the plot goes beside the store."""
    return run_script(ROOT / "examples" / "porkchop_dask.py", "--cells", 150 * 150, "--chunk", 40, "--store", store,
                      "--output", store.with_suffix(".png"), *more)


def test_interrupted_scan_resumes_to_the_arrays_of_one_run(tmp_path):
    needs("distributed", "zarr", "matplotlib")
    import zarr

    example = the_example()
    whole, parts = tmp_path / "whole.zarr", tmp_path / "parts.zarr"
    scan(whole)
    said = scan(parts, "--max-blocks", 5)
    assert "5 blocks of 40 x 40 written" in said and "5 of 16 blocks in the store" in said
    assert "not finished" in said and not parts.with_suffix(".png").exists()
    # A run stopped between a block's fields: one field of a written block is
    # missing, so the block counts as unwritten and is computed again.
    group = zarr.open_group(parts, mode="r+")
    written = np.argwhere(group["status"][:] != -1)
    i, j = written[0] // 40
    group["v_infinity"][i * 40:(i + 1) * 40, j * 40:(j + 1) * 40] = -1.0
    said = scan(parts)
    assert "12 blocks of 40 x 40 written" in said and "16 of 16 blocks" in said and "least C3" in said
    assert parts.with_suffix(".png").stat().st_size > 0

    one, resumed = zarr.open_group(whole, mode="r"), zarr.open_group(parts, mode="r")
    departures, arrivals = one["departures"][:], one["arrivals"][:]
    here = example.porkchop_block(departures, arrivals, ox.Planet.jpl_low_precision("earth"),
                                  ox.Planet.jpl_low_precision("mars"))
    for k, name in enumerate(example.FIELDS):
        assert one[name].dtype == resumed[name].dtype
        assert np.array_equal(one[name][:], resumed[name][:], equal_nan=True), name
        assert np.array_equal(one[name][:], here[..., k].astype(one[name].dtype), equal_nan=True), name
    # The status array is kept with its meaning; the values are NaN exactly
    # where it is not 0 (here: arrivals on or before departure).
    status = one["status"][:]
    late = ox.CaseStatus.NonPositiveTime
    assert one["status"].dtype == np.int8 and one["status"].attrs["codes"][str(int(late))] == late.name
    assert set(np.unique(status)) <= set(example.STATUS) and (status == late).any() and (status == 0).mean() > 0.8
    assert np.array_equal(np.isnan(one["c3"][:]), status != 0)


def test_a_store_of_another_grid_is_refused(tmp_path):
    needs("distributed", "zarr", "matplotlib")
    store = tmp_path / "p.zarr"
    scan(store, "--max-blocks", 1)
    run = subprocess.run([sys.executable, str(ROOT / "examples" / "porkchop_dask.py"), "--cells", "900", "--store",
                          str(store), "--chunk", "40"], capture_output=True, text=True, timeout=300)
    assert run.returncode != 0 and "holds another grid" in run.stderr


def test_a_block_counts_as_written_only_with_its_three_fields(tmp_path):
    needs("dask", "zarr")
    example = the_example()
    departures, arrivals = example.porkchop_grid(30 * 30)
    group = example.open_store(str(tmp_path / "p.zarr"), departures, arrivals, 10)
    planets = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    example.write_block(group.store, 1, 2, departures[10:20], arrivals[20:30], *planets)
    expected = np.zeros((3, 3), dtype=bool)
    expected[1, 2] = True
    assert np.array_equal(example.written_blocks(group), expected)
    # The block's only chunk of one field is gone: no block is whole.
    group["v_infinity"][10:20, 20:30] = -1.0
    assert group["v_infinity"].nchunks_initialized == 0
    assert not example.written_blocks(group).any()


def test_a_ctrl_c_of_the_scan_says_how_to_go_on(tmp_path):
    needs("distributed", "zarr", "matplotlib")
    store = tmp_path / "p.zarr"
    # A scan long enough to be under way when the store is there, at which
    # point Ctrl-C comes.
    scan = subprocess.Popen([sys.executable, str(ROOT / "examples" / "porkchop_dask.py"), "--cells", str(2000 * 2000),
                             "--chunk", "200", "--store", str(store), "--output", str(tmp_path / "p.png")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.default_int_handler))
    try:
        while not (store / "status").exists() and scan.poll() is None:
            time.sleep(0.05)
        scan.send_signal(signal.SIGINT)
        out, err = scan.communicate(timeout=300)
    finally:
        scan.kill()
    assert scan.returncode == 130, err[-4000:]
    # The hint, not the interrupt's traceback (Dask may still report, at
    # exit, a cluster it could not close in time on a loaded machine).
    assert "run the same command again to go on" in err and "KeyboardInterrupt" not in err, err[-4000:]
