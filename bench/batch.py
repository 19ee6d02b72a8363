"""Batch machinery: norm_batch against NumPy, and the fixed cost of a batch.

Goals: (a) workers=1 within 1.5x of numpy.linalg.norm(a, axis=1), faster than
NumPy from 2 workers on; (b) a 2-case batch on a warm pool below 20 us;
(c) a one-row propagate_lagrangian_batch within 1.5x of its scalar call, and
workers=0 never slower than workers=1 for small batches; (d) a long batch
raises KeyboardInterrupt within 0.2 s of SIGINT, at any workers (lists of
Jacobians, costly Kepler cases and a 60-million-row copy among them).
"""

import os
import signal
import threading
import time

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")


from _timing import per_call  # noqa: E402

import numpy as np

import _orvex_native as ox




def main():
    rng = np.random.default_rng(0)
    a = rng.normal(size=(1_000_000, 3))
    ref = per_call("np.linalg.norm(a, axis=1)", {"np": np, "a": a}, number=5)
    print(f"numpy.linalg.norm(a, axis=1), N=1e6: {ref * 1e3:7.2f} ms")
    for workers in (1, 2, 4, 8):
        t = per_call("ox.norm_batch(a, workers=w)", {"ox": ox, "a": a, "w": workers}, number=5)
        print(f"norm_batch workers={workers}:           {t * 1e3:7.2f} ms   ratio to NumPy {t / ref:5.2f}")
    two = np.ones((2, 3))
    for workers in (0, 4):
        ox.norm_batch(two, workers=workers)  # warm the pool
        t = per_call("ox.norm_batch(two, workers=w)", {"ox": ox, "two": two, "w": workers}, number=2000)
        print(f"2-case batch, warm pool workers={workers}: {t * 1e6:6.2f} us   (goal < 20 us)")
    small_batches()
    interrupt_latency()
    print(f"(machine: {os.cpu_count()} processors)")


def small_batches():
    mu = ox.MU_EARTH
    state = np.array([[7.0e6, 1.0e5, 2.0e4, 100.0, 7500.0, 10.0]])
    ns = {"ox": ox, "mu": mu, "row": list(state[0]), "s": state, "t": np.array([1000.0])}
    scalar = per_call("ox.propagate_lagrangian(row, 1000.0, mu)", ns)
    one = per_call("ox.propagate_lagrangian_batch(s, t, mu, 1)", ns)
    print(f"propagate_lagrangian scalar: {scalar * 1e9:6.0f} ns, one-row batch {one * 1e9:6.0f} ns"
          f"   ratio {one / scalar:5.2f}  (goal <= 1.5)")
    worst = 0.0
    for n in (2, 4, 8, 16, 32, 64):
        ns["S"], ns["T"] = np.repeat(state, n, 0), np.full(n, 1000.0)
        ox.propagate_lagrangian_batch(ns["S"], ns["T"], mu, 0)  # build the default pool
        w0 = per_call("ox.propagate_lagrangian_batch(S, T, mu, 0)", ns, number=2000)
        w1 = per_call("ox.propagate_lagrangian_batch(S, T, mu, 1)", ns, number=2000)
        worst = max(worst, w0 / w1)
        print(f"  N={n:3d}: workers=0 {w0 * 1e6:7.2f} us, workers=1 {w1 * 1e6:7.2f} us, ratio {w0 / w1:5.2f}")
    print(f"small batches, worst workers=0 / workers=1: {worst:5.2f}  (goal <= 1.0, noise aside)")


def interrupt_latency():
    """Seconds from SIGINT to KeyboardInterrupt, in long batches of cheap and
    of costly rows (some seconds each uninterrupted)."""
    n = 8_000_000
    states = np.broadcast_to(np.array([7.0e6, 1.0e5, 2.0e4, 100.0, 7546.0, 10.0]), (n, 6))
    times = np.broadcast_to(np.array(1.0e5), (n,))
    dv = np.broadcast_to(np.array([10.0, 20.0, 0.0]), (n, 3))
    # Lists of lists built from the results (Jacobians of legs of 60
    # segments), Kepler cases of some milliseconds each (two thousand
    # orbits), and a copy of 60 million rows of a broadcast view.
    leg = ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0] * 3] * 20,
                             [-0.2, 1.3, 0.05, -0.85, -0.1, 0.02], 0.9, 3.0, 0.05, 1.5, 1.0)
    legs = [leg] * 60_000
    circle = np.broadcast_to(np.array([1.0, 0.0, 0.0, 0.0, 1.0, 0.0]), (2000, 6))
    orbits = np.broadcast_to(np.array(2000 * 2 * np.pi), (2000,))
    many = 60_000_000
    huge = np.broadcast_to(states[0], (many, 6)), np.broadcast_to(times[0], (many,))
    batches = {
        "propagate_lagrangian_batch": lambda w: ox.propagate_lagrangian_batch(states, times, ox.MU_EARTH, w),
        "mima2_batch": lambda w: ox.mima2_batch(states[:20000], dv[:20000], dv[:20000], times[:20000] * 0.03,
                                                0.5, 30000.0, ox.MU_EARTH, w),
        "mismatch_jacobian_batch": lambda w: ox.SimsFlanaganLeg.mismatch_jacobian_batch(legs, w),
        "propagate_kepler_dynamics_batch": lambda w: ox.propagate_kepler_dynamics_batch(circle, orbits, 1.0, workers=w),
        "60M-row copy": lambda w: ox.propagate_lagrangian_batch(*huge, ox.MU_EARTH, w),
    }
    worst = 0.0
    for name, call in batches.items():
        for workers in (0, 1, 2):
            sent = []

            def interrupt():
                sent.append(time.perf_counter())
                os.kill(os.getpid(), signal.SIGINT)

            threading.Timer(0.3, interrupt).start()
            try:
                call(workers)
                raise SystemExit(f"{name} workers={workers} ended before the signal")
            except KeyboardInterrupt:
                latency = time.perf_counter() - sent[0]
            worst = max(worst, latency)
            print(f"  {name} workers={workers}: KeyboardInterrupt {latency * 1e3:6.1f} ms after SIGINT")
    print(f"Ctrl-C, worst: {worst * 1e3:6.1f} ms  (goal < 200 ms)")


if __name__ == "__main__":
    main()
