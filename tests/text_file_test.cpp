/*
 * Checks how integers are read from text and written to it, and how a pending error stops the run,
 * with the files kept in memory instead of on disk. Input goes through read_bounds, which returns
 * both numbers and the status, or through open_input, two read_integer calls, skip_line and
 * close_file in that order. Output goes through create_output, write_integer_line and close_file,
 * and is then fetched back as a string. io_status carries an error from one call to the next and
 * outlives a test, so each test that makes these calls directly sets it before it begins.
 */
#include "report/text_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "documented.h"
#include "memory_platform.h"
#include "read_bounds.h"

namespace vorn {
namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::uint16_t malformed = documented::code::malformed_number;

struct ReadCase {
    const char* what;
    // A std::string, so that a row can hold a NUL byte or a long run of one digit.
    std::string input;
    std::int32_t first;
    std::int32_t second;
    // Zero only if both reads succeeded. A good first number keeps its value when the second
    // fails: "5 x" expects 5, 0 and malformed.
    std::uint16_t status;
};

using memory_platform::read_bounds;
using memory_platform::ReadBounds;

TEST(ReadInteger, TableOfInputs) {
    // Three rules explain the less obvious rows. A read that skips at least one separator and then
    // meets the end gives 0 without an error, but one that finds the end at once is malformed; so
    // with only separators the first read succeeds and the second fails. Prefixed numbers may fill
    // all 32 bits, so $FFFFFFFF is -1, while decimals must fit the signed range. A number takes at
    // most 255 bytes: of 298 zeros and "12", the first takes 255 zeros and the second the other 43
    // and "12", giving 0 and 12.
    const ReadCase cases[] = {
        {"empty file", "", 0, 0, malformed},
        {"second number finds the end at once", "5", 5, 0, malformed},
        {"input ends during the skip", "5\n", 5, 0, 0},
        {"only separators", "\n \t\r\n", 0, 0, malformed},
        {"separators across lines", "  5\t\r\n 7 junk\r\n", 5, 7, 0},
        {"numbers on separate lines", "1\n2\n", 1, 2, 0},
        {"third number is skipped", "1 2 3\r\nx", 1, 2, 0},
        {"letter after the first", "5 x", 5, 0, malformed},
        {"first malformed: second is not read", "x 5", 0, 0, malformed},
        {"hexadecimal", "$1F 10", 31, 10, 0},
        {"lower-case hexadecimal", "$ff -$a", 255, -10, 0},
        {"binary and octal", "%101 &17", 5, 15, 0},
        {"signs", "+7 -0", 7, 0, 0},
        {"largest decimal", "2147483647 1", 2147483647, 1, 0},
        {"decimal one too large", "2147483648 1", 0, 0, malformed},
        {"smallest decimal", "-2147483648 1", int32_min, 1, 0},
        {"decimal one too small", "-2147483649 1", 0, 0, malformed},
        {"decimal far too large", "99999999999 1", 0, 0, malformed},
        {"decimal 2^32 - 1", "4294967295 1", 0, 0, malformed},
        {"hexadecimal all ones", "$FFFFFFFF 1", -1, 1, 0},
        {"hexadecimal sign bit", "$80000000 -$80000000", int32_min, int32_min, 0},
        {"hexadecimal too large", "$100000000 1", 0, 0, malformed},
        {"octal all ones", "&37777777777 0", -1, 0, 0},
        {"binary 32 ones", "%11111111111111111111111111111111 0", -1, 0, 0},
        {"binary 33 ones", "%111111111111111111111111111111111 0", 0, 0, malformed},
        {"digit not below the base", "%102 1", 0, 0, malformed},
        {"octal 8", "&8 1", 0, 0, malformed},
        {"hexadecimal letter past F", "$1G 1", 0, 0, malformed},
        {"sign alone", "- 1", 0, 0, malformed},
        {"prefix alone", "1 $", 1, 0, malformed},
        {"two signs", "+-1 2", 0, 0, malformed},
        {"prefix before sign", "$-1 2", 0, 0, malformed},
        {"comma", "1,2", 0, 0, malformed},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "1 2",
         0, 0, malformed},
        {"NUL belongs to the text", std::string("12\0 3", 5), 0, 0, malformed},
        {"vertical tab belongs to the text", "1\v 2", 0, 0, malformed},
        {"255 digits then one", std::string(254, '0') + "7 8", 7, 8, 0},
        {"256th byte starts the next number", std::string(256, '0') + " 3", 0, 0, 0},
        {"300 digits overflow", std::string(300, '1') + " 1", 0, 0, malformed},
        {"298 zeros and 12", std::string(298, '0') + "12 1", 0, 12, 0},
        {"lone CR ends the line", "1 2\r3", 1, 2, 0},
        // The longer text before leaves its bytes behind the short one.
        {"sign alone after a longer number", "+$5 -", 5, 0, malformed},
        {"sign and prefix alone after a longer number", "-1234 +$", -1234, 0, malformed},
    };
    for (const ReadCase& c : cases) {
        // Different read sizes put the boundaries between reads at different places within numbers
        // and separators; the result must not depend on them.
        for (const std::uint32_t chunk : {1u, 2u, 7u, 256u}) {
            const ReadBounds got = read_bounds(c.input, chunk);
            EXPECT_EQ(got.first, c.first) << c.what << ", reads of " << chunk;
            EXPECT_EQ(got.second, c.second) << c.what << ", reads of " << chunk;
            EXPECT_EQ(got.status, c.status) << c.what << ", reads of " << chunk;
        }
    }
}

// Read from a pipe, the run takes the bytes of its line and stops there: it
// never waits for more once the line has ended (at its first LF or CR, so an
// LF after a CR is not waited for), and it makes no read after the end of
// the input. Each input is written up to the end of its first
// line, after which the writer holds the pipe open or closes it.
TEST(ReadStatement, ReadsNothingPastItsLine) {
    struct PipeCase {
        const char* what;
        std::string input;
        // How many bytes of input the writer has sent. In the CR LF row, 6 covers "1 100" and the
        // CR, so the LF is still to come.
        std::size_t written;
        // True makes the input end after the written bytes; false leaves the pipe open, where one
        // more read would wait.
        bool writer_closed;
        std::int32_t first;
        std::int32_t second;
    };
    const PipeCase cases[] = {
        {"LF", "1 100\nnext line\n", 6, false, 1, 100},
        {"CR LF, its LF not yet written", "1 100\r\nnext line\r\n", 6, false, 1, 100},
        {"lone CR", "1 100\r7 8\r", 6, false, 1, 100},
        {"rest of the line skipped", "1 100 junk words\r\n2 3\r\n", 17, false, 1, 100},
        {"numbers on two lines", "1\n100\nnext\n", 6, false, 1, 100},
        {"end of input after the second number", "1 100", 5, true, 1, 100},
        {"end of input after a CR", "1 100\r", 6, true, 1, 100},
        {"end of input after LF", "1 100\n", 6, true, 1, 100},
        {"end of input during the second number's skip", "5\n", 2, true, 5, 0},
    };
    for (const PipeCase& c : cases) {
        for (const std::uint32_t chunk : {1u, 3u, 256u}) {
            memory_platform::reset();
            memory_platform::set_read_chunk(chunk);
            memory_platform::set_pipe_input(c.written, c.writer_closed);
            memory_platform::put_file("vorn.in", c.input);
            io_status = 0;
            open_input("vorn.in");
            EXPECT_EQ(read_integer(), c.first) << c.what;
            EXPECT_EQ(read_integer(), c.second) << c.what;
            skip_line();
            close_file();
            // Looked at only after the close, so an error from any of the five calls shows here.
            EXPECT_EQ(io_status, 0) << c.what;
            EXPECT_EQ(memory_platform::reads_past_input(), 0u) << c.what << ", reads of " << chunk;
            // The sum must equal the written count exactly, so a run that stops before the end of
            // its line fails as well as one that reads too far.
            std::size_t delivered = 0;
            for (const memory_platform::CallRecord& record : memory_platform::calls()) {
                delivered += record.call == memory_platform::Call::read ? record.transferred : 0;
            }
            EXPECT_EQ(delivered, c.written) << c.what << ", reads of " << chunk;
            io_status = 0;
        }
    }
}

// Every byte that is no separator, sign or prefix is a digit of the base with
// its value, or makes the number malformed, in any place of the text.
TEST(ReadInteger, EveryByteIsADigitOfTheBaseOrMalformed) {
    struct Base {
        const char* prefix;
        std::uint32_t base;
        std::string_view digits;  // in the order of their values
        // Indexed by value like digits, so 'a' is at 10 in both. Empty for a base without letters,
        // where the second search then finds nothing.
        std::string_view other_case;
    };
    const Base bases[] = {{"", 10, "0123456789", ""},
                          {"$", 16, "0123456789ABCDEF", "0123456789abcdef"},
                          {"%", 2, "01", ""},
                          {"&", 8, "01234567", ""}};
    const std::string_view separators_signs_prefixes = "\t\n\r +-$%&";
    for (const Base& b : bases) {
        // An int counter can reach 256 and end the loop; an 8-bit one would wrap to 0. NUL and the
        // bytes above 127 are covered too.
        for (int code = 0; code < 256; ++code) {
            const char byte = static_cast<char>(code);
            if (separators_signs_prefixes.find(byte) != std::string_view::npos) {
                continue;
            }
            const std::string prefix = b.prefix;
            std::size_t value = b.digits.find(byte);
            if (value == std::string_view::npos) {
                value = b.other_case.find(byte);
            }
            const std::string what = "byte " + std::to_string(code) + " after '" + prefix + "1'";
            // The byte is tried as the second digit of the first number, then as the only digit of
            // the second number, right at the end of the input. For "$" and 'F' the texts are "$1F
            // 2" and "7 $F".
            const ReadBounds after_a_digit = read_bounds(prefix + "1" + byte + " 2", 256);
            const ReadBounds alone = read_bounds("7 " + prefix + byte, 256);
            if (value == std::string_view::npos) {
                // A malformed first number keeps the second from being read, so 0 is expected in
                // place of 2.
                EXPECT_EQ(after_a_digit, (ReadBounds{0, 0, malformed})) << what;
                EXPECT_EQ(alone, (ReadBounds{7, 0, malformed})) << what << ", alone";
            } else {
                // The leading 1 is worth one times the base: "$1F" gives 16 + 15 = 31, and "&17"
                // gives 8 + 7 = 15.
                const auto expected = static_cast<std::int32_t>(b.base + value);
                EXPECT_EQ(after_a_digit, (ReadBounds{expected, 2, 0})) << what;
                EXPECT_EQ(alone, (ReadBounds{7, static_cast<std::int32_t>(value), 0}))
                    << what << ", alone";
            }
        }
    }
}

TEST(TextFile, OperationsDoNothingWhileACodeIsPending) {
    memory_platform::reset();
    memory_platform::put_file("vorn.in", "1 2\r\n");
    io_status = 0;
    // No file of this name was put in place, so the open fails and leaves code 2 pending for the
    // calls that follow.
    open_input("missing.in");
    EXPECT_EQ(io_status, 2);
    open_input("vorn.in");
    // The file exists and starts with 1, so a result of 0 shows that nothing was read.
    EXPECT_EQ(read_integer(), 0);
    skip_line();
    close_file();
    create_output("vorn.out");
    write_integer_line(5);
    close_file();
    // The first code must survive: later calls neither clear it nor put another in its place.
    EXPECT_EQ(io_status, 2);
    EXPECT_FALSE(memory_platform::file("vorn.out").has_value());
    const std::vector<memory_platform::CallRecord>& calls = memory_platform::calls();
    // The failed open is the one call that reached the platform. This is an ASSERT because the
    // next line indexes the first record.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, memory_platform::Call::open_input);
    io_status = 0;
}

// Writes the values to a fresh file, one per line, and returns its bytes. The contents are fetched
// after close_file, since buffered text may not have reached the file before then.
std::string written_lines(const std::vector<std::int32_t>& values) {
    memory_platform::reset();
    io_status = 0;
    create_output("vorn.out");
    for (const std::int32_t value : values) {
        write_integer_line(value);
    }
    close_file();
    EXPECT_EQ(io_status, 0);
    // The fallback text tells a file that was never created from an empty one, which is what an
    // empty list must give.
    return memory_platform::file("vorn.out").value_or("(no file)");
}

TEST(WriteIntegerLine, DecimalTextAndCrLf) {
    EXPECT_EQ(written_lines({-5}), "-5\r\n");
    EXPECT_EQ(written_lines({0, 7, 2147483647, int32_min}),
              "0\r\n7\r\n2147483647\r\n-2147483648\r\n");
    EXPECT_EQ(written_lines({}), "");
    // More than one buffer's worth reaches the file whole and in order.
    std::string expected;
    // Each line is 11 characters and CR LF, so 40 lines make 520 bytes.
    for (int i = 0; i < 40; ++i) {
        expected += "-1234567890\r\n";
    }
    EXPECT_EQ(written_lines(std::vector<std::int32_t>(40, -1234567890)), expected);
}

// Where the number of digits changes, both ways round and for both signs: the
// values 10^k - 1, 10^k and 10^k + 1, against the C++ library's own text.
TEST(WriteIntegerLine, EveryPowerOfTenAndItsNeighbours) {
    std::vector<std::int32_t> values;
    std::string expected;
    // Needs 64 bits: the step after 1000000000 gives 10000000000, which must be held for the loop
    // to end. The values themselves, up to 1000000001, fit in 32 bits.
    for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
        for (const std::int64_t value : {power - 1, power, power + 1}) {
            // For the power 10 this yields 9, -9, 10, -10, 11 and -11, in the same order in values
            // and in the expected text.
            for (const std::int64_t signed_value : {value, -value}) {
                values.push_back(static_cast<std::int32_t>(signed_value));
                expected += std::to_string(signed_value) + "\r\n";
            }
        }
    }
    EXPECT_EQ(written_lines(values), expected);
}

TEST(CheckIo, StopsWithTheFourLineReport) {
    memory_platform::reset();
    io_status = documented::code::malformed_number;
    try {
        check_io(documented::location::read_bounds);
        // Reached only if check_io returns; with a code pending it must end the process, which the
        // memory platform turns into a ProcessEnded exception.
        FAIL() << "check_io returned with an error pending";
    } catch (const memory_platform::ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 106u);
    }
    EXPECT_EQ(memory_platform::standard_output(),
              documented::stop_report(documented::code::malformed_number,
                                      documented::location::read_bounds));
    // The code is cleared before the process ends, which is why the next check_io call can return.
    EXPECT_EQ(io_status, 0);
    check_io(documented::location::close_input);  // Nothing pending: returns.
}

}  // namespace
}  // namespace vorn
