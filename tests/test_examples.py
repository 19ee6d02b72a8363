"""The README's Python example runs as written and says what holds (here
only: the documentation pages' code runs in test_docs.py). The scripts of
examples/ and examples/distributed/ run, each once, in test_recipes.py,
which checks what they print and store (the gallery's, in the docs build)."""

import pathlib
import re

import pytest

pytestmark = [pytest.mark.run_once, pytest.mark.xdist_group("processes")]

ROOT = pathlib.Path(__file__).resolve().parents[1]
EXAMPLES = sorted([*(ROOT / "examples").glob("*.py"), *(ROOT / "examples" / "distributed").glob("*.py")])
README_EXAMPLES = re.findall(r"^```python\n(.*?)^```$", (ROOT / "README.md").read_text(), re.M | re.S)


def test_every_example_script_has_its_run():
    recipes = (ROOT / "tests" / "test_recipes.py").read_text()
    assert EXAMPLES and [p.name for p in EXAMPLES if f'"{p.name}"' not in recipes] == []


def test_readme_quick_start_runs_as_written(capsys):
    # The blocks in order, as one script. The Lambert arc from a state to
    # where it went leaves with that state's velocity: the two solvers check
    # each other; the batch's rows are the scalar propagations.
    names = {}
    for block in README_EXAMPLES:
        exec(compile(block, "README.md", "exec"), names)
    assert capsys.readouterr().out
    assert names["arc"].departure_velocity == pytest.approx(names["leo"][3:], rel=0.0, abs=1e-9 * 7546.0)
    ox = names["ox"]
    for i in [0, 54_321, 99_999]:
        assert list(names["track"][i]) == ox.propagate_lagrangian(names["leo"], names["times"][i], ox.MU_EARTH)
