/*
 * Resets the in-memory platform, dropping earlier files and faults, then runs the reads and copies
 * io_status out before zeroing it, so the caller still gets the code.
 */
#include "read_bounds.h"

#include "memory_platform.h"
#include "report/text_file.h"

namespace vorn::memory_platform {

ReadBounds read_bounds(const std::string& input, std::uint32_t read_chunk) {
    reset();
    set_read_chunk(read_chunk);
    put_file("vorn.in", input);
    io_status = 0;
    open_input("vorn.in");
    ReadBounds bounds{};
    bounds.first = read_integer();
    bounds.second = read_integer();
    skip_line();
    bounds.status = io_status;
    io_status = 0;
    close_file();
    return bounds;
}

}  // namespace vorn::memory_platform
