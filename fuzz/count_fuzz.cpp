// Arbitrary bounds and digit sets through the counter, against properties that
// do not depend on how it counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "digits/digit_count.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool notation_contains(std::int32_t n, vorn::DigitSet set) {
    for (; n > 0; n /= 10) {
        if (vorn::contains_digit(set, static_cast<std::uint32_t>(n % 10))) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t raw_bound = 0;
    std::uint16_t raw_set = 0;
    if (size < sizeof raw_bound + sizeof raw_set) {
        return 0;
    }
    std::memcpy(&raw_bound, data, sizeof raw_bound);
    std::memcpy(&raw_set, data + sizeof raw_bound, sizeof raw_set);
    const auto n = static_cast<std::int32_t>(raw_bound & 0x7FFFFFFFu);
    const vorn::DigitSet set = raw_set & 0x3FFu;

    const std::int32_t count = vorn::count_containing(n, set);
    require(count >= 0 && count <= n);
    if (n > 0) {
        const std::int32_t step = count - vorn::count_containing(n - 1, set);
        require(step == (notation_contains(n, set) ? 1 : 0));
    }

    // The lowered bound avoids the set, and every integer above it up to n
    // contains a digit of it.
    const std::int32_t lowered = vorn::largest_avoiding(n, set);
    require(lowered >= 0 && lowered <= n);
    require(!notation_contains(lowered, set));
    require(vorn::largest_avoiding(lowered, set) == lowered);
    require(count - vorn::count_containing(lowered, set) == n - lowered);

    for (std::uint32_t digit = 0; digit <= 9; ++digit) {
        const std::int32_t past = vorn::lower_past_digit(n, digit);
        require(past >= 0 && past <= n && !notation_contains(past, 1u << digit));
    }
    return 0;
}
