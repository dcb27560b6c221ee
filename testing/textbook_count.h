// The textbook way of counting the integers in [1, n] that avoid a set of
// decimal digits, written apart from the program's counter so that each can
// check the other: count the avoiding numerals shorter than n, then walk n's
// digits from the most significant, adding (allowed digits below this one) x
// k^(digits left), and stop at the first digit of the set.
//
// It serves as the benchmark's baseline too, so it is written the way a
// careful user would write it: 32-bit arithmetic (every partial sum is at most
// n) and a register popcount.
#pragma once

#include <cstdint>

namespace vorn::textbook {

// Bit d stands for the digit d, as in the program.
using Digits = std::uint32_t;

constexpr Digits every_digit = 0x3FFu;

// The number of bits set in a 10-bit mask, summed in the register.
constexpr std::uint32_t bits_in(Digits mask) {
    mask = mask - ((mask >> 1) & 0x155u);
    mask = (mask & 0x333u) + ((mask >> 2) & 0x333u);
    return (mask + (mask >> 4) + (mask >> 8)) & 0xFu;
}

// How many integers in [1, n] avoid every digit of the set; 0 for n <= 0.
constexpr std::uint32_t avoiding_up_to(std::int32_t n, Digits set) {
    if (n <= 0) {
        return 0;
    }
    const Digits allowed = every_digit & ~set;
    const std::uint32_t k = bits_in(allowed);
    const std::uint32_t leading_choices = k - (allowed & 1u);

    std::uint32_t digits[10] = {};  // most significant first
    std::uint32_t reversed[10] = {};
    std::uint32_t length = 0;
    for (auto rest = static_cast<std::uint32_t>(n); rest > 0; rest /= 10) {
        reversed[length++] = rest % 10;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        digits[i] = reversed[length - 1 - i];
    }
    std::uint32_t powers[10] = {1};  // powers[i] = k^i
    for (std::uint32_t i = 1; i < length; ++i) {
        powers[i] = powers[i - 1] * k;
    }

    std::uint32_t total = 0;
    for (std::uint32_t shorter = 1; shorter < length; ++shorter) {
        total += leading_choices * powers[shorter - 1];
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t digit = digits[i];
        std::uint32_t below = bits_in(allowed & ((1u << digit) - 1u));
        if (i == 0) {
            below -= allowed & 1u;  // no leading zero
        }
        total += below * powers[length - 1 - i];
        if (((set >> digit) & 1u) != 0) {
            return total;
        }
    }
    return total + 1;  // n itself avoids the set
}

// How many integers in [1, n] contain a digit of the set; 0 for n <= 0.
constexpr std::int32_t containing_up_to(std::int32_t n, Digits set) {
    return n <= 0
               ? 0
               : static_cast<std::int32_t>(static_cast<std::uint32_t>(n) - avoiding_up_to(n, set));
}

// The avoiding integer that comes `rank`-th in ascending order, counting from 1
// (rank 0 gives 0, which has no digits). With 0 allowed, the integers that
// avoid the set, 0 included, are the base-k numerals over the allowed digits;
// without it, they are the bijective base-k numerals. So the largest m <= n
// that avoids the set is avoiding_at(avoiding_up_to(n, set), set).
constexpr std::int32_t avoiding_at(std::uint32_t rank, Digits set) {
    const Digits allowed = every_digit & ~set;
    const std::uint32_t k = bits_in(allowed);
    std::uint32_t by_rank[10] = {};
    for (std::uint32_t digit = 0, i = 0; digit <= 9; ++digit) {
        if (((allowed >> digit) & 1u) != 0) {
            by_rank[i++] = digit;
        }
    }
    const bool zero_allowed = (allowed & 1u) != 0;
    // With 0 the only allowed digit, no positive integer avoids the set.
    if (k == 0 || (zero_allowed && k == 1)) {
        return 0;
    }
    std::uint64_t value = 0;
    std::uint64_t place = 1;
    while (rank > 0) {
        if (!zero_allowed) {
            --rank;  // bijective: the digits of rank k are 1..k, not 0..k-1
        }
        value += by_rank[rank % k] * place;
        place *= 10;
        rank /= k;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace vorn::textbook
