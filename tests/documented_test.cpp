// The codes, locations and figures the tests expect, held against the
// manual, which gives them to users: its lists of codes and of locations must
// have exactly the rows of the tests' own tables, in their order, and every
// figure of its prose must be one the tests know, in its place. The
// program's constants are held against the same values at compile time
// (documented.h), so a location or code the program moves shows up in one of
// the two.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "documented.h"
#include "manual_text.h"
#include "process_harness.h"

namespace {

namespace documented = vorn::documented;
using vorn::testing::KeyedItem;

std::string source_file(const char* name) {
    return vorn::testing::file_bytes(std::string(VORN_SOURCE_DIR) + "/" + name).value_or("");
}

TEST(Documented, TheManualListsHoldExactlyTheCodesAndLocations) {
    const std::string exit_status =
        vorn::testing::manual_section(vorn::testing::manual_source(), "# EXIT STATUS");
    ASSERT_FALSE(exit_status.empty()) << "the manual has no EXIT STATUS";
    std::vector<KeyedItem> codes;
    std::vector<KeyedItem> locations;
    for (const KeyedItem& item : vorn::testing::keyed_items(exit_status)) {
        (item.first.rfind("0x", 0) == 0 ? locations : codes).push_back(item);
    }
    ASSERT_EQ(codes.size(), documented::codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].first, std::to_string(documented::codes[i]));
    }
    ASSERT_EQ(locations.size(), documented::statements.size());
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const documented::Statement& s = documented::statements[i];
        EXPECT_EQ(locations[i].first, documented::hex(s.first));
        EXPECT_EQ(locations[i].last, documented::hex(s.last));
        EXPECT_EQ(locations[i].text.rfind(s.words, 0), 0u) << locations[i].text;
    }
}

// A figure of the manual's prose that a test does not know, or one missing,
// fails here: a wrong digit anywhere in the prose shows up as a difference.
TEST(Documented, EveryFigureOfTheManualsProseIsKnown) {
    const std::string manual = vorn::testing::manual_source();
    // Every heading of the manual has its figures here, so no prose escapes.
    std::vector<std::string> headings;
    std::istringstream lines(manual);
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
        fenced = line.rfind("```", 0) == 0 ? !fenced : fenced;
        if (!fenced && line.rfind('#', 0) == 0) {
            headings.push_back(line);
        }
    }
    std::vector<std::string> listed;
    listed.reserve(documented::manual_figures.size());
    for (const documented::SectionFigures& section : documented::manual_figures) {
        listed.emplace_back(section.heading);
    }
    EXPECT_EQ(headings, listed);
    for (const documented::SectionFigures& section : documented::manual_figures) {
        const std::string text = vorn::testing::manual_section(manual, section.heading);
        ASSERT_FALSE(text.empty()) << "the manual has no " << section.heading;
        // The section's own text, up to its first subsection.
        const std::size_t subsection = text.find("\n#");
        EXPECT_EQ(vorn::testing::prose_figures(text.substr(0, subsection)), section.figures)
            << section.heading;
    }
}

// scripts/run-example.sh holds the program's vorn.out for the bundled example
// against example/vorn.out: both files are the documents' example.
TEST(Documented, TheBundledExampleIsTheDocumentedOne) {
    EXPECT_EQ(source_file("example/vorn.in"), "1 100\r\n");
    EXPECT_EQ(source_file("example/vorn.out"), documented::output_for_1_100);
}

}  // namespace
