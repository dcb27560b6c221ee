// Runs the built program as a user would: in a fresh folder per case, with real
// files, and checks the exact bytes of "vorn.out", standard output and the exit
// status. The command that starts the program follows "--" on the command
// line, so the same cases run against any build of it.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "private_device.h"
#include "report/check_locations.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> program_command;
// A Windows program that holds a file open; empty for the POSIX build.
std::string windows_holder;
// The POSIX program built to stop itself at a chosen flock (paused_run), or
// empty when the runner was not given one.
std::string paused_program;

// What starts the program before its own path: wine, an emulator, or nothing.
std::vector<std::string> launcher() {
    return {program_command.begin(), program_command.end() - 1};
}

// The command that starts another program of this build the way the program is started.
std::vector<std::string> launched(std::initializer_list<std::string> words) {
    std::vector<std::string> command = launcher();
    command.insert(command.end(), words);
    return command;
}
// Why this process may not mount file systems of its own, or empty when it
// may: as root it moves into a mount namespace of its own at start, so that
// every mount it makes dies with it.
std::string cannot_mount;

// What a case does in the program's process before the program starts.
using ChildSetUp = std::function<void()>;

struct RunResult {
    int status = -1;
    std::string standard_output;
    std::string standard_error;
};

std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::string> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Starts the command in the folder with the given descriptors as its standard
// input, output and error; -1 leaves that one closed. Every pipe here is made
// close-on-exec, so the child keeps no other end open and each reader sees its
// end of file. The child starts with SIGPIPE at its default, whatever this
// process does with it.
constexpr int status_no_folder = 250;
constexpr int status_no_program = 251;

pid_t start_in(const fs::path& folder, const std::vector<std::string>& command, int input,
               int output, int error, const ChildSetUp& set_up = {}) {
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    const int wanted[] = {input, output, error};
    for (int fd = 0; fd < 3; ++fd) {
        if (wanted[fd] < 0) {
            close(fd);
        } else if (wanted[fd] != fd) {
            dup2(wanted[fd], fd);
        }
    }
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
    _exit(status_no_program);
}

void make_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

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

int status_of(int wait_status) {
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

// Reads what the program says and waits for its end.
RunResult finish(const Running& running) {
    RunResult result;
    // A report is a few dozen bytes, far below a pipe's capacity, so reading
    // one pipe after the other cannot deadlock.
    for (const auto& [fd, text] : {std::pair{running.output, &result.standard_output},
                                   std::pair{running.error, &result.standard_error}}) {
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

// A new folder of this process's own in the temporary folder, named after
// the prefix.
fs::path make_temporary_folder(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

// A fresh folder that the program runs in, removed afterwards.
class RunFolder {
public:
    RunFolder() : path_(make_temporary_folder("vorn-run")) {}
    ~RunFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    fs::path operator/(const char* name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

    // Starts the program with no arguments beyond the command, standard input
    // from /dev/null and both outputs captured, unless the streams say otherwise.
    Running start(const ChildSetUp& set_up = {}, const Streams& streams = {},
                  const std::vector<std::string>& command = program_command) const {
        return start_program(path_, command, set_up, streams);
    }
    RunResult run(const ChildSetUp& set_up = {}, const Streams& streams = {}) const {
        return finish(start(set_up, streams));
    }

private:
    fs::path path_;
};

std::string lines(std::initializer_list<long long> values) {
    std::string text;
    for (const long long value : values) {
        text += std::to_string(value) + "\r\n";
    }
    return text;
}

const std::string report_for_1_100 = lines({19, 19, 10, 2, 1, 1, 0});

struct CountCase {
    const char* input;
    std::string output;
};

TEST(Run, WritesTheSevenCounts) {
    const CountCase cases[] = {
        {"1 100\r\n", lines({19, 19, 10, 2, 1, 1, 0})},
        {"1 1000\r\n", lines({271, 271, 181, 54, 36, 36, 4})},
        {"300 399\r\n", lines({100, 19, 19, 19, 19, 2, 2})},
        {"309 309\r\n", lines({1, 1, 1, 1, 1, 1, 1})},
        {"5 5\r\n", lines({0, 0, 0, 0, 0, 0, 0})},
        {"1 1\r\n", lines({0, 0, 0, 0, 0, 0, 0})},
        {"10 10\r\n", lines({0, 0, 1, 0, 0, 0, 0})},
        {"90 109\r\n", lines({2, 11, 11, 1, 1, 2, 0})},
        {"10 9\r\n", lines({0, 0, 0, 0, 0, 0, 0})},
        {"40 3\r\n", lines({-12, -4, -3, -1, -1, 0, 0})},
        {"1 2147483647\r\n",
         lines({1311833135, 1306452585, 1306452585, 764007576, 764007649, 761023610, 422067326})},
        {"2147483647 2147483647\r\n", lines({1, 0, 0, 0, 0, 0, 0})},
        // A = -2147483648 wraps round to 2147483647 when lowered by one.
        {"-2147483648 100", lines({19 - 1311833135, 19 - 1306452585, 10 - 1306452585, 2 - 764007576,
                                   1 - 764007649, 1 - 761023610, -422067326})},
        {"0 100", lines({19, 19, 10, 2, 1, 1, 0})},
        {"  $1 %1100100 trailing words\n", lines({19, 19, 10, 2, 1, 1, 0})},
        {"1\n100\n", lines({19, 19, 10, 2, 1, 1, 0})},
    };
    for (const CountCase& c : cases) {
        RunFolder folder;
        write_file(folder / "vorn.in", c.input);
        write_file(folder / "vorn.out", "an older, longer report that must be replaced\r\n");
        const RunResult result = folder.run();
        EXPECT_EQ(result.status, 0) << c.input;
        EXPECT_EQ(result.standard_output, "") << c.input;
        EXPECT_EQ(result.standard_error, "") << c.input;
        EXPECT_EQ(file_bytes(folder / "vorn.out"), c.output) << c.input;
        EXPECT_EQ(file_bytes(folder / "vorn.in"), c.input) << "the input is left as it was";
    }
}

TEST(Run, TypicalReportIs24Bytes) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    ASSERT_EQ(folder.run().status, 0);
    EXPECT_EQ(fs::file_size(folder / "vorn.out"), 24u);
}

// What a failing run must leave of "vorn.out".
enum class OutputAfter { absent, untouched };

struct FailureCase {
    const char* what;
    std::function<void(const RunFolder&)> arrange;
    int code;
    std::uint32_t location;
    OutputAfter output;
};

const char* const earlier_report = "earlier report\r\n";

void arrange_input(const RunFolder& folder, const char* bytes) {
    write_file(folder / "vorn.in", bytes);
}

void expect_stop(const RunResult& result, int code, std::uint32_t location, const char* what) {
    EXPECT_EQ(result.status, code) << what;
    const std::regex report(
        "Runtime error ([0-9]+) at 0x([0-9A-F]{8})\r\n  0x\\2\r\n  0x[0-9A-F]{8}\r\n\r\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(result.standard_output, parts, report))
        << what << ": " << result.standard_output;
    EXPECT_EQ(std::stoi(parts[1]), code) << what;
    EXPECT_EQ(std::stoul(parts[2], nullptr, 16), location) << what;
    EXPECT_EQ(result.standard_error, "") << what;
}

void run_failure(const FailureCase& c) {
    RunFolder folder;
    if (c.output == OutputAfter::untouched) {
        write_file(folder / "vorn.out", earlier_report);
    }
    c.arrange(folder);
    expect_stop(folder.run(), c.code, c.location, c.what);
    if (c.output == OutputAfter::untouched) {
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_report) << c.what;
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "vorn.out"))) << c.what;
    }
}

namespace location = vorn::check_location;

TEST(Run, StopsOnBadInputWithoutTouchingTheOutput) {
    const auto input = [](const char* bytes) {
        return [bytes](const RunFolder& folder) { arrange_input(folder, bytes); };
    };
    const FailureCase cases[] = {
        {"empty input", input(""), 106, location::read_bounds, OutputAfter::absent},
        {"one number and no line end", input("5"), 106, location::read_bounds, OutputAfter::absent},
        {"a letter", input("5 x\r\n"), 106, location::read_bounds, OutputAfter::untouched},
        {"a comma", input("1,2\r\n"), 106, location::read_bounds, OutputAfter::untouched},
        {"too large", input("2147483648 1"), 106, location::read_bounds, OutputAfter::absent},
        {"byte-order mark",
         input("\xEF\xBB\xBF"
               "1 2"),
         106, location::read_bounds, OutputAfter::untouched},
        {"missing input", [](const RunFolder&) {}, 2, location::open_input, OutputAfter::absent},
        {"missing input, output kept", [](const RunFolder&) {}, 2, location::open_input,
         OutputAfter::untouched},
        {"input is a folder",
         [](const RunFolder& folder) { fs::create_directory(folder / "vorn.in"); }, 5,
         location::open_input, OutputAfter::untouched},
    };
    for (const FailureCase& c : cases) {
        run_failure(c);
    }
}

TEST(Run, StopsWhenTheOutputCannotBeCreated) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    fs::create_directory(folder / "vorn.out");
    expect_stop(folder.run(), 5, location::create_output, "output is a folder");
    EXPECT_TRUE(fs::is_directory(folder / "vorn.out"));
}

// Opens the file and takes an exclusive flock on it; gives the descriptor.
int open_locked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        throw std::runtime_error("could not lock " + path);
    }
    return fd;
}

// How another Windows program holds a file open for reading.
enum class Sharing { none, all };

// Holds a file open as another process would, for the platform under test:
// on Windows a helper program opens it with the share mode and keeps it open
// until its standard input closes; on POSIX this process takes the flock,
// which conflicts with the program's own lock on another open of the file.
class HeldFile {
public:
    HeldFile(const RunFolder& folder, const char* name, Sharing sharing = Sharing::none) {
        if (windows_holder.empty()) {
            fd_ = open_locked((folder / name).string());
            return;
        }
        // The holder starts the way the program does, through the same launcher.
        std::vector<std::string> command = launched({windows_holder, name});
        if (sharing == Sharing::all) {
            command.emplace_back("sharing");
        }
        int to_holder[2];
        int from_holder[2];
        make_pipe(to_holder);
        make_pipe(from_holder);
        holder_ = start_in(folder.path(), command, to_holder[0], from_holder[1], STDERR_FILENO);
        close(to_holder[0]);
        close(from_holder[1]);
        fd_ = to_holder[1];
        // The holder says "held" once the file is open, or ends saying nothing.
        std::string said;
        char byte = 0;
        while (said.find('\n') == std::string::npos && read(from_holder[0], &byte, 1) == 1) {
            said += byte;
        }
        close(from_holder[0]);
        if (said != "held\n") {
            throw std::runtime_error(std::string("the holder could not open ") + name);
        }
    }
    ~HeldFile() {
        close(fd_);
        if (holder_ > 0) {
            waitpid(holder_, nullptr, 0);
        }
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int fd_ = -1;
    pid_t holder_ = -1;
};

// Each file with the check that its opening is caught at.
struct FileAndCheck {
    const char* name;
    std::uint32_t location;
};
const FileAndCheck both_files[] = {{"vorn.in", location::open_input},
                                   {"vorn.out", location::create_output}};

// On Windows the program's own share mode 0 decides even against a program
// that shares the file for anything: its reading is what the program denies.
TEST(Run, StopsWithoutTouchingAFileHeldElsewhere) {
    std::vector<Sharing> holders = {Sharing::none};
    if (!windows_holder.empty()) {
        holders.push_back(Sharing::all);
    }
    for (const Sharing sharing : holders) {
        for (const FileAndCheck& c : both_files) {
            const std::string what =
                std::string(c.name) + (sharing == Sharing::all ? ", held sharing it" : "");
            RunFolder folder;
            write_file(folder / "vorn.in", "1 100\r\n");
            write_file(folder / "vorn.out", earlier_report);
            const HeldFile held(folder, c.name, sharing);
            expect_stop(folder.run(), 5, c.location, what.c_str());
            EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_report) << what;
        }
    }
}

// Which number a symbolic-link loop gives is the platform's own: Wine gives
// ERROR_CANT_RESOLVE_FILENAME (1921), whose exit status Linux cuts to 8 bits.
TEST(Run, StopsOnASymbolicLinkLoopAsAPathNotFound) {
    if (!windows_holder.empty()) {
        GTEST_SKIP() << "the POSIX build maps ELOOP to 3; Windows has its own number for it";
    }
    for (const FileAndCheck& c : both_files) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        fs::remove(folder / c.name);
        fs::create_symlink(c.name, folder / c.name);
        expect_stop(folder.run(), 3, c.location, c.name);
        EXPECT_TRUE(fs::is_symlink(folder / c.name)) << c.name;
    }
}

// A dangling link as "vorn.out" is followed, as a shell's redirection follows
// it: its target is made and written, or the open's own code is given.
TEST(Run, FollowsADanglingLinkAsTheOutput) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    fs::create_symlink("target", folder / "vorn.out");
    const RunResult result = folder.run();
    EXPECT_EQ(result.status, 0) << result.standard_output;
    EXPECT_TRUE(fs::is_symlink(folder / "vorn.out"));
    EXPECT_EQ(file_bytes(folder / "target"), report_for_1_100);

    RunFolder missing;
    write_file(missing / "vorn.in", "1 100\r\n");
    fs::create_symlink("missing/target", missing / "vorn.out");
    expect_stop(missing.run(), 2, location::create_output, "a link into a missing folder");
    EXPECT_TRUE(fs::is_symlink(missing / "vorn.out"));
    EXPECT_FALSE(fs::exists(missing / "missing"));
}

// Past the limit on a file's size, a write fails as a shortfall, with the
// report, rather than raising SIGXFSZ. What was written stays, even where an
// earlier report was: here nothing.
TEST(Run, AFileSizeLimitIsAShortfall) {
    if (!windows_holder.empty()) {
        // Seen with Wine 8: the wineserver creates the file, and the write of
        // the program's WriteFile then kills the wine process with SIGXFSZ.
        GTEST_SKIP() << "Windows has no file-size limit, and Wine leaves SIGXFSZ at its default";
    }
    for (const bool earlier : {false, true}) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        if (earlier) {
            write_file(folder / "vorn.out", earlier_report);
        }
        const RunResult result = folder.run([] {
            // Nor would a coverage build's profile fit: it is given up.
            if (std::getenv("LLVM_PROFILE_FILE") != nullptr) {
                setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
            }
            const rlimit nothing = {0, 0};
            setrlimit(RLIMIT_FSIZE, &nothing);
        });
        expect_stop(result, 101, location::close_output, "a file-size limit of 0");
        EXPECT_EQ(file_bytes(folder / "vorn.out"), "") << earlier;
    }
}

// A new "vorn.out" is made as any program makes a file, 0666 less the umask;
// an earlier one keeps its mode and, when root rewrites another user's file,
// its owner.
TEST(Run, ANewOutputTakesTheUmaskAndAnEarlierOneKeepsItsModeAndOwner) {
    if (!windows_holder.empty()) {
        GTEST_SKIP() << "under Wine the wineserver creates the files, with its own umask";
    }
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        ASSERT_EQ(folder.run([mask] { umask(mask); }).status, 0);
        struct stat status {};
        ASSERT_EQ(stat((folder / "vorn.out").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
    }
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    write_file(folder / "vorn.out", earlier_report);
    ASSERT_EQ(chmod((folder / "vorn.out").c_str(), 0640), 0);
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(chown((folder / "vorn.out").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(folder.run([] { umask(077); }).status, 0);
    struct stat status {};
    ASSERT_EQ(stat((folder / "vorn.out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, as_root ? 65534 : geteuid());
    EXPECT_EQ(file_bytes(folder / "vorn.out"), report_for_1_100);
}

// Started with standard streams closed, the program's files take their
// descriptors: the run goes on as usual, and a report that has nowhere to go
// is lost rather than written into a file that holds one of them.
TEST(Run, RunsAsUsualWithItsStandardStreamsClosed) {
    struct Case {
        const char* what;
        Streams streams;
    };
    const Case cases[] = {
        {"standard input closed", {.input_closed = true}},
        {"standard output closed", {.output = Output::closed}},
        {"all three closed",
         {.input_closed = true, .output = Output::closed, .error_closed = true}},
    };
    for (const Case& c : cases) {
        const bool all_closed = c.streams.input_closed && c.streams.error_closed;
        if (all_closed && !windows_holder.empty()) {
            // Seen with Wine 8: a failing run exits with 0 there, whatever its code.
            std::printf(
                "skipped under Wine, %s: Wine's own descriptors take 0 to 2 and the "
                "exit status of a failing run is lost\n",
                c.what);
            continue;
        }
        const bool report_seen = c.streams.output == Output::captured;
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        const RunResult success = folder.run({}, c.streams);
        EXPECT_EQ(success.status, 0) << c.what;
        EXPECT_EQ(success.standard_output, "") << c.what;
        EXPECT_EQ(file_bytes(folder / "vorn.out"), report_for_1_100) << c.what;

        // A stop while "vorn.in" is open, and one once "vorn.out" failed to open.
        struct Stop {
            const char* input;
            bool output_is_a_folder;
            int code;
            std::uint32_t location;
        };
        for (const Stop& stop : {Stop{"5 x\r\n", false, 106, location::read_bounds},
                                 Stop{"1 100\r\n", true, 5, location::create_output}}) {
            RunFolder failing;
            write_file(failing / "vorn.in", stop.input);
            if (stop.output_is_a_folder) {
                fs::create_directory(failing / "vorn.out");
            }
            const RunResult result = failing.run({}, c.streams);
            if (report_seen) {
                expect_stop(result, stop.code, stop.location, c.what);
            } else {
                EXPECT_EQ(result.status, stop.code) << c.what;
            }
            EXPECT_EQ(file_bytes(failing / "vorn.in"), stop.input) << c.what;
            EXPECT_EQ(fs::is_directory(failing / "vorn.out"), stop.output_is_a_folder) << c.what;
            EXPECT_FALSE(fs::is_regular_file(failing / "vorn.out")) << c.what;
        }
    }
}

// A vorn.in past 4 GiB, whose first line holds the numbers, reads as any
// other: with 64-bit file offsets even where a word is 32 bits. The rest of
// the file is a hole, so it takes no room on the disk.
TEST(Run, ReadsAnInputLargerThan4GiB) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    std::error_code error;
    fs::resize_file(folder / "vorn.in", (std::uintmax_t{5} << 30) + 7, error);
    if (error) {
        GTEST_SKIP() << "this file system holds no 5 GiB file: " << error.message();
    }
    const RunResult result = folder.run();
    EXPECT_EQ(result.status, 0) << result.standard_output;
    EXPECT_EQ(file_bytes(folder / "vorn.out"), report_for_1_100);
}

// Holds an flock on a device, as any other process on the machine may; a run
// must not take that for a file held elsewhere. The device is a node of the
// run folder's own with the numbers of the system's, so that the lock meets
// no other test or process; where no such node can be made, the system's own
// device stands in, unlocked, and why_unlocked() says why.
class LockedDevice {
public:
    LockedDevice(const RunFolder& folder, const char* like) : path_(folder / "device") {
        why_unlocked_ = vorn::testing::make_private_device(like, path_.string());
        if (why_unlocked_.empty()) {
            fd_ = open_locked(path_.string());
        } else {
            path_ = like;
        }
    }
    ~LockedDevice() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    LockedDevice(const LockedDevice&) = delete;
    LockedDevice& operator=(const LockedDevice&) = delete;

    const fs::path& path() const { return path_; }
    const std::string& why_unlocked() const { return why_unlocked_; }

private:
    fs::path path_;
    std::string why_unlocked_;
    int fd_ = -1;
};

// The full device takes no byte; Wine hands it to a Windows program as a
// character device too.
TEST(Run, ShortWriteToADeviceStopsAfterTheFirstLine) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    const LockedDevice full(folder, "/dev/full");
    if (!full.why_unlocked().empty()) {
        std::printf("the full device is not locked: %s\n", full.why_unlocked().c_str());
    }
    fs::create_symlink(full.path(), folder / "vorn.out");
    expect_stop(folder.run(), 101, location::first_line, "output is the full device");
}

TEST(Run, WritesToADeviceThatAnotherProcessHasLocked) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    const LockedDevice null(folder, "/dev/null");
    if (!null.why_unlocked().empty()) {
        GTEST_SKIP() << null.why_unlocked();
    }
    fs::create_symlink(null.path(), folder / "vorn.out");
    const RunResult result = folder.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_output, "");
}

// The exit status is the error code whatever standard output does with the
// report: a pipe nobody reads (which would raise SIGPIPE), no standard output
// at all, or one that takes no byte.
TEST(Run, TheExitStatusSurvivesAStandardOutputThatTakesNothing) {
    struct Case {
        const char* what;
        Output output;
    };
    const Case cases[] = {{"a pipe whose reader has gone", Output::broken_pipe},
                          {"standard output closed", Output::closed},
                          {"standard output /dev/full", Output::full}};
    for (const Case& c : cases) {
        for (const auto& [input, code] : {std::pair<const char*, int>{nullptr, 2},
                                          std::pair<const char*, int>{"5 x\r\n", 106}}) {
            RunFolder folder;
            if (input != nullptr) {
                write_file(folder / "vorn.in", input);
            }
            const RunResult result = folder.run({}, {.output = c.output});
            EXPECT_EQ(result.status, code) << c.what;
            EXPECT_EQ(result.standard_error, "") << c.what;
            EXPECT_FALSE(fs::exists(folder / "vorn.out")) << c.what;
        }
    }
}

// A copy of the program that another user may start, in a fresh folder open
// to all: the build's own may lie below a folder closed to other users, as a
// clone in a home folder, under mktemp -d or under a strict umask does. A
// coverage build's program writes its profile into this folder too, since
// the build's may be closed to that user, and the profiles are moved to the
// build's own at the end.
class SharedProgram {
public:
    SharedProgram() : folder_(make_temporary_folder("vorn-program")) {
        fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
        const fs::path original = program_command.back();
        path_ = folder_ / original.filename();
        fs::copy_file(original, path_);
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        command_ = launcher();
        command_.push_back(path_.string());
        if (const char* profile = std::getenv("LLVM_PROFILE_FILE")) {
            build_profiles_ = fs::path(profile).parent_path();
            profile_ = (folder_ / "%p-%m.profraw").string();
        }
    }
    ~SharedProgram() {
        std::error_code ignored;
        if (!build_profiles_.empty()) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ignored)) {
                if (entry.path().extension() == ".profraw") {
                    fs::copy_file(entry.path(), build_profiles_ / entry.path().filename(), ignored);
                }
            }
        }
        fs::remove_all(folder_, ignored);
    }
    SharedProgram(const SharedProgram&) = delete;
    SharedProgram& operator=(const SharedProgram&) = delete;

    const std::vector<std::string>& command() const { return command_; }
    const fs::path& path() const { return path_; }
    // Where the copy writes a coverage profile; empty when it writes none.
    const std::string& profile() const { return profile_; }

private:
    fs::path folder_;
    fs::path path_;
    std::vector<std::string> command_;
    fs::path build_profiles_;
    std::string profile_;
};

// A file the program may not open: as root, who may open anything, a copy of
// the program runs as the unprivileged user 65534 in a folder opened to it.
// Where that user cannot read and run the copy either, the case says so,
// rather than take an emulator's failure to load it for the program's answer.
TEST(Run, StopsOnAFileItMayNotOpen) {
    const bool as_root = geteuid() == 0;
    if (as_root && !windows_holder.empty()) {
        GTEST_SKIP()
            << "Wine cannot run as another user without a prefix and wineserver of its own";
    }
    const std::optional<SharedProgram> shared =
        as_root ? std::make_optional<SharedProgram>() : std::nullopt;
    const std::string copy = shared ? shared->path().string() : "";
    const std::string profile = shared ? shared->profile() : "";
    const ChildSetUp unprivileged = [&copy, &profile] {
        if (!profile.empty()) {
            setenv("LLVM_PROFILE_FILE", profile.c_str(), 1);
        }
        const gid_t group = 65534;
        if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(65534) != 0 ||
            access(copy.c_str(), R_OK | X_OK) != 0) {
            _exit(status_no_program);
        }
    };
    struct Case {
        const char* name;
        std::uint32_t location;
        fs::perms permissions;
    };
    const Case cases[] = {{"vorn.out", location::create_output,
                           fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
                          {"vorn.in", location::open_input, fs::perms::none}};
    for (const Case& c : cases) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        write_file(folder / "vorn.out", earlier_report);
        // Readable to all whatever the umask, but for the case's own file.
        for (const char* name : {"vorn.in", "vorn.out"}) {
            fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
        }
        fs::permissions(folder / c.name, c.permissions);
        fs::permissions(folder.path(), fs::perms::all);
        const RunResult result =
            shared ? finish(folder.start(unprivileged, {}, shared->command())) : folder.run();
        if (result.status == status_no_program) {
            GTEST_SKIP() << "user 65534 cannot reach " << copy
                         << ": the temporary folder is closed to other users";
        }
        expect_stop(result, 5, c.location, c.name);
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_report) << c.name;
    }
}

// Waits until the child has stopped itself.
void wait_until_stopped(pid_t child) {
    int wait_status = 0;
    if (waitpid(child, &wait_status, WUNTRACED) != child || !WIFSTOPPED(wait_status)) {
        throw std::runtime_error("the paused program ended instead of stopping: status " +
                                 std::to_string(status_of(wait_status)));
    }
}

// Two runs in a folder with no "vorn.out", in the one order that once lost a
// result: run A creates the file, run B opens it and takes the lock before A
// can, A stops with 5. A must leave the file alone, so that B's report is in
// the folder when B says it succeeded.
TEST(Concurrent, ARunThatLosesTheLockLeavesTheWinnersFile) {
    if (paused_program.empty()) {
        GTEST_SKIP() << "no --paused-program: the race is arranged through the POSIX build";
    }
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    // The first flock of a run is the input's, the second the output's.
    const Running a = folder.start({}, {}, launched({paused_program, "before", "2"}));
    wait_until_stopped(a.pid);
    ASSERT_TRUE(fs::exists(folder / "vorn.out")) << "A has created the output";
    const Running b = folder.start({}, {}, launched({paused_program, "after", "2"}));
    wait_until_stopped(b.pid);

    kill(a.pid, SIGCONT);
    expect_stop(finish(a), 5, location::create_output, "the run that lost the lock");
    EXPECT_TRUE(fs::exists(folder / "vorn.out")) << "the loser removed the winner's file";

    kill(b.pid, SIGCONT);
    const RunResult winner = finish(b);
    EXPECT_EQ(winner.status, 0);
    EXPECT_EQ(winner.standard_output, "");
    EXPECT_EQ(file_bytes(folder / "vorn.out"), report_for_1_100);
}

// Rounds of runs started together in one folder, each released by one gate
// the moment all have been forked. Every run succeeds or stops with 5 where a
// file is held, and the folder ends with the report and nothing else.
TEST(Concurrent, ManyRunsAtOnceLoseNoResult) {
    const bool under_wine = !windows_holder.empty();
    const int rounds = under_wine ? 6 : 16;
    const std::size_t runs_per_round = under_wine ? 8 : 12;
    std::size_t held_elsewhere = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool earlier = round % 2 == 1;
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        if (earlier) {
            write_file(folder / "vorn.out", earlier_report);
        }
        int gate[2];
        make_pipe(gate);
        const ChildSetUp wait_at_gate = [&gate] {
            char byte = 0;
            close(gate[1]);
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
        };
        std::vector<Running> started;
        started.reserve(runs_per_round);
        for (std::size_t run = 0; run < runs_per_round; ++run) {
            started.push_back(folder.start(wait_at_gate));
        }
        close(gate[0]);
        close(gate[1]);  // all runs go
        for (const Running& running : started) {
            const RunResult result = finish(running);
            const std::string what = "round " + std::to_string(round);
            if (result.status == 0) {
                EXPECT_EQ(result.standard_output, "") << what;
                EXPECT_EQ(result.standard_error, "") << what;
                continue;
            }
            ++held_elsewhere;
            const std::regex report(
                "Runtime error 5 at 0x(00401010|00401040)\r\n  0x\\1\r\n  0x00401000\r\n\r\n");
            EXPECT_EQ(result.status, 5) << what;
            EXPECT_TRUE(std::regex_match(result.standard_output, report))
                << what << ": " << result.standard_output;
        }
        EXPECT_EQ(file_bytes(folder / "vorn.out"), report_for_1_100) << "round " << round;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"vorn.in", "vorn.out"})) << "round " << round;
    }
    std::printf("%zu of %zu runs found a file held by another run\n", held_elsewhere,
                static_cast<std::size_t>(rounds) * runs_per_round);
}

// The code the README gives for a file call failing with this errno.
int documented_code(int error) {
    switch (error) {
        case ENOENT: return 2;
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR: return 5;
        case EROFS: return 150;
        default: return 162;
    }
}

// The errnos of the README's table, and a few it does not name.
const int injected_errors[] = {ENOENT, ENOTDIR,   ELOOP, ENAMETOOLONG, EMFILE, ENFILE, EACCES,
                               EPERM,  EISDIR,    EROFS, EIO,          ENOSPC, EDQUOT, EXDEV,
                               EBADF,  EOVERFLOW, EINTR, EAGAIN,       ENOLCK, EINVAL};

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

bool is_stat_call(const std::string& name) {
    return name == "fstat" || name == "newfstatat" || name == "stat" || name == "fstatat64" ||
           name == "statx" || name == "fstat64" || name == "stat64";
}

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
        if (paren == std::string::npos || line.rfind("+++", 0) == 0) {
            continue;
        }
        const std::string name = line.substr(0, paren);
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
            purpose = line.find("\"vorn.out\"") != std::string::npos ? Purpose::name_check
                      : truncated                                    ? Purpose::device_check
                                                                     : Purpose::create_output;
        } else if (name == "write") {
            purpose = Purpose::write_output;
        } else if (name == "close") {
            purpose = Purpose::close_output;
            phase = Phase::done;
        }
        if (!purpose) {
            throw std::runtime_error("a file call the test does not know: " + line);
        }
        calls.push_back({name, turn, *purpose, line});
    }
    return calls;
}

struct InjectedOutcome {
    int status;  // 0, or the code of the stop
    std::uint32_t location;
    std::optional<std::string> output;
};

const InjectedOutcome success = {0, 0, report_for_1_100};

// What a run must end with when this call fails once with the errno,
// stated from the README's tables: the codes, the checks, and what each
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
    const int code = lock && (error == EWOULDBLOCK || error == EAGAIN) ? 5 : documented_code(error);
    switch (call.purpose) {
        case Purpose::open_input: return {code, location::open_input, earlier};
        // The whole input comes in one read; without it there is no number.
        case Purpose::read_input: return {106, location::read_bounds, earlier};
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
        case Purpose::write_output: return {101, location::close_output, ""};
        case Purpose::close_output: return {101, location::close_output, report_for_1_100};
    }
    return success;
}

// LeakSanitizer cannot work under ptrace; the rest of a sanitizer can.
void no_leak_check() {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

// Why strace cannot fail the program's system calls here, or empty.
std::string why_no_strace() {
    if (!windows_holder.empty()) {
        return "under Wine the wineserver makes the file calls, not the program's process";
    }
    if (!launcher().empty()) {
        return "strace would fail the calls of the emulator the program runs in";
    }
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
        return "strace is missing, or this machine refuses ptrace";
    }
    return "";
}

// The program run under strace, which writes its trace to `trace` and makes
// each injection (what strace's inject= takes: "name:when=turn:error=...").
std::vector<std::string> under_strace(const fs::path& trace,
                                      const std::vector<std::string>& injections = {}) {
    std::vector<std::string> command = {"strace", "-o", trace.string()};
    for (const std::string& injection : injections) {
        command.insert(command.end(), {"-e", "inject=" + injection});
    }
    command.push_back("--");
    command.insert(command.end(), program_command.begin(), program_command.end());
    return command;
}

// The file calls of a clean run in a folder arranged so, from its trace.
std::vector<TracedCall> traced_file_calls(const std::function<void(const RunFolder&)>& arrange) {
    RunFolder traced;
    arrange(traced);
    const fs::path trace = traced / "trace";
    if (finish(traced.start(no_leak_check, {}, under_strace(trace))).status != 0) {
        throw std::runtime_error("the clean run under strace failed");
    }
    return file_calls_of(file_bytes(trace).value_or(""));
}

// Every file call of the shipped program, failed once with each errno by
// strace, against the README's codes, checks and files left behind.
TEST(SystemCalls, EachFileCallFailingOnceGivesItsDocumentedOutcome) {
    if (const std::string why = why_no_strace(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const std::optional<std::string>& earlier :
         {std::optional<std::string>{}, std::optional<std::string>{earlier_report}}) {
        const auto arrange = [&earlier](const RunFolder& folder) {
            write_file(folder / "vorn.in", "1 100\r\n");
            if (earlier) {
                write_file(folder / "vorn.out", *earlier);
            }
        };
        const std::vector<TracedCall> calls = traced_file_calls(arrange);
        ASSERT_GE(calls.size(), 8u) << "no file calls found in the trace";

        for (const TracedCall& call : calls) {
            for (const int error : injected_errors) {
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
                    finish(folder.start(no_leak_check, {}, under_strace("/dev/null", {fault})));
                const InjectedOutcome expected = outcome_of(call, error, earlier);
                const std::string what = fault + " at " + call.line +
                                         (earlier ? ", earlier output" : ", no output before");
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
}

// The calls of a run that the meetings below fail or stop just after, as
// strace's inject= names them ("name:when=turn"), from traces of clean runs.
enum class Step { create, output_lock, output_fstat, name_check, truncate, output_close };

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
        } else if (call.purpose == Purpose::close_output) {
            step = Step::output_close;
        }
        if (step) {
            steps.emplace(*step, call.name + ":when=" + std::to_string(call.turn));
        }
    }
    return steps;
}

// Waits until strace says the run it traces has stopped at an injected SIGSTOP.
void wait_until_frozen(const Running& traced, const fs::path& trace) {
    for (int waited_ms = 0; waited_ms < 60000; ++waited_ms) {
        if (file_bytes(trace).value_or("").find("--- stopped by SIGSTOP ---") !=
            std::string::npos) {
            return;
        }
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(traced.pid), &ended, WEXITED | WNOHANG | WNOWAIT) ==
                0 &&
            ended.si_pid == traced.pid) {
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
    return file_bytes(folder / "vorn.out") == report_for_1_100;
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
        write_file(folder / "vorn.out", earlier_report);
    };
    std::map<Step, std::string> steps = steps_of(traced_file_calls(
        [](const RunFolder& folder) { write_file(folder / "vorn.in", "1 100\r\n"); }));
    // A file the run has just made is not truncated; one that was there is.
    steps.merge(steps_of(traced_file_calls([&earlier_output](const RunFolder& folder) {
        write_file(folder / "vorn.in", "1 100\r\n");
        earlier_output(folder);
    })));
    ASSERT_EQ(steps.size(), 6u) << "the output's calls were not all found in the traces";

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
         162,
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
         162,
         location::create_output,
         users_file_left},
        {"on a file system that cannot lock, the second run writes after the last look",
         nothing,
         {{Step::output_lock, "error=ENOLCK"}, {Step::name_check, fails_and_stops}},
         nothing,
         true,
         162,
         location::create_output,
         report_left},
        // The second run writes between the first run's create and its lock:
        // the file is no longer empty, or the name check cannot be made.
        {"the creator locks late and cannot truncate",
         nothing,
         {{Step::create, stops}, {Step::truncate, fails}},
         nothing,
         true,
         162,
         location::create_output,
         report_left},
        {"the creator locks late and its fstat fails",
         nothing,
         {{Step::create, stops}, {Step::output_fstat, fails}},
         nothing,
         true,
         162,
         location::create_output,
         report_left},
        {"the creator locks late and its name check fails",
         nothing,
         {{Step::create, stops}, {Step::name_check, fails}},
         nothing,
         true,
         162,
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
         3,
         location::create_output,
         [](const RunFolder& folder) { return fs::is_symlink(folder / "vorn.out"); }},
        {"a user puts a file in its place after the name check",
         earlier_output,
         {{Step::name_check, stops}, {Step::truncate, fails}},
         user_renames_a_file_onto_it,
         false,
         162,
         location::create_output,
         users_file_left},
        // A file the run did not create, even an empty one, is never removed.
        {"an empty vorn.out was there before",
         [](const RunFolder& folder) { write_file(folder / "vorn.out", ""); },
         {{Step::truncate, fails}},
         nothing,
         false,
         162,
         location::create_output,
         [](const RunFolder& folder) { return file_bytes(folder / "vorn.out") == ""; }},
        {"vorn.out is a dangling link",
         [](const RunFolder& folder) { fs::create_symlink("target", folder / "vorn.out"); },
         {{Step::truncate, fails}},
         nothing,
         false,
         162,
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
         101,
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
            EXPECT_TRUE(second->status == 0 || second->status == 5) << m.what;
            if (second->status == 0) {
                EXPECT_TRUE(report_left(folder)) << m.what << ": the second run succeeded";
            }
        }
        EXPECT_TRUE(m.left(folder)) << m.what;
    }
}

// A tmpfs mounted over a run folder, unmounted (lazily, should anything in it
// still be open) when the case ends.
class Tmpfs {
public:
    Tmpfs(const RunFolder& folder, const char* options) : path_(folder.path()) {
        if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
            throw std::runtime_error("could not mount a tmpfs");
        }
    }
    ~Tmpfs() { umount2(path_.c_str(), MNT_DETACH); }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    void remount_read_only() const {
        if (mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                  nullptr) != 0) {
            throw std::runtime_error("could not remount the tmpfs read-only");
        }
    }

private:
    fs::path path_;
};

// Why a mounted file system cannot be arranged for this build, or empty.
std::string why_no_mount() {
    if (!windows_holder.empty()) {
        // Run by hand without a running wineserver, wine starts one in this
        // namespace, and the cases run (a read-only file system then gives 5).
        return "the test run's persistent wineserver opens the files, and it lives "
               "outside the mount namespace this mount is made in";
    }
    return cannot_mount;
}

TEST(Run, StopsOnAReadOnlyFileSystem) {
    if (const std::string why = why_no_mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const OutputAfter output : {OutputAfter::absent, OutputAfter::untouched}) {
        RunFolder folder;
        const Tmpfs tmpfs(folder, "size=64k,mode=0777");
        write_file(folder / "vorn.in", "1 100\r\n");
        if (output == OutputAfter::untouched) {
            write_file(folder / "vorn.out", earlier_report);
        }
        tmpfs.remount_read_only();
        expect_stop(folder.run(), 150, location::create_output, "read-only file system");
        if (output == OutputAfter::untouched) {
            EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_report);
        } else {
            EXPECT_FALSE(fs::exists(folder / "vorn.out"));
        }
    }
}

TEST(Run, StopsOnAFullDiskWithWhatWasWritten) {
    if (const std::string why = why_no_mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    RunFolder folder;
    const Tmpfs tmpfs(folder, "size=64k,mode=0777");
    write_file(folder / "vorn.in", "1 100\r\n");
    // Fills every block that is left.
    const int filler = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, block.data(), 1) > 0) {
    }
    close(filler);
    expect_stop(folder.run(), 101, location::close_output, "full disk");
    EXPECT_EQ(file_bytes(folder / "vorn.out"), "")
        << "the report was due at close, and nothing fit";
}

TEST(Run, StopsWhenNoFileDescriptorIsLeft) {
    if (!launcher().empty()) {
        GTEST_SKIP() << launcher().front() << " needs descriptors of its own to start a program";
    }
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    const RunResult result = folder.run([] {
        // Standard input, output and error take the only three descriptors.
        const rlimit three = {3, 3};
        setrlimit(RLIMIT_NOFILE, &three);
    });
    // 127: the dynamic loader's status when it cannot load the program's libraries.
    if (result.status == 127 && result.standard_output.empty()) {
        GTEST_SKIP() << "this build of the program is linked dynamically, and the loader needs a "
                        "descriptor before the program starts: "
                     << result.standard_error;
    }
    expect_stop(result, 4, location::open_input, "no descriptor left");
    EXPECT_FALSE(fs::exists(folder / "vorn.out"));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string holder_option = "--windows-holder=";
    const std::string paused_option = "--paused-program=";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(holder_option, 0) == 0) {
            windows_holder = fs::absolute(argv[i] + holder_option.size()).string();
        }
        if (std::string(argv[i]).rfind(paused_option, 0) == 0) {
            paused_program = fs::absolute(argv[i] + paused_option.size()).string();
        }
        if (std::string(argv[i]) == "--") {
            program_command.assign(argv + i + 1, argv + argc);
            break;
        }
    }
    if (geteuid() != 0) {
        cannot_mount = "mounting a file system needs root";
    } else if (unshare(CLONE_NEWNS) != 0 ||
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        cannot_mount =
            std::string("this machine refuses a mount namespace: ") + std::strerror(errno);
    }
    // The program runs in another folder: a relative path must not depend on it.
    for (std::string& word : program_command) {
        if (word.find('/') != std::string::npos) {
            word = fs::absolute(word).string();
        }
    }
    if (program_command.empty()) {
        std::fprintf(stderr,
                     "usage: %s [gtest options] [--windows-holder=HOLDER.exe] "
                     "[--paused-program=PAUSED] -- COMMAND...\n"
                     "  HOLDER.exe: for a Windows build, started through the same launcher\n"
                     "  PAUSED: for the POSIX build, the program that stops at a chosen flock\n",
                     argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
