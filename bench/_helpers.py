"""The C++ helper programs of the benchmarks, as the benchmarks run them.

CMake builds them with the module when ORVEX_BUILD_CHECKS is on (`make build`
turns it on) into <build dir>/bench, one per bench/_*.cpp without its leading
underscore; ORVEX_BENCH_DIR names that folder (the Makefile sets it),
build/dev/bench by default."""

import os
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent
HELPERS_DIR = pathlib.Path(os.environ.get("ORVEX_BENCH_DIR", ROOT / "build/dev/bench")).resolve()


def run_helper(name, *args):
    """The standard output of the helper program `name` run with `args`; a
    missing helper or a failed run ends the benchmark."""
    program = HELPERS_DIR / name
    if not program.is_file():
        raise SystemExit(f"{program} is missing: `make build` builds the benchmarks' helpers "
                         "(CMake option ORVEX_BUILD_CHECKS)")
    run = subprocess.run([str(program), *map(str, args)], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"{name} {' '.join(map(str, args))} failed with status {run.returncode}:\n"
                         f"{run.stdout}{run.stderr}")
    return run.stdout
