// A platform for in-process tests: files live in memory, reads come in chunks
// of a chosen size, and ending the process throws ProcessEnded instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorn::memory_platform {

struct ProcessEnded {
    std::uint32_t status;
};

// Forgets all files, open handles and standard output.
void reset();

void put_file(const std::string& name, const std::string& bytes);
std::optional<std::string> file(const std::string& name);

// The most bytes one read gives, at least 1.
void set_read_chunk(std::uint32_t bytes);

std::string standard_output();

}  // namespace vorn::memory_platform
