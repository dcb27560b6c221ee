// The counter against the textbook count, timed without Google Benchmark so
// that it builds for 32-bit Windows too (run it under Wine): the same bounds
// and digit sets as counter_bench, best of several rounds, and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "digits/digit_count.h"
#include "documented.h"
#include "inputs.h"
#include "textbook_count.h"

namespace {

using vorn::DigitSet;

using vorn::documented::run_sets;

using vorn::bench::spread_bounds;

volatile std::int32_t sink;

// Nanoseconds a call, the best of 20 rounds over every bound and set.
template <typename Count>
double time_per_call(const std::vector<std::int32_t>& bounds, Count count) {
    double best = 1e30;
    for (int round = 0; round < 20; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::int32_t total = 0;
        for (int repeat = 0; repeat < 100; ++repeat) {
            for (const std::int32_t n : bounds) {
                for (const DigitSet set : run_sets) {
                    total += count(n, set);
                }
            }
        }
        sink = total;
        const std::chrono::duration<double, std::nano> elapsed =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / (100.0 * static_cast<double>(bounds.size()) * 7));
    }
    return best;
}

void compare(const char* name, const std::vector<std::int32_t>& bounds) {
    const double counter = time_per_call(
        bounds, [](std::int32_t n, DigitSet set) { return vorn::count_containing(n, set); });
    const double textbook = time_per_call(bounds, [](std::int32_t n, DigitSet set) {
        return vorn::textbook::containing_up_to(n, set);
    });
    std::printf("%-22s counter %6.1f ns  textbook %6.1f ns  textbook / counter = %4.2f\n", name,
                counter, textbook, textbook / counter);
}

}  // namespace

int main() {
    compare("full range (1024)", spread_bounds(2147483647u, 1024));
    compare("up to 10000 (64)", spread_bounds(10000u, 64));
    return 0;
}
