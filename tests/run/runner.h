// What the end-to-end cases share: how the runner was started (the command
// that starts the program under test, and what its build offers besides), a
// fresh folder that runs the program, and the report a stop must write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "documented.h"
#include "process_harness.h"

namespace vorn::end_to_end {

namespace fs = std::filesystem;
namespace code = documented::code;
namespace location = documented::location;
using testing::ChildSetUp;
using testing::file_bytes;
using testing::finish;
using testing::make_pipe;
using testing::make_temporary_folder;
using testing::Output;
using testing::Running;
using testing::RunResult;
using testing::start_in;
using testing::status_no_program;
using testing::status_of;
using testing::Streams;
using testing::write_file;

// The runner's command line: the program's command follows "--", so the same
// cases run against any build of it.
struct Runner {
    // The program as a user starts it, through wine or an emulator where the
    // build needs one.
    std::vector<std::string> program_command;
    // A Windows program that holds a file open; empty for a POSIX build.
    std::string windows_holder;
    // The POSIX program built to stop itself at a chosen flock (paused_run),
    // or empty when the runner was not given one.
    std::string paused_program;
    // Why this process may not mount file systems of its own, or empty when
    // it may: it moves into a mount namespace of its own at start (a plain
    // user through a user namespace), so that every mount it makes dies with it.
    std::string cannot_mount;

    bool under_wine() const { return !windows_holder.empty(); }
    // Under a Wine that an emulator runs (Wine for ARM64 in its root, through
    // qemu-user), not one of Wine's own loaders.
    bool under_emulated_wine() const;
    // What starts the program before its own path: wine, an emulator, or nothing.
    std::vector<std::string> launcher() const;
    // The command that starts another program of this build the way the
    // program is started.
    std::vector<std::string> launched(std::initializer_list<std::string> words) const;
};

// Set once, from the command line, before any case runs.
Runner& runner();

// Whether Wine ended the run before the program's entry: no report, a status
// other than 0, and Wine's own words on standard error (its loader's
// "wine: ..." or a message of its error channels, which the tests' WINEDEBUG
// lets through for its memory set-up), where the program writes nothing.
bool wine_did_not_start(const RunResult& result);

// The same, for a case whose runs meet (started together, or signalled),
// which leaves such a run out, since it touched no file, rather than make it
// again: what Wine and its wineserver said is printed in the test's output.
bool left_out_as_not_started(const RunResult& result);

// What the wineserver that serves the runs has said so far, kept in a file:
// VORN_WINESERVER_LOG where it is set (the ARM64 root's), or the one beside
// the prefix, WINEPREFIX.wineserver.log; empty where no Wine serves the runs.
std::string wineserver_log();

// Whether the child has not yet ended; it is left to be waited for.
bool still_running(pid_t pid);

// A fresh folder that the program runs in, removed afterwards. Its run() makes
// a run again, up to three times in all, when Wine did not start it.
class RunFolder : public testing::ScratchFolder {
public:
    RunFolder() : ScratchFolder("vorn-run") {}

    // Starts the program with no arguments beyond the command, standard input
    // from /dev/null and both outputs captured, unless the streams say otherwise.
    Running start(const ChildSetUp& set_up = {}, const Streams& streams = {},
                  const std::vector<std::string>& command = runner().program_command) const;
    RunResult run(const ChildSetUp& set_up = {}, const Streams& streams = {},
                  const std::vector<std::string>& command = runner().program_command) const;
};

// The lines of a report: each value in decimal and CR LF.
std::string lines(std::initializer_list<long long> values);

using documented::earlier_output;
using documented::output_for_1_100;

// What a failing run must leave of "vorn.out".
enum class OutputAfter { absent, untouched };

// The run stopped with the code at the location: its four-line report and
// nothing on standard error.
void expect_stop(const RunResult& result, int code, std::uint32_t location, const char* what);

}  // namespace vorn::end_to_end
