// The codes and locations the tests expect, held against the README and the
// manual page, which give them to users: each document's table of codes and
// of locations must have exactly the rows of the tests' own tables, in their
// order. The program's constants are held against the same values at compile
// time (documented.h), so a location or code the program moves shows up in
// one of the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "documented.h"
#include "process_harness.h"

namespace {

namespace documented = vorn::documented;
using Rows = std::vector<std::pair<std::string, std::string>>;

std::string source_file(const char* name) {
    return vorn::testing::file_bytes(std::string(VORN_SOURCE_DIR) + "/" + name).value_or("");
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The first two cells of each row of the Markdown table under the header line.
Rows markdown_table(const std::string& document, const std::string& header) {
    Rows rows;
    std::istringstream lines(document.substr(document.find(header + "\n") + header.size() + 1));
    std::string line;
    std::getline(lines, line);  // the line under the header
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        const std::size_t second = line.find(" | ", 2);
        const std::size_t end = line.find(" |", second + 3);
        rows.emplace_back(trimmed(line.substr(2, second - 2)),
                          trimmed(line.substr(second + 3, end - second - 3)));
    }
    return rows;
}

// A manual page's text as it reads: its font macros and escapes taken away.
std::string plain_text(const std::string& roff) {
    std::string text;
    std::istringstream lines(roff);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) == 0 || line.rfind(".I ", 0) == 0) {
            line = line.substr(3);
        } else if (line.rfind(".BR ", 0) == 0 || line.rfind(".IR ", 0) == 0 ||
                   line.rfind(".RB ", 0) == 0) {
            // Alternating fonts: the words are set together, quotes holding blanks.
            std::string joined;
            bool quoted = false;
            for (const char c : line.substr(4)) {
                if (c == '"') {
                    quoted = !quoted;
                } else if (c != ' ' || quoted) {
                    joined += c;
                }
            }
            line = joined;
        }
        for (const auto& [escape, character] :
             {std::pair{"\\-", "-"}, {"\\~", " "}, {"\\e", "\\"}}) {
            for (std::size_t at; (at = line.find(escape)) != std::string::npos;) {
                line.replace(at, 2, character);
            }
        }
        text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

// Each tagged paragraph (.TP) of the section from `from` to `to`: its tag and
// its text, as plain text.
Rows manual_list(const std::string& manual, const std::string& from, const std::string& to) {
    const std::size_t start = manual.find(from);
    const std::string section = manual.substr(start, manual.find(to, start) - start);
    Rows rows;
    for (std::size_t at = section.find(".TP\n"); at != std::string::npos;) {
        const std::size_t tag_end = section.find('\n', at + 4);
        const std::size_t end =
            std::min(section.find("\n.TP\n", tag_end), section.find("\n.PP\n", tag_end));
        rows.emplace_back(plain_text(section.substr(at + 4, tag_end - at - 4)),
                          plain_text(section.substr(tag_end + 1, end - tag_end - 1)));
        at = section.find(".TP\n", tag_end);
    }
    return rows;
}

std::string without_backticks(std::string text) {
    std::erase(text, '`');
    return text;
}

std::string location_cell(const documented::Statement& s) {
    return s.first == s.last ? documented::hex(s.first)
                             : documented::hex(s.first) + " to " + documented::hex(s.last);
}

TEST(Documented, TheReadmeTablesHoldExactlyTheCodesAndLocations) {
    const std::string readme = source_file("README.md");
    ASSERT_FALSE(readme.empty());
    const Rows codes = markdown_table(readme, "| Exit status | Meaning |");
    ASSERT_EQ(codes.size(), documented::codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].first, std::to_string(documented::codes[i]));
    }
    const Rows locations = markdown_table(readme, "| Location | Failed statement |");
    ASSERT_EQ(locations.size(), documented::statements.size());
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const documented::Statement& s = documented::statements[i];
        EXPECT_EQ(locations[i].first, location_cell(s));
        EXPECT_EQ(locations[i].second.rfind(s.words, 0), 0u) << locations[i].second;
    }
}

TEST(Documented, TheManualPageListsHoldExactlyTheCodesAndLocations) {
    const std::string manual = source_file("man/vorn.1");
    ASSERT_FALSE(manual.empty());
    const Rows codes = manual_list(manual, ".SH EXIT STATUS", "\nThe location tells");
    ASSERT_EQ(codes.size(), documented::codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].first, std::to_string(documented::codes[i]));
    }
    const Rows locations = manual_list(manual, "\nThe location tells", "\n.SH ");
    ASSERT_EQ(locations.size(), documented::statements.size());
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const documented::Statement& s = documented::statements[i];
        EXPECT_EQ(locations[i].first, location_cell(s));
        EXPECT_EQ(locations[i].second.rfind(without_backticks(s.words), 0), 0u)
            << locations[i].second;
    }
}

// scripts/run-example.sh holds the program's vorn.out for the bundled example
// against example/vorn.out: both files are the documents' example.
TEST(Documented, TheBundledExampleIsTheDocumentedOne) {
    EXPECT_EQ(source_file("example/vorn.in"), "1 100\r\n");
    EXPECT_EQ(source_file("example/vorn.out"), documented::output_for_1_100);
}

}  // namespace
