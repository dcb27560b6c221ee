// The decimal text of a 32-bit value, made without the C++ library: '-' for a
// negative value, then the digits with no leading zeros, 0 as "0".
#pragma once

#include <stdint.h>

namespace vorn {

// The longest text, "-2147483648".
inline constexpr uint32_t longest_decimal_text = 11;

// The texts of 00 to 99, for two digits a step from the last, as most fast
// formatters do; at namespace scope, so no call copies it.
inline constexpr char decimal_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the text of the value at `text`, which has room for
// longest_decimal_text bytes, and gives its length.
constexpr uint32_t format_decimal(int32_t value, char* text) {
    // The magnitude is taken in unsigned arithmetic, where -2147483648 has one.
    uint32_t magnitude = static_cast<uint32_t>(value);
    uint32_t sign = 0;
    if (value < 0) {
        magnitude = 0u - magnitude;
        text[0] = '-';
        sign = 1;
    }
    constexpr uint32_t powers_of_10[] = {10,      100,      1000,      10000,     100000,
                                         1000000, 10000000, 100000000, 1000000000};
    uint32_t digits = 1;
    for (const uint32_t power : powers_of_10) {
        if (magnitude < power) {
            break;
        }
        ++digits;
    }
    char* at = text + sign + digits;
    while (magnitude >= 100) {
        const uint32_t pair = (magnitude % 100) * 2;
        magnitude /= 100;
        *--at = decimal_pairs[pair + 1];
        *--at = decimal_pairs[pair];
    }
    if (magnitude >= 10) {
        const uint32_t pair = magnitude * 2;
        *--at = decimal_pairs[pair + 1];
        *--at = decimal_pairs[pair];
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    return sign + digits;
}

}  // namespace vorn
