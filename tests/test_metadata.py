"""What an index shows of the package, and what its sdist carries: the
version, the licence and the notice of the VSOP2013 data in the installed
distribution, the NumPy floor of the compiled module against the one the
package declares, and an sdist that holds what a build needs."""

import importlib.metadata
import os
import pathlib
import re
import subprocess
import sys
import tarfile
import tomllib

import pytest

import orvex_native as ox

ROOT = pathlib.Path(__file__).resolve().parent.parent


@pytest.fixture(scope="module")
def distribution():
    try:
        return importlib.metadata.distribution("orvex_native")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("orvex_native is imported from a build tree, not installed")


def test_version_is_the_installed_distributions(distribution):
    # One source: the package's __version__ is what pip recorded.
    assert ox.__version__ == distribution.version
    assert re.fullmatch(r"\d+\.\d+\.\d+((a|b|rc)\d+)?(\.post\d+)?(\.dev\d+)?", ox.__version__)


def test_licence_and_notice_ship_with_the_distribution(distribution):
    assert distribution.metadata["License-Expression"] == "BSD-3-Clause"
    assert "License ::" not in " ".join(distribution.metadata.get_all("Classifier") or [])
    shipped = {pathlib.PurePath(f).name: f for f in distribution.files if "licenses" in pathlib.PurePath(f).parts}
    assert sorted(shipped) == ["LICENSE", "NOTICE"]
    licence = shipped["LICENSE"].read_text()
    assert licence.startswith("BSD 3-Clause License") and "Neither the name of the copyright holder" in licence
    notice = shipped["NOTICE"].read_text()
    for citation in ("VSOP2013", "Simon", "Astronomy & Astrophysics 557", "A49 (2013)", "IMCCE"):
        assert citation in notice


@pytest.mark.run_once
def test_numpy_c_api_floor_is_the_declared_requirement():
    # The module is compiled for the C API of the oldest NumPy it declares:
    # raising one without the other would let pip install a NumPy the
    # module refuses at its first array (or keep out one it would serve).
    dependencies = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]["dependencies"]
    (floor,) = [re.fullmatch(r"numpy>=(\d+)\.(\d+)", d).groups() for d in dependencies if d.startswith("numpy")]
    cmake = (ROOT / "src" / "CMakeLists.txt").read_text()
    assert re.findall(r"NPY_TARGET_VERSION=NPY_(\d+)_(\d+)_API_VERSION", cmake) == [floor]


@pytest.mark.run_once
def test_sdist_holds_what_the_build_needs(tmp_path):
    # Built by the project's own backend, as `python -m build --sdist` does.
    subprocess.run([sys.executable, "-c", f"from scikit_build_core.build import build_sdist; "
                    f"print(build_sdist({str(tmp_path)!r}))"],
                   cwd=ROOT, check=True, capture_output=True, timeout=300, env={**os.environ, "PYTHONWARNINGS": "ignore"})
    (sdist,) = tmp_path.glob("orvex_native-*.tar.gz")
    with tarfile.open(sdist) as archive:
        names = {pathlib.PurePosixPath(n).relative_to(pathlib.PurePosixPath(n).parts[0]).as_posix()
                 for n in archive.getnames() if len(pathlib.PurePosixPath(n).parts) > 1}
    needed = {"pyproject.toml", "CMakeLists.txt", "src/CMakeLists.txt", "LICENSE", "NOTICE", "README.md",
              "CHANGELOG.md", "python/orvex_native/__init__.py", "python/orvex_native/__init__.pyi",
              "python/orvex_native/py.typed", "src/core/ephemeris/vsop2013.bin",
              "src/core/ephemeris/vsop2013_block.S", "src/core/platform.cpp", "PKG-INFO"}
    sources = {p.relative_to(ROOT).as_posix() for p in (ROOT / "src").rglob("*") if p.suffix in (".cpp", ".hpp")}
    assert needed | sources <= names
    assert not {n for n in names if n.startswith(("build/", ".venv", "docs/_build/")) or "__pycache__" in n}
