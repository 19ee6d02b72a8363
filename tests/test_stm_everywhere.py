"""The Lagrangian transition matrix wherever its entries are doubles, against a
high-precision reference (two_body_reference, at as many digits as the weakest
pull needs): each 3 x 3 block within 16 eps of its largest entry or 8 times
the distance by which one rounding of the inputs moves it. The arcs are those
that were refused or came back wrong: small-body and Earth flybys, fast flybys
and weak gravity, close passages, arcs flown back from far out. The forms
built on the matrix follow: the state-and-matrix forms, MIMA2 in free flight."""

import functools
import math

import numpy as np
import pytest

import _orvex_native as ox
import two_body_reference as ref
from cpp_checks import check_output
from support import EPS, FAR_OUT_ARCS

EARTH_FLYBY = [695083.4408488371, -105189.87910943283, -561955.6028643934, -23.11273222773547, 3.743006681270937,
               18.779704169994663]

ARCS = {
    # Refused (OverflowError) before.
    "small_body_flyby": ([5183.290791444295, -4407.697255413623, 2535.1292130963784, -3051.697618302233,
                          -8146.207016388828, -6070.805313987767], 83323.01948477016, 27.006019164716285),
    "earth_flyby_to_periapsis": (EARTH_FLYBY, 29932.707186787797, 398600.4418),
    "earth_flyby_99_percent": (EARTH_FLYBY, 29919.893247030806, 398600.4418),
    "from_periapsis_100_circular": ([1, 0, 0, 0, 100, 0], 0.5, 1.0),
    "fast_mu1e-3_t32": ([1, 0, 0, 0, 1, 0], 32.0, 1e-3),
    "weak_mu1e-10_t128": ([1, 0, 0, 0, 1, 0], 128.0, 1e-10),
    "weak_mu1e-20_t512": ([1, 0, 0, 0, 1, 0], 512.0, 1e-20),
    "weak_mu1e-100_t1024": ([1, 0, 0, 0, 1, 0], 1024.0, 1e-100),
    "free_flight_mu2.78e-21": ([-0.68117, 1.03961, 0.68705, 0.11820, -0.26187, -0.19187], 11.16, 2.78e-21),
    "free_flight_mu1e-300": ([0.3, -1.0, 0.2, 0.1, 0.7, -0.4], 3.5, 1e-300),
    "tangent_1e30": ([1, 0, 0, 0, 1e30, 0], 1e81, 1.0),
    # Wrong before (blocks up to 100 % off, or far beyond the conditioning).
    "tiny_mu1e-202_t2": ([1, 0, 0, 0, 1, 0], 2.0, 1e-202),
    "escape_1e20": ([1, 0, 0, 7.0710678118654755e19, 7.071067811865475e19, 0], 1e-17, 1.0),
    "close_1e4": ([1, 0, 0, -9999.499987499375, 100, 0], 1e-4, 1.0),
    "close_1e6": ([1, 0, 0, -866025.4037844386, 500000, 0], 1e-5, 1.0),
    "close_1e4_b": ([1, 0, 0, -8660.254037844386, 5000, 0], 1e-3, 1.0),
    "back_from_far_out": ([-5448437767064.499, -828843764665.7191, 3773222439357.612, -1.6315016445882764,
                           -0.24819223839447485, 1.129868574882401], -3339523306722.6455, 1.0),
    # Inbound passages so fast that gravity barely bends them (periapsis near
    # 0.017 of a start at 1e6, mu 1e-3), flown through the periapsis: the
    # velocity-by-position block, gravity's alone, was up to 1e123 eps off.
    "inbound_1e9": ([1e6, 0, 0, -1e9, 17.45, 0], 2e-3, 1e-3),
    "inbound_1e10": ([1e6, 0, 0, -1e10, 174.5, 0], 2e-4, 1e-3),
    "inbound_1e15": ([1e6, 0, 0, -1e15, 1.745e7, 0], 2e-9, 1e-3),
    "inbound_3e54": ([1e6, 0, 0, -3.276998539511769e54, 5.718362451448037e46, 0], 1.5459361527798887e-05, 1e-3),
    "inbound_7e69": ([1e6, 0, 0, -7.404073459555035e69, 1.2920108186923536e62, 0], 1.799485839231241e-46, 1e-3),
    # Flown back from far out on a hyperbola, through its periapsis, to a
    # point still far out: a nearly straight flight (vr block up to 1e91 eps).
    "back_through_periapsis_1e122": ([-2.2354268611161513e122, 1.031431801223499e122, -3.812969356701567e122,
                                      -1.3360271780715323, 0.6164464347868763, -2.2788626093379163],
                                     -1.673189660963966e122, 1.0),
    "back_through_periapsis_1e73": ([-5.441646729912005e73, -3.678728487055089e72, -1.3216768869107469e73,
                                     -1.0631663268523308, -0.07187346858756184, -0.2582237383067395],
                                    -5.1183399929744256e73, 1.0),
    **FAR_OUT_ARCS,
    # Passages within 1e-9 to 1e-16 of the start (r0 = 1, mu = 1) at 1e14 to
    # 1e20 times the circular speed, along the axes (so that one rounding of
    # the inputs moves the matrix very little): gravity barely turns them
    # (e 1e18 to 1e31), and the velocity-by-position block, gravity's alone,
    # was 2 to 8e6 times its bound off. Flown in through the closest approach
    # and out, far out, flown back, and one ending just short of it.
    "passage_1e14_b1e-10": ([1, 0, 0, -1e14, 1e4, 0], 2e-14, 1.0),
    "passage_1e18_b1e-12": ([1, 0, 0, -1e18, 1e6, 0], 1e-17, 1.0),
    "passage_1e20_b1e-9": ([1, 0, 0, -1e20, 1e11, 0], 2e-20, 1.0),
    "passage_1e18_b1e-16_far": ([1, 0, 0, -1e18, 100, 0], 1e-15, 1.0),
    "passage_1e16_b1e-12_back": ([1, 0, 0, 1e16, 1e4, 0], -2e-16, 1.0),
    "passage_1e18_b1e-14_back_far": ([1, 0, 0, 1e18, 1e4, 0], -1e-15, 1.0),
    "passage_1e16_b1e-12_short": ([1, 0, 0, -1e16, 1e4, 0], 9.989999999999999e-17, 1.0),
    # Radial flights flown in (or flown back) short of the centre, refused or
    # up to 1e175 times their bound off, and a matrix whose gravity lies
    # near the subnormals (5e4 eps of its velocity-by-position block off).
    "radial_back_mu1e-200": ([1, 0, 0, 0.001, 0, 0], -1e-10, 1e-200),
    "radial_in_mu1e-300": ([1, 0, 0, -0.5, 0, 0], 0.5, 1e-300),
    "radial_diagonal_back_mu1e-20": ([1, 1, 0, 0.7071067811865475, 0.7071067811865475, 0], -0.5, 1e-20),
    "radial_fast_in_mu1e-20": ([0, 0, 1, 0, 0, -1e8], 1e-10, 1e-20),
    "tangent_subnormal_gravity": ([1, 0, 0, 0, 0.001, 0], -1e-10, 1e-300),
    # Long arcs of few-digit inputs (so that one rounding moves them little)
    # that the closed-form gradients formed 20 to 150 ulps off: hyperbolas of
    # q = 1 + r0 / |a| from 31 to 51, and ellipses of e 0.976 and 0.9993.
    "hyperbola_q33": ([1, 0, 0, -5, 3, 0], 4.0, 1.0),
    "hyperbola_q51": ([1, 0, 0, -6, 4, 0], 1.0, 1.0),
    "hyperbola_q31_oblique": ([-3, 4, 12, -1000, 0, 1e-12], 1.0, 398600.4418),
    "ellipse_e0.976": ([1, 0, 0, -1.25, -0.5, 0], 1.0, 1.0),
    "ellipse_e0.9993_back": ([1, 0, 0, 1.375, -0.125, 0], -4.0, 1.0),
    # Flown back from far out to short of the periapsis (6e31 to 3.7e15, the
    # periapsis at 2.4e15), where Goodyear's functions cancel beyond the
    # double-doubles: right only as the start of the solve fell.
    "far_out_6e31_short": ([-2.0019181586931348e31, -4.453354892321421e31, -6.237051130552096e31,
                            -0.4896502478019686, -1.0892484875599477, -1.5255237175240148],
                           -4.088465527546878e31, 1.0),
    # Hyperbolas flown in through their periapsis and out over an anomaly of
    # one radian or more, which the closed-form gradients formed 33 to 240
    # eps off (8 to 33 times their conditioning): just below cosh H0 = 2
    # (e = 3), and near the parabola (e 1.001 to 1.02) at any start, forwards
    # and backwards; a heliocentric Lambert arc among them.
    "inbound_cosh_h0_below_2": ([1.0000000000000595, -4.89897948556616, 0.0, 0.3464101615137741, 1.131370849898483,
                                 0.0], 7.758389051563287, 1.0),
    "lambert_near_parabolic": ([78077466.60643046, -78121411.39686202, 42052723.98465466, -13.95834350797572,
                                36.51829332218517, -28.651133766685362], 23507901.69427808, 132712440018.0),
    "inbound_short_backward": ([-0.007815419563661774, 0.02432824665992154, 0.05447496672901232,
                                2.1417523033535297, 3.2825542831995835, 4.34473453458048], -0.14132783583439903, 1.0),
    "inbound_e1.012_backward": ([-0.014732521223968236, -0.01406395880189804, 0.06324953579093774,
                                 0.9304481881857762, 1.6326053095979778, 5.202431440385606], -0.3031212396415965,
                                1.0),
    "inbound_e1.004": ([0.052636143150514875, -0.010051125478303289, -0.014514161897889209, -5.620244053214067,
                        -1.8984917613169607, -1.0187023376388762], 3.2074413114294815, 1.0),
    # Nearly straight flights that go some 1e154 to 1e176 times farther out
    # than their start, through a closest approach of 1.7e-8 of it: the
    # square of the far distance left the doubles though every entry (1e-157
    # to 1e90) is a double, and they were refused.
    "far_flight_1e70": ([1e6, 0, 0, -1e70, 1.745e62, 0], 1e90, 1e-3),
    "far_flight_2.6e64": ([1e6, 0, 0, -2.587376897557093e64, 4.514972686237127e56, 0], 4.2151072906458185e101,
                          1e-3),
    "far_flight_1.3e36_back": ([1e6, 0, 0, 1.2614391505496841e36, 2.201211317709199e28, 0],
                               -7.655691779926975e145, 1e-3),
    # Flown in towards a closest approach within 2^-52 of the start (where
    # Goodyear's functions cancel beyond the double-doubles) at 1e13 times
    # the circular speed and more, and ending short of it, halfway in, where
    # gravity turns the flight by 1e-27 or less: the velocity-by-position
    # block, gravity's alone, was 6e5 to 1e13 times its bound off. Given
    # flying out and flown back or flying in, along another axis, at mu
    # 1e-245 and in units of 1e10.
    "short_of_approach_drawn": ([1.0, 0.0, 0.0, 53964460611406.7, 0.0073965310408890764, 0.0],
                                -1.0299184129481808e-14, 1.0),
    "short_of_approach_back": ([1, 0, 0, 5e13, 0.007, 0], -1e-14, 1.0),
    "short_of_approach_in": ([1, 0, 0, -5e13, 0.007, 0], 1e-14, 1.0),
    "short_of_approach_z": ([0, 0, 2, 0, 1e-3, -1e13], 1e-13, 1.0),
    "short_of_approach_mu1e-245": ([1, 0, 0, -1e-107, 1e-123, 0], 5e106, 1e-245),
    "short_of_approach_units_1e10": ([1e10, 0, 0, 1e17, 10, 0], -5e-8, 1e20),
    "inbound_e1.01_cosh_h0_1.54_backward": ([-0.3281004143897169, 0.6828383540801375, -0.028263170431573854,
                                             -0.6595090143411146, 1.6957535514655289, -0.24512564835244255],
                                            -15.876390296963198, 1.0),
}


@pytest.fixture(scope="module")
def references():
    """Each arc's matrix and its blocks' conditioning, computed once."""
    return functools.cache(lambda name: ref.matrix_reference(*ARCS[name]))


def assert_blocks_within(got, stm, moves):
    for block, (error, size) in ref.stm_block_errors(got, stm).items():
        assert error <= max(16 * EPS * size, 8 * moves[block]), block


@pytest.mark.parametrize("name", ARCS)
def test_matrix_within_its_conditioning(name, references):
    state, dt, mu = ARCS[name]
    stm, moves = references(name)
    assert_blocks_within(ox.state_transition_matrix_lagrangian(state, dt, mu), stm, moves)


@pytest.mark.parametrize("name", ["small_body_flyby", "earth_flyby_to_periapsis", "weak_mu1e-100_t1024",
                                  "free_flight_mu1e-300", "close_1e6", "short_of_approach_back"])
def test_state_and_matrix_forms_follow(name, references):
    state, dt, mu = ARCS[name]
    stm, moves = references(name)
    final, matrix = ox.propagate_lagrangian_with_stm(state, dt, mu)
    assert np.array_equal(np.asarray(final), np.asarray(ox.propagate_lagrangian(state, dt, mu)))
    assert_blocks_within(matrix, stm, moves)
    finals, matrices = ox.propagate_lagrangian_with_stm_batch(np.array([state], dtype=float), np.array([dt]), mu)
    assert np.array_equal(matrices[0], np.asarray(matrix)) and np.array_equal(finals[0], np.asarray(final))


@pytest.mark.parametrize("t", [1.0, 3.0, 10.0])
def test_free_flight_is_straight_to_the_last_bits(t):
    """At mu 1e-300 the matrix is [[I, tI], [0, I]] within 8 eps per entry
    (relative to max(1, t)), and its velocity-by-position block is gravity's
    own: over a hop of 1e-12 of r0 it is -mu t (I - 3 R R^T / r^2) / r^3 to
    a part in 1e9."""
    state = [1.0, 0.0, 0.0, 0.0, 1e-6, 0.0]
    mu = 1e-300
    phi = np.array(ox.state_transition_matrix_lagrangian(state, t * 1e-6, mu))
    free = np.block([[np.eye(3), t * 1e-6 * np.eye(3)], [np.zeros((3, 3)), np.eye(3)]])
    assert np.all(np.abs(phi - free) <= 8 * EPS * max(1.0, t * 1e-6))
    tidal = -mu * t * 1e-6 * (np.eye(3) - 3 * np.outer([1, 0, 0], [1, 0, 0]))
    assert np.allclose(phi[3:, :3], tidal, rtol=1e-9, atol=1e-9 * np.abs(tidal).max())


@pytest.mark.parametrize("mu", [1e-3, 1e-20, 1e-100, 1e-300])
def test_mima2_in_free_flight_is_mima(mu):
    """Weak gravity over a flight of 1024 time units, and gravity negligible:
    MIMA2 gives MIMA's answer (both to a few ulps)."""
    got = ox.mima2([1, 0, 0, 0, 1, 0], [1, 0, 0], [0, 1, 0], 1024.0, 0.2, 2.5, mu)
    if mu == 1e-3:
        assert got[1] == pytest.approx(0.00308753, rel=1e-5)
        return
    want = ox.mima([1, 0, 0], [0, 1, 0], 1024.0, 0.2, 2.5)
    assert got == pytest.approx(want, rel=1e-12)


@pytest.mark.parametrize("mu, time_of_flight", [(1e-3, 1024.0), (1e-300, 3.0)])
def test_sims_flanagan_jacobian_at_weak_gravity_matches_differences(mu, time_of_flight):
    """Sims-Flanagan legs in weak and negligible gravity (refused before: a
    leg of 1024 time units at mu 1e-3, and at mu 1e-300, where the orbit's
    own time unit put the thrust beyond the doubles): the mismatch Jacobian's
    columns by the departure state and by the time of flight against central
    differences of the constraints."""
    k = dict(departure_state=[1.0, 0.0, 0.0, 0.0, 1.0, 0.0], departure_mass=1.0,
             throttles=[[0.1, 0.0, 0.0], [0.0, 0.1, 0.0]], arrival_state=[3.0, 1000.0, 0.0, 0.0, 1.0, 0.0],
             arrival_mass=0.9, time_of_flight=time_of_flight, maximum_thrust=1e-4, exhaust_velocity=1.0, mu=mu,
             cut=0.5)
    by_departure, _, by_controls = (np.array(m) for m in ox.SimsFlanaganLeg(**k).mismatch_jacobian())

    def difference(name, j=None):
        value = k[name] if j is None else k[name][j]
        h = 1e-6 * max(abs(value), 1.0)

        def moved(step):
            changed = value + step if j is None else k[name][:j] + [value + step] + k[name][j + 1:]
            return np.array(ox.SimsFlanaganLeg(**{**k, name: changed}).mismatch_constraints())

        return (moved(h) - moved(-h)) / (2 * h)

    columns = [(by_departure[:, j], difference("departure_state", j)) for j in range(6)]
    columns.append((by_controls[:, -1], difference("time_of_flight")))
    for got, want in columns:
        assert np.allclose(got, want, rtol=1e-6, atol=1e-6 * np.abs(want).max())


@pytest.mark.build_tree
def test_double_double_kernel_at_its_switch_points():
    """The uniform form's arithmetic: exp, expm1, sinh, cosh, sqrt and the
    quotient of double-doubles against quadruple precision, on both sides of
    each point where their method changes (tests/cpp/double_double_kernel.cpp)."""
    assert check_output("double_double_kernel")[-1].endswith(", 0 failed")


@pytest.mark.build_tree
def test_uniform_form_exhausted_search_is_a_convergence_error():
    """A root search of the uniform form that runs out of evaluations is a
    search that did not converge (ConvergenceError's kind and text), not an
    overflow: the form built with its search cut to one evaluation refuses
    ordinary ellipses and hyperbolas so (tests/cpp/matrix_root_exhausted.cpp)."""
    assert check_output("matrix_root_exhausted")[-1].endswith(", 0 failed")


@pytest.mark.build_tree
def test_uniform_form_same_bits_in_every_build():
    """The uniform form runs its partials in vector lanes, built for FMA where
    the processor has it and for the baseline: over thousands of seeded arcs
    (every conic, deep passages, nearly straight and radial flights, weak
    gravity, long flights, scaled units) both builds give every bit alike,
    and ordinary arcs' matrices are symplectic to round-off
    (tests/cpp/uniform_matrix_bits.cpp)."""
    dispatched = check_output("uniform_matrix_bits")
    baseline = check_output("uniform_matrix_bits_baseline")
    assert dispatched[-1].endswith(", 0 failed") and baseline[-1].endswith(", 0 failed")
    assert dispatched[0] == baseline[0]
    answers = int(dispatched[0].split()[3])
    assert answers > 7000
