"""The C++ check programs of tests/cpp, as the tests run them.

CMake builds them with the module when ORVEX_BUILD_CHECKS is on (`make build`
and `make sanitize` turn it on) into <build dir>/tests/cpp; ORVEX_CHECKS_DIR
names that folder (the Makefile sets it), build/dev/tests/cpp by default."""

import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECKS_DIR = pathlib.Path(os.environ.get("ORVEX_CHECKS_DIR", ROOT / "build/dev/tests/cpp")).resolve()


def run_check(name, *args, **kwargs):
    """Runs the check program `name` with `args`; the test fails if it was not built."""
    program = CHECKS_DIR / name
    if not program.is_file():
        pytest.fail(f"{program} is missing: `make build` builds the C++ checks (CMake option ORVEX_BUILD_CHECKS)")
    return subprocess.run([str(program), *map(str, args)], capture_output=True, text=True, **kwargs)


def check_output(name, *args, **kwargs):
    """The output lines of a check program that must exit successfully."""
    run = run_check(name, *args, **kwargs)
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout.splitlines()


def assert_group_passes(name, group):
    """One group of a program built on check_framework.hpp: no failed check."""
    run = run_check(name, group)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.strip().endswith(", 0 failed")
