// Single runs of the program as a user makes them: the counts it writes, the
// stops on bad input and on files it cannot open or create, links, devices,
// modes, large inputs and standard streams closed or useless.
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "manual_cases.h"
#include "manual_text.h"
#include "private_device.h"
#include "runner.h"

namespace vorn::end_to_end {
namespace {

struct CountCase {
    const char* input;
    std::string output;
};

TEST(Run, WritesTheSevenCounts) {
    const CountCase cases[] = {
        {"1 100\r\n", output_for_1_100},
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
        {"0 100", output_for_1_100},
        {"  $1 %1100100 trailing words\n", output_for_1_100},
        {"1\n100\n", output_for_1_100},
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
struct FailureCase {
    const char* what;
    std::function<void(const RunFolder&)> arrange;
    int code;
    std::uint32_t location;
    OutputAfter output;
};

void arrange_input(const RunFolder& folder, const char* bytes) {
    write_file(folder / "vorn.in", bytes);
}

void run_failure(const FailureCase& c) {
    RunFolder folder;
    if (c.output == OutputAfter::untouched) {
        write_file(folder / "vorn.out", earlier_output);
    }
    c.arrange(folder);
    expect_stop(folder.run(), c.code, c.location, c.what);
    if (c.output == OutputAfter::untouched) {
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_output) << c.what;
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "vorn.out"))) << c.what;
    }
}

TEST(Run, StopsOnBadInputWithoutTouchingTheOutput) {
    const auto input = [](const char* bytes) {
        return [bytes](const RunFolder& folder) { arrange_input(folder, bytes); };
    };
    const FailureCase cases[] = {
        {"empty input", input(""), code::malformed_number, location::read_bounds,
         OutputAfter::absent},
        {"one number and no line end", input("5"), code::malformed_number, location::read_bounds,
         OutputAfter::absent},
        {"a letter", input("5 x\r\n"), code::malformed_number, location::read_bounds,
         OutputAfter::untouched},
        {"a comma", input("1,2\r\n"), code::malformed_number, location::read_bounds,
         OutputAfter::untouched},
        {"too large", input("2147483648 1"), code::malformed_number, location::read_bounds,
         OutputAfter::absent},
        {"byte-order mark",
         input("\xEF\xBB\xBF"
               "1 2"),
         code::malformed_number, location::read_bounds, OutputAfter::untouched},
    };
    for (const FailureCase& c : cases) {
        run_failure(c);
    }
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
        if (!runner().under_wine()) {
            fd_ = open_locked((folder / name).string());
            return;
        }
        // The holder starts the way the program does, through the same launcher.
        std::vector<std::string> command = runner().launched({runner().windows_holder, name});
        if (sharing == Sharing::all) {
            command.emplace_back("sharing");
        }
        // The holder says "held" once the file is open, or ends saying nothing.
        // One that Wine did not start (its words are on this test's standard
        // error) is started again, up to three times in all.
        for (int attempt = 1;; ++attempt) {
            int to_holder[2];
            int from_holder[2];
            make_pipe(to_holder);
            make_pipe(from_holder);
            holder_ = start_in(folder.path(), command, to_holder[0], from_holder[1], STDERR_FILENO);
            close(to_holder[0]);
            close(from_holder[1]);
            fd_ = to_holder[1];
            std::string said;
            char byte = 0;
            while (said.find('\n') == std::string::npos && read(from_holder[0], &byte, 1) == 1) {
                said += byte;
            }
            close(from_holder[0]);
            if (said == "held\n") {
                return;
            }
            close(fd_);
            int status = 0;
            waitpid(holder_, &status, 0);
            holder_ = -1;
            if (attempt == 3 || !WIFEXITED(status) || WEXITSTATUS(status) != 1) {
                throw std::runtime_error(std::string("the holder could not open ") + name +
                                         " (status " + std::to_string(status) + ")");
            }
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

// Each file with the case of its own that another process names.
struct FileAndCase {
    const char* name;
    const ManualCase& manual_case;
};

const ManualCase held_input("`vorn.in` held by another run");
const ManualCase held_output("`vorn.out` held by another run");

// On Windows the program's own share mode 0 decides even against a program
// that shares the file for anything: its reading is what the program denies.
TEST(Run, StopsWithoutTouchingAFileHeldElsewhere) {
    std::vector<Sharing> holders = {Sharing::none};
    if (runner().under_wine()) {
        holders.push_back(Sharing::all);
    }
    for (const Sharing sharing : holders) {
        for (const FileAndCase& c :
             {FileAndCase{"vorn.in", held_input}, FileAndCase{"vorn.out", held_output}}) {
            SCOPED_TRACE(sharing == Sharing::all ? "held sharing it" : "held");
            run_case(
                c.manual_case, [](const RunFolder&) {},
                [&c, sharing](const RunFolder& folder, Seen&) {
                    const HeldFile held(folder, c.name, sharing);
                    return folder.run();
                });
        }
    }
}

// Looks until the sign is seen, the run has ended or 20 s have passed, and
// gives the last look's answer: the first look that sees the sign is the one
// acted on.
bool watch_for(const Running& running, const std::function<bool()>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool found = seen();
    while (!found && still_running(running.pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        found = seen();
    }
    return found;
}

// Whether the process holds the file open for reading only: Wine's
// included, whose wineserver hands the program a descriptor of its own. A
// child not yet started holds the test's own descriptors, which read and
// write. The file is told by its inode, as a process in a root or mount
// namespace of its own names it by another path.
bool reads_from(pid_t pid, const fs::path& file) {
    struct stat wanted {};
    if (stat(file.c_str(), &wanted) != 0) {
        return false;
    }
    const fs::path process = "/proc/" + std::to_string(pid);
    std::error_code ignored;
    for (const auto& descriptor : fs::directory_iterator(process / "fd", ignored)) {
        struct stat held {};
        if (stat(descriptor.path().c_str(), &held) != 0 || held.st_dev != wanted.st_dev ||
            held.st_ino != wanted.st_ino) {
            continue;
        }
        std::ifstream info(process / "fdinfo" / descriptor.path().filename());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("flags:", 0) == 0 &&
                (std::stoul(line.substr(6), nullptr, 8) & O_ACCMODE) == O_RDONLY) {
                return true;
            }
        }
    }
    return false;
}

// A FIFO as "vorn.in" whose writer holds it open and writes nothing: the run
// waits in its read until it is interrupted. The Linux program dies of the
// signal, as a script expects; under Wine, SIGINT ends the run with the
// status of Ctrl-C on Windows and SIGQUIT with 0, with no report. An earlier
// "vorn.out" stays as it was either way. The signal follows the open, before
// which nothing can end the run, and however far the read has gone it gives
// the same outcome: nothing waits for time.
TEST(Run, AnInterruptWhileWaitingForTheInput) {
    for (const int signal : {SIGINT, SIGQUIT}) {
        RunFolder folder;
        ASSERT_EQ(mkfifo((folder / "vorn.in").c_str(), 0600), 0);
        write_file(folder / "vorn.out", earlier_output);
        // Read and write, so that this open does not wait for a reader.
        const int writer = open((folder / "vorn.in").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const Running running = folder.start();
        // Once: a later look may come after a Wine run has let its
        // descriptor go.
        const bool opened =
            watch_for(running, [&] { return reads_from(running.pid, folder / "vorn.in"); });
        kill(running.pid, signal);
        const RunResult result = finish(running);
        close(writer);
        if (left_out_as_not_started(result)) {
            continue;
        }
        EXPECT_TRUE(opened) << "the run never opened its input";
        const int wine_status = signal == SIGINT ? wine_interrupted_status() : wine_quit_status();
        EXPECT_EQ(result.status, runner().under_wine() ? wine_status : -signal)
            << "signal " << signal;
        EXPECT_EQ(result.standard_output, "") << "signal " << signal;
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_output) << "signal " << signal;
    }
}

// Whether the process has the file mapped: the program's image, once its
// loader (Wine's, an emulator or the kernel) has placed it. The file is told
// by its device and inode, as in reads_from.
bool maps_file(pid_t pid, const fs::path& file) {
    struct stat wanted {};
    if (stat(file.c_str(), &wanted) != 0) {
        return false;
    }
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %lu", &major, &minor, &inode) == 3 &&
            inode == wanted.st_ino && makedev(major, minor) == wanted.st_dev) {
            return true;
        }
    }
    return false;
}

// Ctrl-C at moments spread over a run, from its image's placing to after its
// end: a run that ends with 0 has written the seven lines, unless, under
// Wine, the interrupt came before the program's entry and it touched no
// file; an interrupted run reports nothing and leaves "vorn.out" an earlier
// run's, empty or whole; under Wine, one before the entry may kill Wine's
// start, which touched no file, and Wine may die of SIGSEGV as it ends the
// run's threads. No outcome depends on which moment it meets.
// (An interrupt before the image is placed meets Wine's start while it
// connects to its wineserver, and may leave a server of its own holding the
// run's outputs: the moments begin once the image is placed.)
TEST(Run, AnInterruptNeverReportsSuccessWithoutTheLines) {
    if (runner().under_emulated_wine()) {
        GTEST_SKIP() << "Wine for ARM64 under qemu-user, as these tests run it, can hang when a "
                        "signal meets some moments of a run; the case of an interrupt while it "
                        "waits for its input covers this image";
    }
    const int interrupted = runner().under_wine() ? wine_interrupted_status() : -SIGINT;
    const fs::path program = runner().program_command.back();
    for (int moment = 0; moment < 40; ++moment) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        write_file(folder / "vorn.out", earlier_output);
        const Running running = folder.start();
        watch_for(running, [&] { return maps_file(running.pid, program); });
        std::this_thread::sleep_for(std::chrono::milliseconds(moment));
        kill(running.pid, SIGINT);
        const RunResult result = finish(running);
        if (left_out_as_not_started(result)) {
            continue;
        }
        const std::string left = file_bytes(folder / "vorn.out").value_or("(none)");
        // Built in steps: GCC 12 for i686 takes "literal" + std::string +
        // "literal" for an overlapping copy (-Wrestrict).
        std::string what = "interrupted ";
        what += std::to_string(moment);
        what += " ms after its image was placed";
        EXPECT_EQ(result.standard_output, "") << what;
        if (result.status == 0) {
            EXPECT_TRUE(left == output_for_1_100 ||
                        (runner().under_wine() && left == earlier_output))
                << what << ": status 0, and vorn.out holds \"" << left << "\"";
        } else if (runner().under_wine() && result.status == -SIGINT) {
            // Wine's own start, before the program's entry, died of it.
            EXPECT_EQ(left, earlier_output) << what;
        } else {
            // Wine may die of SIGSEGV instead, as it ends the run's threads.
            if (!runner().under_wine() || result.status != -SIGSEGV) {
                EXPECT_EQ(result.status, interrupted) << what;
            }
            EXPECT_TRUE(left == earlier_output || left.empty() || left == output_for_1_100)
                << what << ": vorn.out holds \"" << left << "\"";
        }
    }
}

// A run that Wine refuses to start (here with kernel32 disabled, as a broken
// prefix or a wrong DLL override leaves it) is told apart from every outcome
// of the program, and Wine's words are kept: a stop, a success and an
// interrupted run are not taken for one.
TEST(Run, AStartThatWineRefusesIsToldApart) {
    if (!runner().under_wine()) {
        GTEST_SKIP() << "only Wine starts the program through a loader of its own";
    }
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    const RunResult refused = folder.run([] { setenv("WINEDLLOVERRIDES", "kernel32=d", 1); });
    EXPECT_TRUE(wine_did_not_start(refused))
        << "status " << refused.status << ": " << refused.standard_error;
    EXPECT_NE(refused.standard_error.find("kernel32"), std::string::npos) << refused.standard_error;
    EXPECT_FALSE(fs::exists(folder / "vorn.out"));
    EXPECT_FALSE(wine_did_not_start(folder.run()));
    write_file(folder / "vorn.in", "5 x\r\n");
    EXPECT_FALSE(wine_did_not_start(folder.run()));
}

// Whether the process sleeps in the open of a FIFO, waiting for the other
// end (the kernel's function for it, as /proc names it).
bool waits_for_partner(pid_t pid) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return where == "wait_for_partner" || where == "fifo_open";
}

// Opens the FIFO for writing as soon as the run waits in its open for a
// writer: gives the descriptor, or -1 once the run has ended without.
int writer_once_awaited(const Running& running, const fs::path& fifo) {
    int writer = -1;
    watch_for(running, [&] {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0 || errno != ENXIO;
    });
    return writer;
}

// Puts a FIFO in the place of "vorn.in".
void fifo_as_input(const RunFolder& folder) {
    fs::remove(folder / "vorn.in");
    ASSERT_EQ(mkfifo((folder / "vorn.in").c_str(), 0600), 0);
}

const ManualCase fifo_input("`vorn.in` a FIFO without a writer");
const ManualCase fifo_output("`vorn.out` a FIFO without a reader");
const ManualCase folder_removed("the current folder removed while the run waits for its input");

// A FIFO as "vorn.in" without a writer. A writer comes only once the run
// waits in its open for one, and then writes the line; a run that does not
// wait (Wine's) never has a writer, which, coming while Wine has the FIFO
// open, could hand it the line.
TEST(Run, AFifoAsTheInputWithoutAWriter) {
    run_case(fifo_input, fifo_as_input, [](const RunFolder& folder, Seen&) {
        const Running running = folder.start();
        const int writer = watch_for(running, [&] { return waits_for_partner(running.pid); })
                               ? writer_once_awaited(running, folder / "vorn.in")
                               : -1;
        if (writer >= 0) {
            const std::string line = "1 100\r\n";
            EXPECT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            close(writer);
        }
        return finish(running);
    });
}

// A FIFO as "vorn.out" without a reader. A reader opens it once the run
// waits in its open for one, or, should the run not wait, once it has ended:
// what the reader gets is what reached the FIFO.
TEST(Run, AFifoAsTheOutputWithoutAReader) {
    run_case(
        fifo_output,
        [](const RunFolder& folder) { ASSERT_EQ(mkfifo((folder / "vorn.out").c_str(), 0600), 0); },
        [](const RunFolder& folder, Seen& seen) {
            const Running running = folder.start();
            if (watch_for(running, [&] { return waits_for_partner(running.pid); })) {
                seen.reader_got = file_bytes(folder / "vorn.out").value_or("");
                return finish(running);
            }
            RunResult result = finish(running);
            const int reader =
                open((folder / "vorn.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char bytes[64];
            for (ssize_t got = 0; reader >= 0 && (got = read(reader, bytes, sizeof bytes)) > 0;) {
                seen.reader_got.append(bytes, static_cast<std::size_t>(got));
            }
            close(reader);
            return result;
        });
}

// The current folder removed while the run waits for its input, a FIFO whose
// writer holds it open: the FIFO and the folder are removed once the run
// reads from the FIFO, and then the line is written, so that the run goes
// on to create "vorn.out" in a folder that no longer exists.
TEST(Run, AFolderRemovedWhileTheRunWaitsForItsInput) {
    run_case(folder_removed, fifo_as_input, [](const RunFolder& folder, Seen&) {
        // Read and write, so that this open does not wait for a reader.
        const int writer = open((folder / "vorn.in").c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        const Running running = folder.start();
        EXPECT_TRUE(watch_for(running, [&] { return reads_from(running.pid, folder / "vorn.in"); }))
            << "the run did not open its input";
        fs::remove(folder / "vorn.in");
        EXPECT_TRUE(fs::remove(folder.path()));
        const std::string line = "1 100\r\n";
        EXPECT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        close(writer);
        return finish(running);
    });
}

const ManualCase input_socket("`vorn.in` a socket");
const ManualCase output_socket("`vorn.out` a socket");

// A socket in a file's place opens as nothing the program can use.
TEST(Run, StopsOnASocketInAFilesPlace) {
    for (const FileAndCase& c :
         {FileAndCase{"vorn.in", input_socket}, FileAndCase{"vorn.out", output_socket}}) {
        run_case(c.manual_case, [&c](const RunFolder& folder) {
            fs::remove(folder / c.name);
            const int bound = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(bound, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = (folder / c.name).string();
            ASSERT_LT(path.size(), sizeof address.sun_path)
                << "the folder's path is too long for a socket";
            path.copy(address.sun_path, path.size());
            ASSERT_EQ(bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            close(bound);
        });
    }
}

// A new "vorn.out" is made as any program makes a file, 0666 less the umask;
// an earlier one keeps its mode and, when root rewrites another user's file,
// its owner.
TEST(Run, ANewOutputTakesTheUmaskAndAnEarlierOneKeepsItsModeAndOwner) {
    if (runner().under_wine()) {
        GTEST_SKIP() << "under Wine the wineserver creates the files, with its own umask";
    }
    const std::vector<std::string> mode = testing::stated_in(
        "## POSIX systems", R"(A new `vorn.out` has mode (0[0-7]{3}) less the umask)");
    ASSERT_EQ(mode.size(), 1u) << "the manual gives no mode of a new vorn.out";
    const mode_t new_mode = static_cast<mode_t>(std::stoul(mode[0], nullptr, 8));
    // Made afresh, or as the target of a dangling link, through the second
    // open the program has for a name that is already there.
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        for (const bool through_a_link : {false, true}) {
            RunFolder folder;
            write_file(folder / "vorn.in", "1 100\r\n");
            if (through_a_link) {
                fs::create_symlink("target", folder / "vorn.out");
            }
            ASSERT_EQ(folder.run([mask] { umask(mask); }).status, 0);
            struct stat status {};
            ASSERT_EQ(stat((folder / "vorn.out").c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, new_mode & ~mask)
                << "umask " << mask << (through_a_link ? ", a link's target" : "");
        }
    }
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    write_file(folder / "vorn.out", earlier_output);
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
    EXPECT_EQ(file_bytes(folder / "vorn.out"), output_for_1_100);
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
        if (all_closed && runner().under_wine()) {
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
        EXPECT_EQ(file_bytes(folder / "vorn.out"), output_for_1_100) << c.what;

        // A stop while "vorn.in" is open, and one once "vorn.out" failed to open.
        struct Stop {
            const char* input;
            bool output_is_a_folder;
            int code;
            std::uint32_t location;
        };
        for (const Stop& stop :
             {Stop{"5 x\r\n", false, code::malformed_number, location::read_bounds},
              Stop{"1 100\r\n", true, code::access_denied, location::create_output}}) {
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
    EXPECT_EQ(file_bytes(folder / "vorn.out"), output_for_1_100);
}

const ManualCase full_device("`vorn.out` a link to `/dev/full`");
const ManualCase null_device("`vorn.out` a link to `/dev/null`");

// The full device takes no byte, and the null device every byte; Wine hands
// each to a Windows program as a character device too. An flock that another
// process holds on the device, as any process on the machine may, stops
// nothing. The device is a node of the run folder's own with the numbers of
// the system's, so that the lock meets no other test or process; where no
// such node can be made, the system's own device stands in, unlocked.
TEST(Run, WritesToADeviceThatAnotherProcessHasLocked) {
    for (const auto& [like, manual_case] :
         {std::pair<const char*, const ManualCase&>{"/dev/full", full_device},
          std::pair<const char*, const ManualCase&>{"/dev/null", null_device}}) {
        const char* system_device = like;
        run_case(
            manual_case,
            [system_device](const RunFolder& folder) {
                const std::string why =
                    vorn::testing::make_private_device(system_device, (folder / "device").string());
                if (!why.empty()) {
                    std::printf("%s is not locked: %s\n", system_device, why.c_str());
                }
                fs::remove(folder / "vorn.out");
                fs::create_symlink(
                    why.empty() ? fs::path(folder / "device") : fs::path(system_device),
                    folder / "vorn.out");
            },
            [](const RunFolder& folder, Seen&) {
                const int locked =
                    fs::exists(folder / "device") ? open_locked((folder / "device").string()) : -1;
                RunResult result = folder.run();
                if (locked >= 0) {
                    close(locked);
                }
                return result;
            });
    }
}

// A block device of the test's own: a loop device over a file of zeros in
// the folder, with a node for it in the folder. Making one needs root and a
// system that hands out loop devices; why() says why it cannot be had.
class LoopDevice {
public:
    LoopDevice(const RunFolder& folder, const char* node) {
        const fs::path backing = folder / "backing";
        write_file(backing, std::string(4096, '\0'));
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
        if (control >= 0) {
            close(control);
        }
        if (number < 0) {
            why_ = std::string("no loop device to be had: ") + std::strerror(errno);
            return;
        }
        device_ = "/dev/loop" + std::to_string(number);
        loop_ = open(device_.c_str(), O_RDWR | O_CLOEXEC);
        const int file = open(backing.c_str(), O_RDWR | O_CLOEXEC);
        struct stat numbers {};
        if (loop_ < 0 || file < 0 || ioctl(loop_, LOOP_SET_FD, file) != 0 ||
            stat(device_.c_str(), &numbers) != 0 ||
            mknod((folder / node).c_str(), S_IFBLK | 0600, numbers.st_rdev) != 0) {
            why_ = "the loop device " + device_ + " cannot be set up: " + std::strerror(errno);
        }
        if (file >= 0) {
            close(file);
        }
    }
    ~LoopDevice() {
        if (loop_ >= 0) {
            ioctl(loop_, LOOP_CLR_FD, 0);
            close(loop_);
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& why() const { return why_; }
    // The device's first bytes, as a reader of the device finds them.
    std::string first_bytes(std::size_t count) const {
        std::string bytes(count, '\0');
        const ssize_t got = pread(loop_, bytes.data(), count, 0);
        bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        return bytes;
    }

private:
    std::string device_;
    std::string why_;
    int loop_ = -1;
};

const ManualCase block_device("`vorn.out` a block device");

// A block device is no terminal to be written line by line, nor a file to
// be truncated: its first bytes are written over.
TEST(Run, WritesOverTheFirstBytesOfABlockDevice) {
    const RunFolder folder;
    const LoopDevice device(folder, "device");
    if (!device.why().empty()) {
        GTEST_SKIP() << device.why();
    }
    run_case(
        block_device, folder,
        [](const RunFolder& device_folder) {
            fs::rename(device_folder / "device", device_folder / "vorn.out");
        },
        [&device](const RunFolder& device_folder, Seen& seen) {
            RunResult result = device_folder.run();
            seen.device_bytes = device.first_bytes(64);
            return result;
        });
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
        for (const auto& [input, code] :
             {std::pair<const char*, int>{nullptr, code::file_not_found},
              std::pair<const char*, int>{"5 x\r\n", code::malformed_number}}) {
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

}  // namespace
}  // namespace vorn::end_to_end
