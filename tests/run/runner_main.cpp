// The end-to-end runner: the cases of this folder against the program whose
// command follows "--", in fresh folders with real files, checking the exact
// bytes of "vorn.out", standard output and the exit status.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner.h"
#include "test_main.h"

namespace fs = std::filesystem;

namespace {

// Writes the text in one write, as a map file of /proc takes it, and says
// whether all of it was taken; errno says why not.
bool write_whole(const char* path, const std::string& text) {
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(file) == 0 && written;
}

// What the machine refused, and the error it gave.
std::string refused(const char* what) {
    return std::string("this machine refuses ") + what + ": " + std::strerror(errno);
}

// Moves this process into a mount namespace of its own, so that every mount
// it makes dies with it, and gives why it cannot, or nothing. A plain user
// first enters a user namespace of its own, where it keeps its user and
// group ids and may mount there: it gains no right over anything outside.
std::string enter_mount_namespace() {
    if (geteuid() != 0) {
        const std::string uid = std::to_string(geteuid());
        const std::string gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            if (errno == EINVAL) {
                // Only a process of one thread may enter a user namespace.
                return "mounting a file system needs root or a user namespace, which this "
                       "process cannot enter: it has threads of its own (an emulator's, "
                       "under qemu-user)";
            }
            return refused("a plain user the user namespace that mounting needs without root");
        }
        if (!write_whole("/proc/self/setgroups", "deny") ||
            !write_whole("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !write_whole("/proc/self/gid_map", gid + " " + gid + " 1")) {
            return refused("to map the user into its user namespace");
        }
    } else if (unshare(CLONE_NEWNS) != 0) {
        return refused("a mount namespace");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return refused("to make the mount namespace private");
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vorn::end_to_end::Runner& settings = vorn::end_to_end::runner();
    const std::string holder_option = "--windows-holder=";
    const std::string paused_option = "--paused-program=";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(holder_option, 0) == 0) {
            settings.windows_holder = fs::absolute(argv[i] + holder_option.size()).string();
        }
        if (std::string(argv[i]).rfind(paused_option, 0) == 0) {
            settings.paused_program = fs::absolute(argv[i] + paused_option.size()).string();
        }
        if (std::string(argv[i]) == "--") {
            settings.program_command.assign(argv + i + 1, argv + argc);
            break;
        }
    }
    settings.cannot_mount = enter_mount_namespace();
    // Cases write to FIFOs whose reader, the program, may have gone: the
    // write fails with EPIPE rather than end the runner.
    std::signal(SIGPIPE, SIG_IGN);
    // The program runs in another folder: a relative path must not depend on it.
    for (std::string& word : settings.program_command) {
        if (word.find('/') != std::string::npos) {
            word = fs::absolute(word).string();
        }
    }
    if (settings.program_command.empty()) {
        std::fprintf(stderr,
                     "usage: %s [gtest options] [--windows-holder=HOLDER.exe] "
                     "[--paused-program=PAUSED] -- COMMAND...\n"
                     "  HOLDER.exe: for a Windows build, started through the same launcher\n"
                     "  PAUSED: for the POSIX build, the program that stops at a chosen flock\n",
                     argv[0]);
        return 2;
    }
    return vorn::testing::run_all_tests();
}
