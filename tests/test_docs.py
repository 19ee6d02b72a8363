"""The documentation: every public name carries its NumPy-format docstring
(the summary, Parameters describing every parameter of its text signature,
Returns where it returns), every docstring example and every page's code
runs, and every public name is on a page of the reference."""

import ast
import doctest
import enum
import inspect
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import orvex_native as ox

pytestmark = pytest.mark.run_once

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
    if isinstance(obj, enum.EnumType):
        return ["value"]  # CaseStatus(value); the rest of the signature is enum's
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


# The README's blocks run once, in test_examples.py, with their checks.
PAGES = sorted(p for p in DOCS.rglob("*.md") if not {"_build", "gallery", "generated"} & set(p.relative_to(DOCS).parts))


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


# --- The shared sections, each written once -----------------------------------

# What every batch's docstring says of `workers`, word for word.
WORKERS_ENTRY = """workers : int, default 0
    Threads to run the cases on: 0 the default pool, 1 the calling thread,
    n (2 to 1024) a pool of exactly n threads."""
STATUS_ENTRY = """status : bool, default False
    Keyword-only. True: every case answered that can be, and a status per
    case returned beside the results (see Returns); False: the first
    failing case's error raised."""
# The batch rule's sentences that every batch states.
BATCH_RULE = ["``workers=0`` uses the default pool (sized by ``ORVEX_NUM_THREADS``, else by the CPUs this process "
              "may use), 1 the calling thread, n a pool of n threads (at most 1024).",
              "Results never depend on ``workers``."]
FAILS_WHOLE = ("A batch fails whole: where any case fails it returns nothing and raises the error of the first failing "
               "case in input order, the one that case alone raises; with ``status=True`` it answers every case it "
               "can instead.")
# The codes a batch's case can get (6 and 9 are raised for the whole call),
# and those of a case that solves a Lambert problem.
CASE_CODES = {1, 2, 3, 4, 5, 7, 8}
LAMBERT_CODES = CASE_CODES | set(range(10, 17))


def batches():
    """(qualified name, object) of every public function and method with a `workers` parameter."""
    for qualified, obj, kind in public_names():
        if kind != "property" and "workers" in signature_parameters(obj, kind):
            yield qualified, obj


def flowing(text):
    return " ".join(text.split())


@pytest.mark.parametrize("qualified, obj", list(batches()), ids=lambda x: x if isinstance(x, str) else "")
def test_batch_docstrings_hold_the_shared_sections(qualified, obj):
    doc = inspect.cleandoc(obj.__doc__)
    found = sections(doc)
    assert WORKERS_ENTRY in "\n".join(found["Parameters"])
    notes = flowing(" ".join(found.get("Notes", [])))
    for sentence in BATCH_RULE:
        assert sentence in notes, sentence
    if "status" not in signature_parameters(obj, "function"):
        return
    assert STATUS_ENTRY in "\n".join(found["Parameters"])
    assert FAILS_WHOLE in notes
    returns = flowing(" ".join(found["Returns"]))
    listed = re.search(r"else the code of the error the scalar form raises for it \(([^)]*)\)", returns)
    assert listed, "the Returns section lists no codes"
    pairs = [item.split() for item in listed.group(1).split(", ")]
    assert all(ox.CaseStatus(int(code)).name == name for code, name in pairs), pairs
    expected = LAMBERT_CODES if qualified == "lambert_problem_batch" else CASE_CODES
    assert {int(code) for code, _ in pairs} == expected


def test_the_status_table_of_the_guide_is_the_enumeration():
    # One source: the module's members and their descriptions; the page holds
    # them as this table (regenerate it from the failure's text).
    rows = ["| code | `CaseStatus` | what it says of the case |", "|---|---|---|"]
    for member in ox.CaseStatus:
        meaning = re.sub(r'"([^"]*)"', r'`"\1"`', member.__doc__)
        rows.append(f"| {member.value} | `{member.name}` | {meaning} |")
    table = "\n".join(rows)
    assert table in (DOCS / "guide" / "batches.md").read_text(), "the guide's table should read:\n" + table


def raised(doc):
    """The exception names a docstring's Raises section lists, in order."""
    return [line.strip() for line in sections(doc).get("Raises", []) if line and not line[0].isspace()]


def test_no_docstring_lists_an_exception_twice():
    repeated = {}
    for qualified, obj, _ in public_names():
        names = raised(obj.__doc__ or "")
        twice = sorted({name for name in names if names.count(name) > 1})
        if twice:
            repeated[qualified] = twice
    assert not repeated, repeated


# The error texts a docstring quotes that name an argument:
# "<name> must be finite", "invalid <name>: ...", "<name>: expected ...".
QUOTED_NAMES = re.compile(r'"(?:invalid )?([a-z_][a-z0-9_]*)(?: must be finite|: )')
# Quantities that the errors name and that are no argument of the function
# quoting them: an element of `elements`, the state a propagation starts
# from, a model's parameter vector, the shared check of the Kepler
# difference residuals, a radius or time among the arguments.
QUANTITIES = {"eccentricity", "true_anomaly", "initial_state", "parameters", "sqrt_abs_semi_major_axis", "radius",
              "state", "time"}


def test_error_texts_name_the_functions_own_arguments():
    # An error quoted in Raises may name the function's own argument, its
    # scalar form's (a batch's rows follow its rules), or a quantity; never
    # an argument of another function that this one lacks (the vector
    # functions' "left" and "vector" are theirs).
    every = {}
    for qualified, obj, kind in public_names():
        for name in signature_parameters(obj, kind):
            every.setdefault(name, set()).add(qualified)
    wrong = {}
    for qualified, obj, kind in public_names():
        own = set(signature_parameters(obj, kind))
        scalar = qualified.removesuffix("_batch")
        if scalar != qualified:
            own |= {p for q, o, k in public_names() if q == scalar for p in signature_parameters(o, k)}
        for name in set(QUOTED_NAMES.findall("\n".join(sections(obj.__doc__ or "").get("Raises", [])))):
            if name in every and name not in own | QUANTITIES:
                wrong.setdefault(qualified, []).append(f"{name} (of {sorted(every[name])[0]})")
    assert not wrong, wrong


def test_cited_sources_are_listed():
    # A method that cites its source ("[1]_") lists it in a References
    # section, as numpydoc reads it, and lists nothing it does not cite.
    for qualified, obj, _ in public_names():
        doc = obj.__doc__ or ""
        cited = set(re.findall(r"\[(\d+)\]_", doc))
        listed = set(re.findall(r"^\.\. \[(\d+)\]", "\n".join(sections(doc).get("References", [])), re.M))
        assert cited == listed, qualified


@pytest.mark.parametrize("name", ["LambertProblem", "lambert_scan", "lambert_problem_batch", "SimsFlanaganLeg",
                                  "SimsFlanaganAlphaLeg", "Planet.vsop2013", "Planet.jpl_low_precision",
                                  "propagate_kepler_dynamics", "propagate_cr3bp", "propagate_bcp"])
def test_methods_cite_their_sources(name):
    obj = ox
    for part in name.split("."):
        obj = getattr(obj, part)
    assert "References" in sections(obj.__doc__)


# Tags that HTML pages use; anything else in angle brackets is a placeholder
# such as <name> that Markdown passed through as a tag, which a browser hides.
HTML_TAGS = set("""a abbr article aside b blockquote body br button caption cite code col colgroup dd del details
dfn div dl dt em figcaption figure footer form h1 h2 h3 h4 h5 h6 head header hr html i img input ins kbd label legend
li link main mark meta nav noscript ol optgroup option p path pre q rect s samp script section select small source
span strong style sub summary sup svg symbol table tbody td template textarea tfoot th thead time title tr u ul use
var video wbr circle g line polyline polygon defs lineargradient stop clippath mask iframe""".split())


def markdown_prose(page):
    """A Markdown page's text outside fences, indented code and code spans."""
    text = re.sub(r"^[ \t]*(```|:::).*?^[ \t]*\1[ \t]*$", "", page.read_text(), flags=re.M | re.S)
    text = re.sub(r"^    .*$", "", text, flags=re.M)
    return re.sub(r"`[^`]*`", "", text, flags=re.S)


# The pages, and the Markdown files they include.
INCLUDED = [ROOT / "src" / "python" / "bind" / "README.md"]


@pytest.mark.parametrize("page", PAGES + INCLUDED, ids=lambda p: str(p.relative_to(ROOT)))
def test_pages_write_placeholders_as_code(page):
    # "<name>" outside a code span is a raw HTML tag to MyST: the browser
    # shows "invalid : " for "invalid <name>: <reason>".
    tags = {tag.lower() for tag in re.findall(r"</?([A-Za-z][\w-]*)[^<>]*>", markdown_prose(page))}
    assert tags <= HTML_TAGS, sorted(tags - HTML_TAGS)


def built_pages():
    html = DOCS / "_build" / "html"
    return sorted(p for p in html.rglob("*.html") if "_static" not in p.parts) if html.is_dir() else []


@pytest.mark.skipif(not built_pages(), reason="the documentation is not built (make docs)")
def test_built_pages_lose_no_placeholder():
    from html.parser import HTMLParser

    class Tags(HTMLParser):
        def __init__(self):
            super().__init__()
            self.unknown = set()

        def handle_starttag(self, tag, attrs):
            if tag not in HTML_TAGS:
                self.unknown.add(tag)

    lost = {}
    for page in built_pages():
        parser = Tags()
        parser.feed(page.read_text(errors="replace"))
        if parser.unknown:
            lost[str(page.relative_to(DOCS))] = sorted(parser.unknown)
    assert not lost, lost
