"""orvex_native: numerical astrodynamics with a C++ core.

Everything lives in the compiled module ``_orvex_native``; this package
re-exports it, and adds the context managers that report the progress of its
batches.
"""

__version__ = "0.1.0"

import _orvex_native
from _orvex_native import *  # noqa: F401,F403

TYPE_CHECKING = False
if TYPE_CHECKING:
    from collections.abc import Callable
    from contextlib import AbstractContextManager
    from types import TracebackType
    from typing import Any

from _orvex_native import Trajectory  # noqa: F401  (the propagations' result with `t_eval`)
from _orvex_native import Events  # noqa: F401  (one event's crossings, in a Trajectory given `events`)

__all__ = [*_orvex_native.__all__, "batch_progress", "tqdm_progress", "Trajectory", "Events"]


class _ProgressScope:
    """Installs a progress callback for the calling thread while in a ``with`` block."""

    def __init__(self, callback: "Callable[[int, int], object] | None") -> None:
        if callback is not None and not callable(callback):
            raise TypeError(f"the progress callback must be callable or None, not {type(callback).__name__!r}")
        self._callback = callback
        self._before: list[Callable[[int, int], object] | None] = []

    def __enter__(self) -> None:
        self._before.append(_orvex_native._batch_progress(self._callback))

    def __exit__(self, kind: "type[BaseException] | None", value: "BaseException | None",
                 traceback: "TracebackType | None") -> None:
        _orvex_native._batch_progress(self._before.pop())


def batch_progress(callback: "Callable[[int, int], object] | None") -> "AbstractContextManager[None]":
    """Report the progress of the batches that the calling thread runs.

    Within the ``with`` block, every batch function that this thread calls
    (every ``_batch`` function, ``lambert_scan``, ``Planet.states`` and the
    other forms that take ``workers``) calls ``callback(done, total)`` as its
    rows complete: ``total`` is the batch's number of rows and ``done`` how
    many have completed. Calls come on the calling thread, with the
    interpreter lock held, at most about every 0.1 s while the batch runs,
    with ``done < total`` never decreasing, and once when the batch has
    computed every row, with ``done == total``.

    Parameters
    ----------
    callback : callable or None
        Called as ``callback(done, total)`` with two ints; what it returns is
        ignored. None reports to nothing within the block (silencing an
        outer one).

    Returns
    -------
    contextlib.AbstractContextManager
        A context manager: the callback is this thread's while the block
        runs; the one before (if any) is restored when it ends.

    Raises
    ------
    TypeError
        If `callback` is neither callable nor None.

    Notes
    -----
    The callback is per thread: batches that other threads run at the same
    time do not report to it, nor do batches started inside a batch's rows
    or from inside the callback itself. Blocks nest; the innermost wins.

    An exception raised by the callback stops the batch as Ctrl-C does: the
    rows not started are skipped, those under way finish, their results are
    discarded, and the batch raises the callback's exception. A batch that
    raises (from a failing row, from Ctrl-C or from the callback) makes no
    final call.

    A batch shorter than about 0.1 s makes only the final call. Outside
    such a block, batches cost what they cost before.

    Examples
    --------
    >>> import numpy as np
    >>> import orvex_native as ox
    >>> seen = []
    >>> states = np.tile([7.0e6, 0.0, 0.0, 0.0, 7546.0, 0.0], (1000, 1))
    >>> with ox.batch_progress(lambda done, total: seen.append((done, total))):
    ...     final = ox.propagate_lagrangian_batch(states, np.full(1000, 60.0), ox.MU_EARTH)
    >>> seen[-1]
    (1000, 1000)
    """
    return _ProgressScope(callback)


class _TqdmScope:
    """One tqdm bar for every batch that the calling thread runs within a ``with`` block."""

    def __init__(self, tqdm_kwargs: "dict[str, Any]") -> None:
        from tqdm.auto import tqdm

        tqdm_kwargs.setdefault("unit", "row")
        self._bar = tqdm(total=0, **tqdm_kwargs)
        self._finished = 0  # the rows of the batches that have ended
        self._batch: tuple[int, int] | None = None  # (done, total) of the batch under way
        self._scope = _ProgressScope(self._report)

    def _report(self, done: int, total: int) -> None:
        under_way = self._batch
        if under_way is None or total != under_way[1] or done < under_way[0]:
            # A new batch (or one after a batch that raised, which made no
            # final call): its rows join the bar's total.
            if under_way is not None:
                self._finished += under_way[0]
                self._bar.total -= under_way[1] - under_way[0]
            self._bar.total += total
        self._bar.update(self._finished + done - self._bar.n)
        if done == total:
            self._finished += total
            self._batch = None
        else:
            self._batch = (done, total)

    def __enter__(self) -> "Any":
        self._scope.__enter__()
        return self._bar

    def __exit__(self, kind: "type[BaseException] | None", value: "BaseException | None",
                 traceback: "TracebackType | None") -> None:
        self._scope.__exit__(kind, value, traceback)
        self._bar.close()


def tqdm_progress(**tqdm_kwargs: "Any") -> "AbstractContextManager[Any]":
    """Show the progress of the batches that the calling thread runs on a tqdm bar.

    A ready adapter of `batch_progress` for tqdm: within the ``with`` block,
    the rows of every batch that this thread runs advance one bar, whose
    total grows by each batch's rows as the batch starts reporting.

    Parameters
    ----------
    **tqdm_kwargs
        Passed to ``tqdm.auto.tqdm`` (``desc``, ``leave``, ``file``,
        ``disable``, ...); ``unit`` is "row" unless given.

    Returns
    -------
    contextlib.AbstractContextManager
        A context manager whose ``as`` target is the bar; the bar is closed
        when the block ends.

    Raises
    ------
    ImportError
        If tqdm is not installed (``pip install tqdm``).

    Notes
    -----
    As for `batch_progress`: per thread, updated at most about every 0.1 s
    and at the end of each batch, on the calling thread. ``tqdm.auto`` picks
    the notebook bar in Jupyter and the text bar elsewhere.

    Examples
    --------
    >>> import numpy as np
    >>> import orvex_native as ox
    >>> states = np.tile([7.0e6, 0.0, 0.0, 0.0, 7546.0, 0.0], (1000, 1))
    >>> with ox.tqdm_progress(desc="propagating") as bar:
    ...     final = ox.propagate_lagrangian_batch(states, np.full(1000, 60.0), ox.MU_EARTH)
    >>> bar.n
    1000
    """
    return _TqdmScope(tqdm_kwargs)
