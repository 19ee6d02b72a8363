"""The DOP853 solver from C++: evaluation counts, the end of the interval,
dense output against exact solutions, failure texts and their number form,
the right-hand-side guards and their precedence, agreement with the Taylor
integrator, the stiffness test, no heap allocation while integrating, one ZOH
segment, schedule construction and the ordering of sample times.
The checks live in tests/cpp/dop853_checks.cpp; each group runs as one test."""

import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORE = ROOT / "src/core"
GROUPS = ["texts", "counts", "end", "dense", "guards", "taylor", "stiffness", "allocations", "zoh"]


@pytest.fixture(scope="module")
def program(tmp_path_factory):
    if shutil.which("g++") is None:
        pytest.skip("needs a C++ compiler")
    sources = sorted(
        [*(CORE / "integration").glob("*.cpp"), *(CORE / "integration/taylor").glob("*.cpp"),
         *(CORE / "dynamics").glob("*.cpp"), CORE / "linalg.cpp", CORE / "error.cpp"])
    exe = tmp_path_factory.mktemp("dop853") / "dop853_checks"
    subprocess.run(["g++", "-std=c++20", "-O2", "-ffp-contract=off", "-pthread", f"-I{ROOT / 'src'}",
                    str(ROOT / "tests/cpp/dop853_checks.cpp"), *map(str, sources), "-o", str(exe)], check=True)
    return exe


@pytest.mark.parametrize("group", GROUPS)
def test_core_checks(program, group):
    run = subprocess.run([str(program), group], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.strip().endswith(", 0 failed")
