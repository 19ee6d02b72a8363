// The processors this process may use: the CPUs of its affinity, or fewer
// where a CPU quota of its control groups allows fewer.
#pragma once

#include <cstddef>
#include <string>

namespace orvex {

// The CPUs this process may use, measured now: the CPUs of its affinity
// mask (the online processors where the mask cannot be read), fewer where
// a CPU quota allows fewer, rounded up; at least 1. Kept for
// usable_processors().
std::size_t measure_usable_processors();

// The count of the last measure_usable_processors(), measured on first use
// in this process and again in a forked child.
std::size_t usable_processors();

// Forgets the kept count: for a forked child, whose affinity and control
// group may not be its parent's. Safe inside fork().
void forget_usable_processors() noexcept;

// The CPU quota of the process's control groups in CPUs, rounded up, or 0
// where none is set: the smallest quota / period of the groups from the
// process's own up to the root of each hierarchy, cgroup v2 `cpu.max` and
// cgroup v1 `cpu.cfs_quota_us` / `cpu.cfs_period_us`. Every file is read
// under `root` ("" for the system's own), which the checks point at a tree
// of their own.
std::size_t cpu_quota_processors(const std::string& root = "");

}  // namespace orvex
