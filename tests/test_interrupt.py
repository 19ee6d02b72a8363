"""Stopping a batch (Ctrl-C, any signal whose handler raises, a progress
callback that raises) and watching its rows complete (batch_progress,
tqdm_progress)."""

import io
import os
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import _orvex_native
import orvex_native as ox

LEO = [7.0e6, 1.0e5, 2.0e4, 100.0, 7546.0, 10.0]

# Each batch as `make(n) -> call(workers)`, with inputs that cost no memory
# per row where the batch takes arrays (broadcast views, read in any
# strides), and its rows' results as scalar calls give them.
BATCHES = """
import os, signal, sys, threading
import numpy as np
import _orvex_native
import orvex_native as ox

LEO = np.array([7.0e6, 1.0e5, 2.0e4, 100.0, 7546.0, 10.0])

def rows(row, n):
    return np.broadcast_to(np.asarray(row, dtype=float), (n, len(row)))

def column(value, n):
    return np.broadcast_to(np.array(float(value)), (n,))

def lagrangian(n):  # an analytic propagation: an array, its inputs a few bytes a row
    times = np.tile([0.0, 1.0e5], (n + 1) // 2)
    return lambda w: ox.propagate_lagrangian_grid(LEO, times, ox.MU_EARTH, w)

def anomalies(n):  # a list of floats, built while the pool computes
    means = np.full(n, 0.3)
    return lambda w: ox.mean_to_eccentric_anomaly_batch(means, 0.9, w)

def scan(n):  # lambert_scan: arrays and a status per cell, several branches solved a cell
    r1, r2 = rows([1.5e11, 0.0, 0.0], n), rows([0.0, 2.2e11, 1.0e9], n)
    return lambda w: ox.lambert_scan(r1, r2, column(5.0e7, n), ox.MU_SUN, solution=2, workers=w)

def mima2(n):  # long rows: a numerical solve each
    states, dv = rows(LEO, n), rows([10.0, 20.0, 0.0], n)
    return lambda w: ox.mima2_batch(states, dv, dv, column(3000.0, n), 0.5, 30000.0, ox.MU_EARTH, w)

def kepler(n):  # a Taylor propagation of some thousand orbits a case: milliseconds each
    states = rows([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], n)
    return lambda w: ox.propagate_kepler_dynamics_batch(states, column(2000.0 * 2.0 * np.pi, n), 1.0, workers=w)

def jacobians(n):  # a long list of Jacobians, lists of lists, of legs of 60 segments
    throttles = [[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0, 0.0, 0.0]] * 20
    leg = ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, throttles, [-0.2, 1.3, 0.05, -0.85, -0.1, 0.02],
                             0.9, 3.0, 0.05, 1.5, 1.0)
    legs = (leg,) * n  # a tuple: the only list of n items is the result
    return lambda w: ox.SimsFlanaganLeg.mismatch_jacobian_batch(legs, w)

def same(a, b):
    if isinstance(a, (tuple, list)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return np.array_equal(np.asarray(a), np.asarray(b))

class Stop(Exception):
    pass

def stop(signum, frame):
    raise Stop()

def send_soon(signum):
    # From another thread, which takes the interpreter lock when the batch
    # lets it go: signal handlers run on the main thread, at its next look.
    threading.Thread(target=os.kill, args=(os.getpid(), signum)).start()
"""

# Runs in a fresh process on a default pool of two threads: a batch that
# sends itself the signal at its first report of progress, on a thread of
# its own, and stops at once (its last report well short of its rows); then
# the same pool answers a small batch right. A batch that ends before its
# first report runs again four times as long.
INTERRUPT = BATCHES + """
name, workers, how = sys.argv[1], int(sys.argv[2]), sys.argv[3]
make = globals()[name]
small = make(50)
expected = small(1)
if how == "sigint":
    # Python's own Ctrl-C handler: a shell's background job starts with
    # SIGINT ignored, and Python then installs none.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signum, expected_error = signal.SIGINT, KeyboardInterrupt
else:  # a handler of our own that raises, on a timer signal
    signal.signal(signal.SIGALRM, stop)
    signum, expected_error = signal.SIGALRM, Stop
n = int(sys.argv[4])
while True:
    reports = []

    def watch(done, total):
        reports.append((done, total))
        if len(reports) == 1 and done < total:
            send_soon(signum)

    call = make(n)
    try:
        with ox.batch_progress(watch):
            call(workers)
    except expected_error:
        break
    # Ended: only with no report before its end is it too short to tell.
    assert reports == [(n, n)], reports
    n *= 4
first, last = reports[0][0], reports[-1][0]
assert last < n and (n, n) not in reports, reports
for _ in range(3):
    assert same(small(workers), expected)
print(first, last, n)
"""


def run_interrupted(name, workers, how, n):
    env = {**os.environ, "ORVEX_NUM_THREADS": "2"}
    out = subprocess.run([sys.executable, "-c", INTERRUPT, name, str(workers), how, str(n)], capture_output=True,
                         text=True, timeout=600, env=env)
    assert out.returncode == 0, out.stderr[-3000:]
    return tuple(map(int, out.stdout.split()))


SIZES = {"lagrangian": 200_000, "anomalies": 200_000, "scan": 20_000, "mima2": 2_000, "kepler": 200,
         "jacobians": 400}


@pytest.mark.parametrize("workers", [0, 1, 2])
@pytest.mark.parametrize("name", SIZES)
def test_a_signal_stops_a_batch_at_its_next_look(name, workers):
    first, last, n = run_interrupted(name, workers, "sigint", SIZES[name])
    assert first <= last < n


@pytest.mark.parametrize("workers", [0, 1])
def test_any_handler_that_raises_stops_a_batch(workers):
    first, last, n = run_interrupted("mima2", workers, "handler", SIZES["mima2"])
    assert last < n


@pytest.mark.parametrize("workers", [1, 2])
def test_costly_cases_are_watched_one_at_a_time(workers):
    # The Kepler batch runs its cases in groups for its vector lanes, but not
    # a group that would take longer than a look is worth: its first report
    # comes before a group of 64 cases has run.
    first, last, n = run_interrupted("kepler", workers, "sigint", SIZES["kepler"])
    assert first < 64


LIST_BUILDING = BATCHES + """
import gc
n = 2000
call = jacobians(n)
call(1)  # the record of the cases' cost

def stop_and_look(signum, frame):
    # Whether the whole list of the batch was made before the signal was
    # seen, and where it was seen.
    made = any(type(o) is list and len(o) == n for o in gc.get_objects())
    raise Stop(made, frame.f_code.co_name)

signal.signal(signal.SIGINT, stop_and_look)
reports = []
go = threading.Event()
threading.Thread(target=lambda: (go.wait(), os.kill(os.getpid(), signal.SIGINT))).start()

def watch(done, total):
    reports.append((done, total))
    if done == total:  # the cases have run: the items are made next
        go.set()

try:
    with ox.batch_progress(watch):
        call(1)
except Stop as stopped:
    print(*stopped.args, reports[-1])
"""


def test_a_signal_stops_the_building_of_a_long_list():
    # On one thread the list of results is made after the cases, with the
    # lock held: it pauses for the signal's thread and stops there, the list
    # never finished.
    out = subprocess.run([sys.executable, "-c", LIST_BUILDING], capture_output=True, text=True, timeout=600)
    assert out.returncode == 0, out.stderr[-3000:]
    assert out.stdout.split(None, 2) == ["False", "<lambda>", "(2000, 2000)\n"]


COPY = BATCHES + """
import threading
signal.signal(signal.SIGINT, signal.default_int_handler)
go = threading.Event()
threading.Thread(target=lambda: (go.wait(), os.kill(os.getpid(), signal.SIGINT))).start()
go.set()
try:
    # 1025 workers are refused, but only after the copy of the rows.
    {call}
except KeyboardInterrupt:
    print("stopped")
except ValueError:
    print("copied")
"""


@pytest.mark.parametrize("call", [
    # An array argument's rows: twenty million of a broadcast view.
    "ox.propagate_lagrangian_batch(rows(LEO, 20_000_000), column(60.0, 20_000_000), ox.MU_EARTH, 1025)",
    # A row-sequence argument given an array: each row read into one of its own.
    "ox.direct_to_alpha_batch(rows([0.1, 0.2, 0.3, 0.4, 0.5], 2_000_000), 1025)",
], ids=["array rows", "row sequence"])
def test_a_signal_stops_the_copy_of_a_large_argument(call):
    # Millions of rows read with the lock held: the read pauses, a thread
    # sends the signal, and the call raises it, not the error that would
    # follow the read.
    out = subprocess.run([sys.executable, "-c", COPY.format(call=call)], capture_output=True, text=True,
                         timeout=600)
    assert out.returncode == 0 and out.stdout == "stopped\n", out.stderr[-3000:]


def test_batches_of_other_threads_run_to_their_end():
    # Signal handlers run on the main thread only: a batch another thread
    # runs is not stopped, and the main thread's interrupt reaches it alone.
    # The signal goes when the batch has reported rows, and not all of them.
    code = BATCHES + textwrap.dedent("""
        import time
        n = 400
        while True:
            call = mima2(n)
            expected = call(1)
            signal.signal(signal.SIGINT, signal.default_int_handler)
            got, running = [], threading.Event()

            def run():
                def watch(done, total):
                    if done < total:
                        running.set()
                with ox.batch_progress(watch):
                    got.append(call(0))
                running.set()

            worker = threading.Thread(target=run)
            worker.start()
            running.wait()
            if got:  # ended before its first report: longer
                worker.join()
                n *= 4
                continue
            try:
                os.kill(os.getpid(), signal.SIGINT)
            except KeyboardInterrupt:
                pass
            worker.join()
            assert same(got[0], expected)
            print("ok")
            break
    """)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=600)
    assert out.returncode == 0 and out.stdout.strip() == "ok", out.stderr[-3000:]


# --- Progress ------------------------------------------------------------


def mima2_call(n):
    states, dv = np.tile(LEO, (n, 1)), np.tile([10.0, 20.0, 0.0], (n, 1))
    return lambda w: ox.mima2_batch(states, dv, dv, np.full(n, 3000.0), 0.5, 30000.0, ox.MU_EARTH, w)


def same(a, b):
    if isinstance(a, tuple):
        return all(same(x, y) for x, y in zip(a, b))
    return np.array_equal(np.asarray(a), np.asarray(b))


def check_reports(calls, total, batches=1):
    """Counts that only grow within a batch, below the total until the one
    final call of each batch."""
    ends = [i for i, call in enumerate(calls) if call == (total, total)]
    assert len(ends) == batches and ends[-1] == len(calls) - 1, calls
    for i, (done, n) in enumerate(calls):
        assert n == total and 0 <= done <= total
        if i not in ends:
            assert done < total
            assert i + 1 in ends or calls[i + 1][0] >= done


SMALL = [
    ("propagate_lagrangian_batch", lambda n, w: ox.propagate_lagrangian_batch(
        np.tile(LEO, (n, 1)), np.linspace(0.0, 1e4, n), ox.MU_EARTH, w)),
    # a list of floats built two cases at a time: counted in cases
    ("mean_to_eccentric_anomaly_batch", lambda n, w: ox.mean_to_eccentric_anomaly_batch(
        list(np.linspace(0.0, 3.0, n)), 0.3, w)),
    ("lambert_scan", lambda n, w: ox.lambert_scan(
        np.tile([1.0, 0.0, 0.0], (n, 1)), np.tile([0.0, 1.2, 0.1], (n, 1)), np.linspace(1.0, 3.0, n), 1.0,
        workers=w)),
    ("Planet.states", lambda n, w: ox.Planet.jpl_low_precision("mars").states(np.linspace(0.0, 500.0, n), w)),
]


@pytest.mark.parametrize("workers", [0, 1, 3])
@pytest.mark.parametrize("n", [0, 1, 7, 5001])
@pytest.mark.parametrize("name, call", SMALL, ids=[name for name, _ in SMALL])
def test_every_batch_ends_with_one_report_and_the_same_results(name, call, n, workers):
    calls = []
    with ox.batch_progress(lambda done, total: calls.append((done, total))):
        got = call(n, workers)
    assert same(got, call(n, workers))
    check_reports(calls, n)


@pytest.mark.parametrize("workers", [0, 1, 2])
def test_long_batches_report_as_they_go(workers):
    call = mima2_call(150)
    calls = []
    with ox.batch_progress(lambda done, total: calls.append((done, total))):
        got = call(workers)
    assert same(got, call(1))
    check_reports(calls, 150)
    calls.clear()
    with ox.batch_progress(lambda done, total: calls.append((done, total))):
        call(workers)
        call(workers)
    check_reports(calls, 150, batches=2)


class Refused(Exception):
    pass


def refuse(done, total):
    raise Refused(done, total)


@pytest.mark.parametrize("workers", [0, 1, 2])
@pytest.mark.parametrize("n", [1, 40, 2000])
def test_a_callback_that_raises_stops_the_batch(n, workers):
    call = mima2_call(n)
    with pytest.raises(Refused) as info:
        with ox.batch_progress(refuse):
            call(workers)
    done, total = info.value.args
    assert total == n and done <= n
    # The batch's pool answers right at once, and the callback is gone.
    assert same(mima2_call(20)(workers), mima2_call(20)(1))


def test_a_stopped_batch_leaks_nothing():
    means = [0.3] * 200_000
    value = means[0]
    before = sys.getrefcount(means), sys.getrefcount(value)
    for workers in (0, 1, 2):
        with pytest.raises(Refused), ox.batch_progress(refuse):
            ox.mean_to_eccentric_anomaly_batch(means, 0.9, workers)
    assert (sys.getrefcount(means), sys.getrefcount(value)) == before


def test_a_failing_case_still_wins_unless_the_callback_raises():
    states = np.tile(LEO, (5, 1))
    states[3] = 0.0
    calls = []
    with ox.batch_progress(lambda done, total: calls.append((done, total))):
        with pytest.raises(ox.SingularGeometryError):
            ox.propagate_lagrangian_batch(states, np.ones(5), ox.MU_EARTH)
    assert calls == [(5, 5)]
    with ox.batch_progress(refuse), pytest.raises(Refused):
        ox.propagate_lagrangian_batch(states, np.ones(5), ox.MU_EARTH)


def test_progress_is_per_thread_and_nests():
    outer, inner, others = [], [], {}
    barrier = threading.Barrier(3)

    def run(n):
        seen = others.setdefault(n, [])
        with ox.batch_progress(lambda done, total: seen.append((done, total))):
            barrier.wait()
            for _ in range(20):
                ox.propagate_lagrangian_batch(np.tile(LEO, (n, 1)), np.ones(n), ox.MU_EARTH, 0)

    threads = [threading.Thread(target=run, args=(n,)) for n in (301, 302)]
    with ox.batch_progress(lambda done, total: outer.append((done, total))):
        for t in threads:
            t.start()
        barrier.wait()
        ox.propagate_lagrangian_batch(np.tile(LEO, (303, 1)), np.ones(303), ox.MU_EARTH, 0)
        with ox.batch_progress(lambda done, total: inner.append((done, total))):
            ox.propagate_lagrangian_batch(np.tile(LEO, (304, 1)), np.ones(304), ox.MU_EARTH, 0)
        with ox.batch_progress(None):
            ox.propagate_lagrangian_batch(np.tile(LEO, (305, 1)), np.ones(305), ox.MU_EARTH, 0)
        for t in threads:
            t.join()
    assert outer == [(303, 303)] and inner == [(304, 304)]
    assert others == {301: [(301, 301)] * 20, 302: [(302, 302)] * 20}
    assert _orvex_native._batch_progress(None) is None  # nothing left installed


def test_batches_started_by_the_callback_run_and_report_nothing():
    calls = []

    def callback(done, total):
        calls.append((done, total))
        # Inline, on this thread: the pool is this batch's.
        assert ox.norm_batch(np.ones((3000, 3)), 0)[-1] == ox.norm([1.0, 1.0, 1.0])

    with ox.batch_progress(callback):
        mima2_call(200)(0)
    check_reports(calls, 200)


@pytest.mark.parametrize("bad", [1, "f"])
def test_callback_must_be_callable(bad):
    with pytest.raises(TypeError):
        ox.batch_progress(bad)


def test_tqdm_adapter():
    tqdm = pytest.importorskip("tqdm")
    out = io.StringIO()
    with ox.tqdm_progress(file=out, desc="rows", mininterval=0) as bar:
        assert isinstance(bar, tqdm.tqdm)
        mima2_call(150)(0)
        ox.propagate_lagrangian_batch(np.tile(LEO, (50, 1)), np.ones(50), ox.MU_EARTH)
        with pytest.raises(Refused):
            with ox.batch_progress(refuse):
                ox.propagate_lagrangian_batch(np.tile(LEO, (7, 1)), np.ones(7), ox.MU_EARTH)
        assert (bar.n, bar.total) == (200, 200)
    assert bar.disable or bar.n == 200  # closed
    assert "200/200" in out.getvalue() and "rows" in out.getvalue()
