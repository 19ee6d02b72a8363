// A batch started from inside a case of another batch, on the same pool, on
// another pool and on the default pool: it must run inline on the worker
// that asked for it, never wait on the pool it runs on. Prints one line per
// combination: outer workers, inner workers and whether every sum is right.
#include <cstdio>

#include "core/batch.hpp"

using namespace orvex;

int main() {
    const std::uint64_t counts[] = {0, 1, 2, 4};
    for (std::uint64_t outer : counts) {
        for (std::uint64_t inner : counts) {
            auto result = batch_map<double>(64, outer, [&](std::size_t i) -> Result<double> {
                auto values = batch_map<double>(100, inner, [&](std::size_t j) -> Result<double> {
                    return static_cast<double>(i * j);
                });
                if (!values.ok()) return values.take_error();
                double sum = 0.0;
                for (double v : *values) sum += v;
                return sum;
            });
            bool right = result.ok();
            for (std::size_t i = 0; right && i < 64; ++i) right = (*result)[i] == 4950.0 * static_cast<double>(i);
            // The workers limit still comes first inside a case.
            auto limited = batch_map<double>(8, outer, [&](std::size_t) -> Result<double> {
                auto r = batch_map<double>(2, 1025, [](std::size_t) -> Result<double> { return 1.0; });
                return r.ok() ? Result<double>(0.0) : Result<double>(r.take_error());
            });
            right = right && !limited.ok() && limited.error().display() == "invalid workers: must not exceed 1024";
            std::printf("%llu %llu %s\n", static_cast<unsigned long long>(outer),
                        static_cast<unsigned long long>(inner), right ? "ok" : "wrong");
        }
    }
}
