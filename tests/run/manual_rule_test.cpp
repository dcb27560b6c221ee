// The rules of the manual's DESCRIPTION, read from its sentences and run:
// how many counts a run writes and the digit set of each, where counting
// begins, which lower bounds count from 1, and the one that wraps round.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "manual_text.h"
#include "runner.h"

namespace vorn::end_to_end {
namespace {

// The groups of the DESCRIPTION's sentence that matches the pattern; a
// sentence that is not there fails the test.
std::vector<std::string> stated(const std::string& pattern) {
    std::vector<std::string> parts = testing::stated_in("# DESCRIPTION", pattern);
    if (parts.empty()) {
        ADD_FAILURE() << "the manual's DESCRIPTION says nothing like: " << pattern;
    }
    return parts;
}

// A count as the manual writes it in words, or 0.
std::size_t number_word(const std::string& word) {
    static const std::map<std::string, std::size_t> words = {
        {"one", 1}, {"two", 2},   {"three", 3}, {"four", 4}, {"five", 5},
        {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9}, {"ten", 10}};
    const auto found = words.find(word);
    return found == words.end() ? 0 : found->second;
}

// The lines of "vorn.out" after a run on the input, as numbers.
std::vector<long long> counts_for(const std::string& input) {
    RunFolder folder;
    write_file(folder / "vorn.in", input);
    const RunResult result = folder.run();
    EXPECT_EQ(result.status, 0) << input << ": " << result.standard_output;
    std::vector<long long> counts;
    std::istringstream lines(file_bytes(folder / "vorn.out").value_or(""));
    for (long long count = 0; lines >> count;) {
        counts.push_back(count);
    }
    return counts;
}

// Each line counts the integers from where the manual says counting begins
// that contain every digit of the set the manual names for it, as an
// enumeration of the range finds them.
TEST(ManualRules, EachLineCountsTheDigitsTheManualNames) {
    const std::vector<std::string> words = stated(
        R"(writes to `vorn.out` ([a-z]+) counts, one per line: how many integers from ([0-9]+) up in \[\*A\*, \*B\*\] contain, in decimal, (.*?)\. It takes)");
    ASSERT_EQ(words.size(), 3u);
    std::vector<std::vector<int>> sets;
    std::istringstream items(std::regex_replace(words[2], std::regex("; "), "\n"));
    for (std::string item; std::getline(items, item);) {
        std::vector<int> digits;
        for (const char c : item) {
            if (c >= '0' && c <= '9') {
                digits.push_back(c - '0');
            }
        }
        sets.push_back(digits);
    }
    EXPECT_EQ(number_word(words[0]), sets.size()) << words[0] << " counts, but " << words[2];
    const int first = std::stoi(words[1]);
    // Past 1300, where the digit 3 is more common than any other, and to
    // 1389, short of 1390: the counts of no two sets of three digits or
    // fewer among 0, 3, 8 and 9 are the same.
    const int last = 1389;
    std::vector<long long> expected(sets.size(), 0);
    for (int n = first; n <= last; ++n) {
        const std::string decimal = std::to_string(n);
        for (std::size_t i = 0; i < sets.size(); ++i) {
            bool all = true;
            for (const int digit : sets[i]) {
                all = all && decimal.find(static_cast<char>('0' + digit)) != std::string::npos;
            }
            if (all) {
                ++expected[i];
            }
        }
    }
    EXPECT_EQ(counts_for("0 " + std::to_string(last) + "\r\n"), expected);
}

// The lower bounds the manual says count from 1 give what 1 gives, its
// example of a range with no integer at or above 1 gives its zeros, and the
// bound it names as the exception gives the difference it says.
TEST(ManualRules, LowerBoundsCountAsTheManualSays) {
    const std::vector<std::string> from_one =
        stated(R"(any \*A\* from (-[0-9]+) to ([0-9]+) counts from ([0-9]+)\.)");
    ASSERT_EQ(from_one.size(), 3u);
    const std::vector<long long> counted = counts_for(from_one[2] + " 100\r\n");
    for (const std::string& bound : {from_one[0], from_one[1]}) {
        EXPECT_EQ(counts_for(bound + " 100\r\n"), counted) << "A = " << bound;
    }

    const std::vector<std::string> zeros = stated(R"(\(`([^`]+)` gives ([a-z]+) zeros\))");
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(counts_for(zeros[0] + "\r\n"), std::vector<long long>(number_word(zeros[1]), 0))
        << zeros[0];

    const std::vector<std::string> exception = stated(
        R"(\*A\* = (-[0-9]+) is the exception: \*A\* - 1 wraps round to ([0-9]+), so each line is the count up to \*B\* less the count up to ([0-9]+): 0 where \*B\* is ([0-9]+),)");
    ASSERT_EQ(exception.size(), 4u);
    EXPECT_EQ(std::stoll(exception[0]) - 1 + (1LL << 32), std::stoll(exception[1]))
        << "a 32-bit wrap";
    const std::vector<long long> up_to_b = counts_for("1 100\r\n");
    const std::vector<long long> up_to_wrapped = counts_for("1 " + exception[2] + "\r\n");
    ASSERT_EQ(up_to_b.size(), up_to_wrapped.size());
    std::vector<long long> difference;
    for (std::size_t i = 0; i < up_to_b.size(); ++i) {
        difference.push_back(up_to_b[i] - up_to_wrapped[i]);
    }
    EXPECT_EQ(counts_for(exception[0] + " 100\r\n"), difference);
    EXPECT_EQ(counts_for(exception[0] + " " + exception[3] + "\r\n"),
              std::vector<long long>(up_to_b.size(), 0));
}

}  // namespace
}  // namespace vorn::end_to_end
