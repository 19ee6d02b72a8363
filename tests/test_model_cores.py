"""The dynamical-model cores from C++: variational equations against central
differences of the right-hand sides (state block and parameter columns, the
bicircular model at t != 0), the zero-order-hold Jacobians against the
analytic matrices at zero thrust with their steps and evaluation counts, and
no heap allocation on any success path. The checks live in
tests/cpp/dynamics_checks.cpp; each group runs as one test here."""

import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = ["error.cpp"] + [f"dynamics/{name}.cpp" for name in
                           ("point_mass_gravity", "primaries", "kepler", "cr3bp", "bcp", "zoh", "zoh_jacobians")]


@pytest.fixture(scope="module")
def program(tmp_path_factory):
    if shutil.which("g++") is None:
        pytest.skip("needs a C++ compiler")
    exe = tmp_path_factory.mktemp("cores") / "dynamics_checks"
    subprocess.run(
        ["g++", "-std=c++20", "-O2", "-ffp-contract=off", f"-I{ROOT / 'src'}",
         str(ROOT / "tests/cpp/dynamics_checks.cpp"), *(str(ROOT / "src/core" / s) for s in SOURCES), "-o", str(exe)],
        check=True,
    )
    return exe


@pytest.mark.parametrize("group", ["variational", "zoh_jacobians", "allocations"])
def test_core_checks(program, group):
    run = subprocess.run([str(program), group], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.strip().endswith(", 0 failed")
