"""Batch machinery: norm_batch against NumPy, and the fixed cost of a batch.

Goals: (a) workers=1 within 1.5x of numpy.linalg.norm(a, axis=1), faster than
NumPy from 2 workers on; (b) a 2-case batch on a warm pool below 20 us.
"""

import os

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
    print(f"(machine: {os.cpu_count()} processors)")


if __name__ == "__main__":
    main()
