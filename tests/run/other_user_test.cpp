// A run as another user, which may not open what the user who made the files
// may: the program copied where that user can reach it.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "manual_cases.h"
#include "runner.h"

namespace vorn::end_to_end {
namespace {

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
        const fs::path original = runner().program_command.back();
        path_ = folder_ / original.filename();
        fs::copy_file(original, path_);
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        command_ = runner().launcher();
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

const ManualCase unreadable_input("`vorn.in` that the user may not read");
const ManualCase unwritable_output("`vorn.out` that the user may not write");
const ManualCase unreadable_device("`vorn.in` a link to a block device that the user may not read");

// A block device of the system's that the user may not read, or none.
std::optional<fs::path> unreadable_block_device() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev", ignored)) {
        struct stat device {};
        if (stat(entry.path().c_str(), &device) == 0 && S_ISBLK(device.st_mode) &&
            (device.st_mode & S_IROTH) == 0 &&
            (geteuid() == 0 || access(entry.path().c_str(), R_OK) != 0)) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// A file the program may not open: as root, who may open anything, a copy of
// the program runs as the unprivileged user 65534 in a folder opened to it.
// Where that user cannot read and run the copy either, the case says so,
// rather than take an emulator's failure to load it for the program's answer.
TEST(Run, StopsOnAFileItMayNotOpen) {
    const bool as_root = geteuid() == 0;
    if (as_root && runner().under_wine()) {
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
    if (shared) {
        const RunFolder probe;
        fs::permissions(probe.path(), fs::perms::all);
        if (finish(probe.start(
                       [&unprivileged] {
                           unprivileged();
                           _exit(0);
                       },
                       {}, shared->command()))
                .status == status_no_program) {
            GTEST_SKIP() << "user 65534 cannot reach " << copy
                         << ": the temporary folder is closed to other users";
        }
    }
    const RunCase as_that_user = [&shared, &unprivileged](const RunFolder& folder, Seen&) {
        fs::permissions(folder.path(), fs::perms::all);
        return shared ? finish(folder.start(unprivileged, {}, shared->command())) : folder.run();
    };
    // Readable to all whatever the umask.
    const auto readable_to_all = [](const RunFolder& folder) {
        for (const char* file : {"vorn.in", "vorn.out"}) {
            fs::permissions(folder / file, fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
        }
    };
    // The same, but for the case's own file.
    const auto readable_but = [&readable_to_all](const char* name, fs::perms permissions) {
        return [&readable_to_all, name, permissions](const RunFolder& folder) {
            readable_to_all(folder);
            fs::permissions(folder / name, permissions);
        };
    };
    run_case(unwritable_output,
             readable_but("vorn.out",
                          fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read),
             as_that_user);
    run_case(unreadable_input, readable_but("vorn.in", fs::perms::none), as_that_user);
    const std::optional<fs::path> device = unreadable_block_device();
    if (!device) {
        GTEST_SKIP() << "no block device here that user 65534 may not read";
    }
    run_case(
        unreadable_device,
        [&device, &readable_to_all](const RunFolder& folder) {
            readable_to_all(folder);
            fs::remove(folder / "vorn.in");
            fs::create_symlink(*device, folder / "vorn.in");
        },
        as_that_user);
}

}  // namespace
}  // namespace vorn::end_to_end
