// Counting the integers in [1, n] whose decimal notation contains at least one
// digit of a set, without enumerating them.
//
// The bound is first lowered to the largest integer that avoids the set; that
// integer's digits, ranked among the allowed digits, read as a numeral in base
// k (k = number of allowed digits) give how many integers in [1, n] avoid the
// set. For 0 <= n <= 2147483647 no intermediate value leaves the int32 range.
#pragma once

#include <cstdint>

namespace vorn {

// Bit d (value 2^d) stands for the decimal digit d; only bits 0 to 9 are used.
using DigitSet = std::uint32_t;

constexpr bool contains_digit(DigitSet set, std::uint32_t digit) {
    return ((set >> digit) & 1u) != 0;
}

// Number of digits of the set that are not above `digit`. The bits are summed
// in parallel, in the register: std::popcount becomes a library call on
// processors without a popcount instruction.
constexpr std::uint32_t digits_up_to(DigitSet set, std::uint32_t digit) {
    std::uint32_t bits = set & ((2u << digit) - 1u);
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return (bits * 0x01010101u) >> 24;
}

// The largest m, 0 <= m <= n, whose notation does not contain `digit` (0 counts
// as having no digits). Bounds n <= 0 are returned unchanged.
constexpr std::int32_t lower_past_digit(std::int32_t n, std::uint32_t digit) {
    std::int32_t rest = n;
    std::uint32_t position = 0;
    std::uint32_t found_at = 0;
    std::int32_t lowered = n;
    while (rest > 0) {
        ++position;
        if (static_cast<std::uint32_t>(rest % 10) == digit) {
            // For digit 0 this borrows from the digits above, which are then
            // examined in their lowered form.
            --rest;
            lowered = rest;
            found_at = position;
        }
        rest /= 10;
    }
    // Refill below the most significant occurrence with the largest digit that
    // does not bring the removed one back.
    const std::int32_t fill = digit == 9 ? 8 : 9;
    for (std::uint32_t i = 1; i < found_at; ++i) {
        lowered = lowered * 10 + fill;
    }
    return lowered;
}

// The largest m, 0 <= m <= n, whose notation contains no digit of the set.
constexpr std::int32_t largest_avoiding(std::int32_t n, DigitSet set) {
    std::int32_t previous = 0;
    do {
        previous = n;
        // Another pass may be needed: a refill with 9 can bring in a 9 that the
        // set also excludes.
        for (std::uint32_t digit = 0; digit <= 9; ++digit) {
            if (contains_digit(set, digit)) {
                n = lower_past_digit(n, digit);
            }
        }
    } while (n != previous);
    return n;
}

// How many integers in [1, n] contain at least one digit of the set; 0 for n < 0.
constexpr std::int32_t count_containing(std::int32_t n, DigitSet set) {
    if (n < 0) {
        return 0;
    }
    const bool zero_excluded = contains_digit(set, 0);
    const auto allowed = static_cast<std::int32_t>(10u - digits_up_to(set, 9));
    std::int32_t rest = largest_avoiding(n, set);
    // Counts the integers in [1, n] that avoid the set. Without 0, shorter
    // numerals cannot be padded, so each shorter length i adds allowed^i, and the
    // initial 1 counts the lowered bound itself.
    std::int32_t avoiding = zero_excluded ? 1 : 0;
    std::int32_t place = 1;
    while (rest > 9) {
        const auto digit = static_cast<std::uint32_t>(rest % 10);
        rest /= 10;
        const auto rank = static_cast<std::int32_t>(digit - digits_up_to(set, digit));
        avoiding += rank * place;
        place *= allowed;
        if (zero_excluded) {
            avoiding += place;
        }
    }
    // The leading digit; for n = 0 with 0 excluded its rank is -1, cancelling
    // the initial 1.
    const std::int32_t leading_rank =
        rest - static_cast<std::int32_t>(digits_up_to(set, static_cast<std::uint32_t>(rest)));
    avoiding += leading_rank * place;
    return n - avoiding;
}

}  // namespace vorn
