// The POSIX platform's own decisions, through the real platform_posix.cpp on
// real files: which errno becomes which code, the retries on EINTR, the
// unlocked fallback, and what a failed create leaves behind. Any system call
// can be made to fail (or write a single byte) by its turn among the calls of
// its kind; every other call goes to the system.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "documented.h"
#include "private_device.h"
#include "process_harness.h"
#include "report/platform.h"
#include "report/posix_calls.h"
#include "report/text_file.h"

namespace fs = std::filesystem;
namespace platform = vorn::platform;
using vorn::documented::earlier_output;
namespace code = vorn::documented::code;
using vorn::testing::file_bytes;

namespace {

enum class Call { open, read, write, close, fstat, stat, flock, ftruncate, sigaction, count };

enum class Outcome {
    fail,          // returns -1 with the errno
    one_byte,      // a write takes only its first byte
    all_but_last,  // a write takes all its bytes but the last
    nothing,       // a write takes no byte and returns 0
    proceed        // the call goes ahead
};

// What happens to "vorn.out" just before the call, as another run or a user
// would do it.
enum class Meanwhile {
    nothing,
    replaced,  // the file is removed and another made under its name, with a report in it
    written,   // another run writes its report into the file
    linked     // a symbolic link that loops takes the name
};

struct Fault {
    Call call;
    int turn;  // 1 for the first call of its kind
    Outcome outcome;
    int error;
    Meanwhile meanwhile = Meanwhile::nothing;
};

std::vector<Fault> faults;
int calls_made[static_cast<int>(Call::count)];
// Every call in the order made.
std::vector<Call> calls_in_order;
// The signals that the calls of sigaction set to be ignored.
std::vector<int> signals_ignored;
std::string standard_output;
// The output's path, for what happens to it meanwhile.
std::string output_path;
const char* const replacement = "another run's report\r\n";

void happen(Meanwhile meanwhile) {
    switch (meanwhile) {
        case Meanwhile::nothing: break;
        case Meanwhile::replaced:
            fs::remove(output_path);
            std::ofstream(output_path, std::ios::binary) << replacement;
            break;
        case Meanwhile::written:
            std::ofstream(output_path, std::ios::binary | std::ios::app) << replacement;
            break;
        case Meanwhile::linked:
            fs::remove(output_path);
            fs::create_symlink(fs::path(output_path).filename(), output_path);
            break;
    }
}

int& made(Call call) {
    return calls_made[static_cast<int>(call)];
}

// A loop that retries what it should not would never end: past this many
// calls of one kind, every call fails with EIO and the test with it.
constexpr int runaway_turns = 1000;

// Counts the call and makes happen what is planned meanwhile; gives the
// fault planned for this turn, if the call is not to go ahead.
const Fault* planned(Call call) {
    calls_in_order.push_back(call);
    const int turn = ++made(call);
    if (turn > runaway_turns) {
        static Fault runaway;
        if (turn == runaway_turns + 1) {
            ADD_FAILURE() << "a call is made over and over";
        }
        runaway = {call, turn, Outcome::fail, EIO};
        return &runaway;
    }
    for (const Fault& fault : faults) {
        if (fault.call == call && fault.turn == turn) {
            happen(fault.meanwhile);
            return fault.outcome == Outcome::proceed ? nullptr : &fault;
        }
    }
    return nullptr;
}

// Fails the call as planned: errno set, -1 returned.
template <typename Result>
Result failed(const Fault* fault) {
    errno = fault->error;
    return -1;
}

// An entry of the table that fails as planned and otherwise makes the
// system's own call: one for each call whose only fault is a failure.
template <Call call, auto entry>
struct Failing;

template <Call call, typename Result, typename... Arguments,
          Result (*platform::PosixCalls::*entry)(Arguments...)>
struct Failing<call, entry> {
    static Result make(Arguments... arguments) {
        const Fault* fault = planned(call);
        return fault != nullptr ? failed<Result>(fault)
                                : (platform::system_posix_calls.*entry)(arguments...);
    }
};

const platform::PosixCalls faulty_calls = {
    Failing<Call::open, &platform::PosixCalls::open>::make,
    Failing<Call::read, &platform::PosixCalls::read>::make,
    [](int fd, const void* data, size_t size) -> ssize_t {
        const Fault* fault = planned(Call::write);
        if (fault != nullptr && fault->outcome == Outcome::fail) {
            return failed<ssize_t>(fault);
        }
        if (fault != nullptr && fault->outcome == Outcome::nothing) {
            return 0;
        }
        if (fault != nullptr) {
            size = fault->outcome == Outcome::one_byte ? 1 : size - 1;
        }
        // The stop report is kept here rather than mixed into the test's output.
        if (fd == STDOUT_FILENO) {
            standard_output.append(static_cast<const char*>(data), size);
            return static_cast<ssize_t>(size);
        }
        return platform::system_posix_calls.write(fd, data, size);
    },
    [](int fd) {
        // As the kernel does, a failing close still releases the descriptor.
        const Fault* fault = planned(Call::close);
        const int result = platform::system_posix_calls.close(fd);
        return fault != nullptr ? failed<int>(fault) : result;
    },
    Failing<Call::fstat, &platform::PosixCalls::fstat>::make,
    Failing<Call::stat, &platform::PosixCalls::stat>::make,
    Failing<Call::flock, &platform::PosixCalls::flock>::make,
    Failing<Call::ftruncate, &platform::PosixCalls::ftruncate>::make,
    [](int number, const struct sigaction* action, struct sigaction* previous) {
        const Fault* fault = planned(Call::sigaction);
        if (fault != nullptr) {
            return failed<int>(fault);
        }
        if (action != nullptr && action->sa_handler == SIG_IGN) {
            signals_ignored.push_back(number);
        }
        return platform::system_posix_calls.sigaction(number, action, previous);
    },
};

// Each test runs in a fresh folder of its own with every call counted.
class PosixPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = (folder_ / "vorn.in").string();
        output_ = (folder_ / "vorn.out").string();
        output_path = output_;
        std::ofstream(input_, std::ios::binary) << "1 100\r\n";
        plan({});
        platform::posix_calls = faulty_calls;
    }
    void TearDown() override {
        platform::posix_calls = platform::system_posix_calls;
        vorn::io_status = 0;
    }

    static void plan(std::vector<Fault> planned_faults) {
        faults = std::move(planned_faults);
        for (int& count : calls_made) {
            count = 0;
        }
        calls_in_order.clear();
        signals_ignored.clear();
        standard_output.clear();
    }

    // Opens the input, expecting success, and gives its descriptor.
    platform::FileHandle open_input() const {
        platform::FileHandle file = -1;
        EXPECT_EQ(platform::open_input(input_.c_str(), file), 0);
        return file;
    }

    const vorn::testing::ScratchFolder folder_{"vorn-platform"};
    std::string input_;
    std::string output_;
    bool is_device_ = false;
};

// Every errno the mapping names, and two it does not.
const int mapped_errors[] = {ENOENT, ENOTDIR, ELOOP,  ENAMETOOLONG, EMFILE, ENFILE,
                             EACCES, EPERM,   EISDIR, EROFS,        EXDEV,  EIO};

TEST_F(PosixPlatform, MapsEachErrnoOfAFailedOpenCreateOrRead) {
    for (const int error : mapped_errors) {
        const int code = vorn::documented::posix_code(error);
        platform::FileHandle file = -1;
        plan({{Call::open, 1, Outcome::fail, error}});
        EXPECT_EQ(platform::open_input(input_.c_str(), file), code) << "open, errno " << error;

        plan({{Call::open, 1, Outcome::fail, error}});
        EXPECT_EQ(platform::create_output(output_.c_str(), file, is_device_), code)
            << "create, errno " << error;
        EXPECT_FALSE(fs::exists(output_)) << "errno " << error;

        // A read's EIO is a read fault; any other errno maps as for an open.
        file = open_input();
        plan({{Call::read, 1, Outcome::fail, error}});
        unsigned char buffer[16];
        std::uint32_t transferred = 99;
        EXPECT_EQ(platform::read_some(file, buffer, sizeof buffer, transferred),
                  error == EIO ? vorn::documented::code::read_fault : code)
            << "read, errno " << error;
        EXPECT_EQ(transferred, 0u);
        EXPECT_EQ(made(Call::read), 1) << "read, errno " << error << ": not retried";
        platform::close_file(file);
    }
}

// Only EINTR is worth another attempt: any other errno a write can meet ends
// the loop at once, for the output and for the report alike.
TEST_F(PosixPlatform, AWriteFailingWithAnyOtherErrnoIsNotRetried) {
    const int errors[] = {EPERM,  EACCES, EIO,    ENOSPC, EDQUOT, EFBIG, EPIPE,
                          EAGAIN, EBADF,  EINVAL, EROFS,  EXDEV,  ENXIO};
    const platform::FileHandle file = open_input();
    for (const int error : errors) {
        plan({{Call::write, 1, Outcome::fail, error}});
        const unsigned char data[] = {'1'};
        EXPECT_EQ(platform::write_some(file, data, sizeof data), 0u) << "errno " << error;
        EXPECT_EQ(made(Call::write), 1) << "errno " << error;

        plan({{Call::write, 1, Outcome::fail, error}});
        platform::write_standard_output("Runtime error\r\n", 15);
        EXPECT_EQ(made(Call::write), 1) << "report, errno " << error;
        EXPECT_EQ(standard_output, "") << "report, errno " << error;
    }
    platform::close_file(file);
}

// A write that takes nothing is a shortfall, and the report is given up on,
// whatever errno still holds: here EINTR, as an interrupted read that was made
// again leaves it.
TEST_F(PosixPlatform, AWriteThatTakesNothingAfterAnInterruptedCallIsNotRetried) {
    const platform::FileHandle input = open_input();
    const auto interrupt_a_read = [input] {
        unsigned char buffer[16];
        std::uint32_t transferred = 0;
        EXPECT_EQ(platform::read_some(input, buffer, sizeof buffer, transferred), 0);
        ASSERT_EQ(errno, EINTR) << "the read made again leaves errno as it was";
    };

    vorn::create_output(output_.c_str());
    vorn::write_integer_line(19);
    plan({{Call::read, 1, Outcome::fail, EINTR}, {Call::write, 1, Outcome::nothing, 0}});
    interrupt_a_read();
    vorn::close_file();
    EXPECT_EQ(vorn::io_status, vorn::documented::code::short_write);
    EXPECT_EQ(made(Call::write), 1);
    EXPECT_EQ(file_bytes(output_), "");
    vorn::io_status = 0;

    plan({{Call::read, 1, Outcome::fail, EINTR}, {Call::write, 1, Outcome::nothing, 0}});
    interrupt_a_read();
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(made(Call::write), 1);
    EXPECT_EQ(standard_output, "");
    platform::close_file(input);
}

TEST_F(PosixPlatform, AnInterruptedReadAtTheEndOfTheFileEnds) {
    const platform::FileHandle file = open_input();
    unsigned char buffer[16];
    std::uint32_t transferred = 0;
    ASSERT_EQ(platform::read_some(file, buffer, sizeof buffer, transferred), 0);
    ASSERT_EQ(transferred, 7u);
    plan({{Call::read, 1, Outcome::fail, EINTR}});
    EXPECT_EQ(platform::read_some(file, buffer, sizeof buffer, transferred), 0);
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(made(Call::read), 2);
    platform::close_file(file);
}

TEST_F(PosixPlatform, RetriesEachCallThatASignalInterrupts) {
    const int eintr = EINTR;
    platform::FileHandle file = -1;

    plan({{Call::open, 1, Outcome::fail, eintr},
          {Call::fstat, 1, Outcome::fail, eintr},
          {Call::flock, 1, Outcome::fail, eintr}});
    ASSERT_EQ(platform::open_input(input_.c_str(), file), 0);
    EXPECT_EQ(made(Call::open), 2);
    EXPECT_EQ(made(Call::fstat), 2);
    EXPECT_EQ(made(Call::flock), 2);

    plan({{Call::read, 1, Outcome::fail, eintr}});
    unsigned char buffer[16];
    std::uint32_t transferred = 0;
    EXPECT_EQ(platform::read_some(file, buffer, sizeof buffer, transferred), 0);
    EXPECT_EQ(std::string(buffer, buffer + transferred), "1 100\r\n");
    EXPECT_EQ(made(Call::read), 2);
    platform::close_file(file);

    // Every call of an existing output's create: the exclusive create, the
    // plain open, its fstat, its lock, the name check and the truncation.
    std::ofstream(output_) << earlier_output;
    plan({{Call::open, 1, Outcome::fail, eintr},
          {Call::open, 3, Outcome::fail, eintr},
          {Call::fstat, 1, Outcome::fail, eintr},
          {Call::flock, 1, Outcome::fail, eintr},
          {Call::stat, 1, Outcome::fail, eintr},
          {Call::ftruncate, 1, Outcome::fail, eintr}});
    ASSERT_EQ(platform::create_output(output_.c_str(), file, is_device_), 0);
    EXPECT_EQ(made(Call::open), 4);
    for (const Call call : {Call::fstat, Call::flock, Call::stat, Call::ftruncate}) {
        EXPECT_EQ(made(call), 2) << "call " << static_cast<int>(call);
    }

    plan({{Call::write, 1, Outcome::fail, eintr}});
    const unsigned char data[] = {'1', '9', '\r', '\n'};
    EXPECT_EQ(platform::write_some(file, data, sizeof data), 4u);
    EXPECT_EQ(made(Call::write), 2);
    platform::close_file(file);
    EXPECT_EQ(file_bytes(output_), "19\r\n");

    plan({{Call::write, 1, Outcome::fail, eintr}});
    platform::write_standard_output("report\r\n", 8);
    EXPECT_EQ(standard_output, "report\r\n");
}

TEST_F(PosixPlatform, GoesOnUnlockedWhereTheFileSystemCannotLock) {
    struct LockAnswer {
        int error;
        platform::ErrorCode code;
    };
    const LockAnswer answers[] = {
        {EWOULDBLOCK, code::access_denied}, {ENOLCK, 0}, {EOPNOTSUPP, 0}, {EINVAL, 0},
        {EBADF, code::general_failure},
    };
    for (const LockAnswer& answer : answers) {
        std::ofstream(output_, std::ios::binary) << earlier_output;
        platform::FileHandle file = -1;
        plan({{Call::flock, 1, Outcome::fail, answer.error}});
        EXPECT_EQ(platform::open_input(input_.c_str(), file), answer.code) << answer.error;
        if (answer.code == 0) {
            platform::close_file(file);
        }
        EXPECT_EQ(made(Call::close), 1) << "the descriptor is closed either way";

        plan({{Call::flock, 1, Outcome::fail, answer.error}});
        EXPECT_EQ(platform::create_output(output_.c_str(), file, is_device_), answer.code)
            << answer.error;
        if (answer.code == 0) {
            platform::close_file(file);
            EXPECT_EQ(file_bytes(output_), "") << "truncated, unlocked";
        } else {
            EXPECT_EQ(file_bytes(output_), earlier_output)
                << "a file held elsewhere is left intact";
        }
    }
}

// What a failed create leaves at the output's name.
enum class Left { nothing, empty_file, earlier_file, another_report, link };

Left left_at(const std::string& path) {
    if (fs::is_symlink(path)) {
        return Left::link;
    }
    if (!fs::exists(path)) {
        return Left::nothing;
    }
    const std::optional<std::string> bytes = file_bytes(path);
    return bytes == replacement      ? Left::another_report
           : bytes == earlier_output ? Left::earlier_file
                                     : Left::empty_file;
}

// A failed create removes nothing, since no check can keep the name from
// changing between the check and a removal: a file the run made stays, empty,
// and what was at the name before, or was put there since, stays as it is. A
// new file needs no truncating unless another run has written into it, so
// its truncation is nothing the run would have to undo.
TEST_F(PosixPlatform, AFailedCreateRemovesNothing) {
    struct Failure {
        const char* what;
        std::vector<Fault> faults;
        Left left;
    };
    const Fault truncate_fails = {Call::ftruncate, 1, Outcome::fail, EIO};
    const Fault lock_held = {Call::flock, 1, Outcome::fail, EWOULDBLOCK};
    const Fault fstat_fails = {Call::fstat, 1, Outcome::fail, EIO};
    const Fault name_check_fails = {Call::stat, 1, Outcome::fail, EIO};
    const Fault linked_before_name_check = {Call::stat, 1, Outcome::proceed, 0, Meanwhile::linked};
    const Failure new_file_failures[] = {
        // Another run opened the new file before this one could lock it, and
        // may be writing its report into it.
        {"lock held elsewhere", {lock_held}, Left::empty_file},
        {"fstat failing", {fstat_fails}, Left::empty_file},
        {"name check failing", {name_check_fails}, Left::empty_file},
        {"a user's link in the name's place before the name check",
         {linked_before_name_check},
         Left::link},
        {"ftruncate failing once another run wrote its report before the lock",
         {{Call::flock, 1, Outcome::proceed, 0, Meanwhile::written}, truncate_fails},
         Left::another_report},
    };
    for (const Failure& failure : new_file_failures) {
        platform::FileHandle file = -1;
        fs::remove(output_);
        plan(failure.faults);
        EXPECT_NE(platform::create_output(output_.c_str(), file, is_device_), 0) << failure.what;
        EXPECT_EQ(left_at(output_), failure.left) << failure.what;
        EXPECT_EQ(made(Call::close), 1) << failure.what;
    }

    const Failure earlier_file_failures[] = {
        {"lock held elsewhere", {lock_held}, Left::earlier_file},
        {"fstat failing", {fstat_fails}, Left::earlier_file},
        {"name check failing", {name_check_fails}, Left::earlier_file},
        {"a user's link in the name's place before the name check",
         {linked_before_name_check},
         Left::link},
        {"ftruncate failing", {truncate_fails}, Left::earlier_file},
        {"ftruncate failing once another file took the name",
         {{Call::ftruncate, 1, Outcome::fail, EIO, Meanwhile::replaced}},
         Left::another_report},
    };
    for (const Failure& failure : earlier_file_failures) {
        platform::FileHandle file = -1;
        fs::remove(output_);
        std::ofstream(output_, std::ios::binary) << earlier_output;
        plan(failure.faults);
        EXPECT_NE(platform::create_output(output_.c_str(), file, is_device_), 0) << failure.what;
        EXPECT_EQ(left_at(output_), failure.left) << failure.what << ", earlier output";
        EXPECT_EQ(made(Call::close), 1) << failure.what;
    }

    // An empty file that was there before stays too.
    std::ofstream(output_, std::ios::binary | std::ios::trunc).close();
    platform::FileHandle file = -1;
    plan({truncate_fails});
    EXPECT_NE(platform::create_output(output_.c_str(), file, is_device_), 0);
    EXPECT_EQ(left_at(output_), Left::empty_file);

    // A file just made is not truncated, so no fault there can need undoing.
    fs::remove(output_);
    plan({truncate_fails});
    ASSERT_EQ(platform::create_output(output_.c_str(), file, is_device_), 0);
    EXPECT_EQ(made(Call::ftruncate), 0);
    EXPECT_TRUE(platform::close_file(file));
}

// A dangling symbolic link is followed, as by any program that writes a file:
// its target is made. A failure leaves that target, which the run did not
// make under the output's name.
TEST_F(PosixPlatform, FollowsADanglingLinkAndNeverRemovesItsTarget) {
    const fs::path target = folder_ / "target";
    fs::create_symlink("target", output_);
    platform::FileHandle file = -1;
    ASSERT_EQ(platform::create_output(output_.c_str(), file, is_device_), 0);
    EXPECT_TRUE(platform::close_file(file));
    EXPECT_EQ(file_bytes(target), "");

    fs::remove(target);
    plan({{Call::ftruncate, 1, Outcome::fail, EIO}});
    EXPECT_EQ(platform::create_output(output_.c_str(), file, is_device_), code::general_failure);
    EXPECT_TRUE(fs::is_symlink(output_));
    EXPECT_EQ(file_bytes(target), "");
}

// Between this run's open and its lock, the run that made the file may have
// removed it after failing, and a third run made a new one: the file locked
// is then no longer "vorn.out", and writing it would lose the report.
TEST_F(PosixPlatform, OpensAfreshWhenTheNameNoLongerRefersToTheFileLocked) {
    for (const bool earlier : {false, true}) {
        fs::remove(output_);
        if (earlier) {
            std::ofstream(output_, std::ios::binary) << earlier_output;
        }
        platform::FileHandle file = -1;
        plan({{Call::flock, 1, Outcome::proceed, 0, Meanwhile::replaced}});
        ASSERT_EQ(platform::create_output(output_.c_str(), file, is_device_), 0) << earlier;
        EXPECT_FALSE(is_device_);
        EXPECT_EQ(made(Call::flock), 2) << earlier;
        const unsigned char data[] = {'1', '9', '\r', '\n'};
        EXPECT_EQ(platform::write_some(file, data, sizeof data), 4u);
        EXPECT_TRUE(platform::close_file(file));
        EXPECT_EQ(file_bytes(output_), "19\r\n") << earlier << ": the file named so is written";
    }

    // A name that changes under every attempt reads as a file held elsewhere.
    fs::remove(output_);
    platform::FileHandle file = -1;
    std::vector<Fault> every_time;
    for (int turn = 1; turn <= 10; ++turn) {
        every_time.push_back({Call::flock, turn, Outcome::proceed, 0, Meanwhile::replaced});
    }
    plan(every_time);
    EXPECT_EQ(platform::create_output(output_.c_str(), file, is_device_), 5);
    EXPECT_EQ(made(Call::flock), 3);
    EXPECT_EQ(made(Call::close), 3) << "every attempt's descriptor is closed";
    EXPECT_EQ(file_bytes(output_), replacement) << "the other run's file is left alone";
}

// A device holds no file that two runs could tear: it is neither locked nor
// truncated, so a lock that some other process holds on it stops nothing. The
// lock is held here on a null device of the test's own; where none can be
// made, on nothing, and the system's /dev/null is opened.
TEST_F(PosixPlatform, LocksOnlyRegularFiles) {
    std::string device = (folder_ / "null").string();
    const std::string why_unlocked = vorn::testing::make_private_device("/dev/null", device);
    int holder = -1;
    if (why_unlocked.empty()) {
        holder = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0) << "could not hold " << device;
    } else {
        std::printf("no lock held on the device: %s\n", why_unlocked.c_str());
        device = "/dev/null";
    }
    platform::FileHandle file = -1;
    plan({});
    ASSERT_EQ(platform::open_input(device.c_str(), file), 0);
    EXPECT_TRUE(platform::close_file(file));
    ASSERT_EQ(platform::create_output(device.c_str(), file, is_device_), 0);
    EXPECT_TRUE(is_device_);
    EXPECT_TRUE(platform::close_file(file));
    EXPECT_EQ(made(Call::flock), 0);
    EXPECT_EQ(made(Call::ftruncate), 0);
    if (holder >= 0) {
        ::close(holder);
    }
}

// Network file systems report a deferred write's failure at close: for the
// output it is a shortfall, for the input nothing. EINTR leaves the
// descriptor closed, so it is neither an error nor retried.
TEST_F(PosixPlatform, AFailingCloseOfTheOutputIsAShortfall) {
    struct CloseAnswer {
        int error;
        std::uint16_t output_code;
    };
    const CloseAnswer answers[] = {
        {EIO, code::short_write},
        {ENOSPC, code::short_write},
        {EDQUOT, code::short_write},
        {EBADF, code::short_write},
        {EINTR, 0},
    };
    for (const CloseAnswer& answer : answers) {
        vorn::open_input(input_.c_str());
        plan({{Call::close, 1, Outcome::fail, answer.error}});
        vorn::close_file();
        EXPECT_EQ(vorn::io_status, 0) << "input, errno " << answer.error;
        EXPECT_EQ(made(Call::close), 1);

        vorn::create_output(output_.c_str());
        vorn::write_integer_line(19);
        plan({{Call::close, 1, Outcome::fail, answer.error}});
        vorn::close_file();
        EXPECT_EQ(vorn::io_status, answer.output_code) << "output, errno " << answer.error;
        EXPECT_EQ(made(Call::close), 1) << "never closed twice";
        EXPECT_EQ(file_bytes(output_), "19\r\n");
        vorn::io_status = 0;
    }
}

// Before the output is created, SIGPIPE and SIGXFSZ are ignored, so that a
// write to a pipe whose reader has gone, or past the limit on a file's size,
// fails rather than ending the process; and the report ignores both too, as
// a run may stop before it creates the output. A failing call changes nothing.
TEST_F(PosixPlatform, WritesFailRatherThanRaiseASignal) {
    vorn::open_input(input_.c_str());
    vorn::close_file();
    EXPECT_TRUE(signals_ignored.empty());
    plan({});
    vorn::create_output(output_.c_str());
    EXPECT_EQ(signals_ignored, (std::vector<int>{SIGPIPE, SIGXFSZ}));
    ASSERT_GE(calls_in_order.size(), 3u);
    EXPECT_EQ(calls_in_order[2], Call::open) << "both ignored before the output's first call";
    vorn::write_integer_line(19);
    vorn::close_file();
    EXPECT_EQ(made(Call::sigaction), 2);
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(signals_ignored, (std::vector<int>{SIGPIPE, SIGXFSZ, SIGPIPE, SIGXFSZ}));
    EXPECT_EQ(made(Call::sigaction), 4);

    plan(
        {{Call::sigaction, 1, Outcome::fail, EINVAL}, {Call::sigaction, 2, Outcome::fail, EINVAL}});
    vorn::create_output(output_.c_str());
    vorn::write_integer_line(19);
    vorn::close_file();
    EXPECT_EQ(vorn::io_status, 0);
    EXPECT_EQ(file_bytes(output_), "19\r\n");
}

TEST_F(PosixPlatform, AFailedFstatOfTheInputClosesItAndReportsTheError) {
    platform::FileHandle file = -1;
    plan({{Call::fstat, 1, Outcome::fail, EIO}});
    EXPECT_EQ(platform::open_input(input_.c_str(), file), code::general_failure);
    EXPECT_EQ(made(Call::close), 1);
    EXPECT_EQ(made(Call::flock), 0);
}

// The text file above the platform writes a report out at close; a system
// call that takes fewer bytes is retried for the rest.
TEST_F(PosixPlatform, PartialWritesAreCompletedAndAWriteThatStopsIsAShortfall) {
    const auto write_report = [this](std::vector<Fault> planned_faults) {
        vorn::create_output(output_.c_str());
        plan(std::move(planned_faults));
        vorn::write_integer_line(19);
        vorn::write_integer_line(-5);
        vorn::close_file();
        const std::uint16_t status = vorn::io_status;
        vorn::io_status = 0;
        return status;
    };
    EXPECT_EQ(write_report(
                  {{Call::write, 1, Outcome::one_byte, 0}, {Call::write, 2, Outcome::one_byte, 0}}),
              0);
    EXPECT_EQ(file_bytes(output_), "19\r\n-5\r\n");
    EXPECT_EQ(made(Call::write), 3);

    EXPECT_EQ(write_report({{Call::write, 1, Outcome::one_byte, 0},
                            {Call::write, 2, Outcome::fail, ENOSPC}}),
              code::short_write);
    EXPECT_EQ(file_bytes(output_), "1");

    plan({{Call::write, 1, Outcome::one_byte, 0}, {Call::write, 2, Outcome::fail, EIO}});
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(standard_output, "R") << "a failing standard output is given up on";
    plan({{Call::write, 1, Outcome::one_byte, 0}, {Call::write, 2, Outcome::one_byte, 0}});
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(standard_output, "Runtime error\r\n");
}

// A report line reaches standard output to its last byte, and a standard
// output that takes nothing is given up on at once rather than asked again.
TEST_F(PosixPlatform, AReportLineIsWrittenToItsLastByteOrGivenUp) {
    plan({{Call::write, 1, Outcome::all_but_last, 0}});
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(standard_output, "Runtime error\r\n");
    EXPECT_EQ(made(Call::write), 2);

    plan({{Call::write, 1, Outcome::nothing, 0}});
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(standard_output, "");
    EXPECT_EQ(made(Call::write), 1);
}

}  // namespace
