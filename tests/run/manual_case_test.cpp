// The manual's cases whose condition is a file, link or folder in a file's
// place, each run as the manual names it and held to its words; and the
// check that every case the manual lists is one that a test runs.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "manual_cases.h"
#include "manual_text.h"

namespace vorn::end_to_end {
namespace {

// Puts a link named `name` to `target` in the place of the file there.
Arrange link(const char* name, const std::string& target) {
    return [name, target](const RunFolder& folder) {
        fs::remove(folder / name);
        fs::create_symlink(target, folder / name);
    };
}

const ManualCase missing_input("`vorn.in` missing");
const ManualCase input_folder("`vorn.in` a folder");
const ManualCase output_folder("`vorn.out` a folder");
const ManualCase link_into_missing_folder("`vorn.out` a link into a folder that does not exist");
const ManualCase link_to_missing_file("`vorn.out` a link to a file that does not exist");
const ManualCase link_to_input("`vorn.out` a link to `vorn.in`");
const ManualCase input_loop("`vorn.in` a symbolic-link loop");
const ManualCase output_loop("`vorn.out` a symbolic-link loop");
const ManualCase path_through_a_file("`vorn.out` a link to `vorn.in/x`, a path through a file");
const ManualCase long_name("`vorn.in` a link to a name of 300 bytes");
const ManualCase process_memory("`vorn.in` a link to `/proc/self/mem`, whose first read fails");
const ManualCase terminal_without_one("`vorn.in` a link to `/dev/tty`, with no terminal");

TEST(ManualCases, FilesLinksAndFoldersInAFilesPlace) {
    run_case(missing_input, [](const RunFolder& folder) { fs::remove(folder / "vorn.in"); });
    run_case(input_folder, [](const RunFolder& folder) {
        fs::remove(folder / "vorn.in");
        fs::create_directory(folder / "vorn.in");
    });
    run_case(output_folder, [](const RunFolder& folder) {
        fs::remove(folder / "vorn.out");
        fs::create_directory(folder / "vorn.out");
    });
    run_case(link_into_missing_folder, link("vorn.out", "missing/target"));
    run_case(link_to_missing_file, link("vorn.out", "target"));
    run_case(link_to_input, link("vorn.out", "vorn.in"));
    run_case(input_loop, link("vorn.in", "vorn.in"));
    run_case(output_loop, link("vorn.out", "vorn.out"));
    run_case(path_through_a_file, link("vorn.out", "vorn.in/x"));
    run_case(long_name, link("vorn.in", std::string(300, 'a')));
    run_case(process_memory, link("vorn.in", "/proc/self/mem"));
    // A session of its own has no controlling terminal.
    run_case(terminal_without_one, link("vorn.in", "/dev/tty"),
             [](const RunFolder& folder, Seen&) { return folder.run([] { setsid(); }); });
}

// Every case the manual lists is one a test names, and no test names a case
// the manual does not list: a word changed in a condition fails here, and a
// word changed in a result fails the test that ran the case.
TEST(ManualCases, EachIsRunByATest) {
    const std::string exit_status =
        testing::manual_section(testing::manual_source(), "# EXIT STATUS");
    std::vector<std::string> listed;
    for (const testing::CaseItem& item : testing::case_items(exit_status)) {
        listed.push_back(item.condition);
    }
    ASSERT_FALSE(listed.empty()) << "the manual's EXIT STATUS lists no case";
    std::vector<std::string> named = named_cases();
    std::sort(listed.begin(), listed.end());
    std::sort(named.begin(), named.end());
    std::vector<std::string> unnamed;
    std::set_difference(listed.begin(), listed.end(), named.begin(), named.end(),
                        std::back_inserter(unnamed));
    std::vector<std::string> unlisted;
    std::set_difference(named.begin(), named.end(), listed.begin(), listed.end(),
                        std::back_inserter(unlisted));
    for (const std::string& condition : unnamed) {
        ADD_FAILURE() << "the manual lists a case that no test runs: " << condition;
    }
    for (const std::string& condition : unlisted) {
        ADD_FAILURE() << "a test runs a case the manual does not list: " << condition;
    }
}

// The stops that the manual's cases and examples of inputs give natively, as
// "CODE at LOCATION", read from its words.
std::vector<std::pair<std::string, std::string>> stops_the_manual_runs() {
    const std::string manual = testing::manual_source();
    static const std::regex stop(R"(^([0-9]+) at (0x[0-9A-F]{8}))");
    static const std::regex example_stop(R"(^stops with ([0-9]+) at (0x[0-9A-F]{8})$)");
    std::vector<std::pair<std::string, std::string>> stops;
    std::smatch parts;
    for (const testing::CaseItem& item :
         testing::case_items(testing::manual_section(manual, "# EXIT STATUS"))) {
        if (std::regex_search(item.result, parts, stop)) {
            stops.emplace_back(parts[1], parts[2]);
        }
    }
    for (const testing::InputExample& example : testing::input_examples(manual)) {
        if (std::regex_match(example.result, parts, example_stop)) {
            stops.emplace_back(parts[1], parts[2]);
        }
    }
    return stops;
}

// Each code and location the manual's lists give is one that a case or an
// example of inputs stops with, and so one that a run was held to; and each
// code a case stops with natively is in the list. A location the list says
// is never reported, and the program entry of every report's third line,
// are not stopped at.
TEST(ManualCases, EveryListedCodeAndLocationIsOneARunGives) {
    const std::vector<std::pair<std::string, std::string>> stops = stops_the_manual_runs();
    ASSERT_FALSE(stops.empty());
    const auto given = [&stops](const std::string& figure, bool is_location) {
        return std::any_of(stops.begin(), stops.end(), [&](const auto& stop) {
            return (is_location ? stop.second : stop.first) == figure;
        });
    };
    std::vector<std::string> codes;
    for (const testing::KeyedItem& item :
         testing::keyed_items(testing::manual_section(testing::manual_source(), "# EXIT STATUS"))) {
        const bool is_location = item.first.rfind("0x", 0) == 0;
        if (!is_location) {
            codes.push_back(item.first);
        }
        if (item.text.find("never reported") != std::string::npos ||
            item.text.rfind("(third line)", 0) == 0) {
            continue;
        }
        for (const std::string& figure : {item.first, item.last}) {
            EXPECT_TRUE(given(figure, is_location))
                << "no case or example of the manual stops with " << figure;
        }
    }
    for (const auto& stop : stops) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), stop.first), codes.end())
            << "a case stops with " << stop.first << ", which the list of codes does not give";
    }
}

}  // namespace
}  // namespace vorn::end_to_end
