// The texts of the `events=` option of the numerical propagations, each a
// self-contained paragraph added to every docstring that takes the option.
#pragma once

namespace orvex::py::doc {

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

inline constexpr const char* events_t = "The times of the crossings, float64 (M,), in the run's order.";
inline constexpr const char* events_states = "The state at each crossing, float64 (M, n).";
inline constexpr const char* events_stms =
    "The transition matrix at each crossing (_with_stm forms): float64 (M, 6, 6); else None.";
inline constexpr const char* events_directions =
    "int8 (M,): +1 where g rises through zero as time increases, -1 where it falls.";

}  // namespace orvex::py::doc

#define ORVEX_DOC_EVENTS_PARAMETER                                                                       \
    "events : sequence of dict or callable, optional, keyword-only\n"                                    \
    "    Events to find during the integration: where a function g of the\n"                            \
    "    time and state crosses zero. Each is a dict with a ``\"kind\"``:\n"                              \
    "    ``\"linear\"`` (g = coefficients . state + time_coefficient t +\n"                             \
    "    constant: ``\"coefficients\"``, at most one per state component,\n"                           \
    "    ``\"time_coefficient\"``, ``\"constant\"``; a plane y = 0, a section\n"                          \
    "    x = c), ``\"radial_velocity\"`` (g = (r - point) . v: apsides about\n"                           \
    "    ``\"point\"``, the origin by default), ``\"distance\"`` (g = |r - point|\n"                       \
    "    - radius: ``\"point\"``, ``\"radius\"`` > 0) or ``\"function\"``\n"                             \
    "    (``\"function\"``: a callable g(t, state)), with r and v the state's\n"                         \
    "    first six components; or a callable g(t, state) itself, whose\n"                               \
    "    attributes ``terminal`` and ``direction`` (if present) are read as\n"                           \
    "    SciPy's ``solve_ivp`` reads them. Every kind takes ``\"direction\"``\n"                          \
    "    (``\"rising\"``, ``\"falling\"``, ``\"either\"``, or a number whose sign\n"                      \
    "    tells: rising is g going from negative to positive as time\n"                                   \
    "    increases, whichever way the run goes; default either) and\n"                                   \
    "    ``\"terminal\"`` (False: each crossing is recorded and the run goes\n"                          \
    "    on; True or n: the run stops at the first or the n-th crossing in\n"                           \
    "    that direction, and its final state is the crossing's). None: no\n"                             \
    "    events."

#define ORVEX_DOC_BATCH_EVENTS_PARAMETER                                                                 \
    ORVEX_DOC_EVENTS_PARAMETER " The same events for every case; the\n"                                 \
    "    callables may be called from several threads, one at a time\n"                                 \
    "    (each call takes the interpreter lock)."

#define ORVEX_DOC_EVENTS_RETURNS                                                                         \
    "Trajectory, when ``events`` is given\n"                                                          \
    "    A Trajectory whose ``events`` holds one\n"                                     \
    "    ``Events`` per given event (for a batch, one such list per case,\n"                             \
    "    None for a refused case): ``t`` the crossing times in the run's\n"                               \
    "    order, ``states`` the states there, ``stms`` the transition\n"                                  \
    "    matrices there for the forms that compute them (else None),\n"                                  \
    "    ``directions`` +1 (rising) or -1 (falling). After a terminal event\n"                           \
    "    ``final`` is the crossing's state (and matrix), and ``t_eval``\n"                               \
    "    samples beyond it are NaN. Without ``t_eval`` the fields ``t``,\n"                              \
    "    ``states`` and ``stms`` are None."

#define ORVEX_DOC_EVENTS_RAISES                                                                          \
    "ValueError, TypeError\n"                                                                          \
    "    An event that is neither a dict with a known kind nor a callable,\n"                            \
    "    an unknown or missing key, a non-finite or out-of-range value, a\n"                            \
    "    linear event with more coefficients than the state has components.\n"                          \
    "IntegrationError\n"                                                                               \
    "    An event function returned NaN (\"event k returned NaN at t = ...\").\n"                       \
    "Exception\n"                                                                                      \
    "    Whatever an event function raised, with a note naming the event\n"                              \
    "    and the time."

#define ORVEX_DOC_EVENTS_NOTES                                                                           \
    "Events are found on the integrator's own interpolant of each accepted\n"                           \
    "step (the step sequence is the one without events, so the final state\n"                          \
    "keeps its bits unless a terminal event ends the run): g is sampled at\n"                           \
    "eight points per step, and each change of its sign between samples is\n"                           \
    "located by false position with bisection as a safeguard, to\n"                                     \
    "neighbouring doubles: the reported time is the first double at which\n"                            \
    "g has left its former sign. A start exactly on g = 0 is no crossing; a\n"                         \
    "tangent touch without a change of sign is none either, and two\n"                                  \
    "crossings closer than a step's samples may go unseen. The built-in\n"                              \
    "kinds run without the interpreter lock; a Python function is called\n"                             \
    "with it, about nine times per step and a few dozen times per crossing."
