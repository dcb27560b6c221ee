// The error codes and the report's locations as README.md and the manual page
// give them, written out as the documents write them, so that a test's
// expectation never moves with the program's own constants; the asserts at
// the end hold the program to them.
#pragma once

#include <cerrno>
#include <cstdint>

#include "report/check_locations.h"
#include "report/text_file.h"

namespace vorn::documented {

namespace code {
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int too_many_open_files = 4;
inline constexpr int access_denied = 5;
inline constexpr int short_write = 101;
inline constexpr int malformed_number = 106;
inline constexpr int read_only = 150;
inline constexpr int read_fault = 161;
inline constexpr int general_failure = 162;
}  // namespace code

namespace location {
// The third line: the program entry that started the run.
inline constexpr std::uint32_t entry = 0x00401000;
inline constexpr std::uint32_t open_input = 0x00401010;
inline constexpr std::uint32_t read_bounds = 0x00401020;
inline constexpr std::uint32_t close_input = 0x00401030;
inline constexpr std::uint32_t create_output = 0x00401040;
// Writing line 1 to 7: 0x00401051 to 0x00401057.
inline constexpr std::uint32_t first_line = 0x00401051;
inline constexpr std::uint32_t last_line = 0x00401057;
inline constexpr std::uint32_t close_output = 0x00401060;
}  // namespace location

// The code the README gives for a file call on a POSIX system failing with
// this errno, where no other rule (a held lock, EIO of a read) applies.
constexpr int posix_code(int error) {
    switch (error) {
        case ENOENT: return code::file_not_found;
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG: return code::path_not_found;
        case EMFILE:
        case ENFILE: return code::too_many_open_files;
        case EACCES:
        case EPERM:
        case EISDIR: return code::access_denied;
        case EROFS: return code::read_only;
        default: return code::general_failure;
    }
}

static_assert(check_location::caller_of_run == location::entry);
static_assert(check_location::open_input == location::open_input);
static_assert(check_location::read_bounds == location::read_bounds);
static_assert(check_location::close_input == location::close_input);
static_assert(check_location::create_output == location::create_output);
static_assert(check_location::first_line == location::first_line);
static_assert(check_location::first_line + 6 == location::last_line);
static_assert(check_location::close_output == location::close_output);
static_assert(error_short_write == code::short_write);
static_assert(error_malformed_number == code::malformed_number);

}  // namespace vorn::documented
