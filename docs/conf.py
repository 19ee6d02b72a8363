"""Sphinx configuration of the orvex_native documentation.

Built by `make docs` (warnings are errors). The site needs no network: no
intersphinx inventories are fetched; the gallery's studies run at build time
against the installed package.
"""

import os
import re

import orvex_native

project = "orvex_native"
author = "the orvex_native developers"
copyright = "the orvex_native developers"
release = version = orvex_native.__version__

extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "sphinx.ext.autosummary",
    "sphinx.ext.mathjax",
    "numpydoc",
    "sphinx_gallery.gen_gallery",
]

source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build", "gallery/*.ipynb", "gallery/*.py", "gallery/*.zip", "gallery/*.md5",
                    "gallery/*.codeobj.json"]
templates_path = ["_templates"]

# Markdown pages: MyST, with $...$ maths and ::: fences.
myst_enable_extensions = ["dollarmath", "colon_fence"]
myst_heading_anchors = 3

# The reference: one page per public name, from the docstrings.
autosummary_generate = True
autodoc_default_options = {"members": True, "undoc-members": True}
# The classes' members are documented on the class's page by the template, not
# listed again by numpydoc.
numpydoc_show_class_members = False
numpydoc_class_members_toctree = False
numpydoc_xref_param_type = False
numpydoc_validation_checks: set[str] = set()

# The gallery's studies run at build time and draw their figures; any failing
# study fails the build.
sphinx_gallery_conf = {
    "examples_dirs": os.path.join("..", "examples", "gallery"),
    "gallery_dirs": "gallery",
    "filename_pattern": r"/",
    "abort_on_example_error": True,
    "download_all_examples": False,
    "write_computation_times": False,
    "show_memory": False,
    "remove_config_comments": True,
    "within_subsection_order": "FileNameSortKey",
    "image_scrapers": ("matplotlib",),
    "matplotlib_animations": False,
}

html_theme = "furo"
html_title = f"orvex_native {release}"
html_static_path = ["_static"]
html_show_sourcelink = False

# No network: nothing is looked up elsewhere.
intersphinx_mapping: dict[str, tuple[str, str | None]] = {}
nitpicky = False

# In the docstrings, single backticks name other objects (`LambertProblem`),
# as in NumPy's.
default_role = "obj"

# The docstrings are plain text first (help() shows them): |v| is a norm there,
# not a reStructuredText substitution. Outside ``literals``, such bars are
# escaped before numpydoc reads the text.
_NORM = re.compile(r"\|(?=[^|\s])([^|]*?[^|\s])\|")


def _plain_bars(app, what, name, obj, options, lines):
    for i, line in enumerate(lines):
        parts = line.split("``")
        parts[::2] = [_NORM.sub(r"\\|\1\\|", part) for part in parts[::2]]
        lines[i] = "``".join(parts)


def setup(app):
    # Before numpydoc (priority 500) turns the sections into fields.
    app.connect("autodoc-process-docstring", _plain_bars, priority=400)


assert orvex_native.__all__, "the package to document has no public names"
