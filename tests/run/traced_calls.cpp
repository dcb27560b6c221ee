/*
 * Runs the program once under strace, reads back its trace and labels each file call of the run
 * with what it is for, so that a test can fail or stop one chosen call in a later run.
 * traced_file_calls makes the clean run with the command from under_strace and hands the trace to
 * file_calls_of. The name and turn it gives for a call are what an injection for under_strace is
 * built from. why_no_strace is to be asked first, since the rest needs a strace that can trace the
 * program directly.
 */
#include "traced_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace vorn::end_to_end {

// Walks the trace in order, since a call such as close shows only a descriptor: whether it belongs
// to the input or the output follows from which file was opened last.
std::vector<TracedCall> file_calls_of(const std::string& trace) {
    std::vector<TracedCall> calls;
    std::map<std::string, int> turns;
    // What comes after the output's close (a coverage build's profile, say)
    // is not the run's.
    enum class Phase { start_up, input, output, done } phase = Phase::start_up;
    bool truncated = false;
    std::istringstream lines_of(trace);
    for (std::string line; std::getline(lines_of, line);) {
        const std::size_t paren = line.find('(');
        // A last line such as "+++ killed by SIGSEGV (core dumped) +++" has a parenthesis too, so
        // the prefix is tested as well.
        if (paren == std::string::npos || line.rfind("+++", 0) == 0) {
            continue;
        }
        const std::string name = line.substr(0, paren);
        // Counted before any call is skipped, because strace's when= counts from the process
        // start: after two openat calls of the loader, the input's openat is turn 3.
        const int turn = ++turns[name];
        const bool opens = name == "open" || name == "openat";
        if (opens && line.find("\"vorn.in\"") != std::string::npos) {
            phase = Phase::input;
        } else if (opens && line.find("\"vorn.out\"") != std::string::npos) {
            phase = Phase::output;
        }
        if (phase == Phase::start_up || phase == Phase::done || name == "exit_group") {
            continue;
        }
        std::optional<Purpose> purpose;
        if (name == "rt_sigaction" || name == "sigaction") {
            purpose = Purpose::ignore_signals;
        } else if (phase == Phase::input) {
            if (opens || is_stat_call(name) || name == "flock") {
                purpose = Purpose::open_input;
            } else if (name == "read") {
                purpose = Purpose::read_input;
            } else if (name == "close") {
                purpose = Purpose::close_input;
            }
        } else if (opens || name == "flock" || name == "ftruncate") {
            purpose = Purpose::create_output;
            truncated = truncated || name == "ftruncate";
        } else if (is_stat_call(name)) {
            // A stat by name is the name check. One on a descriptor is told by order alone: before
            // any ftruncate it belongs to the creation, after it to the device check.
            purpose = line.find("\"vorn.out\"") != std::string::npos ? Purpose::name_check
                      : truncated                                    ? Purpose::device_check
                                                                     : Purpose::create_output;
        } else if (name == "write") {
            purpose = Purpose::write_output;
        } else if (name == "close") {
            purpose = Purpose::close_output;
            phase = Phase::done;
        }
        // Stopping here keeps a new kind of call from going unlabelled, and so untested.
        if (!purpose) {
            throw std::runtime_error("a file call the test does not know: " + line);
        }
        calls.push_back({name, turn, *purpose, line});
    }
    return calls;
}

void no_leak_check() {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

std::string why_no_strace() {
    if (runner().under_wine()) {
        return "under Wine the wineserver makes the file calls, not the program's process";
    }
    if (!runner().launcher().empty()) {
        return "strace would fail the calls of the emulator the program runs in";
    }
    // Looked for separately from the trial run below, so that a missing tool and a refused ptrace
    // give different reasons.
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        // The project's test command installs every tool first: there a
        // missing one is a failure, not a reason to skip.
        if (std::getenv("VORN_REQUIRE_TOOLS") != nullptr) {
            ADD_FAILURE() << "strace is missing (scripts/install-packages.sh installs it)";
        }
        return "strace is missing";
    }
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
        return "this machine refuses ptrace";
    }
    return "";
}

std::vector<std::string> under_strace(const fs::path& trace,
                                      const std::vector<std::string>& injections) {
    std::vector<std::string> command = {"strace", "-o", trace.string()};
    std::set<std::string> injected_calls;
    for (const std::string& injection : injections) {
        // strace keeps only the last injection for a call: an earlier one
        // would be lost without a word.
        if (!injected_calls.insert(injection.substr(0, injection.find(':'))).second) {
            throw std::logic_error("two injections for one system call: " + injection);
        }
        command.insert(command.end(), {"-e", "inject=" + injection});
    }
    // Ends strace's own options, so that no word of the program's command is read as one.
    command.push_back("--");
    const std::vector<std::string>& program = runner().program_command;
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

std::vector<TracedCall> traced_file_calls(const std::function<void(const RunFolder&)>& arrange,
                                          const Streams& streams) {
    RunFolder traced;
    arrange(traced);
    const fs::path trace = traced / "trace";
    // strace exits with the status of the program it traces, so this catches a failure of either.
    if (finish(traced.start(no_leak_check, streams, under_strace(trace))).status != 0) {
        throw std::runtime_error("the clean run under strace failed");
    }
    // A trace that cannot be read gives an empty list, not an exception, so callers should check
    // that calls were found.
    return file_calls_of(file_bytes(trace).value_or(""));
}

}  // namespace vorn::end_to_end
