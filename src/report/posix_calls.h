// The POSIX system calls that platform_posix.cpp makes on files and signals,
// each through this one table. The program starts with `posix_calls` equal to
// `system_posix_calls` and leaves it so; a test may point an entry at its own
// function, to make the call fail (setting errno) or misbehave, and restores
// the table from `system_posix_calls`. Only _exit, which ends the process,
// bypasses the table: a test of the platform never calls end_process.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace vorn::platform {

struct PosixCalls {
    int (*open)(const char* name, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* name, struct stat* status);
    int (*flock)(int fd, int operation);
    int (*ftruncate)(int fd, off_t length);
    int (*sigaction)(int number, const struct sigaction* action, struct sigaction* previous);
};

// The system's own functions.
extern const PosixCalls system_posix_calls;
// What the platform calls.
extern PosixCalls posix_calls;

}  // namespace vorn::platform
