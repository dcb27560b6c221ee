// The end-to-end runner: the cases of this folder against the program whose
// command follows "--", in fresh folders with real files, checking the exact
// bytes of "vorn.out", standard output and the exit status.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner.h"
#include "test_main.h"

namespace fs = std::filesystem;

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
    if (geteuid() != 0) {
        settings.cannot_mount = "mounting a file system needs root";
    } else if (unshare(CLONE_NEWNS) != 0 ||
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        settings.cannot_mount =
            std::string("this machine refuses a mount namespace: ") + std::strerror(errno);
    }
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
