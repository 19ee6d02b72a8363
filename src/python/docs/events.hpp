// The texts of the `events=` option of the numerical propagations, each a
// self-contained paragraph added to every docstring that takes the option.
#pragma once

#include "join.hpp"
#include "trajectory.hpp"

namespace orvex::py::doc {

// Docstring of the crossings type itself. The four field texts below follow the field order of its
// unpacking line (t, states, stms, directions), so adding or reordering a field means changing
// both.
inline constexpr const char* events = R"doc(The crossings of one event in one propagation.

The items of a ``Trajectory``'s ``events`` (one per event given to a
numerical propagation's ``events``; for a batch, one list of them per
case). A named tuple: the fields read by name or by unpacking,
``t, states, stms, directions = crossings``. The crossings are in the
order the run met them (decreasing times for a backward run).

Parameters
----------
iterable : sequence
    The four fields in order, as for any named tuple made in C; the
    propagations make it, callers rarely need to.)doc";

// M is the same count in every field, so row k of states, stms and directions belongs to the k-th
// time here.
inline constexpr const char* events_t = "The times of the crossings, float64 (M,), in the run's order.";
inline constexpr const char* events_states = "The state at each crossing, float64 (M, n).";
// The matrix shape is fixed at 6 × 6 while the state width n may differ. None marks the forms that
// carry no transition matrix.
inline constexpr const char* events_stms =
    "The transition matrix at each crossing (_with_stm forms): float64 (M, 6, 6); else None.";
// The sign is tied to increasing time, not to the run's direction. A backward run still reports +1
// for a g that is negative at the earlier time and positive at the later one.
inline constexpr const char* events_directions =
    "int8 (M,): +1 where g rises through zero as time increases, -1 where it falls.";

// Kept as an array rather than a pointer, so its length is part of its type. It ends without a
// newline, so the join below supplies the separator. The batch text that follows repeats this
// paragraph word for word and then appends sentences, so an edit here must be copied there.
inline constexpr char events_parameter[] = R"doc(events : sequence of dict or callable, optional, keyword-only
    Events to find during the integration: where a function g of the
    time and state crosses zero. Each is a dict with a ``"kind"``:
    ``"linear"`` (g = coefficients . state + time_coefficient t +
    constant: ``"coefficients"``, at most one per state component,
    ``"time_coefficient"``, ``"constant"``; a plane y = 0, a section
    x = c), ``"radial_velocity"`` (g = (r - point) . v: apsides about
    ``"point"``, the origin by default), ``"distance"`` (g = |r - point|
    - radius: ``"point"``, ``"radius"`` > 0) or ``"function"``
    (``"function"``: a callable g(t, state)), with r and v the state's
    first six components; or a callable g(t, state) itself, whose
    attributes ``terminal`` and ``direction`` (if present) are read as
    SciPy's ``solve_ivp`` reads them. Every kind takes ``"direction"``
    (``"rising"``, ``"falling"``, ``"either"``, or a number whose sign
    tells: rising is g going from negative to positive as time
    increases, whichever way the run goes; default either) and
    ``"terminal"`` (False: each crossing is recorded and the run goes
    on; True or n: the run stops at the first or the n-th crossing in
    that direction, and its final state is the crossing's). None: no
    events.)doc";

// Differs from the scalar text only after "None: no events.", where it adds the shared-events and
// interpreter-lock sentences for worker threads.
inline constexpr char batch_events_parameter[] = R"doc(events : sequence of dict or callable, optional, keyword-only
    Events to find during the integration: where a function g of the
    time and state crosses zero. Each is a dict with a ``"kind"``:
    ``"linear"`` (g = coefficients . state + time_coefficient t +
    constant: ``"coefficients"``, at most one per state component,
    ``"time_coefficient"``, ``"constant"``; a plane y = 0, a section
    x = c), ``"radial_velocity"`` (g = (r - point) . v: apsides about
    ``"point"``, the origin by default), ``"distance"`` (g = |r - point|
    - radius: ``"point"``, ``"radius"`` > 0) or ``"function"``
    (``"function"``: a callable g(t, state)), with r and v the state's
    first six components; or a callable g(t, state) itself, whose
    attributes ``terminal`` and ``direction`` (if present) are read as
    SciPy's ``solve_ivp`` reads them. Every kind takes ``"direction"``
    (``"rising"``, ``"falling"``, ``"either"``, or a number whose sign
    tells: rising is g going from negative to positive as time
    increases, whichever way the run goes; default either) and
    ``"terminal"`` (False: each crossing is recorded and the run goes
    on; True or n: the run stops at the first or the n-th crossing in
    that direction, and its final state is the crossing's). None: no
    events. The same events for every case; the
    callables may be called from several threads, one at a time
    (each call takes the interpreter lock).)doc";

// Used by both scalar and batch forms, so it describes both shapes of ``events``: a flat list, or
// one list per case with None for a refused case.
inline constexpr char events_returns[] = R"doc(Trajectory, when ``events`` is given
    A Trajectory whose ``events`` holds one
    ``Events`` per given event (for a batch, one such list per case,
    None for a refused case): ``t`` the crossing times in the run's
    order, ``states`` the states there, ``stms`` the transition
    matrices there for the forms that compute them (else None),
    ``directions`` +1 (rising) or -1 (falling). After a terminal event
    ``final`` is the crossing's state (and matrix), and ``t_eval``
    samples beyond it are NaN. Without ``t_eval`` the fields ``t``,
    ``states`` and ``stms`` are None.)doc";

// The entries form three groups: errors from argument checking, a NaN returned by g, and an
// exception raised by g, which is passed on with a note rather than replaced.
inline constexpr char events_raises[] = R"doc(ValueError, TypeError
    An event that is neither a dict with a known kind nor a callable,
    an unknown or missing key, a non-finite or out-of-range value, a
    linear event with more coefficients than the state has components.
IntegrationError
    An event function returned NaN ("event k returned NaN at t = ...").
Exception
    Whatever an event function raised, with a note naming the event
    and the time.)doc";

// A single paragraph. The notes join below puts a blank line before it, so it stays separate from
// the dense-output notes.
inline constexpr char events_notes[] = R"doc(Events are found on the integrator's own interpolant of each accepted
step (the step sequence is the one without events, so the final state
keeps its bits unless a terminal event ends the run): g is sampled at
eight points per step, and each change of its sign between samples is
located by false position with bisection as a safeguard, to
neighbouring doubles: the reported time is the first double at which
g has left its former sign. A start exactly on g = 0 is no crossing; a
tangent touch without a change of sign is none either, and two
crossings closer than a step's samples may go unseen. The built-in
kinds run without the interpreter lock; a Python function is called
with it, about nine times per step and a few dozen times per crossing.)doc";

// Both options' entries, as every numerical propagation's docstring holds
// them in each section: dense output's first, then the events'.
inline constexpr auto trajectory_option_parameters = join(t_eval_parameter, "\n", events_parameter);
// Same order as the scalar entry, but each piece is the batch variant of its option.
inline constexpr auto batch_trajectory_option_parameters = join(batch_t_eval_parameter, "\n", batch_events_parameter);
// One returns text serves scalar and batch forms alike, since events_returns already covers both
// shapes.
inline constexpr auto trajectory_option_returns = join(t_eval_returns, "\n", events_returns);
// t_eval's errors come first. Scalar and batch docstrings both append this after their own raises.
inline constexpr auto trajectory_option_raises = join(t_eval_raises, "\n", events_raises);
// Joined with an empty line, unlike the three entries above, because notes are prose paragraphs
// rather than numpydoc entries.
inline constexpr auto trajectory_option_notes = join(t_eval_notes, "\n\n", events_notes);

}  // namespace orvex::py::doc

