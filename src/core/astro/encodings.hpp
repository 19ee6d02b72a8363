// Bounded encodings of a vector of leg durations, for optimisers that want
// box-bounded decision variables:
//
//   eta:   each duration as the fraction it takes of the time still left
//          under a maximum total time, so every eta lies in [0, 1];
//   alpha: each duration as a number in (0, 1) whose logarithm is
//          proportional to it; the durations are rebuilt for a total time.
//
// Every vector holds at least one entry and is processed in index order;
// sums are formed left to right.
#pragma once

#include <span>
#include <vector>

#include "core/error.hpp"

namespace orvex {

struct AlphaEncoding {
    std::vector<double> alphas;
    double total_time;
};

Result<std::vector<double>> direct_to_eta(std::span<const double> times, double maximum_time);
Result<std::vector<double>> eta_to_direct(std::span<const double> etas, double maximum_time);
Result<std::vector<double>> alpha_to_direct(std::span<const double> alphas, double total_time);
Result<AlphaEncoding> direct_to_alpha(std::span<const double> times);

}  // namespace orvex
