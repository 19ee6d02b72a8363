"""Epoch construction and ISO parsing against datetime, as ratios in one run.

Goal: not slower than datetime (ratio <= 1).
"""

import os

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import datetime
import timeit

import _orvex_native as ox


def best(stmt, globs, number=200_000, repeat=7):
    return min(timeit.repeat(stmt, globals=globs, number=number, repeat=repeat)) / number


def main():
    s = "2024-03-15T12:34:56.789012"
    g = {"Epoch": ox.Epoch, "datetime": datetime.datetime, "s": s, "x": 8839.5}
    dt_parse = best("datetime.fromisoformat(s)", g)
    ep_new = best("Epoch(x)", g)
    ep_parse = best("Epoch.from_iso(s)", g)
    print(f"datetime.fromisoformat(s): {dt_parse * 1e9:7.1f} ns")
    print(f"Epoch(x):                  {ep_new * 1e9:7.1f} ns   ratio {ep_new / dt_parse:5.2f}  (goal <= 1)")
    print(f"Epoch.from_iso(s):         {ep_parse * 1e9:7.1f} ns   ratio {ep_parse / dt_parse:5.2f}  (goal <= 1)")


if __name__ == "__main__":
    main()
