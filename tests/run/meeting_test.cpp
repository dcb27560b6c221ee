// A failing run frozen by strace just after a chosen call while a second run
// does its whole work or a user changes "vorn.out", then let go: whatever
// another wrote must stay.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tmpfs.h"
#include "traced_calls.h"

namespace vorn::end_to_end {
namespace {

// The calls of a run that the meetings below fail or stop just after, as
// strace's inject= names them ("name:when=turn"), from traces of clean runs.
enum class Step {
    create,
    output_lock,
    output_fstat,
    name_check,
    truncate,
    output_write,
    output_close
};

std::map<Step, std::string> steps_of(const std::vector<TracedCall>& calls) {
    std::map<Step, std::string> steps;
    for (const TracedCall& call : calls) {
        const bool opens = call.name == "open" || call.name == "openat";
        std::optional<Step> step;
        if (call.purpose == Purpose::create_output && opens) {
            step = Step::create;
        } else if (call.purpose == Purpose::create_output && call.name == "flock") {
            step = Step::output_lock;
        } else if (call.purpose == Purpose::create_output && is_stat_call(call.name)) {
            step = Step::output_fstat;
        } else if (call.purpose == Purpose::name_check) {
            step = Step::name_check;
        } else if (call.name == "ftruncate") {
            step = Step::truncate;
        } else if (call.purpose == Purpose::write_output) {
            step = Step::output_write;
        } else if (call.purpose == Purpose::close_output) {
            step = Step::output_close;
        }
        if (step) {
            steps.emplace(*step, call.name + ":when=" + std::to_string(call.turn));
        }
    }
    return steps;
}

// Waits until strace says the run it traces has stopped at an injected
// SIGSTOP for the given time.
void wait_until_frozen(const Running& traced, const fs::path& trace, int times = 1) {
    const std::string stopped = "--- stopped by SIGSTOP ---";
    for (int waited_ms = 0; waited_ms < 60000; ++waited_ms) {
        const std::string said = file_bytes(trace).value_or("");
        int seen = 0;
        for (std::size_t at = said.find(stopped); at != std::string::npos;
             at = said.find(stopped, at + 1)) {
            ++seen;
        }
        if (seen >= times) {
            return;
        }
        if (!still_running(traced.pid)) {
            throw std::runtime_error("the traced run ended instead of stopping");
        }
        usleep(1000);
    }
    throw std::runtime_error("the traced run did not stop within a minute");
}

// The reading end of the FIFO that a meeting puts in place of "vorn.out".
int fifo_reader = -1;

// A failing run and what happens while it is stopped just after a chosen
// call: a second run does its whole work, or a user changes "vorn.out".
struct Meeting {
    const char* what;
    std::function<void(const RunFolder&)> arrange;        // beside "vorn.in"
    std::vector<std::pair<Step, const char*>> first_run;  // strace's error= or signal=
    std::function<void(const RunFolder&)> meanwhile;
    bool second_run;
    int code;
    std::uint32_t location;
    std::function<bool(const RunFolder&)> left;  // what the folder must hold afterwards
};

bool report_left(const RunFolder& folder) {
    return file_bytes(folder / "vorn.out") == output_for_1_100;
}

// Two real runs, or a run and a user, made to meet in each order that once
// removed what another had written: the failing run is frozen by strace just
// after one call and goes on once the other is done. Whenever a run reports
// success, its seven lines are in "vorn.out", and what a user put there stays.
TEST(Concurrent, NoFailingRunRemovesWhatAnotherWrote) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto earlier_output = [](const RunFolder& folder) {
        write_file(folder / "vorn.out", documented::earlier_output);
    };
    std::map<Step, std::string> steps = steps_of(traced_file_calls(
        [](const RunFolder& folder) { write_file(folder / "vorn.in", "1 100\r\n"); }));
    // A file the run has just made is not truncated; one that was there is.
    steps.merge(steps_of(traced_file_calls([&earlier_output](const RunFolder& folder) {
        write_file(folder / "vorn.in", "1 100\r\n");
        earlier_output(folder);
    })));
    ASSERT_EQ(steps.size(), 7u) << "the output's calls were not all found in the traces";

    const auto nothing = [](const RunFolder&) {};
    const char* const fails = "error=EIO";
    const char* const stops = "signal=SIGSTOP";
    const char* const fails_and_stops = "error=EIO:signal=SIGSTOP";
    static const std::string users_bytes = "a user's own file\r\n";
    const auto user_renames_a_file_onto_it = [](const RunFolder& folder) {
        write_file(folder / "user's file", users_bytes);
        fs::rename(folder / "user's file", folder / "vorn.out");
    };
    const auto users_file_left = [](const RunFolder& folder) {
        return file_bytes(folder / "vorn.out") == users_bytes;
    };
    const Meeting meetings[] = {
        // The close gives up the lock: the second run's report must stay.
        {"the failing run closes before the second run",
         nothing,
         {{Step::name_check, fails}, {Step::output_close, stops}},
         nothing,
         true,
         code::general_failure,
         location::create_output,
         report_left},
        // The last call of a failing create before its close: a user's file
        // renamed onto the name just then, or another run's report written
        // where no lock keeps it out, must stay.
        {"a user renames a file onto it after the failing run's last look at the name",
         nothing,
         {{Step::name_check, fails_and_stops}},
         user_renames_a_file_onto_it,
         false,
         code::general_failure,
         location::create_output,
         users_file_left},
        {"on a file system that cannot lock, the second run writes after the last look",
         nothing,
         {{Step::output_lock, "error=ENOLCK"}, {Step::name_check, fails_and_stops}},
         nothing,
         true,
         code::general_failure,
         location::create_output,
         report_left},
        // The second run writes between the first run's create and its lock:
        // the file is no longer empty, or the name check cannot be made.
        {"the creator locks late and cannot truncate",
         nothing,
         {{Step::create, stops}, {Step::truncate, fails}},
         nothing,
         true,
         code::general_failure,
         location::create_output,
         report_left},
        // Another process writes a single byte between the create and the
        // lock: the new file is no longer empty, and a failing run must not
        // leave that byte in it.
        {"another process writes one byte between the create and the lock",
         nothing,
         {{Step::create, stops}, {Step::output_write, fails}},
         [](const RunFolder& folder) { write_file(folder / "vorn.out", "x"); },
         false,
         code::short_write,
         location::close_output,
         [](const RunFolder& folder) { return file_bytes(folder / "vorn.out") == ""; }},
        {"the creator locks late and its fstat fails",
         nothing,
         {{Step::create, stops}, {Step::output_fstat, fails}},
         nothing,
         true,
         code::general_failure,
         location::create_output,
         report_left},
        {"the creator locks late and its name check fails",
         nothing,
         {{Step::create, stops}, {Step::name_check, fails}},
         nothing,
         true,
         code::general_failure,
         location::create_output,
         report_left},
        // A user's link or file in the name's place is not the run's own.
        {"a user puts a looping link in its place before the name check",
         nothing,
         {{Step::output_fstat, stops}},
         [](const RunFolder& folder) {
             fs::remove(folder / "vorn.out");
             fs::create_symlink("vorn.out", folder / "vorn.out");
         },
         false,
         code::path_not_found,
         location::create_output,
         [](const RunFolder& folder) { return fs::is_symlink(folder / "vorn.out"); }},
        {"a user puts a file in its place after the name check",
         earlier_output,
         {{Step::name_check, stops}, {Step::truncate, fails}},
         user_renames_a_file_onto_it,
         false,
         code::general_failure,
         location::create_output,
         users_file_left},
        // A file the run did not create, even an empty one, is never removed.
        {"an empty vorn.out was there before",
         [](const RunFolder& folder) { write_file(folder / "vorn.out", ""); },
         {{Step::truncate, fails}},
         nothing,
         false,
         code::general_failure,
         location::create_output,
         [](const RunFolder& folder) { return file_bytes(folder / "vorn.out") == ""; }},
        {"vorn.out is a dangling link",
         [](const RunFolder& folder) { fs::create_symlink("target", folder / "vorn.out"); },
         {{Step::truncate, fails}},
         nothing,
         false,
         code::general_failure,
         location::create_output,
         [](const RunFolder& folder) {
             return fs::is_symlink(folder / "vorn.out") && file_bytes(folder / "target") == "";
         }},
        // A pipe whose reader has gone fails the write rather than ending the run.
        {"vorn.out is a FIFO whose reader goes",
         [](const RunFolder& folder) {
             const std::string fifo = (folder / "vorn.out").string();
             if (mkfifo(fifo.c_str(), 0644) != 0) {
                 throw std::runtime_error("mkfifo failed");
             }
             fifo_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         },
         {{Step::output_fstat, stops}},
         [](const RunFolder&) { close(fifo_reader); },
         false,
         code::short_write,
         location::close_output,
         [](const RunFolder& folder) {
             return fs::is_fifo(fs::symlink_status(folder / "vorn.out"));
         }},
    };
    for (const Meeting& m : meetings) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        m.arrange(folder);
        const fs::path trace =
            folder.path().parent_path() / (folder.path().filename().string() + ".trace");
        std::vector<std::string> injections;
        bool frozen = false;
        for (const auto& [step, action] : m.first_run) {
            injections.push_back(steps.at(step) + ":" + action);
            frozen = frozen || std::string(action).find(stops) != std::string::npos;
        }
        // A process group of its own, so that SIGCONT reaches the frozen run.
        const Running first = folder.start(
            [] {
                setpgid(0, 0);
                no_leak_check();
            },
            {}, under_strace(trace, injections));
        std::optional<RunResult> second;
        if (frozen) {
            wait_until_frozen(first, trace);
            m.meanwhile(folder);
            if (m.second_run) {
                second = folder.run();
            }
            kill(-first.pid, SIGCONT);
        }
        expect_stop(finish(first), m.code, m.location, m.what);
        fs::remove(trace);
        if (second) {
            EXPECT_TRUE(second->status == 0 || second->status == code::access_denied) << m.what;
            if (second->status == 0) {
                EXPECT_TRUE(report_left(folder)) << m.what << ": the second run succeeded";
            }
        }
        EXPECT_TRUE(m.left(folder)) << m.what;
    }
}

// A tmpfs mounted over a run folder, unmounted (lazily, should anything in it

// Starts the run under strace with the injections, in a process group of its
// own, so that SIGCONT reaches it where it stops.
Running start_traced(const RunFolder& folder, const fs::path& trace,
                     const std::vector<std::string>& injections, const Streams& streams = {}) {
    return folder.start(
        [] {
            setpgid(0, 0);
            no_leak_check();
        },
        streams, under_strace(trace, injections));
}

// Stops at two steps ("name:when=turn"). strace keeps one injection per
// system call, and a glibc build's fstat and stat are both newfstatat: two
// turns of one call become one injection at both.
std::vector<std::string> stops_at_both(const std::string& first, const std::string& second) {
    const std::string call = first.substr(0, first.find(':'));
    if (call != second.substr(0, second.find(':'))) {
        return {first + ":signal=SIGSTOP", second + ":signal=SIGSTOP"};
    }
    const int from = std::stoi(first.substr(first.find('=') + 1));
    const int to = std::stoi(second.substr(second.find('=') + 1));
    return {call + ":signal=SIGSTOP:when=" + std::to_string(from) + ".." + std::to_string(to) +
            "+" + std::to_string(to - from)};
}

dev_t device_of(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw std::runtime_error("could not stat " + path.string());
    }
    return status.st_dev;
}

void expect_success(const RunResult& result, const std::string& what) {
    EXPECT_EQ(result.status, 0) << what;
    EXPECT_EQ(result.standard_output, "") << what;
    EXPECT_EQ(result.standard_error, "") << what;
}

// A later attempt creates the file that an earlier one found: the name was
// replaced after the first attempt's fstat, so that its name check failed,
// and then removed. The error of the first attempt's exclusive create
// (EEXIST) is still in errno when the second one succeeds, with descriptor 0
// where standard input is closed: a file this run has just made is its own,
// and never truncated, as the trace shows. (Failing every ftruncate would
// also fail a coverage build's profile, written after the run.)
TEST(Concurrent, AFileThatALaterAttemptCreatesIsItsOwn) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto arrange = [](const RunFolder& folder) {
        write_file(folder / "vorn.in", "1 100\r\n");
        write_file(folder / "vorn.out", documented::earlier_output);
    };
    for (const bool input_closed : {true, false}) {
        const std::string what = input_closed ? "standard input closed" : "standard input open";
        const Streams streams{.input_closed = input_closed};
        const std::map<Step, std::string> steps = steps_of(traced_file_calls(arrange, streams));
        RunFolder folder;
        arrange(folder);
        const fs::path trace =
            folder.path().parent_path() / (folder.path().filename().string() + ".trace");
        const Running run = start_traced(
            folder, trace, stops_at_both(steps.at(Step::output_fstat), steps.at(Step::name_check)),
            streams);
        wait_until_frozen(run, trace, 1);
        write_file(folder / "user's file", "a user's own file\r\n");
        fs::rename(folder / "user's file", folder / "vorn.out");
        kill(-run.pid, SIGCONT);
        wait_until_frozen(run, trace, 2);
        fs::remove(folder / "vorn.out");
        kill(-run.pid, SIGCONT);
        expect_success(finish(run), what);
        const std::vector<TracedCall> calls = file_calls_of(file_bytes(trace).value_or(""));
        fs::remove(trace);
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                                 [](const TracedCall& call) { return call.name == "ftruncate"; }))
            << what << ": the run truncated the file it made";
        EXPECT_EQ(file_bytes(folder / "vorn.out"), output_for_1_100) << what;
    }
}

// A user removes the run's folder between the input's close and the output's
// create: the create finds no folder, and stops with "not found" (2).
TEST(Concurrent, AFolderRemovedDuringTheRunStopsTheCreate) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto arrange = [](const RunFolder& folder) {
        write_file(folder / "vorn.in", "1 100\r\n");
    };
    std::string input_close;
    for (const TracedCall& call : traced_file_calls(arrange)) {
        if (call.purpose == Purpose::close_input) {
            input_close = call.name + ":when=" + std::to_string(call.turn);
        }
    }
    ASSERT_FALSE(input_close.empty()) << "the input's close was not found in the trace";
    const RunFolder outside;
    const fs::path folder = outside / "run";
    fs::create_directory(folder);
    write_file(folder / "vorn.in", "1 100\r\n");
    const fs::path trace = outside / "trace";
    const Running run =
        testing::start_program(folder, under_strace(trace, {input_close + ":signal=SIGSTOP"}),
                               [] {
                                   setpgid(0, 0);
                                   no_leak_check();
                               },
                               {});
    wait_until_frozen(run, trace);
    fs::remove_all(folder);
    kill(-run.pid, SIGCONT);
    expect_stop(finish(run), code::file_not_found, location::create_output, "folder removed");
}

// A user puts at "vorn.out", between the run's fstat and its name check, a
// link to a file of another file system whose inode number is the same as the
// held file's (two fresh tmpfs mounts number their files alike): it is not
// the file held, so the run opens the name afresh and writes through the
// link, whichever device number is the lower.
TEST(Concurrent, AFileOfTheSameInodeOnAnotherFileSystemIsNotTheFileHeld) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = why_no_mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::map<Step, std::string> steps = steps_of(traced_file_calls(
        [](const RunFolder& folder) { write_file(folder / "vorn.in", "1 100\r\n"); }));
    for (const bool twin_on_lower_device : {true, false}) {
        const RunFolder one;
        const RunFolder other;
        const Tmpfs one_mounted(one, "size=64k,mode=0777");
        const Tmpfs other_mounted(other, "size=64k,mode=0777");
        const bool one_lower = device_of(one.path()) < device_of(other.path());
        const RunFolder& twins = twin_on_lower_device == one_lower ? one : other;
        const RunFolder& folder = &twins == &one ? other : one;
        const std::string what =
            twin_on_lower_device ? "twin on the lower device" : "twin on the higher device";
        // The same files in the same order on both: the run's "vorn.out" is
        // the third, as "twin" is.
        write_file(folder / "vorn.in", "1 100\r\n");
        write_file(twins / "first", "");
        write_file(twins / "twin", "");
        const fs::path trace =
            folder.path().parent_path() / (folder.path().filename().string() + ".trace");
        const Running run =
            start_traced(folder, trace, {steps.at(Step::output_fstat) + ":signal=SIGSTOP"});
        wait_until_frozen(run, trace);
        struct stat held {};
        struct stat twin {};
        stat((folder / "vorn.out").c_str(), &held);
        stat((twins / "twin").c_str(), &twin);
        const bool are_twins = held.st_ino == twin.st_ino && held.st_dev != twin.st_dev;
        fs::remove(folder / "vorn.out");
        fs::create_symlink(twins / "twin", folder / "vorn.out");
        kill(-run.pid, SIGCONT);
        const RunResult result = finish(run);
        fs::remove(trace);
        if (!are_twins) {
            GTEST_SKIP() << "this kernel's tmpfs mounts do not number their files alike";
        }
        expect_success(result, what);
        EXPECT_EQ(file_bytes(twins / "twin"), output_for_1_100) << what;
    }
}

}  // namespace
}  // namespace vorn::end_to_end
