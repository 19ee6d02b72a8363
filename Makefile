# One-command set-up: `make test` builds everything into .venv and runs the suite.
PYTHON ?= $(firstword $(shell python3.13 -c 'import sys; print(sys.executable)' 2>/dev/null) \
    $(wildcard /usr/bin/python3.13 /usr/local/bin/python3.13 /root/.pyenv/versions/3.13*/bin/python3.13))
VENV ?= .venv
BUILD_DIR ?= build/dev
VPY := $(VENV)/bin/python

.PHONY: venv build test sanitize sanitize-build docs demo bench clean

# EXTRAS names optional-dependency groups of pyproject.toml to install with
# the rest (CI installs `docs` here, before any suite runs in the venv).
# pip byte-compiles one file at a time; compileall does it on every processor.
EXTRAS ?=
EXTRA_DEPS = -c 'import sys, tomllib; \
    groups = tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]; \
    print(" ".join(d for g in sys.argv[1:] for d in groups[g]))'
$(VPY):
	@test -n "$(PYTHON)" || { echo "no Python found (set PYTHON)" >&2; exit 1; }
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install --quiet --upgrade pip
	$(VPY) -m pip install --quiet --no-compile "scikit-build-core>=0.10" "numpy>=2.0" cmake ninja \
	    pytest pytest-xdist hypothesis scipy mpmath pyerfa astropy cloudpickle mypy "dask[array,distributed]" matplotlib zarr tqdm \
	    $$($(PYTHON) $(EXTRA_DEPS) $(EXTRAS))
	@# Ray has no wheel for every Python: where it cannot be installed, its recipe's test skips.
	$(VPY) -m pip install --quiet --no-compile ray || echo "ray is not installable here: its test will skip" >&2
	$(VPY) -m compileall -q -j 0 $(VENV)/lib >/dev/null || true

venv: $(VPY)

# The build also makes the C++ check programs of tests/cpp, which the tests
# find through ORVEX_CHECKS_DIR, and the benchmarks' helpers of bench/; a
# plain `pip install .` leaves them out.
# BUILD_ARGS are pip's options for the build: CI's first build shows its
# compiler log and makes every warning an error. Builds into one BUILD_DIR
# are serialised; builds into different ones (3.13 and 3.11) may overlap.
# CHECKS=OFF leaves the C++ check programs and the helpers out, and
# CHECKS_DIR names the check programs the tests run: CI's 3.11 run takes the
# 3.13 build's (the same sources, compiler and flags, and no Python in them).
BUILD_ARGS ?= --quiet
CHECKS ?= ON
CHECKS_DIR ?= $(abspath $(BUILD_DIR))/tests/cpp
build: $(VPY)
	@mkdir -p build
	flock $(BUILD_DIR).lock $(VPY) -m pip install $(BUILD_ARGS) --no-build-isolation --no-deps -Cbuild-dir=$(BUILD_DIR) \
	    -Ccmake.define.ORVEX_BUILD_CHECKS=$(CHECKS) .

# PYTEST_ARGS narrows a run: CI's sanitizer and 3.11 runs pass
# -m "not source_only" (the tests that depend only on the sources run once).
PYTEST_ARGS ?=
test: build
	ORVEX_CHECKS_DIR=$(CHECKS_DIR) $(VPY) -m pytest -q $(PYTEST_ARGS)

# The whole suite against a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, found first on PYTHONPATH. Any finding ends the
# process that makes it (a subprocess fails its test); pytest captures only at
# the Python level, so the report reaches the terminal. The interpreter does
# not link libstdc++: preloaded after the sanitizer runtime, it gives the
# runtime's __cxa_throw interceptor the real function to call, without which
# the module's first C++ exception aborts. The C++ check programs are built
# with the sanitizers too.
SAN_DIR := build/sanitize
SAN_ENV = PYTHONPATH=$(abspath $(SAN_DIR)):$(abspath python) ORVEX_CHECKS_DIR=$(abspath $(SAN_DIR))/tests/cpp \
    LD_PRELOAD="$(shell g++ -print-file-name=libasan.so) $(shell g++ -print-file-name=libstdc++.so.6)" \
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
sanitize-build: $(VPY)
	$(VENV)/bin/cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) -DORVEX_SANITIZE=ON -DORVEX_BUILD_CHECKS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(VENV)/bin/cmake --build $(SAN_DIR)
sanitize: sanitize-build
	$(SAN_ENV) $(VPY) -c 'import _orvex_native as m; assert m.__file__.startswith("$(abspath $(SAN_DIR))/"), m.__file__'
	$(SAN_ENV) $(VPY) -m pytest -q -p no:cacheprovider --capture=sys $(PYTEST_ARGS)

# The documentation site, from the `docs` extra of pyproject.toml (installed
# into the venv first), with every warning an error; the gallery's studies run
# during the build. The result is docs/_build/html/index.html.
docs: build
	$(VPY) -m pip install --quiet $$($(VPY) $(EXTRA_DEPS) docs)
	$(VENV)/bin/sphinx-build -W --keep-going -q -j auto -b html docs docs/_build/html

# The gallery's studies as plain scripts, without Sphinx: each checks what it
# shows and fails loudly when a check fails.
demo: build
	@for f in examples/gallery/[!_]*.py; do echo "== $$f"; MPLBACKEND=Agg $(VPY) $$f || exit 1; done

# The `bench` extra of pyproject.toml. Peers named in BENCH_NO_DEPS are
# installed without their own dependencies (hapsira's plotting stack does not
# build here); what the benchmarks need of those, the extra lists itself.
BENCH_NO_DEPS := hapsira
BENCH_EXTRA = $(VPY) -c 'import re, sys, tomllib; \
    deps = tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["bench"]; \
    print(" ".join(d for d in deps if (re.match(r"[\w.-]+", d).group() in sys.argv[2:]) == (sys.argv[1] == "bare")))'
# Every script runs, and any that fails fails the target. The scripts run
# their C++ helpers from the build, found through ORVEX_BENCH_DIR.
bench: build
	$(VPY) -m pip install --quiet $$($(BENCH_EXTRA) full $(BENCH_NO_DEPS))
	$(VPY) -m pip install --quiet --no-deps $$($(BENCH_EXTRA) bare $(BENCH_NO_DEPS))
	@failed=; for f in bench/[!_]*.py; do echo "== $$f"; \
	    ORVEX_BENCH_DIR=$(abspath $(BUILD_DIR))/bench $(VPY) $$f || failed="$$failed $$f"; done; \
	    if [ -n "$$failed" ]; then echo "failed:$$failed" >&2; exit 1; fi

clean:
	rm -rf build $(VENV) docs/_build docs/gallery docs/reference/generated

# The whole suite against a build with Clang (a second compiler catches what
# one lets pass), into its own build directory, found first on PYTHONPATH;
# its C++ check programs are Clang's too. Every warning is an error.
# Clang 14 (Debian 12's `clang`) lacks the C++20 the binding layer uses at
# compile time; Debian's clang-19 package has it.
CLANG_DIR := build/clang
CLANG_CC ?= clang-19
CLANG_CXX ?= clang++-19
CLANG_ENV = PYTHONPATH=$(abspath $(CLANG_DIR)):$(abspath python) ORVEX_CHECKS_DIR=$(abspath $(CLANG_DIR))/tests/cpp
.PHONY: clang-build clang-test
clang-build: $(VPY)
	CC=$(CLANG_CC) CXX=$(CLANG_CXX) $(VENV)/bin/cmake -S . -B $(CLANG_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) -DORVEX_BUILD_CHECKS=ON -DORVEX_WARNINGS_AS_ERRORS=ON \
	    -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(VENV)/bin/cmake --build $(CLANG_DIR)
clang-test: clang-build
	$(CLANG_ENV) $(VPY) -c 'import _orvex_native as m; assert m.__file__.startswith("$(abspath $(CLANG_DIR))/"), m.__file__'
	$(CLANG_ENV) $(VPY) -m pytest -q $(PYTEST_ARGS)
