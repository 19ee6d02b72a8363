# One-command set-up: `make test` builds everything into .venv and runs the suite.
# The interpreter comes from the environment: PYTHON, else python3.13 on the
# PATH, else the newest 3.13 of pyenv where pyenv manages the interpreters.
# `find_python` is that search for any version; it prints nothing where there is none.
find_python = $(shell v=$(1); { python$$v -c 'import sys; print(sys.executable)' || \
    PYENV_VERSION=$$(pyenv latest $$v) pyenv exec python$$v -c 'import sys; print(sys.executable)'; } 2>/dev/null)
PYTHON ?= $(call find_python,3.13)
VENV ?= .venv
BUILD_DIR ?= build/dev
VPY := $(VENV)/bin/python

.PHONY: venv build test sanitize sanitize-build docs demo bench wheel wheel-test clean

# The docs extra of pyproject.toml goes in with the rest, so that `make docs`
# installs nothing into an environment that tests may be using.
# pip byte-compiles one file at a time; compileall does it on every processor.
EXTRA_DEPS = -c 'import sys, tomllib; \
    groups = tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]; \
    print(" ".join(d for g in sys.argv[1:] for d in groups[g]))'
$(VPY):
	@test -n "$(PYTHON)" || { echo "no Python found (set PYTHON)" >&2; exit 1; }
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install --quiet --upgrade pip
	$(VPY) -m pip install --quiet --no-compile "scikit-build-core>=0.10" "numpy>=2.0" cmake ninja \
	    pytest pytest-xdist hypothesis scipy mpmath pyerfa astropy cloudpickle mypy "dask[array,distributed]" matplotlib zarr tqdm pandas \
	    $$($(PYTHON) $(EXTRA_DEPS) docs)
	@# Ray has no wheel for every Python: where it cannot be installed, its recipe's test skips.
	$(VPY) -m pip install --quiet --no-compile ray || echo "ray is not installable here: its test will skip" >&2
	$(VPY) -m compileall -q -j 0 $(VENV)/lib >/dev/null || true

venv: $(VPY)

# The build also makes the C++ check programs of tests/cpp, which the tests
# find through ORVEX_CHECKS_DIR, and the benchmarks' helpers of bench/; a
# plain `pip install .` leaves them out.
# BUILD_ARGS are pip's options for the build: CI's build shows its compiler
# log and makes every warning an error. Builds into one BUILD_DIR are
# serialised.
BUILD_ARGS ?= --quiet
CHECKS_DIR := $(abspath $(BUILD_DIR))/tests/cpp
build: $(VPY)
	@mkdir -p build
	flock $(BUILD_DIR).lock $(VPY) -m pip install $(BUILD_ARGS) --no-build-isolation --no-deps -Cbuild-dir=$(BUILD_DIR) \
	    -Ccmake.define.ORVEX_BUILD_CHECKS=ON .

# PYTEST_ARGS narrows a run: CI's sanitizer run passes -m "not run_once"
# (the tests whose result depends only on the sources run in one run).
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
# with the sanitizers too; the benchmarks' helpers, which no test runs, are not.
SAN_DIR := build/sanitize
SAN_ENV = PYTHONPATH=$(abspath $(SAN_DIR)):$(abspath python) ORVEX_CHECKS_DIR=$(abspath $(SAN_DIR))/tests/cpp \
    LD_PRELOAD="$(shell g++ -print-file-name=libasan.so) $(shell g++ -print-file-name=libstdc++.so.6)" \
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
sanitize-build: $(VPY)
	$(VENV)/bin/cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) -DORVEX_SANITIZE=ON -DORVEX_BUILD_CHECKS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(VENV)/bin/cmake --build $(SAN_DIR) --target _orvex_native orvex_checks
sanitize: sanitize-build
	$(SAN_ENV) $(VPY) -c 'import _orvex_native as m; assert m.__file__.startswith("$(abspath $(SAN_DIR))/"), m.__file__'
	$(SAN_ENV) $(VPY) -m pytest -q -p no:cacheprovider --capture=sys $(PYTEST_ARGS)

# The documentation site, from the `docs` extra of pyproject.toml (installed
# with the venv), with every warning an error; the gallery's studies run
# during the build. The result is docs/_build/html/index.html.
docs: build
	@$(VPY) -c 'import sphinx' 2>/dev/null || { echo "$(VENV) predates the docs tools: make clean venv" >&2; exit 1; }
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

# Distribution wheels for x86-64 Linux, one per interpreter of WHEEL_PYTHONS
# (versions, found as PYTHON is), tagged manylinux_2_28 once auditwheel and
# tools/wheel_build.py have checked what the module needs of the system; they
# land in dist/. Each builds in a directory of its own (build/wheel-cpXY); the
# core library is compiled once, in the first, or taken from the build
# directory WHEEL_CORE_FROM of an earlier `make wheel` (CI: the 3.11 wheel's).
WHEEL_PYTHONS ?= 3.11 3.12 3.13
WHEEL_DIR ?= dist
WHEEL_CORE_FROM ?=
wheel:
	python3 tools/wheel_build.py $(if $(WHEEL_CORE_FROM),--core-from $(WHEEL_CORE_FROM)) $(WHEEL_DIR) \
	    $(foreach v,$(WHEEL_PYTHONS),$(or $(call find_python,$(v)),$(error no Python $(v) found)))

# The suite against the wheel of WHEEL_TEST_PYTHON, as a user gets it: a fresh
# environment with the wheel and its test extras (binaries only), no compiler
# on the PATH, run from outside the source tree so that nothing of python/ or
# build/ is imported. The tests that need the build tree (marked build_tree)
# are left out. pip would byte-compile every file of the extras, one at a
# time: the suite compiles only what it imports.
WHEEL_TEST_PYTHON ?= 3.13
WHEEL_VENV ?= build/wheel/venv-$(WHEEL_TEST_PYTHON)
WHEEL_EXTRAS := test,distributed,plot,zarr
COMPILERS := '^(cc|c\+\+|cpp|gcc|g\+\+|clang|clang\+\+|.*-(gcc|g\+\+|cc|c\+\+|cpp)(-[0-9.]+)?|(gcc|g\+\+|cpp|clang|clang\+\+)-[0-9.]+)$$'
wheel-test:
	@py=$(call find_python,$(WHEEL_TEST_PYTHON)); test -n "$$py" || { echo "no Python $(WHEEL_TEST_PYTHON) found" >&2; exit 1; }; \
	    tag=$$($$py -c 'import sys; print("cp%d%d" % sys.version_info[:2])'); \
	    set -- $(WHEEL_DIR)/orvex_native-*-$$tag-$$tag-*manylinux*.whl; test -f "$$1" || { echo "no $$tag wheel in $(WHEEL_DIR)" >&2; exit 1; }; \
	    rm -rf $(WHEEL_VENV) && $$py -m venv $(WHEEL_VENV) && \
	    $(WHEEL_VENV)/bin/python -m pip install --quiet --no-compile --only-binary=:all: "$$(realpath $$1)[$(WHEEL_EXTRAS)]"
	@rm -rf $(WHEEL_VENV)/nocc && mkdir -p $(WHEEL_VENV)/nocc && \
	    for d in $$(echo "$$PATH" | tr : ' '); do for f in "$$d"/*; do n=$${f##*/}; \
	        [ -x "$$f" ] && [ ! -e $(WHEEL_VENV)/nocc/"$$n" ] && ! echo "$$n" | grep -Eq $(COMPILERS) && ln -s "$$f" $(WHEEL_VENV)/nocc/"$$n"; \
	    done; done; true
	cd $(WHEEL_VENV) && PATH=$(abspath $(WHEEL_VENV))/bin:$(abspath $(WHEEL_VENV))/nocc; export PATH; \
	    ! command -v g++ && ! command -v cc && \
	    python -c 'import orvex_native, _orvex_native, sys; \
	        assert all("site-packages" in m.__file__ for m in (orvex_native, _orvex_native)), (orvex_native.__file__, _orvex_native.__file__)' && \
	    python -m pytest -q -p no:cacheprovider -c $(abspath pyproject.toml) --rootdir $(abspath .) $(abspath tests) \
	        -m "not build_tree$(if $(WHEEL_TEST_MARKERS), and $(WHEEL_TEST_MARKERS))" $(PYTEST_ARGS)

clean:
	rm -rf build dist $(VENV) docs/_build docs/gallery docs/reference/generated

# The whole suite against a build with Clang (a second compiler catches what
# one lets pass), into its own build directory, found first on PYTHONPATH;
# its C++ check programs are Clang's too. Every warning is an error.
# Clang 14 (Debian 12's `clang`) lacks the C++20 the binding layer uses at
# compile time; Debian's clang-19 package has it.
# GCC 12's library calls its own deprecated get_temporary_buffer from
# std::stable_sort, and Clang reports that at our call: not reported here;
# deprecated calls of our own are still reported by the GCC build.
CLANG_DIR := build/clang
CLANG_CC ?= clang-19
CLANG_CXX ?= clang++-19
CLANG_ENV = PYTHONPATH=$(abspath $(CLANG_DIR)):$(abspath python) ORVEX_CHECKS_DIR=$(abspath $(CLANG_DIR))/tests/cpp
.PHONY: clang-build clang-test
clang-build: $(VPY)
	CC=$(CLANG_CC) CXX=$(CLANG_CXX) $(VENV)/bin/cmake -S . -B $(CLANG_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) -DORVEX_BUILD_CHECKS=ON -DORVEX_WARNINGS_AS_ERRORS=ON \
	    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Wno-deprecated-declarations >/dev/null
	$(VENV)/bin/cmake --build $(CLANG_DIR)
clang-test: clang-build
	$(CLANG_ENV) $(VPY) -c 'import _orvex_native as m; assert m.__file__.startswith("$(abspath $(CLANG_DIR))/"), m.__file__'
	$(CLANG_ENV) $(VPY) -m pytest -q $(PYTEST_ARGS)
