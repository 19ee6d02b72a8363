"""The Taylor integrator's core from C++: the recorded CR3BP and BCP tapes node
by node and the recording rules, the coefficient rules on known series, the
straight-line evaluations against the generic tape evaluation bit for bit
(also through the fallback when a coefficient overflows), the Kepler
recurrences, the option and request checks, the order table and step rules
with the integrator's counts, and no heap allocation while integrating. The
checks live in tests/cpp/taylor_checks.cpp; each group runs as one test here,
against the kernels the module would choose for this processor and against
the baseline kernels."""

import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORE = ROOT / "src/core"
BUILDS = {"dispatched": [], "baseline": ["-DORVEX_NO_LANE_CLONES"]}


@pytest.fixture(scope="module")
def programs(tmp_path_factory):
    if shutil.which("g++") is None:
        pytest.skip("needs a C++ compiler")
    sources = sorted(
        [*(CORE / "integration").glob("*.cpp"), *(CORE / "integration/taylor").glob("*.cpp"),
         *(CORE / "dynamics").glob("*.cpp"), CORE / "linalg.cpp", CORE / "error.cpp"])
    folder = tmp_path_factory.mktemp("taylor")
    builds = {}
    for name, flags in BUILDS.items():  # both at once
        exe = folder / f"taylor_checks_{name}"
        command = ["g++", "-std=c++20", "-O2", "-ffp-contract=off", "-pthread", *flags, f"-I{ROOT / 'src'}",
                   str(ROOT / "tests/cpp/taylor_checks.cpp"), *map(str, sources), "-o", str(exe)]
        builds[name] = (exe, subprocess.Popen(command))
    for exe, process in builds.values():
        assert process.wait() == 0
    return {name: exe for name, (exe, _) in builds.items()}


@pytest.mark.parametrize("build", list(BUILDS))
@pytest.mark.parametrize("group", ["tapes", "evaluation", "kepler", "integrator", "allocations"])
def test_core_checks(programs, build, group):
    run = subprocess.run([str(programs[build]), group], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.strip().endswith(", 0 failed")
