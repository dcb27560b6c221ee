/*
 * Runs a named case in a folder and compares what it leaves with the manual's own wording. A
 * case's condition is the key: it selects the manual's item, whose result text is split into a
 * status and a list of things left, and each part is matched against a known phrase or pattern.
 * The manual is consulted both before the run, to decide whether an earlier output must be
 * planted, and after it, to check the outcome. Between the two, the order is fixed: files are
 * written, the arrangement changes them, their state is recorded, and then the program runs. A
 * phrase that no branch recognises fails the test, so new wording in the manual needs a new branch
 * here.
 */
#include "manual_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "manual_text.h"

namespace vorn::end_to_end {

namespace {

// The list is a function-local static, built at the first call, so a ManualCase constructed during
// static initialisation finds it ready whatever the order of the source files. Nothing filters
// duplicates: a condition named twice is listed twice.
std::vector<std::string>& registry() {
    static std::vector<std::string> conditions;
    return conditions;
}

// The manual's item for the condition, or none.
std::optional<testing::CaseItem> item_for(const char* condition) {
    const std::string exit_status =
        testing::manual_section(testing::manual_source(), "# EXIT STATUS");
    for (const testing::CaseItem& item : testing::case_items(exit_status)) {
        // The match is exact, and the first item with the condition wins.
        if (item.condition == condition) {
            return item;
        }
    }
    return std::nullopt;
}

// What the item gives on the platform under test.
std::string result_here(const testing::CaseItem& item) {
    // An item with no result of its own for Wine falls back to the native one.
    return runner().under_wine() && !item.wine_result.empty() ? item.wine_result : item.result;
}

// The result's parts: its exit status and then each thing it says is left.
std::vector<std::string> parts_of(const std::string& result) {
    // "2, and no `vorn.out` is made" gives "2" and "no `vorn.out` is made". Text without the
    // separator comes back as a single part, even when it is empty, so the result has at least one
    // element and callers may take front().
    std::vector<std::string> parts;
    const std::string separator = ", and ";
    std::size_t at = 0;
    for (std::size_t next = result.find(separator); next != std::string::npos;
         next = result.find(separator, at)) {
        parts.push_back(result.substr(at, next - at));
        at = next + separator.size();
    }
    parts.push_back(result.substr(at));
    return parts;
}

// Tells the three forms of status apart by whole-string patterns, of which no two can match the
// same text, so their order does not matter. The line is the manual's own and serves to label
// failures.
void expect_status(const std::string& status, const RunResult& result, const std::string& line) {
    static const std::regex stop(R"(^([0-9]+) at (0x[0-9A-F]{8})$)");
    static const std::regex alone(R"(^([0-9]+)$)");
    static const std::regex either(R"(^([0-9]+) or ([0-9]+)$)");
    std::smatch parts;
    if (std::regex_match(status, parts, stop)) {
        // Base 16 lets stoul accept the 0x prefix, and an unsigned type is needed because a
        // location above 0x7FFFFFFF would not fit an int.
        expect_stop(result, std::stoi(parts[1]),
                    static_cast<std::uint32_t>(std::stoul(parts[2], nullptr, 16)), line.c_str());
    } else if (std::regex_match(status, parts, alone)) {
        // A status alone: no report. Past 128 it is a shell's for a death by
        // a signal, 128 plus its number, or an exit status of that value.
        const int code = std::stoi(parts[1]);
        // A death by a signal appears in result.status as the negated signal number: a stated 137
        // accepts 137 or 128 - 137 = -9, while a stated 100 accepts 100 alone.
        EXPECT_TRUE(result.status == code || (code > 128 && result.status == 128 - code))
            << line << ": status " << result.status << ", " << result.standard_error;
        EXPECT_EQ(result.standard_output, "") << line;
        if (code == 0) {
            EXPECT_EQ(result.standard_error, "") << line;
        }
    } else if (std::regex_match(status, parts, either)) {
        // One of two statuses, no report.
        EXPECT_TRUE(result.status == std::stoi(parts[1]) || result.status == std::stoi(parts[2]))
            << line << ": status " << result.status << ", " << result.standard_error;
        EXPECT_EQ(result.standard_output, "") << line;
    } else {
        ADD_FAILURE() << "the result begins with no exit status that the tests read: " << line;
    }
}

// A file's kind and content as FilesBefore tells it.
std::string file_state(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow a link, so a link is told as itself, even a dangling or
    // looping one.
    const fs::file_status status = fs::symlink_status(path, error);
    switch (status.type()) {
        case fs::file_type::not_found: return "absent";
        case fs::file_type::symlink: return "a link to " + fs::read_symlink(path, error).string();
        case fs::file_type::directory: return "a folder";
        // The prefix keeps an empty file, "a file: ", distinct from "absent" and from every other
        // kind.
        case fs::file_type::regular: return "a file: " + file_bytes(path).value_or("(unreadable)");
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::block: return "a block device";
        case fs::file_type::character: return "a character device";
        default: return "unknown";
    }
}

// What the run may change, as it was before the run: "vorn.in" and
// "vorn.out", each told by its kind and its bytes or its link's target.
class FilesBefore {
public:
    explicit FilesBefore(const RunFolder& folder);
    const std::string& input() const { return input_; }
    const std::string& output() const { return output_; }

private:
    std::string input_;
    std::string output_;
};

FilesBefore::FilesBefore(const RunFolder& folder)
    : input_(file_state(folder / "vorn.in")), output_(file_state(folder / "vorn.out")) {}

// Whether the manual says that "vorn.out" stays as it was in the case on the
// platform under test: an earlier file is then put there to be kept.
bool wants_earlier_output(const ManualCase& manual_case) {
    const std::optional<testing::CaseItem> item = item_for(manual_case.condition());
    if (!item) {
        // An unlisted condition is not reported here: expect_as_stated looks it up again after the
        // run and fails then.
        return false;
    }
    const std::vector<std::string> parts = parts_of(result_here(*item));
    return std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part == "`vorn.out` stays as it was";
    });
}

// Holds the run to what the manual says of the case on the platform under
// test: its status and report (or its status alone, with no report), and
// each thing it says is left. "vorn.in" must be left as it was unless the
// manual says otherwise.
void expect_as_stated(const ManualCase& manual_case, const RunResult& result,
                      const RunFolder& folder, const FilesBefore& before, const Seen& seen) {
    const std::optional<testing::CaseItem> item = item_for(manual_case.condition());
    if (!item) {
        ADD_FAILURE() << "the manual's EXIT STATUS lists no case \"" << manual_case.condition()
                      << "\"";
        return;
    }
    const std::string& line = item->line;
    const std::vector<std::string> parts = parts_of(result_here(*item));
    expect_status(parts.front(), result, line);
    const std::string seven_lines = output_for_1_100;
    static const std::regex device(R"(^the device's first ([0-9]+) bytes hold the seven lines$)");
    static const std::regex server(R"re(^the wineserver says "(.*)"$)re");
    bool input_written = false;
    // Part 0 is the status, already checked, so the things left start at 1.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& left = parts[i];
        const std::string output = file_state(folder / "vorn.out");
        std::smatch words;
        if (left == "`vorn.out` stays as it was") {
            EXPECT_EQ(output, before.output()) << line;
        } else if (left == "no `vorn.out` is made") {
            EXPECT_EQ(output, "absent") << line;
        } else if (left == "`vorn.out` is left empty") {
            EXPECT_EQ(output, "a file: ") << line;
        } else if (left == "`vorn.out` holds the seven lines") {
            EXPECT_EQ(output, "a file: " + seven_lines) << line;
        } else if (left == "`vorn.in` holds the seven lines") {
            // Switches off the closing check that "vorn.in" is unchanged, since this case expects
            // it to be overwritten.
            input_written = true;
            EXPECT_EQ(file_state(folder / "vorn.in"), "a file: " + seven_lines) << line;
        } else if (left == "the link's target holds the seven lines") {
            // The recorded state of a link is its target's path, so equality shows that the link
            // was neither replaced nor redirected; the bytes are then compared separately.
            EXPECT_EQ(output, before.output()) << line << ": the link itself stays";
            EXPECT_EQ(file_bytes(folder / "vorn.out"), seven_lines) << line;
        } else if (std::regex_match(left, words, device)) {
            EXPECT_EQ(std::stoul(words[1]), seven_lines.size()) << line;
            // substr shortens to what is there, so a device that gave too few bytes fails the
            // comparison instead of throwing.
            EXPECT_EQ(seen.device_bytes.substr(0, seven_lines.size()), seven_lines) << line;
        } else if (left == "the reader gets the seven lines") {
            EXPECT_EQ(seen.reader_got, seven_lines) << line;
        } else if (left == "the seven lines reach nobody") {
            EXPECT_EQ(seen.reader_got, "") << line;
        } else if (std::regex_match(left, words, server)) {
            EXPECT_NE(seen.wineserver_said.find(words[1]), std::string::npos)
                << line << ": the wineserver said " << seen.wineserver_said;
        } else {
            ADD_FAILURE() << "\"" << left << "\" is nothing the tests know to look for: " << line;
        }
    }
    // A case may end with its folder gone, and then there is no "vorn.in" to compare.
    if (!input_written && fs::exists(folder.path())) {
        EXPECT_EQ(file_state(folder / "vorn.in"), before.input()) << line << ": vorn.in";
    }
}

}  // namespace

ManualCase::ManualCase(const char* condition) : condition_(condition) {
    // The registry holds its own copy of the text, but condition_ keeps the caller's pointer, so
    // that string must outlive the object; a literal does.
    registry().emplace_back(condition);
}

const std::vector<std::string>& named_cases() {
    return registry();
}

void run_case(const ManualCase& manual_case, const Arrange& arrange, const RunCase& run) {
    const RunFolder folder;
    run_case(manual_case, folder, arrange, run);
}

void run_case(const ManualCase& manual_case, const RunFolder& folder, const Arrange& arrange,
              const RunCase& run) {
    write_file(folder / "vorn.in", "1 100\r\n");
    if (wants_earlier_output(manual_case)) {
        write_file(folder / "vorn.out", earlier_output);
    }
    arrange(folder);
    // Recorded after the arrangement, so that whatever it put in place of either file counts as
    // the state to be kept.
    const FilesBefore before(folder);
    // The log's length marks where this run's messages begin.
    const std::size_t said_before = wineserver_log().size();
    Seen seen;
    // An empty RunCase, the default argument, means the plain run.
    const RunResult result = run ? run(folder, seen) : folder.run();
    if (seen.wineserver_said.empty()) {
        const std::string said = wineserver_log();
        // With 500 bytes before and 620 after, the last 120 are kept. The min covers a log that
        // has become shorter, where substr would throw for a start past the end.
        seen.wineserver_said = said.substr(std::min(said_before, said.size()));
    }
    expect_as_stated(manual_case, result, folder, before, seen);
}

int wine_interrupted_status() {
    const std::vector<std::string> status = testing::stated_in(
        "## Windows",
        R"(with exit status ([0-9]+) \((0x[0-9A-F]+) cut to its low ([0-9]+) bits\))");
    if (status.size() != 3) {
        ADD_FAILURE() << "the manual gives no exit status of an interrupted run under Wine";
        return -1;
    }
    const unsigned long windows = std::stoul(status[1], nullptr, 16);
    // Cutting to the low n bits is the remainder by 2^n: 0x13A cut to 8 bits is 314 % 256 = 58. A
    // mismatch fails the test but does not stop it, and the stated status is still returned.
    EXPECT_EQ(std::stoul(status[0]), windows % (1ul << std::stoul(status[2])))
        << "the manual's status of an interrupted run is not " << status[1] << " cut to "
        << status[2] << " bits";
    return std::stoi(status[0]);
}

int wine_quit_status() {
    const std::vector<std::string> status = testing::stated_in(
        "## Windows", R"(`kill -QUIT` ends the run with ([0-9]+) and no report)");
    // The pattern has one group, so any other size means that the sentence was not found, and
    // status[0] must not be read.
    if (status.size() != 1) {
        ADD_FAILURE() << "the manual gives no exit status of a run under Wine that SIGQUIT ends";
        return -1;
    }
    return std::stoi(status[0]);
}

}  // namespace vorn::end_to_end
