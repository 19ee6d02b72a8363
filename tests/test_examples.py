"""The scripts in examples/ run to the end: each checks what it prints and
exits nonzero when a check fails. The README's Python examples run as
written and say what holds."""

import pathlib
import re
import subprocess
import sys

import pytest

pytestmark = [pytest.mark.run_once, pytest.mark.xdist_group("processes")]

ROOT = pathlib.Path(__file__).resolve().parents[1]
EXAMPLES = sorted((ROOT / "examples").glob("*.py"))
README_EXAMPLES = re.findall(r"^```python\n(.*?)^```$", (ROOT / "README.md").read_text(), re.M | re.S)


# Arguments that keep a script's run short and its files out of the tree.
ARGUMENTS = {"porkchop_dask.py": lambda tmp: ["--cells", "250000", "--chunk", "250", "--output", str(tmp / "p.png"),
                                            "--store", str(tmp / "p.zarr")]}


@pytest.mark.parametrize("script", EXAMPLES, ids=lambda path: path.name)
def test_example_runs_clean(script, tmp_path):
    arguments = ARGUMENTS.get(script.name, lambda tmp: [])(tmp_path)
    run = subprocess.run([sys.executable, str(script), *arguments], capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    assert run.stdout


def test_readme_quick_start_runs_as_written(capsys):
    # The Lambert arc from a state to where it went leaves with that state's
    # velocity: the two solvers check each other.
    names = {}
    exec(compile(README_EXAMPLES[0], "README.md", "exec"), names)
    assert capsys.readouterr().out
    assert names["arc"].departure_velocity == pytest.approx(names["leo"][3:], rel=0.0, abs=1e-9 * 7546.0)
