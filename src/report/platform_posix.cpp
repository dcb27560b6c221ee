// POSIX services in place of the Windows ones. Windows opens both files with
// share mode 0; here each regular file is held under an exclusive flock(2)
// lock while open, and a lock held elsewhere fails the open as a sharing
// violation would. A device holds no file that two runs could tear, so it is
// used unlocked.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>

#include "report/platform.h"
#include "report/posix_calls.h"

namespace vorn::platform {

// The system's own functions, constant-initialised, so the program starts with
// no constructor to run; open is variadic and needs a fixed signature.
constexpr PosixCalls system_posix_calls = {
    [](const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); },
    ::read,
    ::write,
    ::close,
    ::fstat,
    ::stat,
    ::flock,
    ::ftruncate,
    ::sigaction,
};

PosixCalls posix_calls = system_posix_calls;

namespace {

// The program's codes for the Windows errors nearest to each errno.
constexpr ErrorCode file_not_found = 2;
constexpr ErrorCode path_not_found = 3;
constexpr ErrorCode too_many_open_files = 4;
constexpr ErrorCode access_denied = 5;
constexpr ErrorCode write_protect = 150;
constexpr ErrorCode read_fault = 161;
constexpr ErrorCode general_failure = 162;

ErrorCode error_code(int error) {
    switch (error) {
        case ENOENT: return file_not_found;
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG: return path_not_found;
        case EMFILE:
        case ENFILE: return too_many_open_files;
        case EACCES:
        case EPERM:
        case EISDIR: return access_denied;
        case EROFS: return write_protect;
        default: return general_failure;
    }
}

// Makes the call again for as long as a signal interrupts it: an interrupted
// call says nothing about the file. A close is never made again, since the
// descriptor is gone whatever it returns.
template <typename Call>
auto retrying(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Takes the exclusive lock; only another holder is an error. Where the file
// system cannot lock at all, the file is used unlocked.
ErrorCode lock_exclusively(int fd) {
    if (retrying([fd] { return posix_calls.flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
        return 0;
    }
    switch (errno) {
        case EWOULDBLOCK: return access_denied;
        case ENOLCK:
        case EOPNOTSUPP:
        case EINVAL: return 0;
        default: return error_code(errno);
    }
}

// No O_CLOEXEC: the program starts no other program, and some C libraries
// pay a system call of their own for it.
int open_retrying(const char* name, int flags, mode_t mode) {
    return retrying([=] { return posix_calls.open(name, flags | O_NOCTTY, mode); });
}

int fstat_retrying(int fd, struct stat& status) {
    return retrying([fd, &status] { return posix_calls.fstat(fd, &status); });
}

// A signal that would end the process where a failing call should give an
// error code instead.
void ignore_signal(int number) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    posix_calls.sigaction(number, &ignore, nullptr);
}

// A write that cannot be made in full is a shortfall, never a silent end: a
// pipe whose reader has gone raises SIGPIPE, and the limit on a file's size
// SIGXFSZ.
void ignore_write_signals() {
    ignore_signal(SIGPIPE);
    ignore_signal(SIGXFSZ);
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the name still refers to the file held: between this run's open
// and its lock, a user or another program may have removed the file or put
// another in its place. A file no longer named so must not be written, since
// nobody would ever see it.
ErrorCode check_still_named(const char* name, const struct stat& held, bool& name_changed) {
    struct stat named {};
    if (retrying([name, &named] { return posix_calls.stat(name, &named); }) != 0) {
        name_changed = errno == ENOENT;
        return name_changed ? 0 : error_code(errno);
    }
    name_changed = !same_file(named, held);
    return 0;
}

// One attempt to create or open the output and hold it. `name_changed` tells
// that the name changed under the attempt, which then holds nothing.
//
// A failure here never removes anything: POSIX has no call that removes a
// name only while it still refers to a given file, so whatever a run checked
// first, a user's rename or another run could put its own file at the name
// just before the removal. A file this run creates needs no truncating, and
// so no undoing, unless another run wrote into it; a rare fault after the
// create leaves it empty.
ErrorCode open_and_hold_output(const char* name, int& fd, bool& is_device, bool& name_changed) {
    bool created = true;
    fd = open_retrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        // A file that is there already, or a symbolic link, which is followed
        // as by any program that writes a file: a dangling link has its target
        // created.
        created = false;
        fd = open_retrying(name, O_WRONLY | O_CREAT, 0666);
    }
    if (fd < 0) {
        return error_code(errno);
    }
    // A new file is a regular one and is locked at once, so that its size
    // below is final; an existing one only once it is known to be regular.
    // Truncating only with the lock held keeps a file that another process
    // holds intact.
    ErrorCode code = created ? lock_exclusively(fd) : 0;
    struct stat status {};
    if (code == 0 && fstat_retrying(fd, status) != 0) {
        code = error_code(errno);
    }
    const bool regular = code == 0 && S_ISREG(status.st_mode);
    is_device = code == 0 && S_ISCHR(status.st_mode);
    if (regular && !created) {
        code = lock_exclusively(fd);
    }
    if (regular && code == 0) {
        code = check_still_named(name, status, name_changed);
    }
    // A new file holds something only when another run opened it between the
    // create and the lock and wrote its report; an existing one may have been
    // written after the size was taken, before the lock.
    const bool needs_truncating = !created || status.st_size > 0;
    if (regular && code == 0 && !name_changed && needs_truncating &&
        retrying([fd] { return posix_calls.ftruncate(fd, 0); }) != 0) {
        code = error_code(errno);
    }
    if (code != 0 || name_changed) {
        posix_calls.close(fd);
    }
    return code;
}

// A name that changes under every attempt means another process is at work
// on the file, which reads as a sharing violation. Only a user or another
// program removes or replaces the file, so a second attempt is almost always
// the last.
constexpr int output_attempts = 3;

}  // namespace

ErrorCode open_input(const char* name, FileHandle& file) {
    const int fd = open_retrying(name, O_RDONLY, 0);
    if (fd < 0) {
        return error_code(errno);
    }
    // A directory opens for reading here but never on Windows.
    struct stat status {};
    ErrorCode code = fstat_retrying(fd, status) != 0 ? error_code(errno) : 0;
    if (code == 0 && S_ISDIR(status.st_mode)) {
        code = access_denied;
    }
    if (code == 0 && S_ISREG(status.st_mode)) {
        code = lock_exclusively(fd);
    }
    if (code != 0) {
        posix_calls.close(fd);
        return code;
    }
    file = fd;
    return 0;
}

ErrorCode create_output(const char* name, FileHandle& file, bool& is_device) {
    ignore_write_signals();
    for (int attempt = 0; attempt < output_attempts; ++attempt) {
        int fd = -1;
        bool name_changed = false;
        const ErrorCode code = open_and_hold_output(name, fd, is_device, name_changed);
        if (!name_changed) {
            if (code == 0) {
                file = fd;
            }
            return code;
        }
    }
    return access_denied;
}

ErrorCode read_some(FileHandle file, unsigned char* buffer, uint32_t capacity,
                    uint32_t& transferred) {
    const ssize_t result =
        retrying([=] { return posix_calls.read(static_cast<int>(file), buffer, capacity); });
    if (result < 0) {
        transferred = 0;
        return errno == EIO ? read_fault : error_code(errno);
    }
    transferred = static_cast<uint32_t>(result);
    return 0;
}

uint32_t write_some(FileHandle file, const unsigned char* data, uint32_t size) {
    const ssize_t result =
        retrying([=] { return posix_calls.write(static_cast<int>(file), data, size); });
    return result < 0 ? 0 : static_cast<uint32_t>(result);
}

bool close_file(FileHandle file) {
    // The descriptor is released even when close fails, EINTR included, so it
    // is never closed again; an interrupted close reports no lost data.
    return posix_calls.close(static_cast<int>(file)) == 0 || errno == EINTR;
}

void write_standard_output(const char* text, uint32_t size) {
    // The report is the last word of a failing run, and its exit status must
    // survive it: a pipe whose reader has gone, or standard output at the
    // limit on a file's size, fails the write instead of killing the process.
    // A run may stop before its output is created, which ignores them too.
    ignore_write_signals();
    // A short write is retried; a failing standard output is given up on.
    while (size > 0) {
        const ssize_t result =
            retrying([=] { return posix_calls.write(STDOUT_FILENO, text, size); });
        if (result <= 0) {
            return;
        }
        text += result;
        size -= static_cast<uint32_t>(result);
    }
}

[[noreturn]] void end_process(uint32_t status) {
    ::_exit(static_cast<int>(status));
}

}  // namespace vorn::platform
