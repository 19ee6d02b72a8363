"""The package's type stub: what the generator makes from the types the
module's entries state (tools/generate_stubs.py), true to the module (mypy's
stubtest and the values the entries return), and useful to a type checker:
mypy --strict passes on the examples and on a user's script, and catches what
a user gets wrong."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

from cpp_checks import CHECKS_DIR

pytestmark = pytest.mark.run_once

ROOT = pathlib.Path(__file__).resolve().parent.parent
USER_SCRIPTS = sorted((ROOT / "tests" / "typing_cases").glob("*.py"))


def run(*args, cwd=None):
    return subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True, cwd=cwd,
                          env={**os.environ, "ORVEX_CHECKS_DIR": str(CHECKS_DIR)}, timeout=600)


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    """mypy --strict on some files, one shared cache: (exit status, output)."""
    cache = tmp_path_factory.mktemp("mypy_cache")

    def check(*files, cwd=None):
        result = run("-m", "mypy", "--strict", "--cache-dir", cache, "--no-error-summary",
                     "--hide-error-context", *files, cwd=cwd)
        return result.returncode, result.stdout + result.stderr

    return check


def test_the_stub_is_what_the_generator_makes():
    # A function added to the module without its stub, or a stub edited by
    # hand, fails here.
    result = run(ROOT / "tools" / "generate_stubs.py", "--check")
    assert result.returncode == 0, result.stderr[-4000:]


def conforms(value, annotation):
    """Whether `value` is of the stub's type `annotation`, as far as the
    forms the entries state go (exact, not through subclasses: a bool is no
    int)."""
    import numpy as np

    import orvex_native as ox

    annotation = annotation.strip()
    alternatives = split_top(annotation, "|")
    if len(alternatives) > 1:
        return any(conforms(value, a) for a in alternatives)
    if annotation == "Any":
        return True
    if annotation == "None":
        return value is None
    if annotation.startswith("NDArray[np."):
        return isinstance(value, np.ndarray) and value.dtype == np.dtype(annotation[len("NDArray[np."):-1])
    if annotation.startswith("list["):
        return type(value) is list and all(conforms(v, annotation[5:-1]) for v in value)
    if annotation.startswith("tuple["):
        items = split_top(annotation[6:-1], ",")
        if items[-1].strip() == "...":
            items = [items[0]] * len(value) if type(value) is tuple else []
        return type(value) is tuple and len(value) == len(items) and all(map(conforms, value, items))
    builtin = {"float": float, "int": int, "str": str, "bool": bool}
    return type(value) is (builtin[annotation] if annotation in builtin else getattr(ox, annotation))


def split_top(text, separator):
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        depth += {"[": 1, "]": -1}.get(c, 0)
        if c == separator and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    return [*parts, text[start:]]


STATE = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
# (entry, a call of it): forms of every kind of result, scalar and batch.
CALLS = {
    "norm": lambda ox: ox.norm([3.0, 4.0, 0.0]),
    "skew": lambda ox: ox.skew([1.0, 2.0, 3.0]),
    "norm_batch": lambda ox: ox.norm_batch([[3.0, 4.0, 0.0]]),
    "mean_to_eccentric_anomaly_batch": lambda ox: ox.mean_to_eccentric_anomaly_batch([0.5, 1.0], 0.1),
    "propagate_lagrangian_with_stm": lambda ox: ox.propagate_lagrangian_with_stm(STATE, 1.0, 1.0),
    "propagate_lagrangian_with_stm_batch": lambda ox: ox.propagate_lagrangian_with_stm_batch([STATE], [1.0], 1.0),
    "hohmann": lambda ox: ox.hohmann(1.0, 2.0, 1.0),
    "lambert_scan": lambda ox: ox.lambert_scan([[1.0, 0.0, 0.0]], [[0.0, 1.5, 0.0]], [2.0], 1.0),
    "lambert_problem_batch": lambda ox: ox.lambert_problem_batch([[1.0, 0.0, 0.0]], [[0.0, 1.5, 0.0]], [2.0], 1.0),
    "LambertProblem.solutions": lambda ox: ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.5, 0.0], 2.0, 1.0).solutions,
    "Epoch.to_iso": lambda ox: ox.Epoch(1.0).to_iso(),
    "Epoch.microseconds_since_mjd2000": lambda ox: ox.Epoch(1.0).microseconds_since_mjd2000,
    "Epoch.from_calendar": lambda ox: ox.Epoch.from_calendar(2026, 12, 16),
    "Planet.central_mu": lambda ox: ox.Planet.jpl_low_precision("earth").central_mu,
    "Planet.jpl_supported_bodies": lambda ox: ox.Planet.jpl_supported_bodies(),
    "LambertProblem.__reduce__": lambda ox: ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.5, 0.0], 2.0,
                                                              1.0).__reduce__(),
}


@pytest.mark.parametrize("entry", CALLS)
def test_the_result_an_entry_states_is_what_it_returns(entry):
    import _orvex_native
    import orvex_native as ox

    types = _orvex_native._entry_types()
    assert "_entry_types" not in ox.__all__
    parameters, result = types[entry]
    value = CALLS[entry](ox)
    assert conforms(value, result), (entry, result, value)
    # And the checker tells a wrong type apart.
    assert not conforms(value, "list[str]" if result != "list[str]" else "float")


def test_stubtest_finds_nothing(tmp_path):
    # Every name, parameter (name, kind, default) and member against the
    # module as it runs; no allowlist.
    result = run("-m", "mypy.stubtest", "orvex_native", cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "Success: no issues found" in result.stdout


def test_the_stub_itself_passes_strict_mypy(mypy):
    status, output = mypy(ROOT / "python" / "orvex_native" / "__init__.pyi")
    assert status == 0, output


def test_the_examples_and_a_users_scripts_pass_strict_mypy(mypy, tmp_path):
    # Run from elsewhere, so that mypy finds the package as a user's
    # installation gives it.
    # The gallery's checked tour is typed; its studies, on untyped plotting
    # and optimisation code, are not.
    files = [*sorted((ROOT / "examples").glob("*.py")), ROOT / "examples" / "gallery" / "plot_08_tour.py", *USER_SCRIPTS]
    status, output = mypy(*files, cwd=tmp_path)
    assert status == 0, output
    for user_script in USER_SCRIPTS:
        script = run(user_script)
        assert script.returncode == 0, script.stderr


# A user's mistakes, one a snippet, with the error code mypy gives.
MISTAKES = {
    "misspelt_property": ("e = ox.Epoch(1.0)\nx: float = e.mjd2001\n", "attr-defined"),
    "misspelt_function": ("ox.propagate_lagrangain([1.0] * 6, 1.0, 1.0)\n", "attr-defined"),
    "str_for_a_float": ("ox.propagate_lagrangian([1.0] * 6, '1.0', 1.0)\n", "arg-type"),
    "float_for_a_sequence": ("ox.norm(1.0)\n", "arg-type"),
    "complex_array_for_an_array": ("ox.norm_batch(np.zeros((2, 3), dtype=np.complex128))\n", "arg-type"),
    "str_for_an_array": ("ox.propagate_lagrangian_batch(np.zeros((2, 6)), '12', 1.0)\n", "arg-type"),
    # A batch's overloads (status=False / True) make a bad `workers` match none of them.
    "float_for_workers": ("ox.norm_batch(np.zeros((2, 3)), workers=1.5)\n", "call-overload"),
    "int_for_status": ("ox.norm_batch(np.zeros((2, 3)), status=1)\n", "call-overload"),
    "status_by_position": ("ox.norm_batch(np.zeros((2, 3)), 0, True)\n", "call-overload"),
    "unknown_keyword": ("ox.propagate_lagrangian([1.0] * 6, 1.0, mu=1.0, tolerance=1e-9)\n", "call-arg"),
    "missing_argument": ("ox.propagate_lagrangian([1.0] * 6, 1.0)\n", "call-arg"),
    "list_result_as_float": ("x: float = ox.propagate_lagrangian([1.0] * 6, 1.0, 1.0)\n", "assignment"),
    "array_result_as_list": ("x: list[float] = ox.norm_batch(np.zeros((2, 3)))\n", "assignment"),
    "epoch_plus_epoch": ("d = ox.Epoch(1.0) + ox.Epoch(0.0)\n", "operator"),
    "epoch_difference_as_epoch": ("d: ox.Epoch = ox.Epoch(1.0) - ox.Epoch(0.0)\n", "assignment"),
    "str_for_an_epoch": ("ox.Planet.jpl_low_precision('earth').state('2026-11-01')\n", "arg-type"),
    "int_for_an_enum": ("ox.pontryagin_cartesian_hamiltonian([0.0] * 14, 0, [1.0, 1.0, 1.0])\n", "arg-type"),
    "setting_a_property": ("e = ox.Epoch(1.0)\ne.mjd2000 = 2.0\n", "misc"),
    "progress_callback_of_one_argument": (
        "def report(done: int) -> None: ...\nwith ox.batch_progress(report):\n    pass\n", "arg-type"),
}


def test_strict_mypy_catches_a_users_mistakes(mypy, tmp_path):
    for name, (body, _) in MISTAKES.items():
        (tmp_path / f"{name}.py").write_text(f"import numpy as np\n\nimport orvex_native as ox\n\n{body}")
    status, output = mypy(*sorted(tmp_path.glob("*.py")), cwd=tmp_path)
    assert status == 1, output
    found = {}
    for line in output.splitlines():
        match = re.match(r"(\w+)\.py:\d+: error: .*\[([\w-]+)\]$", line)
        if match:
            found.setdefault(match[1], set()).add(match[2])
    assert {name: found.get(name) for name in MISTAKES} == {name: {code} for name, (_, code) in MISTAKES.items()}
