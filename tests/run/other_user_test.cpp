// A run as another user, which may not open what the user who made the files
// may: the program copied where that user can reach it.
#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
        write_file(folder / "vorn.out", earlier_output);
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
        expect_stop(result, code::access_denied, c.location, c.name);
        EXPECT_EQ(file_bytes(folder / "vorn.out"), earlier_output) << c.name;
    }
}

}  // namespace
}  // namespace vorn::end_to_end
