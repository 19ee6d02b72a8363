// The process-wide bound on pool threads, when no pool is idle: four batches
// hold pools of 1024, 1023, 1022 and 1021 threads busy; a pool of 7 more
// threads is refused, one of 6 still fits; once the batches end, idle pools
// are retired and a pool of 7 is built. Prints one line per outcome.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/batch.hpp"

using namespace orvex;

namespace {
std::atomic<bool> release{false};
std::atomic<int> running{0};

Status small_batch(std::uint64_t workers) {
    auto r = batch_map<int>(2, workers, [](std::size_t) -> Result<int> { return 1; });
    if (!r.ok()) return r.take_error();
    return ok_status();
}

void print(const Status& s) { std::printf("%s\n", s.ok() ? "ok" : s.error().display().c_str()); }
}  // namespace

int main() {
    std::vector<std::thread> holders;
    for (std::uint64_t w : {1024, 1023, 1022, 1021}) {
        holders.emplace_back([w] {
            auto r = batch_map<int>(w, w, [](std::size_t) -> Result<int> {
                ++running;
                release.wait(false);
                return 0;
            });
            if (!r.ok()) std::printf("holder %llu: %s\n", static_cast<unsigned long long>(w), r.error().display().c_str());
        });
    }
    while (running.load() < 1024 + 1023 + 1022 + 1021) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    print(small_batch(7));
    print(small_batch(6));
    release = true;
    release.notify_all();
    for (auto& t : holders) t.join();
    print(small_batch(7));
}
