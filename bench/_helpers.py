"""What several benchmarks share: the C++ helper programs, as the benchmarks
run them, and the CR3BP variational equations written with NumPy for SciPy.

CMake builds them with the module when ORVEX_BUILD_CHECKS is on (`make build`
turns it on) into <build dir>/bench, one per bench/_*.cpp without its leading
underscore; ORVEX_BENCH_DIR names that folder (the Makefile sets it),
build/dev/bench by default."""

import os
import pathlib
import subprocess

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent
HELPERS_DIR = pathlib.Path(os.environ.get("ORVEX_BENCH_DIR", ROOT / "build/dev/bench")).resolve()


def run_helper(name, *args):
    """The standard output of the helper program `name` run with `args`; a
    missing helper or a failed run ends the benchmark."""
    program = HELPERS_DIR / name
    if not program.is_file():
        raise SystemExit(f"{program} is missing: `make build` builds the benchmarks' helpers "
                         "(CMake option ORVEX_BUILD_CHECKS)")
    run = subprocess.run([str(program), *map(str, args)], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"{name} {' '.join(map(str, args))} failed with status {run.returncode}:\n"
                         f"{run.stdout}{run.stderr}")
    return run.stdout


def cr3bp_variational_rhs(mu):
    """The CR3BP state and its 6 x 6 transition matrix as SciPy's right-hand
    side f(t, y) of 42 components (state, then the matrix row by row), for
    the mass ratio mu."""

    def rhs(t, y):
        x, yy, z, vx, vy, vz = y[:6]
        phi = y[6:].reshape(6, 6)
        dx1, dx2 = x + mu, x + mu - 1.0
        r1sq, r2sq = dx1 * dx1 + yy * yy + z * z, dx2 * dx2 + yy * yy + z * z
        r1_3, r2_3 = r1sq ** -1.5, r2sq ** -1.5
        r1_5, r2_5 = r1sq ** -2.5, r2sq ** -2.5
        k1, k2 = 1.0 - mu, mu
        ax = x + 2.0 * vy - k1 * dx1 * r1_3 - k2 * dx2 * r2_3
        ay = yy - 2.0 * vx - k1 * yy * r1_3 - k2 * yy * r2_3
        az = -k1 * z * r1_3 - k2 * z * r2_3
        d1 = np.array([dx1, yy, z])
        d2 = np.array([dx2, yy, z])
        g = (3.0 * k1 * r1_5 * np.outer(d1, d1) - k1 * r1_3 * np.eye(3)
             + 3.0 * k2 * r2_5 * np.outer(d2, d2) - k2 * r2_3 * np.eye(3))
        g[0, 0] += 1.0
        g[1, 1] += 1.0
        a = np.zeros((6, 6))
        a[:3, 3:] = np.eye(3)
        a[3:, :3] = g
        a[3, 4], a[4, 3] = 2.0, -2.0
        out = np.empty(42)
        out[:6] = (vx, vy, vz, ax, ay, az)
        out[6:] = (a @ phi).ravel()
        return out

    return rhs
