// Arbitrary bytes as "vorn.in", through the real text file on the in-memory
// platform. Whatever the bytes, the read statement gives two numbers or 106,
// the same numbers however the input is split into reads, and numbers that
// read back the same once written out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documented.h"
#include "read_bounds.h"
#include "report/text_file.h"

namespace {

using vorn::memory_platform::read_bounds;
using Bounds = vorn::memory_platform::ReadBounds;

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const Bounds whole = read_bounds(input, 256);
    require(whole.status == 0 || whole.status == vorn::documented::code::malformed_number);
    // The reader's buffer past the bytes given is filled with digits by the
    // platform: splitting the input differently would show any use of them.
    for (const std::uint32_t chunk : {1u, 2u, 255u}) {
        require(read_bounds(input, chunk) == whole);
    }
    if (whole.status == 0) {
        const std::string written =
            std::to_string(whole.first) + " " + std::to_string(whole.second) + "\r\n";
        require(read_bounds(written, 256) == whole);
    }
    return 0;
}
