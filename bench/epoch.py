"""Epoch construction and ISO parsing against datetime, as ratios in one run.

Goal: not slower than datetime (ratio <= 1).
"""

import os

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import datetime

from _timing import per_call  # noqa: E402

import _orvex_native as ox




def main():
    s = "2024-03-15T12:34:56.789012"
    g = {"Epoch": ox.Epoch, "datetime": datetime.datetime, "s": s, "x": 8839.5}
    dt_parse = per_call("datetime.fromisoformat(s)", g, number=200_000)
    ep_new = per_call("Epoch(x)", g, number=200_000)
    ep_parse = per_call("Epoch.from_iso(s)", g, number=200_000)
    print(f"datetime.fromisoformat(s): {dt_parse * 1e9:7.1f} ns")
    print(f"Epoch(x):                  {ep_new * 1e9:7.1f} ns   ratio {ep_new / dt_parse:5.2f}  (goal <= 1)")
    print(f"Epoch.from_iso(s):         {ep_parse * 1e9:7.1f} ns   ratio {ep_parse / dt_parse:5.2f}  (goal <= 1)")


if __name__ == "__main__":
    main()
