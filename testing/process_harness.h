// Starting a program as a user would, in a folder of its own, with its
// standard streams chosen and its outputs captured; and the files around it:
// fresh folders and the bytes a file holds.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::testing {

namespace fs = std::filesystem;

// The bytes the file holds, or nothing where it cannot be opened.
std::optional<std::string> file_bytes(const fs::path& path);

void write_file(const fs::path& path, const std::string& bytes);

// A new folder of this process's own in the temporary folder, named after
// the prefix.
fs::path make_temporary_folder(const char* prefix);

// A fresh folder, removed with all it holds afterwards, even where a case
// closed it to its owner.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path operator/(const char* name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What a case does in the started program's process before the program starts.
using ChildSetUp = std::function<void()>;

// The exit statuses of a child that could not start the program: it found no
// folder, or no program (or the case's set-up gave up on it).
constexpr int status_no_folder = 250;
constexpr int status_no_program = 251;

// Starts the command in the folder with the given descriptors as its standard
// input, output and error; -1 leaves that one closed. Every pipe here is made
// close-on-exec, so the child keeps no other end open and each reader sees its
// end of file. The child starts with SIGPIPE at its default, whatever this
// process does with it.
pid_t start_in(const fs::path& folder, const std::vector<std::string>& command, int input,
               int output, int error, const ChildSetUp& set_up = {});

// A close-on-exec pipe; throws where none can be made.
void make_pipe(int ends[2]);

// The exit status, or minus the signal that ended the process.
int status_of(int wait_status);

// What a run's standard output is.
enum class Output {
    captured,     // a pipe that this process reads
    closed,       // no descriptor 1 at all
    broken_pipe,  // a pipe whose reader has gone before the run starts
    full          // /dev/full, which takes no byte
};

struct Streams {
    bool input_closed = false;  // otherwise /dev/null
    Output output = Output::captured;
    bool error_closed = false;  // otherwise captured
};

// A started program, and the pipes its captured outputs come through.
struct Running {
    pid_t pid = -1;
    int output = -1;
    int error = -1;
};

struct RunResult {
    int status = -1;
    std::string standard_output;
    std::string standard_error;
};

Running start_program(const fs::path& folder, const std::vector<std::string>& command,
                      const ChildSetUp& set_up = {}, const Streams& streams = {});

// Reads what the program says and waits for its end.
RunResult finish(const Running& running);

}  // namespace vorn::testing
