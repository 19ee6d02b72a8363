"""The documentation: every public name carries its NumPy-format docstring
(the summary, Parameters describing every parameter of its text signature,
Returns where it returns), every docstring example and every page's code
runs, and every public name is on a page of the reference."""

import ast
import doctest
import inspect
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import orvex_native as ox

pytestmark = pytest.mark.source_only

ROOT = pathlib.Path(__file__).resolve().parents[1]
DOCS = ROOT / "docs"
STUB = ROOT / "python" / "orvex_native" / "__init__.pyi"


def public_names():
    """(qualified name, object, kind) of every public name and every public
    method and property of each class; the variants of an enumeration are
    values of their class, documented by it."""
    for name in ox.__all__:
        obj = getattr(ox, name)
        if isinstance(obj, type):
            yield name, obj, "class"
            for member, raw in vars(obj).items():
                if member.startswith("_") or isinstance(raw, obj):
                    continue
                if not (callable(raw) or inspect.isdatadescriptor(raw)):
                    continue  # a plain value (a named tuple's field count)
                kind = "property" if inspect.isdatadescriptor(raw) else "method"
                yield f"{name}.{member}", getattr(obj, member), kind
        elif callable(obj):
            yield name, obj, "function"


def stub_results():
    """Qualified name -> whether the stub's declaration returns something."""
    returns = {}

    def visit(body, prefix):
        for node in body:
            if isinstance(node, ast.ClassDef):
                visit(node.body, f"{node.name}.")
            elif isinstance(node, ast.FunctionDef):
                returns[prefix + node.name] = not (isinstance(node.returns, ast.Constant) and node.returns.value is None)

    visit(ast.parse(STUB.read_text()).body, "")
    return returns


def sections(doc):
    """The summary and the NumPy sections of a docstring: {title: lines}."""
    lines = inspect.cleandoc(doc).splitlines()
    found = {"Summary": []}
    current = "Summary"
    i = 0
    while i < len(lines):
        if i + 1 < len(lines) and lines[i].strip() and re.fullmatch(r"-{3,}", lines[i + 1].strip()):
            current = lines[i].strip()
            found[current] = []
            i += 2
            continue
        found[current].append(lines[i])
        i += 1
    return found


def described_parameters(lines):
    """The names an entry of a Parameters section describes: its unindented
    lines, `name : type` or `a, b : type`."""
    names = set()
    for line in lines:
        if line and not line[0].isspace():
            for name in line.split(" : ")[0].split(","):
                names.add(name.strip().lstrip("*"))
    return names


def signature_parameters(obj, kind):
    try:
        signature = inspect.signature(obj)
    except (TypeError, ValueError):
        return []
    names = [p.name for p in signature.parameters.values()]
    if kind == "method" and names and names[0] in ("self", "$self"):
        names = names[1:]
    return names


def missing_sections(qualified, obj, kind, returns):
    """What the docstring of one public name lacks, as short texts."""
    doc = obj.__doc__ or ""
    found = sections(doc)
    problems = []
    if not "".join(found["Summary"]).strip():
        problems.append("no summary")
    if kind == "property":
        return problems
    parameters = signature_parameters(obj, kind)
    if parameters:
        if "Parameters" not in found:
            problems.append("no Parameters section")
        else:
            described = described_parameters(found["Parameters"])
            undescribed = [p for p in parameters if p not in described]
            unknown = sorted(described - set(parameters))
            if undescribed:
                problems.append(f"parameters undescribed: {', '.join(undescribed)}")
            if unknown:
                problems.append(f"parameters described but not in the signature: {', '.join(unknown)}")
    if kind in ("function", "method") and returns.get(qualified, True) and "Returns" not in found:
        problems.append("no Returns section")
    return problems


def test_the_section_reader_finds_what_a_numpy_docstring_holds():
    doc = """Summary line.

    Parameters
    ----------
    a, b : float
        Two numbers.
    workers : int, default 0
        Threads.

    Returns
    -------
    float
        Their sum.
    """
    found = sections(doc)
    assert found["Summary"][0] == "Summary line."
    assert described_parameters(found["Parameters"]) == {"a", "b", "workers"}
    assert "Returns" in found


def test_every_public_name_has_its_numpy_sections():
    # The summary, Parameters naming every parameter of the text signature
    # (and none it lacks), Returns for a function or method that returns.
    returns = stub_results()
    problems = {}
    for qualified, obj, kind in public_names():
        missing = missing_sections(qualified, obj, kind, returns)
        if missing:
            problems[qualified] = "; ".join(missing)
    assert not problems, f"{len(problems)} names lack docs:\n" + "\n".join(
        f"  {name}: {text}" for name, text in sorted(problems.items()))


def docstring_examples(name):
    """The doctest examples of a public name and of its class's members."""
    parser = doctest.DocTestParser()
    for qualified, obj, _ in public_names():
        if qualified == name or qualified.startswith(name + "."):
            doc = obj.__doc__ or ""
            if ">>>" in doc:
                yield parser.get_doctest(doc, {"ox": ox, "np": np}, qualified, None, 0)


@pytest.mark.parametrize("name", [name for name in ox.__all__ if callable(getattr(ox, name))])
def test_docstring_examples_run(name):
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    report = []
    for test in docstring_examples(name):
        result = runner.run(test, out=report.append)
        assert result.failed == 0, "".join(report)


def page_code(page):
    """The ```python blocks of a Markdown page, in order. A ```{code-block}
    python directive is shown on the page, not run."""
    return re.findall(r"^```python\n(.*?)^```$", page.read_text(), re.M | re.S)


PAGES = [ROOT / "README.md", *sorted(p for p in DOCS.rglob("*.md")
                                     if not {"_build", "gallery", "generated"} & set(p.relative_to(DOCS).parts))]


@pytest.mark.parametrize("page", [p for p in PAGES if page_code(p)], ids=lambda p: str(p.relative_to(ROOT)))
def test_page_code_runs(page, tmp_path):
    # A page's blocks run in order as one script, in a fresh interpreter
    # (a block may start processes, which import it as __main__).
    script = tmp_path / "page.py"
    script.write_text("\n".join(page_code(page)))
    run = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=300, cwd=tmp_path)
    assert run.returncode == 0, run.stderr[-4000:]


def reference_names():
    """Every name listed by an autosummary directive of the reference."""
    names = set()
    for page in (DOCS / "reference").glob("*.md"):
        for block in re.findall(r"^\.\. autosummary::\n(.*?)^```$", page.read_text(), re.M | re.S):
            names.update(line.strip() for line in block.splitlines() if line.strip() and not line.strip().startswith(":"))
    return names


def test_every_public_name_is_on_a_reference_page():
    listed = reference_names()
    functions = {name for name in ox.__all__ if callable(getattr(ox, name))}
    assert sorted(functions - listed) == [], "add them to a page of docs/reference/"
    assert sorted(listed - set(ox.__all__)) == []


def test_constants_page_gives_each_constant_its_value():
    rows = re.findall(r"^\| `(\w+)` \| ([^|]+) \| ([^|]+) \|", (DOCS / "reference" / "constants.md").read_text(), re.M)
    table = {name: (value.strip(), unit.strip()) for name, value, unit in rows}
    constants = [name for name in ox.__all__ if not callable(getattr(ox, name))]
    assert sorted(table) == sorted(constants)
    for name in constants:
        assert table[name][0] == repr(getattr(ox, name)), name
        assert table[name][1], name
