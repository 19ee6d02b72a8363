// The platform's facilities behind platform.hpp.
#include "platform.hpp"

#include <cstdio>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>

namespace orvex::platform {

// The count of online processors when the system reports one; otherwise hardware_concurrency,
// raised to one because it may report zero.
std::size_t online_processors() noexcept {
#if defined(_SC_NPROCESSORS_ONLN)
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) return static_cast<std::size_t>(online);
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// The mask is sized for the CPUs the kernel supports, which may be more than
// a cpu_set_t holds.
std::size_t affinity_processors() noexcept {
#if defined(__linux__)
    // The mask doubles from CPU_SETSIZE up to 2^22 CPUs, and it retries only while the kernel
    // answers EINVAL for a mask that is too small. Any other failure, a failed allocation, or a
    // mask still too small at the cap gives 0.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 22); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int status = sched_getaffinity(0, size, set);
        const bool too_small = status != 0 && errno == EINVAL;
        const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (!too_small) return static_cast<std::size_t>(std::max(count, 0));
    }
#endif
    return 0;
}

// The whole file as text. It is an empty string when the file cannot be opened, and only what was
// read so far after a read error.
std::string read_small_file(const std::string& path) {
#if defined(__GLIBC__)
    const char* mode = "re";  // close-on-exec: a thread's fork and exec meanwhile inherits nothing
#else
    const char* mode = "r";
#endif
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), mode)) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
        std::fclose(f);
    }
    return text;
}

// Does nothing outside Linux. The result of pthread_setname_np is ignored, so a name it refuses
// leaves the thread's name unchanged.
void name_thread([[maybe_unused]] std::thread& thread, [[maybe_unused]] const std::string& name) noexcept {
#if defined(__linux__)
    pthread_setname_np(thread.native_handle(), name.c_str());
#endif
}

}  // namespace orvex::platform
