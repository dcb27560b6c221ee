// The run's read statement (two numbers, then the rest of the line) on the
// in-memory platform, for tests and fuzz targets.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::memory_platform {

struct ReadBounds {
    std::int32_t first;
    std::int32_t second;
    std::uint16_t status;  // the code pending after the statement

    bool operator==(const ReadBounds&) const = default;
};

// Reads "vorn.in" holding `input`, at most `read_chunk` bytes a read, and
// leaves no code pending.
ReadBounds read_bounds(const std::string& input, std::uint32_t read_chunk);

}  // namespace vorn::memory_platform
