// Ctrl-C under Wine at each system call that the program's process makes on
// "vorn.in" and "vorn.out", as a trace of a clean run lists them: strace
// follows Wine's loader and its children, picks the calls by the two paths,
// and sends SIGINT as the chosen one begins. Wherever it falls, the run ends
// as the manual says an interrupted one does, and never with 0 without the
// seven lines.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "manual_cases.h"
#include "runner.h"

namespace vorn::end_to_end {
namespace {

// strace, with the two files' calls picked out, following the run.
std::vector<std::string> strace_of_the_files(const std::string& trace,
                                             const std::string& injection) {
    std::vector<std::string> command = {"strace", "-f",      "-qq", "-o",      trace,
                                        "-P",     "vorn.in", "-P",  "vorn.out"};
    if (!injection.empty()) {
        command.insert(command.end(), {"-e", "inject=" + injection});
    }
    command.emplace_back("--");
    command.insert(command.end(), runner().program_command.begin(), runner().program_command.end());
    return command;
}

// Each call of the trace, with its turn among the calls of its name.
std::vector<std::pair<std::string, int>> calls_of(const std::string& trace) {
    const std::regex call(R"(^[0-9]+ +([a-z0-9_]+)\()");
    std::vector<std::pair<std::string, int>> calls;
    std::map<std::string, int> turns;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (std::regex_search(line, parts, call)) {
            calls.emplace_back(parts[1].str(), ++turns[parts[1].str()]);
        }
    }
    return calls;
}

void arrange(const RunFolder& folder) {
    write_file(folder / "vorn.in", "1 100\r\n");
    write_file(folder / "vorn.out", earlier_output);
}

TEST(WineInterrupt, AtEachFileCallTheRunEndsAsAnInterruptedOne) {
    if (!runner().under_wine()) {
        GTEST_SKIP() << "the Linux program dies of SIGINT, which the other cases show";
    }
    if (runner().under_emulated_wine()) {
        GTEST_SKIP() << "strace follows Wine's own loaders alone, not "
                     << runner().launcher().front();
    }
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
        if (std::getenv("VORN_REQUIRE_TOOLS") != nullptr) {
            ADD_FAILURE()
                << "strace is missing or refused (scripts/install-packages.sh installs it)";
        }
        GTEST_SKIP() << "strace is missing, or this machine refuses ptrace";
    }
    RunFolder clean;
    arrange(clean);
    const std::string trace = (clean / "trace").string();
    const RunResult traced = finish(clean.start({}, {}, strace_of_the_files(trace, "")));
    ASSERT_EQ(traced.status, 0) << traced.standard_output << traced.standard_error;
    const std::vector<std::pair<std::string, int>> calls = calls_of(file_bytes(trace).value_or(""));
    // The input's read, the output's write and both closes, at the least.
    ASSERT_GE(calls.size(), 4u) << file_bytes(trace).value_or("");
    for (const auto& [name, turn] : calls) {
        const std::string at = name + " " + std::to_string(turn);
        RunFolder folder;
        arrange(folder);
        const std::string injection = name + ":signal=SIGINT:when=" + std::to_string(turn);
        // A run that Wine did not start is made again (RunFolder::run).
        const RunResult result = folder.run({}, {}, strace_of_the_files("/dev/null", injection));
        const std::string left = file_bytes(folder / "vorn.out").value_or("(none)");
        EXPECT_EQ(result.standard_output, "") << at;
        if (result.status == 0) {
            EXPECT_EQ(left, output_for_1_100) << at << ": status 0 without the seven lines";
        } else {
            // Wine may die of SIGSEGV instead, as it ends the threads of a
            // run that its interrupt meets at its end.
            EXPECT_TRUE(result.status == wine_interrupted_status() || result.status == -SIGSEGV)
                << at << ": status " << result.status << ", " << result.standard_error;
            EXPECT_TRUE(left == earlier_output || left.empty() || left == output_for_1_100)
                << at << ": vorn.out holds \"" << left << "\"";
        }
    }
}

}  // namespace
}  // namespace vorn::end_to_end
