// What the library asks of its platform beyond standard C++, in one place:
// each piece uses the system's own facility where there is one (glibc and
// Linux here) and a portable fallback elsewhere.
//
// - sin_cos: glibc's sincos, which gives the bits of sin and cos in one call;
//   elsewhere std::sin and std::cos (the platform's libm decides the last
//   bits either way).
// - ORVEX_HAS_IFUNC: whether functions may be built twice by
//   target_clones and picked at load time (an ELF ifunc, resolved by glibc's
//   loader, for GCC on x86-64); elsewhere the baseline build alone.
// - online_processors, affinity_processors: the processors there are, and
//   those of this process's affinity mask (Linux's sched_getaffinity).
// - read_small_file: the whole of a small file (the control groups' CPU
//   quota), opened close-on-exec where the C library can.
// - name_thread: a worker thread's name as the debuggers and `top` show it.
// - The VSOP2013 block is embedded by the assembler's .incbin, in ELF's,
//   Mach-O's or COFF's form (ephemeris/vsop2013_block.S).
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__GLIBC__)
#define ORVEX_HAS_IFUNC 1
#else
#define ORVEX_HAS_IFUNC 0
#endif

namespace orvex::platform {

// The sine and cosine of x.
inline void sin_cos(double x, double& sine, double& cosine) noexcept {
#if defined(__GLIBC__)
    ::sincos(x, &sine, &cosine);
#else
    sine = std::sin(x);
    cosine = std::cos(x);
#endif
}

// The processors online, at least 1.
std::size_t online_processors() noexcept;

// The CPUs of the calling thread's affinity mask, 0 where it cannot be read
// (or the platform has none to read).
std::size_t affinity_processors() noexcept;

// The whole of a small file, empty when it cannot be read.
std::string read_small_file(const std::string& path);

// Names `thread` (at most 15 bytes, the Linux limit) from the thread that
// started it; nothing where the platform cannot name another thread.
void name_thread(std::thread& thread, const std::string& name) noexcept;

}  // namespace orvex::platform
