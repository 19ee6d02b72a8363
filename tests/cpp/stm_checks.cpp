// Checks of the sensitivity machinery that Python cannot reach: the augmented
// states' arithmetic, error measure and debug text; the seven guarded
// variational right-hand sides (their error slot, seeds, NaN fill, and no
// heap allocation); the state-transition matrices of both backends; the
// zero-order-hold segment sensitivities against differences of plain runs.
//
// Usage: stm_checks GROUP; prints one line per failed check and exits 1 if
// any failed.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/dynamics/bcp.hpp"
#include "core/dynamics/cr3bp.hpp"
#include "core/dynamics/kepler.hpp"
#include "core/integration/augmented_state.hpp"
#include "core/integration/dop853_run.hpp"
#include "core/integration/guards.hpp"
#include "core/integration/variational_rhs.hpp"
#include "core/integration/variational_run.hpp"
#include "core/propagation/uncontrolled.hpp"
#include "core/propagation/with_stm.hpp"

#include "check_framework.hpp"

using namespace orvex;

namespace {

// The single bit pattern that all_default_nan accepts as the fill value.
constexpr std::uint64_t QUIET_NAN_BITS = 0x7ff8000000000000ULL;

// True only when every state and sensitivity entry carries exactly QUIET_NAN_BITS. Comparing bits
// rather than using isnan means a NaN with the sign bit set, or with another payload, fails. The
// check therefore pins down which NaN the right-hand side writes after a failure, not just that it
// wrote one.
template <std::size_t N, std::size_t M>
bool all_default_nan(const AugmentedState<N, M>& y) {
    for (double v : y.state) {
        if (std::bit_cast<std::uint64_t>(v) != QUIET_NAN_BITS) return false;
    }
    for (double v : y.sensitivities) {
        if (std::bit_cast<std::uint64_t>(v) != QUIET_NAN_BITS) return false;
    }
    return true;
}

// --- augmented states -----------------------------------------------------------

// The state of a solar-sail zero-order-hold leg with its sensitivities to the
// initial state and the two sail angles.
using SolarSailAugmentedState = AugmentedState<6, 8>;

void check_augmented() {
    // The sizes prove that the types hold nothing but their doubles: 6 + 6*6 = 42, 6 + 6*8 = 54
    // and 7 + 7*11 = 84.
    static_assert(sizeof(StmState) == 42 * sizeof(double));
    static_assert(sizeof(SolarSailAugmentedState) == 54 * sizeof(double));
    static_assert(sizeof(AugmentedState<7, 11>) == 84 * sizeof(double));

    // A value-initialised state must be all +0.0. signbit is tested because -0.0 == 0.0 would
    // otherwise pass.
    const AugmentedState<7, 11> zero{};
    bool zeros = true;
    for (double v : zero.state) zeros &= v == 0.0 && !std::signbit(v);
    for (double v : zero.sensitivities) zeros &= v == 0.0 && !std::signbit(v);
    CHECK(zeros, "zero value");

    // axpy rounds the product before the sum: here a fused form would keep 2^-60.
    const double a = 1.0 + std::ldexp(1.0, -30);
    StmState y{}, x{};
    y.state[2] = -1.0;
    x.state[2] = a;
    y.sensitivities[35] = -1.0;
    x.sensitivities[35] = a;
    x.sensitivities[7] = 3.0;
    // augmented_axpy(y, x, a) adds a times x to y in every component. In state[2], a*a is exactly
    // 1 + 2^-29 + 2^-60, which rounds to 1 + 2^-29 before -1 is added, leaving 2^-29. A fused
    // multiply-add would keep 2^-29 + 2^-60, which the second half of the next check tells apart.
    augmented_axpy(y, x, a);
    CHECK(y.state[2] == std::ldexp(1.0, -29) && std::fma(a, a, -1.0) != y.state[2], "axpy unfused %g",
          y.state[2]);
    // Index 35 is the last of the 36 sensitivity entries, so the same 2^-29 there shows the update
    // runs over the whole array, not just the state.
    CHECK(y.sensitivities[35] == std::ldexp(1.0, -29), "axpy reaches the last component");
    // That entry of y was 0, so the result is 0 + 3a exactly.
    CHECK(y.sensitivities[7] == 3.0 * a, "axpy %g", y.sensitivities[7]);
    // Scaling by -2 multiplies every component: 3a becomes -6a and 2^-29 becomes -2^-28, both
    // exact.
    augmented_scale(y, -2.0);
    CHECK(y.sensitivities[7] == -6.0 * a && y.state[2] == -std::ldexp(1.0, -28), "scale");

    // The error norm: a plain sum, not averaged.
    StmState start{}, end{}, error{};
    // With an all-zero error array the norm is 0 whatever the tolerances.
    CHECK(augmented_error_norm(start, end, error, 1e-12, 1e-12) == 0.0, "zero error");
    error.sensitivities[20] = 1e-12;
    // One entry of 1e-12 against a scale of atol + rtol * 0 = 1e-12 gives a term of 1. The other
    // 41 terms are 0 and the result is exactly 1, so the sum is not divided by the 42 components.
    CHECK(augmented_error_norm(start, end, error, 1e-12, 1e-12) == 1.0, "one term of 1");
    error.state[0] = 3.0;
    start.state[0] = std::nan("");
    end.state[0] = 2.0;
    // Component 0 is scaled by atol + rtol * 2 = 1, using the end magnitude while the NaN start is
    // passed over, so its term is (3/1)^2 = 9. The sensitivity term is (1e-12/0.5)^2 = 4e-24. The
    // two squares are summed with no square root taken.
    const double expected = (3.0 / (0.5 + 0.25 * 2.0)) * (3.0 / (0.5 + 0.25 * 2.0)) + (1e-12 / 0.5) * (1e-12 / 0.5);
    CHECK(augmented_error_norm(start, end, error, 0.5, 0.25) == expected, "NaN magnitude loses: %.17g",
          augmented_error_norm(start, end, error, 0.5, 0.25));
    // Per-component tolerances in component order: index 6 + 3 * 6 + 2 = 26 is (3, 2).
    std::vector<double> atol(42, 1.0), rtol(42, 0.0);
    StmState e{};
    // The error array is laid out state first, then the sensitivities row by row. Row 3, column 2
    // of the 6-column matrix is therefore component 6 + 18 + 2 = 26, where atol is 0.5.
    e.sensitivities[3 * 6 + 2] = 2.0;
    atol[26] = 0.5;
    const StmState origin{};
    // With rtol all 0 each scale is that component's own atol, so the one nonzero term is
    // (2/0.5)^2 = 16. Reading the tolerance of any other slot (all 1.0) would give 4.
    CHECK(augmented_error_norm(origin, origin, e, std::span<const double>(atol), std::span<const double>(rtol)) ==
              16.0,
          "per-component tolerance");

    StmState p{}, q{};
    p.state[1] = 1.0;
    p.sensitivities[0] = 3.0;
    q.sensitivities[0] = 1.0;
    CHECK(augmented_distance_squared(p, p) == 0.0, "distance to itself");
    // p and q differ by 1 in state[1] and by 2 in sensitivities[0], giving 1 + 4 = 5: squared
    // differences summed over both parts, with no square root.
    CHECK(augmented_distance_squared(p, q) == 5.0, "distance");

    // Debug text.
    StmState id{};
    id.state = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    id.sensitivities = identity_sensitivities<6, 6>();
    // For the identity the text prints the sensitivities as one bracketed row per state component,
    // and whole numbers keep a ".0".
    const std::string text = augmented_debug_text(id);
    const std::string head =
        "AugmentedState { state: [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], sensitivities: [[1.0, 0.0, 0.0, 0.0, 0.0, 0.0], "
        "[0.0, 1.0, ";
    CHECK(text.starts_with(head), "%s", text.c_str());
    CHECK(text.ends_with("[0.0, 0.0, 0.0, 0.0, 0.0, 1.0]] }"), "%s", text.c_str());
    // The table encodes the formatting rules. Whole numbers keep ".0" (9999999999999998.0).
    // Magnitudes at 1e16 and above, or below 0.0001, switch to an exponent without "+" or padding
    // (1e-5 versus 0.0001, 1e16 versus 9999999999999998.0). Digits are the shortest that read back
    // to the same double (0.30000000000000004). -0.0 keeps its sign, and non-finite values print
    // as inf, -inf and NaN.
    const std::pair<double, const char*> numbers[] = {
        {1e-5, "1e-5"},      {0.0001, "0.0001"},     {12345.5, "12345.5"}, {1e16, "1e16"},
        {1.5e16, "1.5e16"},  {-0.0, "-0.0"},         {-0.5, "-0.5"},       {9999999999999998.0, "9999999999999998.0"},
        {-2.5e-7, "-2.5e-7"}, {0.1 + 0.2, "0.30000000000000004"},          {1e300, "1e300"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "NaN"}, {5e-324, "5e-324"},
    };
    for (const auto& [value, expected_text] : numbers) {
        CHECK(debug_float_text(value) == expected_text, "%s for %s", debug_float_text(value).c_str(),
              expected_text);
    }
    SolarSailAugmentedState sail{};
    // Index 8 * 5 + 7 = 47 is the last entry of the last row of the 6 x 8 matrix, so the final
    // printed row has eight entries ending in 1e-5.
    sail.sensitivities[8 * 5 + 7] = 1e-5;
    const std::string sail_text = augmented_debug_text(sail);
    CHECK(sail_text.ends_with("[0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1e-5]] }"), "%s", sail_text.c_str());

    // Finiteness checks.
    std::array<double, 77> s{};
    // Entry 76 is the last of 7 * 11 = 77, so the scan must reach the end of the array. The error
    // text names the field passed in.
    s[76] = std::numeric_limits<double>::infinity();
    auto failed = check_sensitivities_finite(s, "sensitivities");
    CHECK(!failed.ok() && failed.error().display() == "sensitivities must be finite", "inf entry");
    // Only infinities and NaNs fail: entries at the largest finite magnitude, of either sign,
    // pass.
    s.fill(-1.7976931348623157e308);
    s[3] = 1.7976931348623157e308;
    CHECK(check_sensitivities_finite(s, "initial_sensitivities").ok(), "largest finite passes");
    std::array<double, 24> seeds{};
    seeds[23] = std::nan("");
    // The seeds check puts a fixed field name in its message rather than taking one as an
    // argument.
    auto seed_failure = check_parameter_seeds_finite(seeds);
    CHECK(!seed_failure.ok() && seed_failure.error().display() == "parameter_seeds must be finite", "NaN seed");
}

// --- variational right-hand sides -------------------------------------------------

// The constants of a run: a model type's, or the parameters themselves.
template <class System>
typename System::Constants constants_of(const std::array<double, System::parameter_count>& p) {
    // A type modelling DynamicalModel builds its Constants from the parameters. The probe systems
    // below instead declare Constants as the parameter array itself and get it back unchanged.
    if constexpr (DynamicalModel<System>) {
        return System::constants(p);
    } else {
        return p;
    }
}

// With the identity in the first n columns the sensitivity derivative is A
// (and zero in the control columns), the state derivative is the model's;
// a seed of 1 at (l, j) adds column l of B to column j.
template <class System, std::size_t Columns = System::state_size>
void check_system(const std::array<double, System::state_size>& x,
                  const std::array<double, System::parameter_count>& p, double t) {
    // N is the number of state rows and M the number of sensitivity columns (N, or N plus the
    // control columns of a zero-order-hold model). K is the number of parameters. Sensitivities
    // are N x M row-major, and seeds are K x M with entry (l, j) at l * M + j.
    constexpr std::size_t N = System::state_size, M = Columns, K = System::parameter_count;
    using Rhs = VariationalRhs<System, M>;
    const typename Rhs::Seeds zero_seeds{};
    const typename System::Constants c = constants_of<System>(p);
    // All-zero seeds, so B adds nothing and the sensitivity derivative is A times the identity.
    Rhs rhs(c, zero_seeds);
    AugmentedState<N, M> y{x, identity_sensitivities<N, M>()}, dydt{};
    // The call writes into dydt and, on a failure, records the error in the right-hand side's own
    // slot, which failed() reads.
    rhs(t, y, dydt);
    CHECK(!rhs.failed(), "%s failed", System::name);

    std::array<double, N> f{};
    std::array<double, N * N> a{};
    std::array<double, N * K> b{};
    SystemRun<System> run{c};
    // The plain model gives f and the row-major Jacobians A (N x N) and B (N x K) used in the
    // comparisons below.
    CHECK(run.rhs(x, t, f).ok() && run.jacobians(x, t, a, b).ok(), "%s model", System::name);
    // Whole-array equality: the variational state derivative must match the model's bit for bit.
    CHECK(dydt.state == f, "%s state derivative", System::name);
    bool equal = true;
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < M; ++j) {
            // Columns j >= N hold zeros in the identity seed, so their derivative must be exactly
            // 0.
            equal &= dydt.sensitivities[i * M + j] == (j < N ? a[i * N + j] : 0.0);
        }
    }
    CHECK(equal, "%s sensitivity derivative is A", System::name);

    // The last parameter is seeded into the last column. For ZohKeplerDynamics (N = 7, M = 11, K =
    // 5) that is seed 4 * 11 + 10 = 54, a control column, so the expected derivative there is 0 +
    // B(i, 4).
    const std::size_t l = K - 1, j = M - 1;
    typename Rhs::Seeds seeds{};
    seeds[l * M + j] = 1.0;
    Rhs seeded(c, seeds);
    AugmentedState<N, M> seeded_dydt{};
    seeded(t, y, seeded_dydt);
    bool adds = true;
    for (std::size_t i = 0; i < N; ++i) {
        const double base = j < N ? a[i * N + j] : 0.0;
        adds &= seeded_dydt.sensitivities[i * M + j] == base + b[i * K + l];
        // Every column before the seeded one must be unchanged from the unseeded run.
        for (std::size_t c = 0; c + 1 < M; ++c) adds &= seeded_dydt.sensitivities[i * M + c] == dydt.sensitivities[i * M + c];
    }
    CHECK(adds, "%s seed adds B's column", System::name);

    // A general sensitivity matrix: A S + B P against a long-double product.
    AugmentedState<N, M> general{x, {}};
    // sin and cos give every entry of S and P a distinct nonzero value of either sign, so every
    // product in A S + B P contributes.
    for (std::size_t c = 0; c < N * M; ++c) general.sensitivities[c] = std::sin(1.0 + double(c));
    for (std::size_t c = 0; c < K * M; ++c) seeds[c] = std::cos(2.0 + double(c));
    Rhs general_rhs(c, seeds);
    general_rhs(t, general, seeded_dydt);
    double worst = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t c = 0; c < M; ++c) {
            long double sum = 0.0L, magnitude = 0.0L;
            for (std::size_t k = 0; k < N; ++k) {
                sum += (long double)a[i * N + k] * general.sensitivities[k * M + c];
                magnitude += std::fabs((long double)a[i * N + k] * general.sensitivities[k * M + c]);
            }
            for (std::size_t q = 0; q < K; ++q) {
                sum += (long double)b[i * K + q] * seeds[q * M + c];
                magnitude += std::fabs((long double)b[i * K + q] * seeds[q * M + c]);
            }
            // The error is taken relative to the sum of the products' magnitudes, so cancellation
            // in the sum does not inflate it. The 1e-300 only keeps an all-zero row from dividing
            // by zero.
            const double d = double(std::fabs(seeded_dydt.sensitivities[i * M + c] - sum) / (magnitude + 1e-300L));
            worst = std::max(worst, d);
        }
    }
    CHECK(worst < 1e-14, "%s A S + B P: %g", System::name, worst);
}

// A system whose model counts its calls and fails or misbehaves on demand.
struct Probe {
    // The counters and mode are static, shared by every ProbeSystem call and every check that uses
    // them, so each check sets and resets them itself.
    static inline int rhs_calls = 0;
    static inline int jacobian_calls = 0;
    static inline int mode = 0;  // 0 fine, 1 rhs fails, 2 Jacobians fail, 3 infinite A, 4 rhs fails after t = 0.5
};
struct ProbeSystem {
    static constexpr std::size_t state_size = 2, parameter_count = 1;
    static constexpr const char* name = "probe dynamics";
    using Constants = std::array<double, 1>;
    static Status rhs(const Constants&, std::span<const double, 2> x, double t, std::span<double, 2> out) {
        ++Probe::rhs_calls;
        // Mode 4 fails only for t > 0.5, so a run starting at 0 takes some steps before the model
        // errs.
        if (Probe::mode == 1 || (Probe::mode == 4 && t > 0.5)) return CoreError::singular_geometry("probe radius");
        // A harmonic oscillator: x0' = x1, x1' = -x0.
        out[0] = x[1];
        out[1] = -x[0];
        return ok_status();
    }
    static Status jacobians(const Constants&, std::span<const double, 2>, double, std::span<double, 4> a,
                            std::span<double, 2>) {
        ++Probe::jacobian_calls;
        if (Probe::mode == 2) return CoreError::overflow("probe Jacobian");
        // Mode 3 puts an infinity in A, so the model reports success but yields a non-finite
        // derivative. Only a[1] and a[2] are written, and B is left alone.
        a[1] = Probe::mode == 3 ? std::numeric_limits<double>::infinity() : 1.0;
        a[2] = -1.0;
        return ok_status();
    }
};

// A system whose Jacobians are set by the check: signed zeros in A and B
// reach every product of A S + B P.
struct SetJacobians {
    // check_seed_columns sets these before each run, and SetJacobiansSystem::jacobians copies them
    // out, so the check controls every bit of A and B.
    static inline std::array<double, 9> a{};
    static inline std::array<double, 6> b{};
};
struct SetJacobiansSystem {
    static constexpr std::size_t state_size = 3, parameter_count = 2;
    static constexpr const char* name = "set Jacobians";
    using Constants = std::array<double, 2>;
    // x' = x; only the Jacobians matter in this system.
    static Status rhs(const Constants&, std::span<const double, 3> x, double, std::span<double, 3> out) {
        for (std::size_t i = 0; i < 3; ++i) out[i] = x[i];
        return ok_status();
    }
    static Status jacobians(const Constants&, std::span<const double, 3>, double, std::span<double, 9> a,
                            std::span<double, 6> b) {
        std::copy(SetJacobians::a.begin(), SetJacobians::a.end(), a.begin());
        std::copy(SetJacobians::b.begin(), SetJacobians::b.end(), b.begin());
        return ok_status();
    }
};

// A S + B P bit for bit as the plain row sums give it, whether the first n
// seed columns are all +0 (formed once per row) or not (-0 or 1 there).
void check_seed_columns() {
    // Two control columns (3 and 4) follow the three state columns.
    constexpr std::size_t N = 3, M = 5, K = 2;
    using Rhs = VariationalRhs<SetJacobiansSystem, M>;
    const double z = 0.0, nz = -0.0;
    // Four B matrices mix +0, -0 and nonzero entries, so products like (-0)(+0) = -0 and sums like
    // -0 + +0 = +0 reach the result with different signs.
    const std::array<std::array<double, 6>, 4> bs{{{nz, nz, z, nz, -2.5, nz}, {nz, 0.5, nz, z, 1.25, -3.0},
                                                   {z, z, nz, nz, 0.75, nz}, {-1.0, nz, 2.0, 3.5, nz, z}}};
    SetJacobians::a = {nz, z, nz, 1.5, nz, -0.5, nz, nz, 2.0};
    AugmentedState<N, M> y{{0.1, 0.2, 0.3}, {}};
    // S cycles through -0, +0 and 0.25c; for example, entry 2 is 0.5 and entry 5 is 1.25.
    for (std::size_t c = 0; c < N * M; ++c) y.sensitivities[c] = c % 3 == 0 ? nz : c % 3 == 1 ? z : 0.25 * double(c);
    std::array<typename Rhs::Seeds, 3> seed_sets{};
    // Seed set 0 has only +0 in the state columns. Seed set 1 adds a -0 at (1, 2) and seed set 2 a
    // 1 at (0, 0), so both leave the +0-only layout, yet all three must match the same row sums.
    seed_sets[0][0 * M + 3] = 1.0;  // the control layout: +0 in the state columns
    seed_sets[0][1 * M + 4] = 1.0;
    seed_sets[1] = seed_sets[0];
    seed_sets[1][1 * M + 2] = nz;  // a -0 seed: the general sums
    seed_sets[2] = seed_sets[0];
    seed_sets[2][0 * M + 0] = 1.0;
    const SetJacobiansSystem::Constants none{};
    int mismatches = 0;
    for (const auto& b : bs) {
        SetJacobians::b = b;
        for (const auto& seeds : seed_sets) {
            Rhs rhs(none, seeds);
            AugmentedState<N, M> dydt{};
            rhs(0.0, y, dydt);
            for (std::size_t i = 0; i < N; ++i) {
                for (std::size_t j = 0; j < M; ++j) {
                    // Each expected sum starts from its first product and adds left to right, then
                    // forms A S + B P. Starting from +0 or skipping a zero term would change the
                    // sign of an all-zero result: -0 alone stays -0, but +0 + -0 is +0.
                    double as = SetJacobians::a[i * N] * y.sensitivities[j];
                    for (std::size_t k = 1; k < N; ++k) as = as + SetJacobians::a[i * N + k] * y.sensitivities[k * M + j];
                    double bp = b[i * K] * seeds[j];
                    for (std::size_t l = 1; l < K; ++l) bp = bp + b[i * K + l] * seeds[l * M + j];
                    const double expected = as + bp;
                    // Compared as bits, so -0 against +0 counts as a mismatch.
                    mismatches += std::bit_cast<std::uint64_t>(dydt.sensitivities[i * M + j]) !=
                                  std::bit_cast<std::uint64_t>(expected);
                }
            }
        }
    }
    CHECK(mismatches == 0, "%d entries of A S + B P differ from the row sums", mismatches);
}

void check_variational() {
    // Each model is checked at one point. The zero-order-hold models use 11 columns (7 state + 4
    // controls) and the sail uses 8 (6 + 2).
    check_system<KeplerDynamics>({1.0, 0.2, -0.1, 0.05, 0.9, 0.1}, {1.3}, 0.0);
    check_system<Cr3bpDynamics>({0.8, 0.1, 0.05, 0.02, 0.3, -0.01}, {0.0121505856}, 0.0);
    check_system<BcpDynamics>({0.8, 0.1, 0.05, 0.02, 0.3, -0.01}, {0.0121505856, 328900.5, 388.8, -0.925}, 1.7);
    check_system<ZohKeplerDynamics, 11>({1.0, 0.1, 0.0, 0.0, 1.0, 0.1, 0.9}, {0.01, 0.6, 0.8, 0.0, 0.05}, 0.0);
    check_system<ZohCr3bpDynamics, 11>({0.8, 0.1, 0.05, 0.02, 0.3, -0.01, 1.0},
                                            {0.02, 0.0, 1.0, 0.0, 0.1, 0.0121505856}, 0.0);
    check_system<ZohEquinoctialDynamics, 11>({1.1, 0.05, -0.02, 0.01, 0.02, 0.7, 0.95},
                                                  {0.01, 0.3, 0.9, 0.1, 0.05}, 0.0);
    check_system<ZohSolarSailDynamics, 8>({1.0, 0.1, 0.0, 0.0, 1.0, 0.1}, {0.3, 0.2, 0.02}, 0.0);
    check_seed_columns();

    // A model failure: the model's error unchanged, the derivative all default NaN.
    const std::array<double, 1> mu{0.0121505856};
    const std::array<double, 6> zero_seeds{};
    VariationalRhs<Cr3bpDynamics> cr3bp(Cr3bpDynamics::constants(mu), zero_seeds);
    StmState dydt{};
    // The position (-mu, 0, 0) makes the model report a singular primary-one distance, the error
    // checked below.
    cr3bp(0.0, StmState{{-mu[0], 0.0, 0.0, 0.1, 0.2, 0.0}, identity_sensitivities<6, 6>()}, dydt);
    CHECK(all_default_nan(dydt), "NaN fill after a model failure");
    // take_error hands back the recorded error and clears the slot. Afterwards failed() is false
    // and a second take yields nothing.
    auto kept = cr3bp.take_error();
    CHECK(kept && kept->display() == "singular geometry in CR3BP primary-one distance", "%s",
          kept ? kept->display().c_str() : "no error");
    CHECK(!cr3bp.failed() && !cr3bp.take_error(), "taking leaves the slot empty");

    const std::array<double, 1> gm{1.0};
    VariationalRhs<KeplerDynamics> kepler(KeplerDynamics::constants(gm), zero_seeds);
    // At the zero state the radius is zero, which the Kepler model reports as singular geometry.
    kepler(0.0, StmState{}, dydt);
    kept = kepler.take_error();
    CHECK(kept && kept->display() == "singular geometry in Kepler dynamics radius", "kepler radius");

    // Sensitivities so large that A S overflows: the variational text under the system's name.
    const std::array<double, 4> bcp_parameters{0.0121505856, 328900.5, 388.8, -0.925};
    const std::array<double, 24> bcp_seeds{};
    VariationalRhs<BcpDynamics> bcp(BcpDynamics::constants(bcp_parameters), bcp_seeds);
    StmState big{{0.8, 0.1, 0.05, 0.02, 0.3, -0.01}, {}};
    // With every sensitivity at 1.7e308, A S overflows while the model itself succeeds. The
    // right-hand side then reports the non-finite derivative in its own text, under the system's
    // name.
    big.sensitivities.fill(1.7e308);
    bcp(0.3, big, dydt);
    kept = bcp.take_error();
    CHECK(all_default_nan(dydt), "NaN fill after an overflow");
    CHECK(kept && kept->display() ==
                      "integration of BCP dynamics failed: variational right-hand side returned a non-finite derivative",
          "%s", kept ? kept->display().c_str() : "no error");

    // The slot keeps the first error and stops every later model call.
    const std::array<double, 1> none{0.0};
    const std::array<double, 3> probe_seeds{};
    // Modes 1 to 3 in turn: a failing rhs, failing Jacobians, and an infinite A.
    for (int mode : {1, 2, 3}) {
        Probe::mode = mode;
        Probe::rhs_calls = Probe::jacobian_calls = 0;
        VariationalRhs<ProbeSystem, 3> probe(none, probe_seeds);
        AugmentedState<2, 3> y{{1.0, 0.0}, identity_sensitivities<2, 3>()}, out{};
        // first is "" only when this call failed.
        probe(0.0, y, out);
        const std::string first = probe.failed() ? "" : "none";
        Probe::mode = 0;
        // The mode is cleared, yet this call must not reach the model, because the first error is
        // still in the slot. The counts stay at one rhs call, and at no Jacobian call after an rhs
        // failure, which also shows the rhs runs before the Jacobians. The output keeps the NaN
        // fill.
        probe(0.0, y, out);
        CHECK(all_default_nan(out) && Probe::rhs_calls == 1 && Probe::jacobian_calls == (mode == 1 ? 0 : 1),
              "mode %d: later call reached the model (%d, %d)", mode, Probe::rhs_calls, Probe::jacobian_calls);
        kept = probe.take_error();
        const char* expected = mode == 1   ? "singular geometry in probe radius"
                               : mode == 2 ? "floating-point overflow in probe Jacobian"
                                           : "integration of probe dynamics failed: variational right-hand side "
                                             "returned a non-finite derivative";
        CHECK(first.empty() && kept && kept->display() == expected, "mode %d: %s", mode,
              kept ? kept->display().c_str() : "no error");
    }

    // No heap allocation on success.
    const long before = allocations.load();
    StmState y{{0.8, 0.1, 0.05, 0.02, 0.3, -0.01}, identity_sensitivities<6, 6>()};
    AugmentedState<7, 11> z{{1.0, 0.1, 0.0, 0.0, 1.0, 0.1, 0.9}, identity_sensitivities<7, 11>()}, dz{};
    const std::array<double, 5> zoh_parameters{0.01, 0.6, 0.8, 0.0, 0.05};
    const std::array<double, 55> zoh_seeds{};
    VariationalRhs<ZohKeplerDynamics, 11> zoh(ZohKeplerDynamics::constants(zoh_parameters), zoh_seeds);
    for (int i = 0; i < 1000; ++i) {
        // cr3bp and bcp are reused after take_error cleared their slots; a slot still holding an
        // error would stop these calls at the NaN fill.
        cr3bp(0.0, y, dydt);
        bcp(0.01 * i, y, dydt);
        zoh(0.0, z, dz);
    }
    CHECK(!cr3bp.failed() && !bcp.failed() && !zoh.failed(), "runs");
    CHECK(allocations.load() == before, "%ld allocations", allocations.load() - before);
}

// --- propagation with state-transition matrices -------------------------------------

double determinant6(const std::array<double, 36>& m) {
    // Gaussian elimination with partial pivoting in long double: each row swap flips the sign, and
    // the determinant is the product of the pivots.
    long double a[6][6];
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) a[i][j] = m[6 * i + j];
    long double det = 1.0L;
    for (int c = 0; c < 6; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 6; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (pivot != c) {
            for (int k = 0; k < 6; ++k) std::swap(a[c][k], a[pivot][k]);
            det = -det;
        }
        det *= a[c][c];
        for (int r = c + 1; r < 6; ++r) {
            const long double f = a[r][c] / a[c][c];
            for (int k = c; k < 6; ++k) a[r][k] -= f * a[c][k];
        }
    }
    return double(det);
}

// Row-major 6 x 6 product c = a b.
std::array<double, 36> product(const std::array<double, 36>& a, const std::array<double, 36>& b) {
    std::array<double, 36> c{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) c[6 * i + j] += a[6 * i + k] * b[6 * k + j];
    return c;
}

// The largest absolute entrywise difference between the two matrices.
double largest_difference(const std::array<double, 36>& a, const std::array<double, 36>& b) {
    double d = 0.0;
    for (int i = 0; i < 36; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

void check_taylor_stm() {
    const IntegrationOptions options = standard_integration_options(1e-13, 1e-13, std::nullopt);
    const std::array<double, 1> mu{0.0121505856};
    const std::array<double, 6> x0{0.85, 0.05, 0.02, 0.01, 0.25, 0.01};
    const auto taylor = IntegrationBackend::Taylor;

    // Zero duration: the exact identity after the checks.
    auto same = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, taylor, 2.0, 2.0);
    constexpr std::array<double, 36> identity = identity_sensitivities<6, 6>();
    CHECK(same.ok() && same->final_state.sensitivities == identity &&
              same->final_state.state == x0 && same->final_time == 2.0 && same->evaluations == 0 &&
              same->steps == 0,
          "zero duration");
    // A mu of 1.5 is rejected even at zero duration, so the parameter checks come before the
    // zero-duration shortcut.
    auto bad = integrate_with_stm<Cr3bpDynamics>(x0, {1.5}, options, taylor, 2.0, 2.0);
    CHECK(!bad.ok() && bad.error().display() == "invalid mu: must lie in the closed interval [0, 1]", "mu first");

    // det = 1 and composition over two legs.
    auto full = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, taylor, 0.0, 1.2);
    auto first = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, taylor, 0.0, 0.5);
    CHECK(full.ok() && first.ok(), "runs");
    if (!full.ok() || !first.ok()) return;
    auto second = integrate_with_stm<Cr3bpDynamics>(first->final_state.state, mu, options, taylor, 0.5, 1.2);
    CHECK(second.ok(), "second leg");
    if (!second.ok()) return;
    // The CR3BP flow preserves phase-space volume, so its state-transition matrix has determinant
    // 1.
    const double det = determinant6(full->final_state.sensitivities);
    double largest = 0.0;
    for (double v : full->final_state.sensitivities) largest = std::max(largest, std::fabs(v));
    // Differences of separately stepped runs: about 1e-7 per entry here.
    CHECK(std::fabs(det - 1.0) < 1e-5, "det %.17g, largest entry %g", det, largest);
    const double composed =
        largest_difference(product(second->final_state.sensitivities, first->final_state.sensitivities),
                           full->final_state.sensitivities);
    CHECK(composed < 1e-5, "composition %g", composed);
    // The state part must equal a plain taylor_propagate run bit for bit, so the unperturbed run
    // inside integrate_with_stm is the same computation.
    auto plain = taylor_propagate<Cr3bpDynamics>({mu, 0.0, x0, 1.2}, options);
    CHECK(plain.ok() && plain->final_state == full->final_state.state && full->final_time == 1.2,
          "state part is the unperturbed run");
    // 13 runs: the plain one plus a central-difference pair for each of the 6 state components.
    // The step bound lets each of the 12 perturbed runs take one step fewer than the plain run;
    // with 100 plain steps the call needs at least 1288.
    CHECK(full->steps >= 13 * plain->steps - 12 && full->evaluations > 12 * plain->evaluations, "counts of 13 runs");

    // Two-body over a short interval: near the identity, the interval in the position-velocity block.
    auto kepler = integrate_with_stm<KeplerDynamics>({1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, {1.0}, options, taylor, 0.0, 1e-3);
    CHECK(kepler.ok(), "kepler");
    if (kepler.ok()) {
        const auto& s = kepler->final_state.sensitivities;
        CHECK(std::fabs(s[0 * 6 + 3] - 1e-3) < 1e-8 && std::fabs(s[0] - 1.0) < 1e-5 && std::fabs(s[35] - 1.0) < 1e-5,
              "short interval %g %g", s[3], s[0]);
    }

    // A failing perturbed run fails the whole call with its own error.
    IntegrationOptions one_step = options;
    // One step cannot cover an interval of 3.0, so the run must fail. The error text is the BCP
    // run's own, without a second wrapper.
    one_step.maximum_steps = 1;
    auto limited = integrate_with_stm<BcpDynamics>(x0, {0.0121505856, 328900.5, 388.8, -0.925}, one_step, taylor, 0.0, 3.0);
    CHECK(!limited.ok() && limited.error().display() == "integration of BCP dynamics failed: maximum step count exceeded",
          "%s", limited.ok() ? "ok" : limited.error().display().c_str());
}

void check_dop853_stm() {
    const IntegrationOptions options = standard_integration_options(1e-12, 1e-12, std::nullopt);
    const std::array<double, 1> mu{0.0121505856};
    const std::array<double, 6> x0{0.85, 0.05, 0.02, 0.01, 0.25, 0.01};
    const auto dop853 = IntegrationBackend::Dop853;
    constexpr std::array<double, 36> identity = identity_sensitivities<6, 6>();

    // A zero duration at a negative time behaves the same, here also with no rejected steps.
    auto same = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, dop853, -1.0, -1.0);
    CHECK(same.ok() && same->final_state.sensitivities == identity && same->final_state.state == x0 &&
              same->final_time == -1.0 && same->evaluations == 0 && same->steps == 0 && same->rejected_steps == 0,
          "zero duration");

    // det = 1, composition, and the counts of the solver.
    const long before = allocations.load();
    auto full = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, dop853, 0.0, 1.2);
    CHECK(allocations.load() == before, "%ld allocations in a run", allocations.load() - before);
    auto first = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, dop853, 0.0, 0.5);
    CHECK(full.ok() && first.ok(), "runs");
    if (!full.ok() || !first.ok()) return;
    // second starts at first's reported final time rather than a literal 0.5, so the two legs join
    // exactly where first stopped.
    auto second = integrate_with_stm<Cr3bpDynamics>(first->final_state.state, mu, options, dop853, first->final_time, 1.2);
    CHECK(second.ok(), "second leg");
    if (!second.ok()) return;
    const double det = determinant6(full->final_state.sensitivities);
    // This bound is far tighter than the 1e-5 allowed to the Taylor backend's determinant.
    CHECK(std::fabs(det - 1.0) < 1e-10, "det %.17g", det);
    const double composed =
        largest_difference(product(second->final_state.sensitivities, first->final_state.sensitivities),
                           full->final_state.sensitivities);
    CHECK(composed < 1e-8, "composition %g", composed);
    CHECK(std::fabs(full->final_time - 1.2) <= 2.220446049250313e-15, "final time %.17g", full->final_time);
    // The evaluation count follows from the accepted and rejected steps: for example, 20 accepted
    // and 3 rejected steps give 3 + 300 + 33 = 336.
    CHECK(full->evaluations == 3 + 15 * full->steps + 11 * full->rejected_steps, "evaluations %llu",
          (unsigned long long)full->evaluations);

    // Against the central differences of the Taylor backend, and backward again to the identity.
    auto taylor = integrate_with_stm<Cr3bpDynamics>(x0, mu, options, IntegrationBackend::Taylor, 0.0, 1.2);
    CHECK(taylor.ok(), "taylor");
    if (taylor.ok()) {
        double state_difference = 0.0;
        for (int i = 0; i < 6; ++i) {
            state_difference =
                std::max(state_difference, std::fabs(taylor->final_state.state[i] - full->final_state.state[i]));
        }
        const double matrix_difference =
            largest_difference(taylor->final_state.sensitivities, full->final_state.sensitivities);
        // States must agree to 1e-10 but matrices only to 1e-5, the looser bound the Taylor
        // backend's difference quotients allow.
        CHECK(state_difference < 1e-10 && matrix_difference < 1e-5, "backends: %g %g", state_difference,
              matrix_difference);
    }
    // Integrating back from full's end to 0 gives the inverse matrix, so its product with full's
    // matrix must return to the identity within 2e-8.
    auto back = integrate_with_stm<Cr3bpDynamics>(full->final_state.state, mu, options, dop853, full->final_time, 0.0);
    CHECK(back.ok(), "backward");
    if (back.ok()) {
        const double loop = largest_difference(product(back->final_state.sensitivities, full->final_state.sensitivities),
                                               identity);
        CHECK(loop < 2e-8, "there and back %g", loop);
    }

    // The solver's failure, with the augmented state in its text.
    IntegrationOptions one_step = options;
    one_step.maximum_steps = 1;
    // Kepler over 3.0 with one step fails in the solver itself, whose text prints t and the
    // augmented state in its debug form.
    auto limited = integrate_with_stm<KeplerDynamics>({1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, {1.0}, one_step, dop853, 0.0, 3.0);
    const std::string text = limited.ok() ? "" : limited.error().display();
    CHECK(text.starts_with("integration of Kepler dynamics failed: Maximum step count reached at (t, y) = (") &&
              text.find(", AugmentedState { state: [") != std::string::npos &&
              text.find("]] }). Try increasing max_steps") != std::string::npos,
          "%s", text.c_str());

    // A model failure in mid-run wins over the solver's own report.
    Probe::mode = 4;
    const std::array<double, 1> none{0.0};
    const std::array<double, 3> probe_seeds{};
    VariationalRhs<ProbeSystem, 3> probe(none, probe_seeds);
    auto failed = run_variational_dop853(probe, 0.0, 2.0, AugmentedState<2, 3>{{1.0, 0.0}, identity_sensitivities<2, 3>()},
                                         options);
    CHECK(!failed.ok() && failed.error().display() == "singular geometry in probe radius", "%s",
          failed.ok() ? "ok" : failed.error().display().c_str());
    // Probe::mode is shared, so it is reset for the checks that follow.
    Probe::mode = 0;
}

// A zero-order-hold segment with its sensitivities (identity on the state,
// unit seeds on the controls) against central differences of plain guarded
// runs: column j < n perturbs the initial state, column n + c control c.
template <class System, std::size_t M>
void check_zoh_segment(const std::array<double, System::state_size>& x0,
                       const std::array<double, System::parameter_count>& p, std::size_t controls) {
    constexpr std::size_t N = System::state_size, K = System::parameter_count;
    const IntegrationOptions options = standard_integration_options(1e-13, 1e-13, std::nullopt);
    typename VariationalRhs<System, M>::Seeds seeds{};
    // Seed row c has a 1 in column N + c, so parameter c is the control that column N + c
    // measures. For ZohKeplerDynamics with 4 controls the seeds sit at 7, 19, 31 and 43.
    for (std::size_t c = 0; c < controls; ++c) seeds[c * M + N + c] = 1.0;
    VariationalRhs<System, M> rhs(System::constants(p), seeds);
    auto run = run_variational_dop853(rhs, 0.0, 1.5, AugmentedState<N, M>{x0, identity_sensitivities<N, M>()}, options);
    CHECK(run.ok(), "%s: %s", System::name, run.ok() ? "" : run.error().display().c_str());
    if (!run.ok()) return;
    // A failed plain run returns zeros, which throw the difference quotient far off so the check
    // fails rather than passing silently.
    auto plain = [&](const std::array<double, N>& x, const std::array<double, K>& q) {
        auto guard = guard_system<System>(System::constants(q));
        auto r = run_guarded_dop853(System::name, guard, 0.0, 1.5, x, options);
        return r.ok() ? r->final_state : std::array<double, N>{};
    };
    double worst = 0.0;
    // Central differences with h = 1e-6, checked against the 1e-7 bound below.
    const double h = 1e-6;
    for (std::size_t j = 0; j < N + controls; ++j) {
        std::array<double, N> xp = x0, xm = x0;
        std::array<double, K> pp = p, pm = p;
        if (j < N) {
            xp[j] += h;
            xm[j] -= h;
        } else {
            // Columns past N perturb parameter j - N, the control seeded into that column.
            pp[j - N] += h;
            pm[j - N] -= h;
        }
        const auto fp = plain(xp, pp), fm = plain(xm, pm);
        for (std::size_t i = 0; i < N; ++i) {
            // The difference quotient of final state component i is compared with sensitivity
            // entry (i, j).
            worst = std::max(worst, std::fabs((fp[i] - fm[i]) / (2 * h) - run->final_state.sensitivities[i * M + j]));
        }
    }
    CHECK(worst < 1e-7, "%s sensitivities against differences: %g", System::name, worst);
}

void check_zoh_sensitivities() {
    // Each 11-column model gets four controls; the sail gets 2, filling columns 6 and 7 of its 8.
    check_zoh_segment<ZohKeplerDynamics, 11>({1.0, 0.1, 0.0, 0.0, 1.0, 0.1, 0.9}, {0.01, 0.6, 0.8, 0.0, 0.05},
                                                  4);
    check_zoh_segment<ZohCr3bpDynamics, 11>({0.8, 0.1, 0.05, 0.02, 0.3, -0.01, 1.0},
                                                 {0.02, 0.0, 1.0, 0.0, 0.1, 0.0121505856}, 4);
    check_zoh_segment<ZohEquinoctialDynamics, 11>({1.1, 0.05, -0.02, 0.01, 0.02, 0.7, 0.95},
                                                       {0.01, 0.3, 0.9, 0.1, 0.05}, 4);
    check_zoh_segment<ZohSolarSailDynamics, 8>({1.0, 0.1, 0.0, 0.0, 1.0, 0.1}, {0.3, 0.2, 0.02},
                                                     2);
}

}  // namespace

// Runs the one group named by the first argument. An unknown or missing name prints "unknown
// group" and returns 2 before any check runs.
int main(int argc, char** argv) {
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "augmented") {
        check_augmented();
    } else if (group == "variational") {
        check_variational();
    } else if (group == "taylor") {
        check_taylor_stm();
    } else if (group == "dop853") {
        check_dop853_stm();
        check_zoh_sensitivities();
    } else {
        std::printf("unknown group\n");
        return 2;
    }
    // The totals come from the check framework; the exit status is 1 when any check failed.
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
