// The program's system calls as strace shows them: told apart by what each
// is for, from a trace of a clean run, and made to fail or stop through
// strace's inject=.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runner.h"

namespace vorn::end_to_end {

// What a system call of a run is for, told from its name and arguments in a
// trace of a clean run.
enum class Purpose {
    open_input,  // the input's open, fstat or lock
    read_input,
    close_input,
    ignore_signals,  // SIGPIPE and SIGXFSZ, before the output is created
    create_output,   // the output's opens, fstat before truncating, lock, truncation
    name_check,      // whether "vorn.out" still names the file locked
    device_check,    // whether the output is a device, once it is truncated
    write_output,
    close_output,
};

struct TracedCall {
    std::string name;
    int turn;  // among the calls of that name, from the process start
    Purpose purpose;
    std::string line;
};

inline bool is_stat_call(const std::string& name) {
    return name == "fstat" || name == "newfstatat" || name == "stat" || name == "fstatat64" ||
           name == "statx" || name == "fstat64" || name == "stat64";
}

std::vector<TracedCall> file_calls_of(const std::string& trace);

// LeakSanitizer cannot work under ptrace; the rest of a sanitizer can.
void no_leak_check();

// Why strace cannot fail the program's system calls here, or empty. A
// missing strace fails the test where VORN_REQUIRE_TOOLS is set.
std::string why_no_strace();

// The program run under strace, which writes its trace to `trace` and makes
// each injection (what strace's inject= takes: "name:when=turn:error=..."),
// at most one for each system call.
std::vector<std::string> under_strace(const fs::path& trace,
                                      const std::vector<std::string>& injections = {});

// The file calls of a clean run in a folder arranged so, with the standard
// streams given, from its trace.
std::vector<TracedCall> traced_file_calls(const std::function<void(const RunFolder&)>& arrange,
                                          const Streams& streams = {});

}  // namespace vorn::end_to_end
