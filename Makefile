# One-command set-up: `make test` builds everything into .venv and runs the suite.
PYTHON ?= $(firstword $(shell python3.13 -c 'import sys; print(sys.executable)' 2>/dev/null) \
    $(wildcard /usr/bin/python3.13 /usr/local/bin/python3.13 /root/.pyenv/versions/3.13*/bin/python3.13))
VENV := .venv
VPY := $(VENV)/bin/python

.PHONY: venv build test demo bench clean

$(VPY):
	@test -n "$(PYTHON)" || { echo "python3.13 not found" >&2; exit 1; }
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install --quiet --upgrade pip
	$(VPY) -m pip install --quiet "scikit-build-core>=0.10" "numpy>=2.0" cmake ninja \
	    pytest hypothesis scipy mpmath

venv: $(VPY)

build: $(VPY)
	@mkdir -p build
	flock build/.lock $(VPY) -m pip install --quiet --no-build-isolation --no-deps -Cbuild-dir=build/dev .

test: build
	$(VPY) -m pytest -q

demo: build
	$(VPY) examples/quickstart.py

bench: build
	$(VPY) -m pip install --quiet $$($(VPY) -c "import tomllib; print(*tomllib.load(open('pyproject.toml', 'rb'))['project']['optional-dependencies']['bench'])")
	@for f in bench/[!_]*.py; do echo "== $$f"; $(VPY) $$f; done

clean:
	rm -rf build $(VENV)
