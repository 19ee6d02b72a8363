// The CPU quota of the control groups as read from a tree of files under
// the root given as the argument (a stand-in for /proc and /sys): prints
// cpu_quota_processors(root).
#include <cstdio>
#include <string>

#include "core/usable_processors.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("%zu\n", orvex::cpu_quota_processors(argv[1]));
    return 0;
}
