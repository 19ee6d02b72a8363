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


@pytest.fixture(scope="module", params=["dispatched", "baseline"])
def program(request, tmp_path_factory):
    """The checks built as the module is (kernels chosen for this processor at
    load time) and with the baseline kernels only."""
    if shutil.which("g++") is None:
        pytest.skip("needs a C++ compiler")
    flags = ["-DORVEX_NO_LANE_CLONES"] if request.param == "baseline" else []
    sources = sorted(
        [*(CORE / "integration").glob("*.cpp"), *(CORE / "integration/taylor").glob("*.cpp"),
         *(CORE / "dynamics").glob("*.cpp"), CORE / "linalg.cpp", CORE / "error.cpp"])
    exe = tmp_path_factory.mktemp(f"taylor-{request.param}") / "taylor_checks"
    subprocess.run(
        ["g++", "-std=c++20", "-O2", "-ffp-contract=off", "-pthread", *flags, f"-I{ROOT / 'src'}",
         str(ROOT / "tests/cpp/taylor_checks.cpp"), *map(str, sources), "-o", str(exe)],
        check=True,
    )
    return exe


@pytest.mark.parametrize("group", ["tapes", "evaluation", "kepler", "integrator", "allocations"])
def test_core_checks(program, group):
    run = subprocess.run([str(program), group], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.strip().endswith(", 0 failed")
