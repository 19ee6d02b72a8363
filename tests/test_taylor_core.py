"""The Taylor integrator's core from C++: the recorded CR3BP and BCP tapes node
by node and the recording rules, the coefficient rules on known series, the
straight-line evaluations against the generic tape evaluation bit for bit
(also through the fallback when a coefficient overflows), the Kepler
recurrences, the option and request checks, the order table and step rules
with the integrator's counts, and no heap allocation while integrating. The
checks live in tests/cpp/taylor_checks.cpp; each group runs as one test here."""

import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORE = ROOT / "src/core"


@pytest.fixture(scope="module")
def program(tmp_path_factory):
    if shutil.which("g++") is None:
        pytest.skip("needs a C++ compiler")
    sources = sorted(
        [*(CORE / "integration").glob("*.cpp"), *(CORE / "integration/taylor").glob("*.cpp"),
         *(CORE / "dynamics").glob("*.cpp"), CORE / "linalg.cpp", CORE / "error.cpp"])
    exe = tmp_path_factory.mktemp("taylor") / "taylor_checks"
    subprocess.run(
        ["g++", "-std=c++20", "-O2", "-ffp-contract=off", "-pthread", f"-I{ROOT / 'src'}",
         str(ROOT / "tests/cpp/taylor_checks.cpp"), *map(str, sources), "-o", str(exe)],
        check=True,
    )
    return exe


@pytest.mark.parametrize("group", ["tapes", "evaluation", "kepler", "integrator", "allocations"])
def test_core_checks(program, group):
    run = subprocess.run([str(program), group], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.strip().endswith(", 0 failed")
