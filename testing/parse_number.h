// Reads a whole command-line word as a number; false for anything else.
#pragma once

#include <charconv>
#include <cstring>
#include <system_error>

template <typename Number>
bool parse_number(const char* text, Number& value) {
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}
