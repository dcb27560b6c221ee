// The codes and locations the tests expect, held against the manual, which
// gives them to users: its lists of codes and of locations must have exactly
// the rows of the tests' own tables, in their order. The program's constants
// are held against the same values at compile time (documented.h), so a
// location or code the program moves shows up in one of the two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documented.h"
#include "manual_text.h"
#include "process_harness.h"

namespace {

namespace documented = vorn::documented;
using vorn::testing::KeyedItem;
using vorn::testing::source_file;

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

// scripts/run-example.sh holds the program's vorn.out for the bundled example
// against example/vorn.out: both files are the documents' example.
TEST(Documented, TheBundledExampleIsTheDocumentedOne) {
    EXPECT_EQ(source_file("example/vorn.in"), "1 100\r\n");
    EXPECT_EQ(source_file("example/vorn.out"), documented::output_for_1_100);
}

}  // namespace
