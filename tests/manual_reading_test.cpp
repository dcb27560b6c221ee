// The manual's rules for reading "vorn.in" that name bytes or figures, each
// read from the manual's own sentence and held against the run's reader on
// the in-memory platform: where the numbers' line ends, how long a number
// is, what a pattern's value is, the range of each form and how much of a
// file one read takes.
#include "report/text_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "documented.h"
#include "manual_text.h"
#include "memory_platform.h"
#include "read_bounds.h"

namespace vorn {
namespace {

using memory_platform::read_bounds;

// The groups of the sentence of the rules for "vorn.in" that matches the
// pattern; a sentence that is not there fails the test.
std::vector<std::string> stated(const std::string& pattern) {
    std::vector<std::string> parts = testing::stated_in("## vorn.in", pattern);
    if (parts.empty()) {
        ADD_FAILURE() << "the manual's rules for vorn.in say nothing like: " << pattern;
    }
    return parts;
}

// The separators' names as the manual writes them.
const std::map<std::string, char> separator_names = {
    {"TAB", '\t'}, {"LF", '\n'}, {"CR", '\r'}, {"SPACE", ' '}};

// Read from a pipe whose writer has written the numbers and one separator
// after them, and holds the pipe open: the run waits for more exactly where
// that separator does not end the numbers' line.
TEST(ManualReading, TheNumbersLineEndsAtTheBytesTheManualNames) {
    const std::vector<std::string> named = stated(
        R"(The numbers' line ends at its first ([A-Z]+(?: or [A-Z]+)*) after the second number)");
    ASSERT_EQ(named.size(), 1u);
    std::vector<char> line_ends;
    std::istringstream words(named[0]);
    for (std::string word; words >> word;) {
        if (word != "or") {
            ASSERT_EQ(separator_names.count(word), 1u) << "no separator is named " << word;
            line_ends.push_back(separator_names.at(word));
        }
    }
    for (const auto& [name, separator] : separator_names) {
        memory_platform::reset();
        memory_platform::set_pipe_input(6, false);
        std::string input = "1 100";
        input += separator;
        input += "next\n";
        memory_platform::put_file("vorn.in", input);
        io_status = 0;
        open_input("vorn.in");
        EXPECT_EQ(read_integer(), 1);
        EXPECT_EQ(read_integer(), 100);
        skip_line();
        close_file();
        const bool ends =
            std::find(line_ends.begin(), line_ends.end(), separator) != line_ends.end();
        EXPECT_EQ(memory_platform::reads_past_input() == 0, ends)
            << name
            << (ends ? " ends the line, as the manual says, but the run waited for more"
                     : " does not end the line, as the manual says, but the run ended it");
        io_status = 0;
    }
}

// A number as long as the manual allows reads whole; one byte more begins
// the next number.
TEST(ManualReading, ANumberIsAsLongAsTheManualSays) {
    const std::vector<std::string> length = stated(
        R"(A number is up to ([0-9]+) bytes .*\(bytes past the ([0-9]+)th begin the next number\))");
    ASSERT_EQ(length.size(), 2u);
    ASSERT_EQ(length[0], length[1]);
    const std::size_t bytes = std::stoul(length[0]);
    EXPECT_EQ(read_bounds(std::string(bytes - 1, '0') + "7 5\n", 4096),
              (memory_platform::ReadBounds{7, 5, 0}));
    EXPECT_EQ(read_bounds(std::string(bytes, '0') + "7 5\n", 4096),
              (memory_platform::ReadBounds{0, 7, 0}));
}

// "`TEXT` is VALUE": the value each such example of the rules gives.
TEST(ManualReading, EachPatternHasTheValueTheManualGives) {
    const std::string rules = std::regex_replace(
        testing::manual_section(testing::manual_source(), "## vorn.in"), std::regex(R"(\s+)"), " ");
    const std::regex example(R"(`([^`]+)` is (-?[0-9]+))");
    int examples = 0;
    for (std::sregex_iterator at(rules.begin(), rules.end(), example), end; at != end; ++at) {
        ++examples;
        const std::string text = (*at)[1];
        EXPECT_EQ(read_bounds(text + " 0\n", 4096),
                  (memory_platform::ReadBounds{std::stoi((*at)[2]), 0, 0}))
            << text;
    }
    EXPECT_GT(examples, 0) << "the rules give no value of a pattern";
}

// Each form reads up to the bounds the manual gives and stops with 106 one
// past them; a hexadecimal digit's letters have the values it gives.
TEST(ManualReading, EachFormReadsTheRangeTheManualGives) {
    const std::uint16_t malformed = documented::code::malformed_number;
    const std::vector<std::string> decimal =
        stated(R"(Decimal numbers range over (-[0-9]+) to ([0-9]+)\.)");
    ASSERT_EQ(decimal.size(), 2u);
    const long long low = std::stoll(decimal[0]);
    const long long high = std::stoll(decimal[1]);
    EXPECT_EQ(read_bounds(decimal[0] + " " + decimal[1] + "\n", 4096),
              (memory_platform::ReadBounds{static_cast<std::int32_t>(low),
                                           static_cast<std::int32_t>(high), 0}));
    EXPECT_EQ(read_bounds(std::to_string(low - 1) + " 0\n", 4096).status, malformed);
    EXPECT_EQ(read_bounds("0 " + std::to_string(high + 1) + "\n", 4096).status, malformed);

    const std::vector<std::string> prefixed = stated(R"(Prefixed numbers may be up to ([0-9]+) )");
    ASSERT_EQ(prefixed.size(), 1u);
    const unsigned long long widest = std::stoull(prefixed[0]);
    std::ostringstream hexadecimal;
    hexadecimal << "$" << std::hex << widest << " $" << widest + 1 << "\n";
    const memory_platform::ReadBounds wide = read_bounds(hexadecimal.str(), 4096);
    EXPECT_EQ(static_cast<std::uint32_t>(wide.first), widest);
    EXPECT_EQ(wide.status, malformed) << "one past " << widest;

    const std::vector<std::string> letters =
        stated(R"(`a`-`f` or `A`-`F` for ([0-9]+) to ([0-9]+)\))");
    ASSERT_EQ(letters.size(), 2u);
    const int first = std::stoi(letters[0]);
    ASSERT_EQ(std::stoi(letters[1]) - first, 5);
    for (int digit = 0; digit < 6; ++digit) {
        for (const char letter : {static_cast<char>('a' + digit), static_cast<char>('A' + digit)}) {
            std::string input = "$";
            input += letter;
            input += " 0\n";
            EXPECT_EQ(read_bounds(input, 4096).first, first + digit) << letter;
        }
    }
}

// How many reads a file takes, whose numbers' line ends at the byte given.
std::size_t reads_for_a_line_of(std::size_t bytes) {
    memory_platform::reset();
    memory_platform::set_read_chunk(1 << 16);
    std::string input = "1 100";
    input.append(bytes - 6, ' ');
    input += '\n';
    input.append(1000, 'x');
    input += '\n';
    memory_platform::put_file("vorn.in", input);
    io_status = 0;
    open_input("vorn.in");
    read_integer();
    read_integer();
    skip_line();
    close_file();
    std::size_t reads = 0;
    for (const memory_platform::CallRecord& record : memory_platform::calls()) {
        if (record.call == memory_platform::Call::read) {
            ++reads;
        }
    }
    io_status = 0;
    return reads;
}

// A second read of a file is made only where its first bytes, as many as
// the manual gives, do not hold the numbers' line.
TEST(ManualReading, OneReadTakesAsMuchOfAFileAsTheManualSays) {
    const std::vector<std::string> parts = testing::stated_in(
        "# EXIT STATUS", R"(in a file, one whose first ([0-9]+) bytes do not hold it)");
    ASSERT_EQ(parts.size(), 1u) << "the manual does not say when a second read is made";
    const std::size_t bytes = std::stoul(parts[0]);
    EXPECT_EQ(reads_for_a_line_of(bytes), 1u);
    EXPECT_EQ(reads_for_a_line_of(bytes + 1), 2u);
}

}  // namespace
}  // namespace vorn
