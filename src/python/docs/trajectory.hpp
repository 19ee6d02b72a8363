// The docstrings of the `Trajectory` result and the texts that every
// numerical propagation adds for its `t_eval` option (src/python/trajectory.cpp).
#pragma once

namespace orvex::py::doc {

// A type docstring, so it has no signature line, and its Parameters section describes the
// constructor argument of the named tuple. The five fields read in the order t, states, stms,
// events, final, which the unpacking example relies on.
inline constexpr const char* trajectory = R"doc(A propagation's states at requested times, and its final result.

Returned by the numerical propagation functions (``propagate_cr3bp``,
``propagate_kepler_dynamics``, ``propagate_bcp``, their ``_with_stm`` forms,
the ``propagate_zoh_*`` and ``propagate_pontryagin_*`` functions, and every
``_batch`` form) when they are given ``t_eval``. A named tuple: the fields
read by name or by unpacking, ``t, states, stms, events, final = result``.

The states come from the same single integration that gives ``final``: at
each requested time inside a step, from the integrator's own interpolant
over that step (the Taylor step's polynomial, DOP853's seventh-order dense
output); at the initial time, the initial state; at a step's end (the final
time included), the integrated state itself, bit for bit.

Parameters
----------
iterable : sequence
    The five fields in order, as for any named tuple made in C; the
    propagations make it, callers rarely need to.)doc";

// One-line field docstrings, one per tuple field. K is the number of requested times, N the
// batch's cases and n the state length, the same letters the t_eval texts below use.
inline constexpr const char* trajectory_t =
    "The requested times, float64: (K,), or a batch's (N, K) when given per case.";
inline constexpr const char* trajectory_states =
    "The state at each time, float64: (K, n), a batch's (N, K, n).";
inline constexpr const char* trajectory_stms =
    "The transition matrix at each time (_with_stm forms): (K, 6, 6), (N, K, 6, 6); else None.";
inline constexpr const char* trajectory_events =
    "With events: one Events per given event (a batch: one list per case, None if refused); else None.";
inline constexpr const char* trajectory_final =
    "The call's result without t_eval: the final state (and matrix), a batch's arrays.";

// Pieces composed into the propagation docstrings rather than docstrings themselves. They are
// declared as arrays rather than pointers, so their size is part of the type. Each opens at the
// indentation of the section it joins; this one sits under Parameters. Worked rule: a forward run
// from 0 to 10 accepts [0, 5, 10] and refuses [5, 5]. A backward run from 10 to 0 needs [10, 5,
// 0]. A run from 3 to 3 accepts only [3].
inline constexpr char t_eval_parameter[] = R"doc(t_eval : array_like of float, shape (K,), optional
    Keyword-only. Times at which to return the state, from the same single
    integration: at least one, inside the closed interval from the initial
    to the final time, strictly increasing (decreasing for a backward
    run); for a zero-length interval exactly the initial time. Given, the
    call returns a ``Trajectory``.)doc";

// Batch form: a (K,) row applies to every case, while an (N, K) array gives case i its own row i.
inline constexpr char batch_t_eval_parameter[] = R"doc(t_eval : array_like of float, shape (K,) or (N, K), optional
    Keyword-only. Times at which to return each case's state: one row for
    every case, or one row per case, each by the scalar form's rules for
    its own interval (a row it refuses is that case's error). Given, the
    call returns a ``Trajectory`` of arrays (N, K, ...).)doc";

inline constexpr char t_eval_returns[] = R"doc(Trajectory, when ``t_eval`` is given
    ``t`` the times, ``states`` the state at each (``stms`` the matrix, for
    the ``_with_stm`` forms; else None), ``events`` None, and ``final`` the
    result above, bit for bit what the call returns without ``t_eval``.)doc";

// Starts with the exception name because it is inserted as an entry of a Raises section. Its
// quoted texts must match the binding's messages.
inline constexpr char t_eval_raises[] = R"doc(ValueError
    If ``t_eval`` is empty, leaves the interval, is not strictly monotone in
    the direction of the run, or holds a time that is not finite ("invalid
    evaluation_times: ...", "evaluation_time must be finite").)doc";

inline constexpr char t_eval_notes[] = R"doc(With ``t_eval`` the integration is the same, step for step: the states at
the requested times come from each step's interpolant, accurate to the
integration's own tolerance, and the final result keeps its bits. Sampling
an orbit this way costs about one propagation, not one per sample.)doc";

}  // namespace orvex::py::doc

