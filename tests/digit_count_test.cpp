/*
 * Holds count_containing, largest_avoiding and lower_past_digit against a slow oracle that looks
 * at each decimal digit. Small bounds are enumerated in full, while bounds near powers of ten are
 * checked by the step from one to the next, which needs no count from 1. Fixed values then cover
 * the top of the range, worked cases and negative bounds.
 */
#include "digits/digit_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vorn {
namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
// One past the largest set of ten digits, so loops below it visit all 1024 sets, the empty and the
// full one included.
constexpr DigitSet all_masks = 1u << 10;

// The oracle: the decimal notation of n > 0, digit by digit.
bool notation_contains(std::int64_t n, DigitSet set) {
    // For 0 the loop does not run, so 0 counts as avoiding even a set that holds the digit 0.
    for (; n > 0; n /= 10) {
        if (contains_digit(set, static_cast<std::uint32_t>(n % 10))) {
            return true;
        }
    }
    return false;
}

// Ten numbers end in 3 and ten lie in 30 to 39; 33 is in both, which leaves 19.
static_assert(count_containing(100, 1u << 3) == 19, "the counter runs at compile time");

TEST(CountContaining, MatchesEnumerationForEverySetOnSmallBounds) {
    for (DigitSet set = 0; set < all_masks; ++set) {
        // Both expected answers are carried from one bound to the next, so each bound costs a
        // single look at its digits.
        std::int32_t containing = 0;
        std::int32_t last_avoiding = 0;
        for (std::int32_t n = 0; n <= 3000; ++n) {
            if (n > 0 && notation_contains(n, set)) {
                ++containing;
            } else {
                last_avoiding = n;
            }
            // An ASSERT stops at the first mismatch; with some three million pairs of bound and
            // set, one defect could otherwise flood the output.
            ASSERT_EQ(count_containing(n, set), containing) << "n=" << n << " set=" << set;
            ASSERT_EQ(largest_avoiding(n, set), last_avoiding) << "n=" << n << " set=" << set;
        }
    }
}

TEST(LowerPastDigit, MatchesEnumerationForEveryDigit) {
    for (std::uint32_t digit = 0; digit <= 9; ++digit) {
        std::int32_t last_avoiding = 0;
        for (std::int32_t n = 0; n <= 20000; ++n) {
            if (!notation_contains(n, 1u << digit)) {
                last_avoiding = n;
            }
            ASSERT_EQ(lower_past_digit(n, digit), last_avoiding) << "n=" << n << " d=" << digit;
        }
    }
}

// Near every power of ten and the top of the range, each step of the count
// says whether the new bound contains a digit of the set.
TEST(CountContaining, StepsByOneExactlyAtContainingBounds) {
    std::int64_t centres[11] = {};
    std::int64_t power = 1;
    for (std::int64_t& centre : centres) {
        centre = power;
        power *= 10;
    }
    // The loop has put 10^10 here, which no 32-bit bound can reach; the top of the range takes its
    // place.
    centres[10] = int32_max;
    for (const std::int64_t centre : centres) {
        // The window is walked in 64 bits because int32_max + 60 would overflow the bound's own
        // type.
        for (std::int64_t wide = centre - 60; wide <= centre + 60; ++wide) {
            if (wide < 1 || wide > int32_max) {
                continue;
            }
            const auto n = static_cast<std::int32_t>(wide);
            for (DigitSet set = 0; set < all_masks; ++set) {
                const std::int32_t step = count_containing(n, set) - count_containing(n - 1, set);
                ASSERT_EQ(step, notation_contains(n, set) ? 1 : 0) << "n=" << n << " set=" << set;
                // Lowering must settle at once: the result avoids the set, so lowering it again
                // changes nothing.
                const std::int32_t lowered = largest_avoiding(n, set);
                ASSERT_EQ(largest_avoiding(lowered, set), lowered) << "n=" << n << " set=" << set;
                ASSERT_FALSE(notation_contains(lowered, set)) << "n=" << n << " set=" << set;
            }
        }
    }
}

TEST(CountContaining, TopOfTheRange) {
    const struct {
        DigitSet set;
        std::int32_t expected;
    } cases[] = {
        {0x008, 1311833135}, {0x200, 1306452585}, {0x001, 1306452585}, {0x208, 1854278144},
        {0x009, 1854278071}, {0x201, 1851881560}, {0x209, 2057766796},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count_containing(int32_max, c.set), c.expected) << "set=" << c.set;
    }
    // The first digit of 2147483647 in the set {0, 3, 9} is the 3; it drops to 2 and the rest
    // become 8, the largest digit allowed.
    EXPECT_EQ(largest_avoiding(int32_max, 0x209), 2147482888);
    EXPECT_EQ(lower_past_digit(int32_max, 3), 2147482999);
}

// Up to 29 the set {3, 9} is met by 3, 9, 13, 19, 23 and 29, which makes 6, and 30 adds the
// seventh. Up to 1000, 9^3 = 729 integers avoid 3, which leaves 271.
TEST(CountContaining, WorkedExamples) {
    const struct {
        std::int32_t n;
        DigitSet set;
        std::int32_t expected;
    } cases[] = {
        {0, 0x008, 0},      {0, 0x001, 0},  {0, 0x209, 0},    {9, 0x200, 1},    {10, 0x001, 1},
        {3, 0x008, 1},      {1, 0x001, 0},  {100, 0x008, 19}, {100, 0x200, 19}, {100, 0x001, 10},
        {1000, 0x008, 271}, {29, 0x208, 6}, {30, 0x208, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count_containing(c.n, c.set), c.expected) << "n=" << c.n << " set=" << c.set;
    }
}

// In 1999 the first 9 drops to 8 and the digits after it become 8, giving 1888. In 1005 the first
// 0 cannot drop, so the 1 before it does, giving 999.
TEST(LowerPastDigit, WorkedExamples) {
    const struct {
        std::int32_t n;
        std::uint32_t digit;
        std::int32_t expected;
    } cases[] = {
        {9, 9, 8},       {13, 3, 12},   {30, 3, 29},    {1300, 3, 1299},
        {1999, 9, 1888}, {909, 9, 888}, {1005, 0, 999}, {1100, 0, 999},
        {10, 0, 9},      {1, 1, 0},     {5, 0, 5},      {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lower_past_digit(c.n, c.digit), c.expected) << "n=" << c.n << " d=" << c.digit;
    }
    // With 9 in the set too, the digits after the lowered one fill with 8: 1288, where 3 alone
    // gave 1299.
    EXPECT_EQ(largest_avoiding(1300, 0x208), 1288);
    EXPECT_EQ(largest_avoiding(100, 0x201), 88);
    EXPECT_EQ(largest_avoiding(39, 0x208), 28);
    EXPECT_EQ(largest_avoiding(1000, 0x001), 999);
}

TEST(CountContaining, NegativeBoundsCountNothingAndAreNotLowered) {
    // The smallest value is among them because its negation does not fit in 32 bits.
    for (const std::int32_t n : {-1, -9, -1000, std::numeric_limits<std::int32_t>::min()}) {
        for (const DigitSet set : {0x001u, 0x008u, 0x209u, 0x3FFu}) {
            EXPECT_EQ(count_containing(n, set), 0) << "n=" << n;
            EXPECT_EQ(largest_avoiding(n, set), n) << "n=" << n;
        }
        EXPECT_EQ(lower_past_digit(n, 0), n);
    }
}

}  // namespace
}  // namespace vorn
