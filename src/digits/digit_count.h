// Counting the integers in [1, n] whose decimal notation contains at least one
// digit of a set, without enumerating them.
//
// The bound lowered to the largest integer that avoids the set
// (largest_avoiding, one digit at a time with lower_past_digit) has a rank
// among the avoiding integers: its digits, ranked among the k allowed digits,
// read as a numeral in base k. That rank is how many integers in [1, n] avoid
// the set. count_containing finds it in one pass over n's digits without
// forming the lowered bound; the two steps stay, exact, to be checked on their
// own. For 0 <= n <= 2147483647 no intermediate value leaves 32 bits, but the
// fixed-point digits of count_containing, which are 64-bit.
#pragma once

#include <stdint.h>

namespace vorn {

// Bit d (value 2^d) stands for the decimal digit d; only bits 0 to 9 are used.
using DigitSet = uint32_t;

constexpr bool contains_digit(DigitSet set, uint32_t digit) {
    return ((set >> digit) & 1u) != 0;
}

// The largest m, 0 <= m <= n, whose notation does not contain `digit` (0 counts
// as having no digits). Bounds n <= 0 are returned unchanged.
constexpr int32_t lower_past_digit(int32_t n, uint32_t digit) {
    int32_t rest = n;
    uint32_t position = 0;
    uint32_t found_at = 0;
    int32_t lowered = n;
    while (rest > 0) {
        ++position;
        // Rarely the digit sought. Said so, Clang keeps a branch here: its
        // conditional moves instead chained every turn to the one before,
        // which made this loop two to three times slower than GCC's.
        if (static_cast<uint32_t>(rest % 10) == digit) [[unlikely]] {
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
    const int32_t fill = digit == 9 ? 8 : 9;
    for (uint32_t i = 1; i < found_at; ++i) {
        lowered = lowered * 10 + fill;
    }
    return lowered;
}

// The largest m, 0 <= m <= n, whose notation contains no digit of the set.
constexpr int32_t largest_avoiding(int32_t n, DigitSet set) {
    int32_t previous = 0;
    do {
        previous = n;
        // Another pass may be needed: a refill with 9 can bring in a 9 that the
        // set also excludes.
        for (uint32_t digit = 0; digit <= 9; ++digit) {
            if (contains_digit(set, digit)) {
                n = lower_past_digit(n, digit);
            }
        }
    } while (n != previous);
    return n;
}

// For each digit d, how many allowed digits are below it, in the 4 bits from
// bit 4d up, and in those from bit 40 up how many there are in all: the
// counter ranks each digit of the bound with one shift instead of a count of
// bits. Each bit d of the mask is first moved to bit 4d; the multiplication
// then sums, in nibble d, the bits of all nibbles below it (at most 10, so no
// nibble carries into the next).
constexpr uint64_t ranks_below(DigitSet allowed) {
    uint64_t spread = allowed & 0x3FFu;  // bits 0 to 9 only
    spread = (spread | (spread << 24)) & 0x000000FF000000FFull;
    spread = (spread | (spread << 12)) & 0x000F000F000F000Full;
    spread = (spread | (spread << 6)) & 0x0303030303030303ull;
    spread = (spread | (spread << 3)) & 0x1111111111111111ull;
    return spread * 0x1111111111111110ull;
}

// How many integers in [1, n] contain at least one digit of the set; 0 for n < 0.
//
// The answer is n less the rank of largest_avoiding(n, set) among the
// integers that avoid the set, and that rank comes out of one pass over n's
// digits from the most significant, without forming the lowered bound:
//
// `lower` is how many integers in [0, P) avoid the set, P being the number
// the digits read so far make, and 0 counting as avoiding (it has no digits).
// Reading digit d makes it lower * k + (allowed digits below d): every
// avoiding q < P is followed by any of the k allowed digits, and P by those
// below d. Where 0 is excluded, q = 0 followed by an allowed digit gives the
// one-digit integers but no longer 0 itself, which `zero_excluded` adds back.
// At the first digit of the set, every integer from P followed by r digits
// (r the digits left) up to n begins with P and so has that digit: the rest of
// n's digits only multiply by k and add 0 back. `lower` never exceeds n + 1.
constexpr int32_t count_containing(int32_t n, DigitSet set) {
    if (n <= 0) {  // a run asks about 0 whenever A is 1
        return 0;
    }
    const uint64_t ranks = ranks_below(~set);
    const auto allowed_count = static_cast<uint32_t>(ranks >> 40) & 0xFu;
    const uint32_t zero_excluded = set & 1u;
    const auto rank = [ranks](uint32_t digit) {
        return static_cast<uint32_t>(ranks >> (4 * digit)) & 0xFu;
    };

    // n / 10^9 in fixed point with 60 fraction bits: the integer part is the
    // first of ten digits, and each multiplication of the fraction by 10 brings
    // the next one up. Rounding 2^60 / 10^9 up errs by less than 0.4 n units,
    // too little to reach the next digit for any n below 2^31 (about 1.15e9
    // units would).
    constexpr uint64_t fraction = (uint64_t{1} << 60) - 1u;
    uint64_t digits = static_cast<uint64_t>(n) * 1152921505u;
    uint32_t left = 10;
    const auto next_digit = [&digits] {
        const auto digit = static_cast<uint32_t>(digits >> 60);
        digits = (digits & fraction) * 10u;
        return digit;
    };
    while (left > 0 && (digits >> 60) == 0) {  // leading zeros are no digits of n
        next_digit();
        --left;
    }

    uint32_t lower = 0;
    for (; left > 0; --left) {
        const uint32_t digit = next_digit();
        lower = lower * allowed_count + zero_excluded + rank(digit);
        if (contains_digit(set, digit)) {
            // Two digits a turn halve the chain of multiplications.
            const uint32_t allowed_squared = allowed_count * allowed_count;
            for (--left; left >= 2; left -= 2) {
                lower = lower * allowed_squared + zero_excluded * (allowed_count + 1u);
            }
            if (left == 1) {
                lower = lower * allowed_count + zero_excluded;
            }
            // Avoiding integers in [1, n]: lower less the integer 0.
            return static_cast<int32_t>(static_cast<uint32_t>(n) - (lower - 1u));
        }
    }
    // n itself avoids the set too.
    return static_cast<int32_t>(static_cast<uint32_t>(n) - lower);
}

}  // namespace vorn
