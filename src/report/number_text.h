// A number's text as the input holds it, converted without the C++ library:
// an optional sign, an optional base prefix ('$' hexadecimal, '%' binary, '&'
// octal), then at least one digit of the base. Decimal text covers exactly
// the int32 range; prefixed text any 32-bit pattern, read as two's complement.
#pragma once

#include <stdint.h>

namespace vorn {

// The value of a digit in any base up to 16; 16 for a byte that is none.
constexpr uint32_t digit_value(unsigned char byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10u;
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10u;
    }
    return 16;
}

// Converts a number's text; false when it is malformed or out of range.
constexpr bool parse_integer(const unsigned char* text, uint32_t length, int32_t& value) {
    uint32_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t base = 10;
    if (i < length) {
        switch (text[i]) {
            case '$': base = 16; break;
            case '%': base = 2; break;
            case '&': base = 8; break;
            default: break;
        }
        if (base != 10) {
            ++i;
        }
    }
    if (i == length) {
        return false;
    }
    // Decimal text covers exactly the int32 range; prefixed text gives any
    // 32-bit pattern, read as two's complement.
    uint32_t limit = 0xFFFFFFFFu;
    if (base == 10) {
        limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    }
    uint32_t magnitude = 0;
    for (; i < length; ++i) {
        const uint32_t digit = digit_value(text[i]);
        if (digit >= base || magnitude > (limit - digit) / base) {
            return false;
        }
        magnitude = magnitude * base + digit;
    }
    value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

}  // namespace vorn
