// The rules of the manual's DESCRIPTION, read from its sentences and run:
// how many counts a run writes and the digit set of each, where counting
// begins, which lower bounds count from 1, and the one that wraps round; and
// the lines of "vorn.out" and of the report. The README and the Windows
// page say what the program does in the same words, read the same way.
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

// The groups of the sentence of the document's text that matches the
// pattern; a sentence that is not there fails the test.
std::vector<std::string> stated(const char* document, const std::string& text,
                                const std::string& pattern) {
    std::vector<std::string> parts = testing::stated(text, pattern);
    if (parts.empty()) {
        ADD_FAILURE() << document << " says nothing like: " << pattern;
    }
    return parts;
}

std::string description() {
    return testing::manual_section(testing::manual_source(), "# DESCRIPTION");
}

// Each document that says what a run writes, with its text: the manual's
// DESCRIPTION first, then the pages that repeat it for their readers.
struct Document {
    const char* name;
    std::string text;
};
std::vector<Document> documents_of_the_run() {
    return {{"the manual's DESCRIPTION", description()},
            {"README.md", testing::source_file("README.md")},
            {"packaging/windows/README.txt", testing::source_file("packaging/windows/README.txt")}};
}

// A line end as the documents name it.
std::string line_end(const std::string& name) {
    return name == "CR LF" ? "\r\n" : name == "LF" ? "\n" : "\r";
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

// The counts of a run from 0 to past 1300 against an enumeration: from the
// first integer the words give, those that contain every digit of each set
// they name, one set to a line, as many lines as they say.
void expect_counts_of_the_sets(const std::vector<std::string>& words) {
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

// Each line counts the integers from where the manual says counting begins
// that contain every digit of the set the manual names for it, as an
// enumeration of the range finds them.
TEST(ManualRules, EachLineCountsTheDigitsTheManualNames) {
    for (const Document& document : documents_of_the_run()) {
        SCOPED_TRACE(document.name);
        const std::vector<std::string> words = stated(
            document.name, document.text,
            R"(writes to `vorn.out` ([a-z]+) counts, one per line: how many integers from ([0-9]+) up in \[\*?A\*?, \*?B\*?\] contain(?:, in decimal,)? (.*?)(?:\.|, never enumerating))");
        ASSERT_EQ(words.size(), 3u);
        expect_counts_of_the_sets(words);
    }
}

// The documents' report of a stop, and the manual's "vorn.out", are as many
// lines as they say, each ended as they say, and nothing else.
TEST(ManualRules, TheOutputAndTheReportAreTheLinesTheDocumentsSay) {
    const std::vector<std::string> output = stated(
        "the manual's vorn.out", testing::manual_section(testing::manual_source(), "## vorn.out"),
        R"(^## vorn.out ([A-Z][a-z]+) decimal lines, each ended by (CR LF|LF|CR), and nothing else)");
    ASSERT_EQ(output.size(), 2u);
    std::string word = output[0];
    word[0] = static_cast<char>(word[0] - 'A' + 'a');
    RunFolder folder;
    write_file(folder / "vorn.in", "40 3\r\n");
    ASSERT_EQ(folder.run().status, 0);
    const std::string end = line_end(output[1]);
    EXPECT_TRUE(std::regex_match(
        file_bytes(folder / "vorn.out").value_or(""),
        std::regex("(-?[0-9]+" + end + "){" + std::to_string(number_word(word)) + "}")))
        << output[0] << " lines, each ended by " << output[1];

    const std::vector<std::string> report =
        stated("the manual's EXIT STATUS",
               testing::manual_section(testing::manual_source(), "# EXIT STATUS"),
               R"(([a-z]+) lines, each ended by (CR LF|LF|CR), go to standard output)");
    ASSERT_EQ(report.size(), 2u);
    RunFolder stopped;
    write_file(stopped / "vorn.in", "5 x\r\n");
    const RunResult result = stopped.run();
    const auto lines_of_the_report = [&result](std::size_t lines, const std::string& ended) {
        return std::regex_match(result.standard_output, std::regex("([^\r\n]*" + ended + "){" +
                                                                   std::to_string(lines) + "}"));
    };
    EXPECT_TRUE(lines_of_the_report(number_word(report[0]), line_end(report[1])))
        << report[0] << " lines, each ended by " << report[1] << ": " << result.standard_output;
    const std::vector<Document> documents = documents_of_the_run();
    for (auto document = documents.begin() + 1; document != documents.end(); ++document) {
        const std::vector<std::string> lines =
            stated(document->name, document->text, R"(a ([a-z]+)-line report)");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines_of_the_report(number_word(lines[0]), "\r\n"))
            << document->name << ": a " << lines[0] << "-line report";
    }
}

// The lower bounds the manual says count from 1 give what 1 gives, its
// example of a range with no integer at or above 1 gives its zeros, and the
// bound it names as the exception gives the difference it says.
TEST(ManualRules, LowerBoundsCountAsTheManualSays) {
    const std::vector<std::string> from_one =
        stated("the manual's DESCRIPTION", description(),
               R"(any \*A\* from (-[0-9]+) to ([0-9]+) counts from ([0-9]+)\.)");
    ASSERT_EQ(from_one.size(), 3u);
    const std::vector<long long> counted = counts_for(from_one[2] + " 100\r\n");
    for (const std::string& bound : {from_one[0], from_one[1]}) {
        EXPECT_EQ(counts_for(bound + " 100\r\n"), counted) << "A = " << bound;
    }

    const std::vector<std::string> zeros =
        stated("the manual's DESCRIPTION", description(), R"(\(`([^`]+)` gives ([a-z]+) zeros\))");
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(counts_for(zeros[0] + "\r\n"), std::vector<long long>(number_word(zeros[1]), 0))
        << zeros[0];

    const std::vector<std::string> exception = stated(
        "the manual's DESCRIPTION", description(),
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
