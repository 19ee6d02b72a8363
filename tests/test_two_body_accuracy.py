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
    rows = (section_rows(sections, "`cartesian_to_classical`") + section_rows(sections, "The anomaly solvers")
            + section_rows(sections, "`mima2`"))
    assert [row[0] for row in rows] == ["angles near 0 and pi", "tiny inclinations", "eccentricity seam",
                                        "tiny elliptic anomalies", "tiny hyperbolic anomalies",
                                        "whole periods with mirror pairs"]
    for name, count, answered, refused, refused_defined, misses, worst_bound, worst_rad in rows:
        assert int(count) == 3 and int(answered) + int(refused) == int(count), name
        assert (int(refused_defined), int(misses)) == (0, 0), name
    assert result.returncode == 0, result.stderr


def test_the_note_describes_this_build():
    # The families and every answer of the build on their arcs, against the
    # fingerprint the note was written with: a change of any answer's bits
    # leaves the note stale until the tool is run again.
    note = TOOL.parent.parent / "docs" / "accuracy.md"
    result = subprocess.run([sys.executable, str(TOOL), "--check", str(note)], capture_output=True, text=True,
                            timeout=600)
    assert result.returncode == 0, result.stderr


@pytest.fixture(scope="module")
def tool():
    sys.path.insert(0, str(TOOL.parent))
    try:
        import two_body_accuracy
    finally:
        sys.path.remove(str(TOOL.parent))
    return two_body_accuracy


def test_angles_are_measured_at_full_precision_across_the_wrap(tool):
    import mpmath

    # The double nearest 2 pi lies 2.4e-16 below it; measured in doubles its
    # distance from 0 came out as 0, and every distance across the wrap in
    # steps of 8.9e-16.
    assert tool.angle_gap(6.283185307179586, mpmath.mpf(0)) == pytest.approx(2.4492935982947064e-16, rel=1e-15)
    assert tool.angle_gap(1e-300, mpmath.mpf(-1e-300)) == 2e-300
    # A state on its node line has a latitude of exactly 0, not the working
    # precision's remainder.
    state = [5591645.680488598, 5.591645680490461, 0.0, -0.01109963328913337, 11099.63328912967, 1.109963328913522e-08]
    with mpmath.workdps(60):
        angles, _ = tool.exact_angles([mpmath.mpf(v) for v in state], mpmath.mpf(398600441800000.0))
        assert angles[4] == 0


# States whose argument of latitude lies at the wrap of 0 and 2 pi, or whose
# angles are all near 0: the build's answers are as close as doubles in
# [0, 2 pi) can be, and were once counted as misses.
WRAP_STATES = [
    ([-48198420.658467986, 10217974.235249417, 1.021797428344784e-05, -297.3753572544995, -5704.430976157439,
      -5.704430975860063e-09], 398600441800000.0),
    ([-11218266.709702527, 23993460.631217048, 23.99347184947976, -608.6744882759774, -284.5888835456581,
      -0.0002845882748711224], 398600441800000.0),
    ([-0.04373799859258324, -0.07465031049528578, -4.4515969274065396e-108, 2.9349605329733377, -1.7156721778863215,
      -7.351046073539562e-106], 1.0),
    ([14467776.334695963, 13867645.1159762, -6.629881559681995e-81, -3086.3608228367607, 3219.2831391657446,
      1.0463298719169232e-83], 398600441800000.0),
    ([-42250573.904251546, 1.1933989430348846e-10, 8.66920978753738e-09, -4.607273135095826e-06, -84.5566108367715,
      -6142.447192621168], 398600441800000.0),
    ([-25342475.1105863, 74715737.27738118, 1.5779331344047833e-10, -4257.190355246411, -1443.976122701733,
      0.004495412857986379], 398600441800000.0),
    ([-21167399.747395158, -0.021146231506787447, 2.1167399752942623e-11, -4.33728615650905e-06, 4341.623615306026,
      0.004341623616446032], 398600441800000.0),
]


def test_angles_at_the_wrap_are_judged_within_their_bounds(tool):
    families = {"wrap": WRAP_STATES}
    tally = tool.measure_elements(families, {"wrap": [tool.element_reference(item) for item in WRAP_STATES]})["wrap"]
    assert (tally.answered, tally.misses) == (len(WRAP_STATES), 0), tally.faults

