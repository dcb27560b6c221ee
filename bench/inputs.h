// What the counter is timed on, the same on every run and in every harness:
// bounds spread over a range (the digit sets are a run's own, documented.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::bench {

// `count` bounds spread over [0, limit] by a fixed pseudo-random sequence.
inline std::vector<std::int32_t> spread_bounds(std::uint32_t limit, std::size_t count) {
    std::vector<std::int32_t> bounds;
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        bounds.push_back(static_cast<std::int32_t>((state >> 33) % (std::uint64_t{limit} + 1)));
    }
    return bounds;
}

}  // namespace vorn::bench
