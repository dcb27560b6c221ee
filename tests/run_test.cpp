// Runs the built program as a user would: in a fresh folder per case, with real
// files, and checks the exact bytes of "vorn.out", standard output and the exit
// status. The command that starts the program follows "--" on the command
// line, so the same cases run against any build of it.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "report/check_locations.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> program_command;
// A Windows program that holds a file open; empty for the POSIX build.
std::string windows_holder;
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
// input, output and error. Every pipe here is made close-on-exec, so the child
// keeps no other end open and each reader sees its end of file.
constexpr int status_no_folder = 250;
constexpr int status_no_program = 251;

pid_t start_in(const fs::path& folder, const std::vector<std::string>& command, int input,
               int output, int error, const ChildSetUp& set_up = {}) {
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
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

// A fresh folder that the program runs in, removed afterwards.
class RunFolder {
public:
    RunFolder() {
        std::string pattern = (fs::temp_directory_path() / "vorn-run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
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
    // from /dev/null, and both outputs captured.
    RunResult run(const ChildSetUp& set_up = {}) const {
        int out_pipe[2];
        int err_pipe[2];
        make_pipe(out_pipe);
        make_pipe(err_pipe);
        const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t child =
            start_in(path_, program_command, null_input, out_pipe[1], err_pipe[1], set_up);
        close(null_input);
        close(out_pipe[1]);
        close(err_pipe[1]);
        RunResult result;
        // The report is a few dozen bytes, far below a pipe's capacity, so
        // reading one pipe after the other cannot deadlock.
        result.standard_output = read_all(out_pipe[0]);
        result.standard_error = read_all(err_pipe[0]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        int wait_status = 0;
        waitpid(child, &wait_status, 0);
        result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
        return result;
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

// Holds a file open as another process would, for the platform under test:
// on Windows a helper program opens it with share mode 0 and keeps it open
// until its standard input closes; on POSIX this process takes the flock,
// which conflicts with the program's own lock on another open of the file.
class HeldFile {
public:
    HeldFile(const RunFolder& folder, const char* name) {
        if (windows_holder.empty()) {
            fd_ = open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                throw std::runtime_error(std::string("could not lock ") + name);
            }
            return;
        }
        // The holder starts the way the program does, through the same launcher.
        std::vector<std::string> command(program_command.begin(), program_command.end() - 1);
        command.push_back(windows_holder);
        command.push_back(name);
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

TEST(Run, StopsWithoutTouchingAFileHeldElsewhere) {
    for (const FileAndCheck& c : both_files) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        write_file(folder / "vorn.out", earlier_report);
        const HeldFile held(folder, c.name);
        expect_stop(folder.run(), 5, c.location, c.name);
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_report) << c.name;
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

// /dev/full takes no byte; Wine hands it to a Windows program as a character
// device too.
TEST(Run, ShortWriteToADeviceStopsAfterTheFirstLine) {
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    fs::create_symlink("/dev/full", folder / "vorn.out");
    expect_stop(folder.run(), 101, location::first_line, "output is /dev/full");
}

// A file the program may not open: as root, who may open anything, the
// program runs as the unprivileged user 65534 in a folder opened to it.
TEST(Run, StopsOnAFileItMayNotOpen) {
    const bool as_root = geteuid() == 0;
    if (as_root && !windows_holder.empty()) {
        GTEST_SKIP()
            << "Wine cannot run as another user without a prefix and wineserver of its own";
    }
    const ChildSetUp unprivileged = [] {
        const gid_t group = 65534;
        if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(65534) != 0) {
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
        fs::permissions(folder / c.name, c.permissions);
        fs::permissions(folder.path(), fs::perms::all);
        const RunResult result = folder.run(as_root ? unprivileged : ChildSetUp{});
        if (result.status == status_no_program) {
            GTEST_SKIP() << "the program cannot be started as user 65534 from where it was built";
        }
        expect_stop(result, 5, c.location, c.name);
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_report) << c.name;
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
    if (!windows_holder.empty()) {
        GTEST_SKIP() << "Wine needs descriptors of its own to start a program";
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
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(holder_option, 0) == 0) {
            windows_holder = fs::absolute(argv[i] + holder_option.size()).string();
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
                     "usage: %s [gtest options] [--windows-holder=HOLDER.exe] -- COMMAND...\n"
                     "  HOLDER.exe: for a Windows build, started through the same launcher\n",
                     argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
