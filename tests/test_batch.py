"""The batch rule and the worker pools, seen through real batch functions."""

import glob
import math
import os
import subprocess
import sys

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output

LIMIT = "invalid workers: must not exceed 1024"


def thread_names():
    names = []
    for path in glob.glob("/proc/self/task/*/comm"):
        try:
            with open(path) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


@pytest.mark.parametrize(
    "call",
    [
        lambda w: ox.norm_batch(np.empty((0, 3)), workers=w),
        lambda w: ox.stumpff_c_batch([], workers=w),
        lambda w: ox.stumpff_s_batch([1.0], w),
        lambda w: ox.dot_batch(np.ones((1, 3)), np.ones((1, 3)), w),
    ],
)
def test_workers_limit_comes_first(call):
    for bad in (1025, 5000, 2**64 - 1):
        with pytest.raises(ValueError) as info:
            call(bad)
        assert info.value.args == (LIMIT,)
    call(1024)


@pytest.mark.parametrize(
    "workers, exc",
    [(-1, OverflowError), (2**64, OverflowError), (None, TypeError), (2.0, TypeError), ("1", TypeError)],
)
def test_workers_conversion_errors(workers, exc):
    with pytest.raises(exc) as info:
        ox.stumpff_c_batch([1.0, 2.0], workers=workers)
    assert info.value.__notes__ == ["while processing 'workers'"]


def test_workers_accepts_bool_and_numpy_integers():
    expected = ox.stumpff_c_batch([0.1, 0.2, 0.3], 1)
    assert ox.stumpff_c_batch([0.1, 0.2, 0.3], workers=True) == expected
    assert ox.stumpff_c_batch([0.1, 0.2, 0.3], workers=np.int64(3)) == expected
    assert ox.stumpff_c_batch([0.1, 0.2, 0.3], workers=np.uint8(2)) == expected


@pytest.mark.parametrize("workers", [0, 1, 2, 7, 16])
def test_results_do_not_depend_on_workers(workers):
    rng = np.random.default_rng(5)
    vectors = rng.normal(size=(10_001, 3)) * 10.0 ** rng.integers(-5, 5, size=(10_001, 1))
    values = list(rng.uniform(-50, 50, size=5_003))
    ref_norm = ox.norm_batch(vectors, workers=1)
    ref_c = ox.stumpff_c_batch(values, workers=1)
    got = ox.norm_batch(vectors, workers=workers)
    assert got.tobytes() == ref_norm.tobytes()
    assert ox.stumpff_c_batch(values, workers=workers) == ref_c
    # and equal to the scalar form, bit for bit
    assert [ox.norm(list(v)) for v in vectors[:200]] == list(ref_norm[:200])


@pytest.mark.parametrize("workers", [0, 1, 2, 16])
def test_lowest_failing_case_wins(workers):
    values = [0.1] * 1000
    values[300] = math.inf
    values[700] = -1e6  # overflows, but later
    values[900] = math.nan
    with pytest.raises(ValueError, match="^x must be finite$"):
        ox.stumpff_c_batch(values, workers=workers)
    values[300] = 0.1
    with pytest.raises(OverflowError, match="^floating-point overflow in stumpff_c$"):
        ox.stumpff_c_batch(values, workers=workers)
    vectors = np.ones((1000, 3))
    vectors[3] = 0.0
    vectors[7] = np.nan
    with pytest.raises(ox.SingularGeometryError):
        ox.normalize_batch(vectors, workers=workers)


@pytest.mark.parametrize("workers", [0, 3])
@pytest.mark.parametrize("n", [2, 5, 40, 3000])
def test_small_and_mid_batches_match_one_worker(workers, n):
    # Cheap batches run on the calling thread once their cost is known, larger
    # ones start there and are shared with the pool: neither may change a
    # result or which failing case is reported.
    rng = np.random.default_rng(n)
    values = list(rng.uniform(-50, 50, size=n))
    expected = ox.stumpff_c_batch(values, workers=1)
    for _ in range(3):
        assert ox.stumpff_c_batch(values, workers=workers) == expected
    values[-1] = math.nan
    values[n // 2] = math.inf
    with pytest.raises(ValueError, match="^x must be finite$"):
        ox.stumpff_c_batch(values, workers=workers)


def test_named_pool_threads_are_created_once():
    ox.norm_batch(np.ones((64, 3)), workers=4)
    first = sorted(n for n in thread_names() if n.startswith("orvex-batch-4-"))
    assert first == [f"orvex-batch-4-{i}" for i in range(4)]
    ox.norm_batch(np.ones((64, 3)), workers=4)
    assert sorted(n for n in thread_names() if n.startswith("orvex-batch-4-")) == first


def test_thread_names_are_cut_to_fifteen_bytes():
    ox.norm_batch(np.ones((300, 3)), workers=101)
    names = [n for n in thread_names() if n.startswith("orvex-batch-101")]
    assert len(names) == 101
    assert all(len(n) <= 15 for n in names)
    assert "orvex-batch-101" in names  # index 0..9 lose their last characters


def test_small_batches_create_no_pool():
    code = (
        "import glob, numpy as np, _orvex_native as ox\n"
        "ox.norm_batch(np.ones((1, 3)), workers=8)\n"
        "ox.norm_batch(np.ones((5, 3)), workers=1)\n"
        "names = [open(p).read().strip() for p in glob.glob('/proc/self/task/*/comm')]\n"
        "print(sum(n.startswith('orvex-batch') for n in names))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "0"


def test_default_pool_follows_environment():
    code = (
        "import numpy as np, _orvex_native as ox, threading\n"
        "before = threading.active_count()\n"
        "import os\n"
        "ox.norm_batch(np.ones((100, 3)))\n"
        "print(len(os.listdir('/proc/self/task')))\n"
    )
    counts = {}
    for n in ("3", "5"):
        env = {**os.environ, "ORVEX_NUM_THREADS": n}
        out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, env=env)
        counts[n] = int(out.stdout.strip())
    assert counts["5"] - counts["3"] == 2


def default_pool_threads(cpus=None, env=None, fork=False):
    """The threads that a child's first workers=0 batch starts, with its
    affinity cut to `cpus` processors first (before the import, or after a
    fork of a parent that has built its own default pool)."""
    restrict = f"os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:{cpus}])\n" if cpus else ""
    if fork:
        code = (
            "import os, numpy as np, _orvex_native as ox\n"
            "ox.norm_batch(np.ones((100, 3)))\n"
            "pid = os.fork()\n"
            "if pid == 0:\n"
            + "".join("    " + line + "\n" for line in restrict.splitlines()) +
            "    before = len(os.listdir('/proc/self/task'))\n"
            "    ox.norm_batch(np.ones((100, 3)))\n"
            "    print(len(os.listdir('/proc/self/task')) - before, flush=True)\n"
            "    os._exit(0)\n"
            "os.waitpid(pid, 0)\n"
        )
    else:
        code = (
            "import os\n" + restrict + "import numpy as np, _orvex_native as ox\n"
            "before = len(os.listdir('/proc/self/task'))\n"
            "ox.norm_batch(np.ones((100, 3)))\n"
            "print(len(os.listdir('/proc/self/task')) - before)\n"
        )
    environment = {k: v for k, v in os.environ.items() if k != "ORVEX_NUM_THREADS"}
    out = subprocess.run([sys.executable, "-W", "ignore", "-c", code], capture_output=True, text=True, timeout=600,
                         env={**environment, **(env or {})})
    assert out.returncode == 0, out.stderr
    return int(out.stdout)


@pytest.mark.parametrize("fork", [False, True])
@pytest.mark.parametrize("cpus", [1, 2])
def test_default_pool_follows_the_affinity(cpus, fork):
    # The CPUs the process may use, not every online processor: under one
    # CPU a workers=0 batch starts at most one thread. A forked child counts
    # its own CPUs again.
    if len(os.sched_getaffinity(0)) < cpus:
        pytest.skip(f"fewer than {cpus} CPUs to use")
    unrestricted = default_pool_threads()
    assert default_pool_threads(cpus, fork=fork) == min(cpus, unrestricted)


@pytest.mark.parametrize("cpus", [None, 1])
def test_environment_decides_the_default_pool_under_any_affinity(cpus):
    assert default_pool_threads(cpus, {"ORVEX_NUM_THREADS": "3"}) == 3


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


V2_MOUNT = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n"
V1_MOUNT = "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
V1_GROUP = "4:cpu,cpuacct:/batch/job\n3:memory:/other\n"


def v1_files(quota, period="100000", directory="sys/fs/cgroup/cpu,cpuacct/batch/job"):
    return {f"{directory}/cpu.cfs_quota_us": quota + "\n", f"{directory}/cpu.cfs_period_us": period + "\n"}


@pytest.mark.build_tree
@pytest.mark.parametrize("files, expected", [
    # cgroup v2: the group's own cpu.max, rounded up.
    ({"proc/self/cgroup": "0::/app.slice/job\n", "proc/self/mountinfo": V2_MOUNT,
      "sys/fs/cgroup/app.slice/job/cpu.max": "150000 100000\n"}, 2),
    ({"proc/self/cgroup": "0::/app.slice/job\n", "proc/self/mountinfo": V2_MOUNT,
      "sys/fs/cgroup/app.slice/job/cpu.max": "100000 100000\n"}, 1),
    ({"proc/self/cgroup": "0::/app.slice/job\n", "proc/self/mountinfo": V2_MOUNT,
      "sys/fs/cgroup/app.slice/job/cpu.max": "5000 100000\n"}, 1),
    # None set, a parent's smaller quota, a group at the namespace's root.
    ({"proc/self/cgroup": "0::/app.slice/job\n", "proc/self/mountinfo": V2_MOUNT,
      "sys/fs/cgroup/app.slice/job/cpu.max": "max 100000\n"}, 0),
    ({"proc/self/cgroup": "0::/app.slice/job\n", "proc/self/mountinfo": V2_MOUNT,
      "sys/fs/cgroup/app.slice/job/cpu.max": "800000 100000\n",
      "sys/fs/cgroup/app.slice/cpu.max": "300000 100000\n"}, 3),
    ({"proc/self/cgroup": "0::/\n", "proc/self/mountinfo": V2_MOUNT, "sys/fs/cgroup/cpu.max": "400000 100000\n"}, 4),
    # cgroup v1: quota and period, -1 for none; the cpu hierarchy only.
    ({"proc/self/cgroup": V1_GROUP, "proc/self/mountinfo": V1_MOUNT, **v1_files("250000")}, 3),
    ({"proc/self/cgroup": V1_GROUP, "proc/self/mountinfo": V1_MOUNT, **v1_files("-1")}, 0),
    ({"proc/self/cgroup": "3:memory:/batch/job\n", "proc/self/mountinfo": V1_MOUNT, **v1_files("250000")}, 0),
    # A container's view: the mount's root is the group itself.
    ({"proc/self/cgroup": V1_GROUP,
      "proc/self/mountinfo": "33 32 0:30 /batch/job /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpuacct,cpu\n",
      **v1_files("50000", directory="sys/fs/cgroup/cpu")}, 1),
    # Both hierarchies: the smaller; a mount point with an escaped space.
    ({"proc/self/cgroup": V1_GROUP + "0::/app\n", "proc/self/mountinfo": V1_MOUNT + V2_MOUNT,
      **v1_files("700000"), "sys/fs/cgroup/app/cpu.max": "200000 100000\n"}, 2),
    ({"proc/self/cgroup": "0::/app\n", "proc/self/mountinfo": V2_MOUNT.replace("/sys/fs/cgroup", "/my\\040groups"),
      "my groups/app/cpu.max": "200000 50000\n"}, 4),
    # Unreadable or malformed: no quota.
    ({"proc/self/cgroup": "0::/app\n", "proc/self/mountinfo": V2_MOUNT, "sys/fs/cgroup/app/cpu.max": "-5 100000\n"}, 0),
    ({"proc/self/cgroup": "0::/app\n", "proc/self/mountinfo": V2_MOUNT, "sys/fs/cgroup/app/cpu.max": "12x 100\n"}, 0),
    ({"proc/self/cgroup": "garbage\n", "proc/self/mountinfo": "garbage - \n"}, 0),
    ({}, 0),
])
def test_cpu_quota_of_the_control_groups(tmp_path, files, expected):
    write_tree(tmp_path, files)
    assert check_output("cpu_quota", tmp_path) == [str(expected)]


def test_concurrent_python_threads_share_pools():
    import threading

    rng = np.random.default_rng(1)
    vectors = rng.normal(size=(20_000, 3))
    expected = ox.norm_batch(vectors, workers=1).tobytes()
    failures = []

    def run(w):
        for _ in range(20):
            if ox.norm_batch(vectors, workers=w).tobytes() != expected:
                failures.append(w)

    threads = [threading.Thread(target=run, args=(w,)) for w in (0, 3, 3, 0, 5)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


@pytest.mark.parametrize("workers", [0, 1, 3, 8])
def test_large_views_are_read_exactly(workers):
    # Large inputs are copied on the pool; every layout must still give the rows NumPy shows.
    rng = np.random.default_rng(11)
    base = rng.normal(size=(3, 400_000))
    views = {
        "transposed": base.T,
        "reversed": np.ascontiguousarray(base.T)[::-1],
        "strided": np.ascontiguousarray(np.repeat(base.T, 2, axis=0))[::2],
    }
    for name, view in views.items():
        expected = ox.norm_batch(np.ascontiguousarray(view), workers=1)
        assert ox.norm_batch(view, workers=workers).tobytes() == expected.tobytes(), name
    scale = np.array([1e4, 1e4, 1e4, 10.0, 10.0, 10.0])[:, None]
    states = (rng.normal(size=(6, 200_000)) * scale).T + np.array([7e6, 0, 0, 0, 7.5e3, 0])
    times = np.linspace(0.0, 5e3, 400_000)[::2]
    expected = ox.propagate_lagrangian_batch(np.ascontiguousarray(states), np.ascontiguousarray(times),
                                             ox.MU_EARTH, workers=1)
    got = ox.propagate_lagrangian_batch(states, times, ox.MU_EARTH, workers=workers)
    assert got.tobytes() == expected.tobytes()


def test_pools_work_in_a_forked_child():
    code = (
        "import os, sys, numpy as np, _orvex_native as ox\n"
        "a = np.ones((1000, 3))\n"
        "expected = ox.norm_batch(a, workers=3).tobytes(); ox.norm_batch(a)\n"
        "pid = os.fork()\n"
        "if pid == 0:\n"
        "    ok = ox.norm_batch(a, workers=3).tobytes() == ox.norm_batch(a).tobytes() == expected\n"
        "    os._exit(0 if ok else 1)\n"
        "_, status = os.waitpid(pid, 0)\n"
        "print(os.waitstatus_to_exitcode(status))\n"
    )
    out = subprocess.run([sys.executable, "-W", "ignore", "-c", code], capture_output=True, text=True,
                         check=True, timeout=600)
    assert out.stdout.strip() == "0"


def run_pool_program(name):
    """Runs tests/cpp/<name>.cpp with a default pool of 4 and returns its output lines."""
    return check_output(name, timeout=600, env={**os.environ, "ORVEX_NUM_THREADS": "4"})


@pytest.mark.build_tree
def test_nested_batches_run_inline():
    counts = (0, 1, 2, 4)
    assert run_pool_program("nested_batch") == [f"{a} {b} ok" for a in counts for b in counts]


@pytest.mark.build_tree
def test_pool_threads_beyond_the_bound_are_refused_while_every_pool_is_busy():
    assert run_pool_program("pool_limit") == [
        "invalid workers: could not create the worker pool: the process-wide limit of 4096 pool threads is reached",
        "ok",
        "ok",
    ]


@pytest.mark.build_tree
def test_batch_storage_refuses_sizes_whose_round_up_wraps():
    # The largest size that does not wrap reaches the allocator, which must
    # fail it: under AddressSanitizer too, by returning null.
    asan = os.environ.get("ASAN_OPTIONS", "") + ":allocator_may_return_null=1"
    lines = check_output("batch_storage", timeout=600, env={**os.environ, "ASAN_OPTIONS": asan})
    assert lines == ["bad_alloc", "bad_alloc", "bad_alloc", "aligned"]


def run_python(code, env=None, timeout=600):
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=timeout,
                         env={**os.environ, **(env or {})})
    assert out.returncode == 0, out.stderr
    return out.stdout


def test_pool_threads_are_bounded():
    # Every workers value keeps its pool, but all pools together stay under
    # the cap: idle pools are retired, least recently used first.
    code = (
        "import glob, os, threading, numpy as np, _orvex_native as ox\n"
        "a = np.ones((2, 3))\n"
        "expected = ox.norm_batch(a, workers=1).tolist()\n"
        "def threes():\n"
        "    return sorted(p for p in glob.glob('/proc/self/task/*/comm') if open(p).read().startswith('orvex-batch-3-'))\n"
        "ox.norm_batch(a, workers=3)\n"
        "first = threes()\n"
        "for w in range(4, 201, 2):\n"
        "    assert ox.norm_batch(a, workers=w).tolist() == expected\n"
        "    assert ox.norm_batch(a, workers=3).tolist() == expected\n"
        "print(len(os.listdir('/proc/self/task')), threes() == first and len(first) == 3)\n"
        "t = threading.Thread(target=lambda: None); t.start(); t.join()\n"
        "print(ox.norm_batch(a, workers=1024).tolist() == expected)\n"
    )
    lines = run_python(code).split()
    assert 4096 - 200 <= int(lines[0]) <= 4096 + 2
    assert lines[1:] == ["True", "True"]


def under_address_sanitizer():
    return "libasan" in os.environ.get("LD_PRELOAD", "")


@pytest.mark.skipif(under_address_sanitizer(), reason="the sanitizer reserves the whole address space")
@pytest.mark.parametrize("workers, env", [(1024, {}), (0, {"ORVEX_NUM_THREADS": "1024"})])
def test_pool_that_cannot_start_every_thread(workers, env):
    # With the address space limited, thread stacks run out part way through
    # the pool: the started threads are joined and the creation error raised,
    # for the default pool too; afterwards threads start as before.
    code = (
        "import os, re, resource, threading, numpy as np, _orvex_native as ox\n"
        "before = len(os.listdir('/proc/self/task'))\n"
        "size = int(re.search(r'VmSize:\\s+(\\d+)', open('/proc/self/status').read()).group(1)) * 1024\n"
        "resource.setrlimit(resource.RLIMIT_AS, (size + (256 << 20), resource.RLIM_INFINITY))\n"
        "for _ in range(2):\n"
        "    try:\n"
        f"        ox.norm_batch(np.ones((4, 3)), workers={workers})\n"
        "        print('built')\n"
        "    except ValueError as e:\n"
        "        print(e)\n"
        "    print(len(os.listdir('/proc/self/task')) - before)\n"
        "t = threading.Thread(target=lambda: None); t.start(); t.join()\n"
        "print(ox.norm_batch(np.ones((4, 3)), workers=3).tolist() == ox.norm_batch(np.ones((4, 3)), workers=1).tolist())\n"
    )
    lines = run_python(code, env).splitlines()
    assert lines[0] == "invalid workers: could not create the worker pool: Resource temporarily unavailable"
    assert lines[1:4] == ["0", lines[0], "0"]
    assert lines[4] == "True"


def test_default_pool_size_reaches_the_limit():
    code = "import os, numpy as np, _orvex_native as ox\nox.norm_batch(np.ones((100, 3)))\nprint(len(os.listdir('/proc/self/task')))\n"
    assert int(run_python(code, {"ORVEX_NUM_THREADS": "1024"})) >= 1024


@pytest.mark.parametrize("value, shown", [
    ("abc", "'abc'"), ("0", "'0'"), ("5000", "'5000'"), ("-1", "'-1'"), ("", "''"), (" 4", "' 4'"), ("4.0", "'4.0'"),
    ("99999999999999999999", "'99999999999999999999'"), ("\u00e9", "'\\xc3\\xa9'"), ("7" * 50, "'" + "7" * 40 + "...'"),
])
def test_a_bad_thread_count_in_the_environment_is_refused(value, shown):
    # The first batch that would build the default pool raises, naming the
    # variable and its text, and builds no threads; every other pool works,
    # and so does the default pool once the variable is right.
    code = (
        "import os, numpy as np, _orvex_native as ox\n"
        "rows = np.ones((100, 3))\n"
        "one = ox.norm_batch(rows, workers=1).tolist()\n"
        "before = len(os.listdir('/proc/self/task'))\n"
        "for _ in range(2):\n"
        "    try:\n"
        "        ox.norm_batch(rows)\n"
        "    except ValueError as e:\n"
        "        print(e)\n"
        "print(len(os.listdir('/proc/self/task')) - before)\n"
        "print(ox.norm_batch(rows, workers=3).tolist() == one)\n"
        "os.environ['ORVEX_NUM_THREADS'] = '2'\n"
        "print(ox.norm_batch(rows).tolist() == one)\n"
    )
    message = f"invalid ORVEX_NUM_THREADS: expected an integer from 1 to 1024, got {shown}"
    assert run_python(code, {"ORVEX_NUM_THREADS": value}).splitlines() == [message, message, "0", "True", "True"]


@pytest.mark.parametrize("workers", [0, 3])
def test_threads_submitting_large_arrays_to_one_pool(workers):
    # Large inputs may be copied on the pool while the interpreter lock is
    # held: only when the pool is idle, so no thread waits there with the lock.
    import threading

    rng = np.random.default_rng(4)
    inputs = [rng.normal(size=(250_000 + 1000 * k, 3))[::-1] for k in range(6)]
    expected = [ox.norm_batch(np.ascontiguousarray(a), workers=1).tobytes() for a in inputs]
    failures = []

    def run(k):
        for _ in range(8):
            if ox.norm_batch(inputs[k], workers=workers).tobytes() != expected[k]:
                failures.append(k)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=600)
    assert not any(t.is_alive() for t in threads)
    assert failures == []


# A thread that reads every list the garbage collector knows of, as memory
# profilers and debuggers do, while batches build their results.
SCAN_DURING_BATCHES = """
import gc, threading, numpy as np, _orvex_native as ox
rng = np.random.default_rng(1)
kind = {kind!r}
if kind == "float":
    N = 1_000_000
    m = rng.uniform(-3, 3, N)
    call = lambda: ox.mean_to_eccentric_anomaly_batch(m, 0.3, workers=4)
elif kind == "object":
    N = 200_000
    r1 = rng.uniform(-2, 2, (N, 3)); r2 = rng.uniform(-2, 2, (N, 3)); t = rng.uniform(0.5, 5, N)
    call = lambda: ox.lambert_problem_batch(r1, r2, t, 1.0, False, 0, workers=4)
else:
    leg = ox.SimsFlanaganLeg([1, 0, 0, 0, 1, 0], 1.0, [[0.1, 0.2, 0.0]] * 5, [0, 1.1, 0, -1, 0.1, 0], 0.9,
                             3.0, 0.05, 2.0, 1.0, 0.5)
    N = 100_000
    call = lambda: ox.SimsFlanaganLeg.mismatch_constraints_batch([leg] * N, workers=4)
done = False
def scan():
    while not done:
        for o in gc.get_objects():
            if type(o) is list and len(o) == N:
                o[-1]
scanner = threading.Thread(target=scan)
scanner.start()
for _ in range(5):
    result = call()
done = True
scanner.join()
print(len(result) == N)
"""


@pytest.mark.parametrize("kind", ["float", "object", "leg"])
def test_results_being_built_are_unreachable_from_other_threads(kind):
    for _ in range(2):
        assert run_python(SCAN_DURING_BATCHES.format(kind=kind)) == "True\n"


def test_an_item_that_cannot_be_made_is_made_again_after_the_batch():
    # The allocation numbered k fails once. Early ones fall while the calling
    # thread builds the result beside the pool: it stops there and finishes
    # the list after the batch, with every item exact. A later one may fall in
    # that last part: the batch then raises MemoryError. Never anything else.
    pytest.importorskip("_testcapi")
    code = (
        "import numpy as np, _testcapi, _orvex_native as ox\n"
        "rng = np.random.default_rng(2)\n"
        "m = rng.uniform(-3, 3, 1_000_000)\n"
        "r1 = rng.uniform(-2, 2, (20_000, 3)); r2 = rng.uniform(-2, 2, (20_000, 3)); t = rng.uniform(0.5, 5, 20_000)\n"
        "def floats(workers): return ox.mean_to_eccentric_anomaly_batch(m, 0.3, workers=workers)\n"
        "def problems(workers):\n"
        "    return [[s.departure_velocity for s in p.solutions]\n"
        "            for p in ox.lambert_problem_batch(r1, r2, t, 1.0, False, 1, workers=workers)]\n"
        "for batch in (floats, problems):\n"
        "    expected = batch(1)\n"
        "    outcomes = []\n"
        "    for k in (20, 50, 200, 1000, 5000, 20000, 100000):\n"
        "        _testcapi.set_nomemory(k, k + 1)\n"
        "        try:\n"
        "            outcome = 'exact' if batch(4) == expected else 'wrong'\n"
        "        except MemoryError:\n"
        "            outcome = 'MemoryError'\n"
        "        finally:\n"
        "            _testcapi.remove_mem_hooks()\n"
        "        outcomes.append(outcome)\n"
        "    print(' '.join(outcomes))\n"
    )
    for line in run_python(code).splitlines():
        outcomes = line.split()
        assert set(outcomes) <= {"exact", "MemoryError"}
        assert "exact" in outcomes[:4]


def test_floats_already_made_are_freed_once_when_one_cannot_be():
    # A float that cannot be made in the middle of a long list: those made
    # before it are freed, each once, and the list with them. A float freed
    # twice corrupts the allocator, and the allocations after it end the
    # process.
    pytest.importorskip("_testcapi")
    code = (
        "import numpy as np, _testcapi, _orvex_native as ox\n"
        "m = np.random.default_rng(2).uniform(-3, 3, 1_000_000)\n"
        "_testcapi.set_nomemory(100_000, 100_001)\n"
        "try:\n"
        "    ox.mean_to_eccentric_anomaly_batch(m, 0.3, workers=1)\n"
        "    print('answered')\n"
        "except MemoryError:\n"
        "    print('MemoryError')\n"
        "finally:\n"
        "    _testcapi.remove_mem_hooks()\n"
        "junk = [[float(i), (i, i)] for i in range(2_000_000)]\n"
        "print(len(junk))\n"
    )
    assert run_python(code).split() == ["MemoryError", "2000000"]


# Inputs of N Lambert problems, and a limit on the address space at what the
# process has plus `extra` bytes.
LAMBERT_INPUTS = (
    "N = {n}; rng = np.random.default_rng(1)\n"
    "r1 = rng.uniform(-2, 2, (N, 3)); r2 = rng.uniform(-2, 2, (N, 3)); t = rng.uniform(0.5, 5, N)\n"
)
LIMIT_ADDRESS_SPACE = (
    "vm = int(open('/proc/self/statm').read().split()[0]) * 4096\n"
    "resource.setrlimit(resource.RLIMIT_AS, (vm + {extra}, resource.RLIM_INFINITY))\n"
)


@pytest.mark.skipif(under_address_sanitizer(), reason="the sanitizer reserves the whole address space")
def test_running_out_of_memory_in_a_new_pool_raises_memory_error():
    # The pool's threads take their per-thread storage when they start: the
    # first failure of a case at the limit is a MemoryError, not the end of
    # the process; the pool works on once memory is back.
    code = (
        "import resource, numpy as np, _orvex_native as ox\n"
        + LAMBERT_INPUTS.format(n="2_000_000")
        + LIMIT_ADDRESS_SPACE.format(extra="500_000_000")
        + "try:\n"
        "    ox.lambert_problem_batch(r1, r2, t, 1.0, False, 2, workers=3)\n"
        "    print('answered')\n"
        "except MemoryError:\n"
        "    print('MemoryError')\n"
        "resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))\n"
        "def velocities(workers):\n"
        "    return [[s.departure_velocity for s in p.solutions]\n"
        "            for p in ox.lambert_problem_batch(r1[:5000], r2[:5000], t[:5000], 1.0, False, 2, workers=workers)]\n"
        "print(velocities(3) == velocities(1))\n"
    )
    for _ in range(2):
        assert run_python(code).split() == ["MemoryError", "True"]


def run_pythons(codes, timeout=600):
    """Runs each code in its own interpreter, all at once: (exit status, output, errors) of each."""
    procs = [subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
             for code in codes]
    results = []
    for p in procs:
        out, err = p.communicate(timeout=timeout)
        results.append((p.returncode, out, err))
    return results


# Runs `call` as the first use of the module on a fresh Python thread (after
# `fill`, in that thread) and prints how it ended: "answered" or
# "MemoryError". The thread keeps nothing it does not need: at the limit
# even a traceback may not be printable.
FIRST_CALL_ON_A_THREAD = """
import resource, threading, numpy as np, _orvex_native as ox
{setup}
outcome = []
def run():
{fill}
    try:
        {call}
        outcome.append("answered")
    except MemoryError:
        outcome.append("MemoryError")
{release}
thread = threading.Thread(target=run)
thread.start(); thread.join()
print(*outcome)
"""


def first_calls_on_a_thread(setups, call, fills=None, release=""):
    """The outcome of each setup (with its fill) run as FIRST_CALL_ON_A_THREAD; every process must end well."""
    fills = fills or [""] * len(setups)
    codes = [FIRST_CALL_ON_A_THREAD.format(setup=setup, fill=fill, call=call, release=release)
             for setup, fill in zip(setups, fills)]
    outcomes = []
    for code, (status, out, err) in zip(codes, run_pythons(codes)):
        assert status == 0 and out.split() in (["MemoryError"], ["answered"]), (code, status, err)
        outcomes.append(out.strip())
    return outcomes


@pytest.mark.skipif(under_address_sanitizer(), reason="the sanitizer reserves the whole address space")
def test_running_out_of_memory_on_the_calling_thread_raises_memory_error():
    # A batch at workers=1 runs on the calling thread, a Python thread that
    # has never entered the module: at every limit its failure is a
    # MemoryError, never the end of the process for want of the storage a
    # C++ exception needs on that thread.
    extras = [10, 40, 70, 100, 128, 160, 400]
    setups = [LAMBERT_INPUTS.format(n="400_000") + LIMIT_ADDRESS_SPACE.format(extra=f"{extra}_000_000")
              for extra in extras]
    outcomes = first_calls_on_a_thread(setups, "ox.lambert_problem_batch(r1, r2, t, 1.0, False, 2, workers=1)")
    assert outcomes[:2] == ["MemoryError"] * 2
    assert outcomes[-1] == "answered"


@pytest.mark.skipif(under_address_sanitizer(), reason="the sanitizer reserves the whole address space")
def test_first_scalar_call_of_a_thread_with_memory_out():
    # The thread takes all the address space the limit leaves, down to the
    # smallest blocks, gives `spare` bytes back and only then calls into the
    # module: with nothing at all left, the call raises MemoryError before it
    # would need the storage to throw.
    spares = [0, 64, 512, 4096, 1 << 16, 1 << 20, 1 << 23]
    setup = LIMIT_ADDRESS_SPACE.format(extra=64 << 20) + "hold = [None] * 100_000"
    fill = (
        "    i = 0\n"
        "    for size in (1 << 20, 1 << 16, 1 << 12, 1 << 9, 64):\n"
        "        while True:\n"
        "            try:\n"
        "                hold[i] = bytearray(size)\n"
        "            except MemoryError:\n"
        "                break\n"
        "            i += 1\n"
        "    freed = 0\n"
        "    while freed < {spare} and i > 0:\n"
        "        i -= 1\n"
        "        freed += len(hold[i])\n"
        "        hold[i] = None"
    )
    outcomes = first_calls_on_a_thread(
        [setup] * len(spares), "ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], 200.0, 1.0, False, 30)",
        fills=[fill.format(spare=spare) for spare in spares], release="    hold.clear()")
    assert outcomes[0] == "MemoryError"
    assert outcomes[-1] == "answered"
