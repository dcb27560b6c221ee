// Every file call of the shipped program, as a trace of a clean run lists
// them, failed once by strace with each errno, against what the manual says
// of the codes, the checks and the files left behind.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "manual_cases.h"
#include "traced_calls.h"

namespace vorn::end_to_end {
namespace {

// The errnos of the manual's list of codes, and a few it does not name.
const int injected_errors[] = {ENOENT, ENOTDIR,   ELOOP, ENAMETOOLONG, EMFILE, ENFILE, EACCES,
                               EPERM,  EISDIR,    EROFS, EIO,          ENOSPC, EDQUOT, EXDEV,
                               EBADF,  EOVERFLOW, EINTR, EAGAIN,       ENOLCK, EINVAL};

struct InjectedOutcome {
    int status;  // 0, or the code of the stop
    std::uint32_t location;
    std::optional<std::string> output;
};

const InjectedOutcome success = {0, 0, output_for_1_100};

// What a run must end with when this call fails once with the errno,
// stated from the manual's lists: the codes, the checks, and what each
// failure leaves of "vorn.out" (`earlier` when one was there before).
InjectedOutcome outcome_of(const TracedCall& call, int error,
                           const std::optional<std::string>& earlier) {
    const bool opens = call.name == "open" || call.name == "openat";
    // An interrupted call is made again, but for a close, whose descriptor is
    // gone all the same: an interruption is never a failure of the file.
    if (error == EINTR) {
        return success;
    }
    const bool lock = call.name == "flock";
    // A file system that cannot lock is used unlocked.
    if (lock && (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP)) {
        return success;
    }
    const int code = lock && (error == EWOULDBLOCK || error == EAGAIN)
                         ? code::access_denied
                         : documented::posix_code(error);
    switch (call.purpose) {
        case Purpose::open_input: return {code, location::open_input, earlier};
        // The whole input comes in one read; without it there is no number.
        case Purpose::read_input: return {code::malformed_number, location::read_bounds, earlier};
        // Nothing is lost by a failing close of the input, and a failure to
        // ignore a signal matters only to a write that fails.
        case Purpose::close_input:
        case Purpose::ignore_signals: return success;
        case Purpose::create_output:
        case Purpose::name_check: {
            // A name that no longer refers to the file is opened afresh.
            if (call.purpose == Purpose::name_check && error == ENOENT) {
                return success;
            }
            // Nothing is removed: a new file stays, empty, once made.
            std::optional<std::string> left = earlier;
            if (!earlier && !opens) {
                left = "";
            }
            return {code, location::create_output, left};
        }
        case Purpose::device_check: return success;  // written as a disk file
        case Purpose::write_output: return {code::short_write, location::close_output, ""};
        case Purpose::close_output:
            return {code::short_write, location::close_output, output_for_1_100};
    }
    return success;
}

// Fails each of the calls once with each errno, in a folder arranged so, and
// checks the run against the documented outcome.
void expect_documented_outcomes(const std::vector<TracedCall>& calls,
                                const std::vector<int>& errors,
                                const std::function<void(const RunFolder&)>& arrange,
                                const std::optional<std::string>& earlier,
                                const Streams& streams = {}) {
    for (const TracedCall& call : calls) {
        for (const int error : errors) {
            // A descriptor just opened cannot be bad, and musl's fstat answers
            // EBADF by asking again another way, where glibc's gives up.
            if (error == EBADF && is_stat_call(call.name)) {
                continue;
            }
            RunFolder folder;
            arrange(folder);
            const std::string fault = call.name + ":error=" + std::to_string(error) +
                                      ":when=" + std::to_string(call.turn);
            const RunResult result =
                finish(folder.start(no_leak_check, streams, under_strace("/dev/null", {fault})));
            const InjectedOutcome expected = outcome_of(call, error, earlier);
            const std::string what = fault + " at " + call.line +
                                     (earlier ? ", earlier output" : ", no output before") +
                                     (streams.input_closed ? ", standard input closed" : "");
            if (expected.status == 0) {
                EXPECT_EQ(result.status, 0) << what;
                EXPECT_EQ(result.standard_output, "") << what;
            } else {
                expect_stop(result, expected.status, expected.location, what.c_str());
            }
            EXPECT_EQ(file_bytes(folder / "vorn.out"), expected.output) << what;
            EXPECT_EQ(file_bytes(folder / "vorn.in"), "1 100\r\n") << what;
        }
    }
}

// A folder with the input, and with an earlier report where one is given.
std::function<void(const RunFolder&)> arranged(const std::optional<std::string>& earlier) {
    return [earlier](const RunFolder& folder) {
        write_file(folder / "vorn.in", "1 100\r\n");
        if (earlier) {
            write_file(folder / "vorn.out", *earlier);
        }
    };
}

const std::optional<std::string> with_and_without_earlier[] = {std::nullopt, earlier_output};

// Every file call of the shipped program, failed once with each errno by
// strace, against the manual's codes, checks and files left behind.
TEST(SystemCalls, EachFileCallFailingOnceGivesItsDocumentedOutcome) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const std::optional<std::string>& earlier : with_and_without_earlier) {
        const std::vector<TracedCall> calls = traced_file_calls(arranged(earlier));
        ASSERT_GE(calls.size(), 8u) << "no file calls found in the trace";
        expect_documented_outcomes(calls, {std::begin(injected_errors), std::end(injected_errors)},
                                   arranged(earlier), earlier);
    }
}

// With standard input closed, both files take descriptor 0: a failing create
// then ends as it does with standard input open, and leaves the same.
TEST(SystemCalls, AFailingCreateOnDescriptor0EndsAsAnyOther) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Streams input_closed = {.input_closed = true};
    for (const std::optional<std::string>& earlier : with_and_without_earlier) {
        std::vector<TracedCall> creating;
        for (const TracedCall& call : traced_file_calls(arranged(earlier), input_closed)) {
            if (call.purpose == Purpose::create_output || call.purpose == Purpose::name_check) {
                creating.push_back(call);
            }
        }
        ASSERT_GE(creating.size(), 3u) << "the create's calls were not found in the trace";
        const std::regex opened_as_0(R"(^open(at)?\(.*"vorn\.out".*\) += 0$)");
        ASSERT_TRUE(std::any_of(creating.begin(), creating.end(),
                                [&opened_as_0](const TracedCall& call) {
                                    return std::regex_match(call.line, opened_as_0);
                                }))
            << "vorn.out did not take descriptor 0";
        expect_documented_outcomes(creating, {EIO, EACCES, ENOENT, EAGAIN, EINTR},
                                   arranged(earlier), earlier, input_closed);
    }
}

const ManualCase read_fault(
    "`vorn.in` of `1`, 300 blanks and `100` whose second read fails with an I/O error, on Linux");
const ManualCase close_fault("a close of `vorn.out` that fails with an I/O error, on Linux");
const ManualCase seventh_line_fault(
    "`vorn.out` a link to `/dev/null` whose seventh write fails, on Linux");
const ManualCase killed_after_truncation(
    "a run killed between the truncation of an earlier `vorn.out` and its write, on Linux");

// A case whose one fault strace makes, at the call of a clean run with the
// arrangement that is the given one of those for the purpose, from 1.
void run_traced_case(const ManualCase& manual_case, const Arrange& arrange, Purpose purpose,
                     int which, const std::string& fault) {
    int seen = 0;
    for (const TracedCall& call : traced_file_calls([&arrange](const RunFolder& folder) {
             write_file(folder / "vorn.in", "1 100\r\n");
             arrange(folder);
         })) {
        if (call.purpose != purpose || ++seen != which) {
            continue;
        }
        const std::string injection =
            call.name + ":" + fault + ":when=" + std::to_string(call.turn);
        SCOPED_TRACE(injection + " at " + call.line);
        run_case(manual_case, arrange, [&injection](const RunFolder& folder, Seen&) {
            return finish(folder.start(no_leak_check, {}, under_strace("/dev/null", {injection})));
        });
        return;
    }
    ADD_FAILURE() << "the call to fail was not found in the trace: " << manual_case.condition();
}

// The manual's cases of a call that fails once, made by strace: a read that
// fails where the input read so far holds the first number and blanks, a
// close that reports a deferred write's failure, a device's write of the
// last line, and a kill once an earlier "vorn.out" has been truncated,
// which is not undone.
TEST(SystemCalls, TheManualsCasesOfAFailingCall) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    run_traced_case(
        read_fault,
        [](const RunFolder& folder) {
            write_file(folder / "vorn.in", "1" + std::string(300, ' ') + "100\r\n");
        },
        Purpose::read_input, 2, "error=EIO");
    run_traced_case(
        close_fault, [](const RunFolder&) {}, Purpose::close_output, 1, "error=EIO");
    run_traced_case(
        seventh_line_fault,
        [](const RunFolder& folder) {
            fs::remove(folder / "vorn.out");
            fs::create_symlink("/dev/null", folder / "vorn.out");
        },
        Purpose::write_output, 7, "error=EIO");
    run_traced_case(
        killed_after_truncation,
        [](const RunFolder& folder) { write_file(folder / "vorn.out", earlier_output); },
        Purpose::write_output, 1, "signal=SIGKILL");
}

}  // namespace
}  // namespace vorn::end_to_end
