/*
 * Starts the program under test and judges how its run ended, on top of the process harness. The
 * settings live in one shared Runner, which the Wine checks read, so it must be filled before the
 * first run. A run goes through start() and finish() to a RunResult, which run() makes again while
 * Wine failed to start it; expect_stop() then compares a result with the documented report.
 */
#include "runner.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace vorn::end_to_end {

std::vector<std::string> Runner::launcher() const {
    // Drops the last word, the program's own path: {"wine", "a.exe"} gives {"wine"}, and a lone
    // path gives an empty list. The command must hold at least one word.
    return {program_command.begin(), program_command.end() - 1};
}

bool Runner::under_emulated_wine() const {
    if (!under_wine()) {
        return false;
    }
    // Only the file name counts: /usr/bin/wine64 gives false, /usr/bin/qemu-aarch64 gives true.
    const std::string loader = fs::path(launcher().front()).filename().string();
    return loader != "wine" && loader != "wine64";
}

std::vector<std::string> Runner::launched(std::initializer_list<std::string> words) const {
    std::vector<std::string> command = launcher();
    command.insert(command.end(), words);
    return command;
}

Runner& runner() {
    static Runner settings;
    return settings;
}

Running RunFolder::start(const ChildSetUp& set_up, const Streams& streams,
                         const std::vector<std::string>& command) const {
    return testing::start_program(path(), command, set_up, streams);
}

bool wine_did_not_start(const RunResult& result) {
    // "wine: " must open the text, while "err:" counts anywhere in it.
    return runner().under_wine() && result.status != 0 && result.standard_output.empty() &&
           (result.standard_error.rfind("wine: ", 0) == 0 ||
            result.standard_error.find("err:") != std::string::npos);
}

std::string wineserver_log() {
    const char* named = std::getenv("VORN_WINESERVER_LOG");
    const char* prefix = std::getenv("WINEPREFIX");
    if (!runner().under_wine() || (named == nullptr && prefix == nullptr)) {
        return "";
    }
    return file_bytes(named != nullptr ? std::string(named)
                                       : std::string(prefix) + ".wineserver.log")
        .value_or("");
}

namespace {

// Prints what Wine and its wineserver said of a run it did not start.
void say_wine_did_not_start(const RunResult& result) {
    std::cout << "Wine did not start the program (status " << result.status
              << "), and said: " << result.standard_error;
    const std::string server = wineserver_log();
    std::cout << "Its wineserver has said: " << (server.empty() ? "nothing\n" : server);
}

}  // namespace

bool left_out_as_not_started(const RunResult& result) {
    if (!wine_did_not_start(result)) {
        return false;
    }
    say_wine_did_not_start(result);
    std::cout << "The run is left out.\n";
    return true;
}

bool still_running(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT keeps an ended child's status for a later wait. With WNOHANG, a child still running
    // gives success with si_pid 0; a failed call gives false.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

RunResult RunFolder::run(const ChildSetUp& set_up, const Streams& streams,
                         const std::vector<std::string>& command) const {
    RunResult result = finish(start(set_up, streams, command));
    // A run that Wine did not start touched no file: it is made again, and
    // what Wine said stays in the test's output.
    for (int attempt = 1; attempt < 3 && wine_did_not_start(result); ++attempt) {
        say_wine_did_not_start(result);
        std::cout << "It is started again.\n";
        result = finish(start(set_up, streams, command));
    }
    // After a third failed start, that last result is returned as it is.
    return result;
}

std::string lines(std::initializer_list<long long> values) {
    std::string text;
    for (const long long value : values) {
        text += std::to_string(value) + "\r\n";
    }
    return text;
}

void expect_stop(const RunResult& result, int code, std::uint32_t location, const char* what) {
    // Linux keeps the low 8 bits of an exit status, here those of a Windows
    // error number that Wine gives.
    EXPECT_EQ(result.status, code % 256) << what;
    // The report is built from the whole code, not the reduced status: code 1450 ends with status
    // 170.
    EXPECT_EQ(result.standard_output, documented::stop_report(code, location)) << what;
    EXPECT_EQ(result.standard_error, "") << what;
}

}  // namespace vorn::end_to_end
