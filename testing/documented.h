// What the manual (man/vorn.1.md) promises, written out once as it writes
// it, so that a test's expectation never moves with the program's own
// constants: the error codes, the report's locations and the
// four-line report, the seven digit sets a run asks about, and the output for
// the documents' example. The asserts at the end hold the program to them;
// documented_test holds them to the documents.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "digits/digit_count.h"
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

// The status of a Wine killed by SIGXFSZ (128 + 25).
namespace wine {
inline constexpr int killed_past_file_size_limit = 153;
}  // namespace wine

// The items of the manual's list of codes, in its order.
inline constexpr std::array<int, 9> codes = {
    code::file_not_found, code::path_not_found, code::too_many_open_files,
    code::access_denied,  code::short_write,    code::malformed_number,
    code::read_only,      code::read_fault,     code::general_failure,
};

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

// An item of the manual's list of locations: the first and last location it
// covers and the statement it names, as the manual's item begins it.
struct Statement {
    std::uint32_t first;
    std::uint32_t last;
    const char* words;
};

inline constexpr std::array<Statement, 7> statements = {{
    {location::open_input, location::open_input, "opening `vorn.in`"},
    {location::read_bounds, location::read_bounds, "reading the two numbers"},
    {location::close_input, location::close_input, "closing `vorn.in`"},
    {location::create_output, location::create_output, "creating `vorn.out`"},
    {location::first_line, location::last_line, "writing line 1 to 7"},
    {location::close_output, location::close_output, "closing `vorn.out`"},
    {location::entry, location::entry, "(third line) the program entry"},
}};

// "0x" and the eight upper-case hexadecimal digits, as the report writes a location.
inline std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The four lines a run that stops with the code at the location writes.
inline std::string stop_report(int code, std::uint32_t location) {
    char text[96];
    std::snprintf(text, sizeof text, "Runtime error %d at 0x%08X\r\n  0x%08X\r\n  0x%08X\r\n\r\n",
                  code, static_cast<unsigned>(location), static_cast<unsigned>(location),
                  static_cast<unsigned>(location::entry));
    return text;
}

// The seven digit sets a run asks about, in the order of its lines: {3}, {9},
// {0}, {3, 9}, {0, 3}, {0, 9}, {0, 3, 9}, each as a mask with bit d for digit d.
inline constexpr std::array<DigitSet, 7> run_sets = {0x008, 0x200, 0x001, 0x208,
                                                     0x009, 0x201, 0x209};

// "vorn.out" for the documents' example, "1 100": 24 bytes.
inline constexpr char output_for_1_100[] = "19\r\n19\r\n10\r\n2\r\n1\r\n1\r\n0\r\n";

// A "vorn.out" that an earlier run or a user left, which a failing run must
// leave as it is; its bytes are no run's output.
inline constexpr char earlier_output[] = "earlier report\r\n";

// The code the manual gives for a file call on a POSIX system failing with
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

static_assert(sizeof output_for_1_100 - 1 == 24);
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
