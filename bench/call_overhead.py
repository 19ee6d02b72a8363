"""Per-call cost of a scalar entry, as a ratio to math.fabs in the same run.

Goal: jd_to_mjd(x) at most 1.5x math.fabs(x), positional and by keyword.
"""

import os

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import math

from _timing import per_call  # noqa: E402

import _orvex_native as ox




def main():
    g = {"ox": ox, "math": math, "x": 2451545.0}
    base = per_call("fabs(x)", {**g, "fabs": math.fabs}, number=1_000_000)
    pos = per_call("f(x)", {**g, "f": ox.jd_to_mjd}, number=1_000_000)
    kw = per_call("f(value=x)", {**g, "f": ox.jd_to_mjd}, number=1_000_000)
    print(f"math.fabs(x):           {base * 1e9:7.1f} ns")
    print(f"jd_to_mjd(x):           {pos * 1e9:7.1f} ns   ratio {pos / base:5.2f}  (goal <= 1.5)")
    print(f"jd_to_mjd(value=x):     {kw * 1e9:7.1f} ns   ratio {kw / base:5.2f}  (goal <= 1.5)")


if __name__ == "__main__":
    main()
