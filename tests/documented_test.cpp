// The codes and locations the tests expect, held against the README and the
// manual page, which give them to users: each location stands in both
// documents with the statement it names, and each code in both tables. The
// program's own constants are held against the same values at compile time
// (documented.h), so a location or code the program moves shows up in one
// of the two.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "documented.h"
#include "process_harness.h"

namespace {

namespace documented = vorn::documented;
namespace location = documented::location;

std::string source_file(const char* name) {
    return vorn::testing::file_bytes(std::string(VORN_SOURCE_DIR) + "/" + name).value_or("");
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

struct Statement {
    std::uint32_t location;
    const char* readme;  // the start of its row's second cell
    const char* manual;  // the start of its paragraph after the location
};

TEST(Documented, EveryLocationStandsInTheReadmeAndTheManualPage) {
    const std::string readme = source_file("README.md");
    const std::string manual = source_file("man/vorn.1");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(manual.empty());
    const Statement statements[] = {
        {location::open_input, "opening `vorn.in`", "opening\n.BR vorn.in ;"},
        {location::read_bounds, "reading the two numbers", "reading the two numbers;"},
        {location::close_input, "closing `vorn.in`", "closing\n.BR vorn.in ;"},
        {location::create_output, "creating `vorn.out`", "creating\n.BR vorn.out ;"},
        {location::close_output, "closing `vorn.out`", "closing\n.BR vorn.out ,"},
        {location::entry, "(third line) the program entry", ""},
    };
    for (const Statement& s : statements) {
        const std::string address = hex(s.location);
        EXPECT_NE(readme.find("| " + address + " | " + s.readme), std::string::npos) << address;
        if (*s.manual != '\0') {
            EXPECT_NE(manual.find(".B " + address + "\n" + s.manual), std::string::npos) << address;
        }
    }
    const std::string first_line = hex(location::first_line);
    const std::string last_line = hex(location::last_line);
    EXPECT_NE(readme.find("| " + first_line + " to " + last_line + " | writing line 1 to 7"),
              std::string::npos);
    EXPECT_NE(manual.find(".BR " + first_line + " \" to \" " + last_line + "\nwriting line 1 to 7"),
              std::string::npos);
    EXPECT_NE(manual.find("The third line,\n.BR " + hex(location::entry) + " ,"),
              std::string::npos);

    // The example report of a missing input, in both.
    const std::string example = "Runtime error 2 at " + hex(location::open_input) + "\n  " +
                                hex(location::open_input) + "\n  " + hex(location::entry) + "\n";
    EXPECT_NE(readme.find(example), std::string::npos);
    EXPECT_NE(manual.find(example), std::string::npos);
}

TEST(Documented, EveryCodeStandsInTheReadmeAndTheManualPage) {
    const std::string readme = source_file("README.md");
    const std::string manual = source_file("man/vorn.1");
    const int codes[] = {
        documented::code::file_not_found,      documented::code::path_not_found,
        documented::code::too_many_open_files, documented::code::access_denied,
        documented::code::short_write,         documented::code::malformed_number,
        documented::code::read_only,           documented::code::read_fault,
        documented::code::general_failure,
    };
    for (const int code : codes) {
        const std::string number = std::to_string(code);
        EXPECT_NE(readme.find("\n| " + number + " | "), std::string::npos) << code;
        EXPECT_NE(manual.find(".TP\n.B " + number + "\n"), std::string::npos) << code;
    }
}

}  // namespace
