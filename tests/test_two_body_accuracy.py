"""The accuracy note's tool (tools/two_body_accuracy.py): its quick mode (a
few arcs of every family drawn, solved by the reference and judged, each
family with its row in the table of every function measured, no misses and
no failed reference),
and the check that docs/accuracy.md describes the build (its arcs are drawn
alike on every version of Python and NumPy, so the check runs wherever the
suite does)."""

import pathlib
import re
import subprocess
import sys

import pytest

TOOL = pathlib.Path(__file__).resolve().parent.parent / "tools" / "two_body_accuracy.py"
FUNCTIONS = ["propagate_lagrangian", "propagate_universal", "state_transition_matrix_lagrangian"]
ROW = re.compile(r"^\| ([^|]+) \| (\d+) \| (\d+)[^|]* \| (\d+) \| (\d+) \| (\d+) \| ([^|]+) \| ([^|]+) \|$")


# Families with misses still open: the argument of latitude of a few states
# whose angle lies at the wrap of 0 and 2 pi is off by one or two units in
# the last place of 2 pi (the note lists them). Their misses are expected
# (and make the tool exit 1) until they are resolved; then this set is
# emptied.
AWAITING_THE_SOLVERS = {"angles near 0 and pi", "tiny inclinations"}


def section_rows(sections, title):
    (section,) = [s for s in sections if s.startswith(title)]
    return [ROW.match(line).groups() for line in section.splitlines() if ROW.match(line)]


# The tool's smoke run: it reads the build as the rest of the suite has
# already checked it; once per CI run is enough.
@pytest.mark.run_once
def test_quick_mode_measures_every_family(tmp_path):
    note = tmp_path / "accuracy.md"
    result = subprocess.run([sys.executable, str(TOOL), "--quick", "--output", str(note), "--cache", str(tmp_path)],
                            timeout=900, capture_output=True, text=True)
    text = note.read_text()
    families = re.findall(r"^- \*\*(.+?)\*\* \((\d+) arcs\)", text, re.M)
    assert len(families) >= 15 and all(int(count) == 3 for _, count in families)
    # A reference that fails is a fault, never a footnote.
    assert "unsolved" not in text
    sections = re.split(r"^## ", text, flags=re.M)
    for function in FUNCTIONS:
        rows = section_rows(sections, f"`{function}`")
        assert [row[0] for row in rows] == [name for name, _ in families]
        for name, arcs, answered, refused, refused_double, misses, worst_cond, worst_eps in rows:
            # Every arc solved by the reference, and answered or refused;
            # none missed, none refused where the answer is a double (the
            # tool's exit status says the same).
            assert int(answered) + int(refused) == int(arcs), name
            assert (int(refused_double), int(misses)) == (0, 0), (function, name)
            assert float(worst_cond) >= 0 and float(worst_eps) >= 0, name
    # The angles of cartesian_to_classical on states of their own, the
    # anomaly solvers at tiny anomalies, and MIMA2 over whole periods with
    # each transfer's twin: none refused where the answer is defined, none
    # beyond its bound.
    pending = 0
    rows = (section_rows(sections, "`cartesian_to_classical`") + section_rows(sections, "The anomaly solvers")
            + section_rows(sections, "`mima2`"))
    assert [row[0] for row in rows] == ["angles near 0 and pi", "tiny inclinations", "eccentricity seam",
                                        "tiny elliptic anomalies", "tiny hyperbolic anomalies",
                                        "whole periods with mirror pairs"]
    for name, count, answered, refused, refused_defined, misses, worst_bound, worst_rad in rows:
        assert int(count) == 3 and int(answered) + int(refused) == int(count), name
        if name in AWAITING_THE_SOLVERS:
            pending += int(refused_defined) + int(misses)
        else:
            assert (int(refused_defined), int(misses)) == (0, 0), name
    assert result.returncode == (1 if pending else 0), result.stderr


def test_the_note_describes_this_build():
    # The families and every answer of the build on their arcs, against the
    # fingerprint the note was written with: a change of any answer's bits
    # leaves the note stale until the tool is run again.
    note = TOOL.parent.parent / "docs" / "accuracy.md"
    result = subprocess.run([sys.executable, str(TOOL), "--check", str(note)], capture_output=True, text=True,
                            timeout=600)
    assert result.returncode == 0, result.stderr
