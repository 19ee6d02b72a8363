"""Zero-order-hold leg speed.

Prints, for a 10-segment Kepler leg and a 10-segment CR3BP leg (cut 0.5):
  - ZohLeg.mismatch_constraints in microseconds per leg, and its ratio to
    propagating the same schedule once with propagate_zoh_kepler /
    propagate_zoh_cr3bp (goal: about 1, the leg integrates every segment
    once, half of them backward),
  - mismatch_constraints_batch over 10^4 such legs at workers 1, 2, 4 and
    os.cpu_count(), with the parallel efficiency: the single-worker time
    divided by (workers x the time with that many workers), 1.0 being
    perfect scaling (goal: at least 0.8);
  - ZohLeg.mismatch_jacobian in microseconds per leg, and how many times
    faster it is than central differences of mismatch_constraints over all
    d + d + c n + n + 1 decision variables through our own calls (goal for
    the Kepler leg: at least 4.8; the aim: at least 5),
  - mismatch_jacobian_batch over 10^3 such legs at the same worker counts,
    with the parallel efficiency (goal: at least 0.8).
"""

import math
import os

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of_kept, per_call  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N_SEGMENTS = 10
N_LEGS = 10_000
N_JACOBIAN_LEGS = 1_000
MU_EARTH_MOON = ox.CR3BP_MU_EARTH_MOON


def kepler_case(rng):
    """One revolution of a normalised circular orbit under a small thrust."""
    state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
    grid = np.linspace(0.0, 2.0 * math.pi, N_SEGMENTS + 1).tolist()
    direction = rng.normal(size=(N_SEGMENTS, 3))
    direction /= np.linalg.norm(direction, axis=1)[:, None]
    rows = np.column_stack([rng.uniform(0.0, 0.02, N_SEGMENTS), direction]).tolist()
    constants = [0.05]
    final = ox.propagate_zoh_kepler(state, grid, rows, *constants)
    return state, rows, final, grid, constants


def cr3bp_case(rng):
    """A low lunar-distance arc in the Earth-Moon rotating frame."""
    state = [0.85, 0.0, 0.02, 0.0, 0.35, 0.0, 1.0]
    grid = np.linspace(0.0, 1.5, N_SEGMENTS + 1).tolist()
    direction = rng.normal(size=(N_SEGMENTS, 3))
    direction /= np.linalg.norm(direction, axis=1)[:, None]
    rows = np.column_stack([rng.uniform(0.0, 0.01, N_SEGMENTS), direction]).tolist()
    constants = [0.05, MU_EARTH_MOON]
    final = ox.propagate_zoh_cr3bp(state, grid, rows, *constants)
    return state, rows, final, grid, constants


def make_leg(model, case, cut=0.5):
    state, rows, final, grid, constants = case
    return ox.ZohLeg(model, state, rows, final, grid, constants, cut=cut)


def central_differences(model, case, cut=0.5):
    """The four Jacobians of the mismatch by central differences, each
    perturbed leg built and evaluated with our own scalar calls."""
    base = list(case)
    columns = []
    for slot in (0, 2, 1, 3):  # initial state, final state, controls, time grid
        values = np.array(base[slot], dtype=float)
        for index in np.ndindex(values.shape):
            h = 1e-6 * max(1.0, abs(values[index]))
            sides = []
            for sign in (1.0, -1.0):
                moved = values.copy()
                moved[index] += sign * h
                changed = list(base)
                changed[slot] = moved.tolist()
                sides.append(make_leg(model, changed, cut).mismatch_constraints())
            columns.append([(a - b) / (2.0 * h) for a, b in zip(*sides)])
    return columns


def batch_scaling(label, batch, legs, count):
    batch(legs[:50], workers=1)
    single = best_of_kept(lambda: batch(legs, workers=1), 3)
    print(f"  {label}, {count} legs")
    print(f"    workers=1: {single * 1e3:8.1f} ms, {single / count * 1e6:.1f} us per leg")
    cpus = os.cpu_count() or 1
    for workers in sorted({2, 4, cpus}):
        batch(legs[:200], workers=workers)  # build the pool
        t = best_of_kept(lambda: batch(legs, workers=workers), 3)
        print(f"    workers={workers}: {t * 1e3:8.1f} ms, parallel efficiency {single / (workers * t):.2f} "
              f"(goal >= 0.8)")


def report(name, model, make_case, propagate):
    rng = np.random.default_rng(7)
    case = make_case(rng)
    leg = make_leg(model, case)
    state, rows, _, grid, constants = case
    mismatch = per_call("leg.mismatch_constraints()", {"leg": leg}, number=200, repeat=5)
    schedule = per_call("p(s, g, r, *c)", {"p": propagate, "s": state, "g": grid, "r": rows, "c": constants},
                        number=200, repeat=5)
    print(f"ZohLeg {name}, {N_SEGMENTS} segments")
    print(f"  mismatch_constraints: {mismatch * 1e6:8.1f} us per leg; {propagate.__name__} of the same schedule "
          f"{schedule * 1e6:.1f} us, ratio {mismatch / schedule:.2f} (goal about 1)")

    legs = [make_leg(model, make_case(rng), cut=rng.uniform(0.0, 1.0)) for _ in range(N_LEGS)]
    batch_scaling("mismatch_constraints_batch", ox.ZohLeg.mismatch_constraints_batch, legs, N_LEGS)

    jacobian = per_call("leg.mismatch_jacobian()", {"leg": leg}, number=20, repeat=5)
    differences = per_call("cd(m, case)", {"cd": central_differences, "m": model, "case": case}, number=2, repeat=5)
    print(f"  mismatch_jacobian: {jacobian * 1e6:8.1f} us per leg; central differences of mismatch_constraints "
          f"{differences * 1e6:.1f} us, {differences / jacobian:.1f}x faster "
          f"({'goal >= 4.8, aim >= 5' if model == ox.ZohModel.Kepler else 'aim >= 5'})")
    batch_scaling("mismatch_jacobian_batch", ox.ZohLeg.mismatch_jacobian_batch, legs[:N_JACOBIAN_LEGS],
                  N_JACOBIAN_LEGS)


def main():
    report("Kepler", ox.ZohModel.Kepler, kepler_case, ox.propagate_zoh_kepler)
    report("CR3BP", ox.ZohModel.Cr3bp, cr3bp_case, ox.propagate_zoh_cr3bp)


if __name__ == "__main__":
    main()
