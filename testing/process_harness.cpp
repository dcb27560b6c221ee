/*
 * Runs a program in a child process and collects what it writes and how it ends. start_program
 * opens the streams, start_in forks and turns the child into the program, and finish reads the
 * captured pipes to their end before it waits. The reads end only because the parent closes its
 * copies of the write ends it handed over; otherwise they would never meet an end of file. A
 * Running goes through finish once, which closes its descriptors and reaps the child.
 */
#include "process_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace vorn::testing {

namespace {

std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

std::optional<std::string> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes have left its buffer
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path make_temporary_folder(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

ScratchFolder::ScratchFolder(const char* prefix) : path_(make_temporary_folder(prefix)) {}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A folder closed to its owner cannot be emptied, so the rights come back first; the error
    // codes keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

pid_t start_in(const fs::path& folder, const std::vector<std::string>& command, int input,
               int output, int error, const ChildSetUp& set_up) {
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    const int wanted[] = {input, output, error};
    for (int fd = 0; fd < 3; ++fd) {
        if (wanted[fd] < 0) {
            close(fd);
        } else if (wanted[fd] != fd) {
            // The copy does not inherit close-on-exec, so it survives execvp while a close-on-exec
            // original goes away.
            dup2(wanted[fd], fd);
        }
    }
    // An ignored signal stays ignored across exec, unlike a handled one, so the child must reset
    // it itself.
    signal(SIGPIPE, SIG_DFL);
    if (chdir(folder.c_str()) != 0) {
        _exit(status_no_folder);
    }
    if (set_up) {
        set_up();
    }
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit leaves alone the exit handlers and buffered output
    // copied from the parent.
    _exit(status_no_program);
}

void make_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

int status_of(int wait_status) {
    // An exit with 3 gives 3; a death by SIGKILL gives -9.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
}

Running start_program(const fs::path& folder, const std::vector<std::string>& command,
                      const ChildSetUp& set_up, const Streams& streams) {
    Running running;
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    int output = -1;
    switch (streams.output) {
        case Output::captured:
        case Output::broken_pipe:
            make_pipe(out_pipe);
            output = out_pipe[1];
            break;
        case Output::full: output = open("/dev/full", O_WRONLY | O_CLOEXEC); break;
        case Output::closed: break;
    }
    if (!streams.error_closed) {
        make_pipe(err_pipe);
    }
    const int input = streams.input_closed ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
    running.pid = start_in(folder, command, input, output, err_pipe[1], set_up);
    for (const int fd : {input, output, err_pipe[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (streams.output == Output::captured) {
        running.output = out_pipe[0];
    } else if (out_pipe[0] >= 0) {
        close(out_pipe[0]);  // no reader left: the next write breaks the pipe
    }
    running.error = err_pipe[0];
    return running;
}

RunResult finish(const Running& running) {
    RunResult result;
    // A report is a few dozen bytes, far below a pipe's capacity, so reading
    // one pipe after the other cannot deadlock.
    for (const auto& [fd, text] : {std::pair{running.output, &result.standard_output},
                                   std::pair{running.error, &result.standard_error}}) {
        // -1 marks a stream that was not captured; its text stays empty.
        if (fd >= 0) {
            *text = read_all(fd);
            close(fd);
        }
    }
    int wait_status = 0;
    waitpid(running.pid, &wait_status, 0);
    result.status = status_of(wait_status);
    return result;
}

}  // namespace vorn::testing
