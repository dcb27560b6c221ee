// Runs against the machine's limits: a file system mounted read-only or full,
// a file-size limit, and no file descriptor left.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "manual_cases.h"
#include "runner.h"
#include "tmpfs.h"

namespace vorn::end_to_end {
namespace {

// A limit on a file's size for the program, and for a coverage build's
// profile, which would not fit either and is given up.
ChildSetUp file_size_limit(rlim_t limit) {
    return [limit] {
        if (std::getenv("LLVM_PROFILE_FILE") != nullptr) {
            setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
        }
        const rlimit at_most = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &at_most);
    };
}

const ManualCase no_room_at_all("a file-size limit of 0 (`ulimit -f 0`)");

// Past the limit on a file's size, a write fails as a shortfall, with the
// report, rather than raising SIGXFSZ. What was written stays, even where an
// earlier report was: here nothing.
//
// Under Wine, whose wineserver (running already, outside the limit) makes the
// file, the program's write kills Wine itself with SIGXFSZ, and the file
// keeps what fit: the first bytes of the seven lines.
TEST(Run, AFileSizeLimitIsAShortfall) {
    run_case(
        no_room_at_all, [](const RunFolder&) {},
        [](const RunFolder& folder, Seen&) { return folder.run(file_size_limit(0)); });
    if (runner().under_wine()) {
        // A limit within the lines: the file keeps the bytes that fit.
        const rlim_t limit = 16;
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        write_file(folder / "vorn.out", earlier_output);
        const RunResult result = folder.run(file_size_limit(limit));
        // A shell gives 128 plus the number of the signal that ended it.
        EXPECT_EQ(128 - result.status, documented::wine::killed_past_file_size_limit);
        EXPECT_EQ(result.standard_output, "");
        EXPECT_EQ(file_bytes(folder / "vorn.out"),
                  std::string(output_for_1_100).substr(0, static_cast<std::size_t>(limit)));
        return;
    }
    // An earlier report is emptied as well.
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    write_file(folder / "vorn.out", earlier_output);
    expect_stop(folder.run(file_size_limit(0)), code::short_write, location::close_output,
                "a file-size limit of 0");
    EXPECT_EQ(file_bytes(folder / "vorn.out"), "");
}

// A run that stops before it creates "vorn.out", with its standard output a
// file at the limit on a file's size: the report is cut short where the limit
// falls, and the run still ends with its code rather than SIGXFSZ.
// Under Wine the write kills Wine with SIGXFSZ instead, cutting the report
// short all the same.
TEST(Run, AFileSizeLimitOnStandardOutputCutsTheReportShort) {
    const int status = runner().under_wine() ? 128 - documented::wine::killed_past_file_size_limit
                                             : documented::code::malformed_number;
    const std::string report =
        documented::stop_report(code::malformed_number, location::read_bounds);
    for (const rlim_t limit : {rlim_t{0}, rlim_t{16}}) {
        RunFolder folder;
        write_file(folder / "vorn.in", "5 x\r\n");
        const RunResult result = folder.run([limit] {
            if (std::getenv("LLVM_PROFILE_FILE") != nullptr) {
                setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
            }
            const int report_file = open("report", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (report_file < 0 || dup2(report_file, STDOUT_FILENO) < 0) {
                _exit(testing::status_no_folder);
            }
            close(report_file);
            const rlimit at_most = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &at_most);
        });
        EXPECT_EQ(result.status, status) << "limit " << limit;
        EXPECT_EQ(file_bytes(folder / "report"), report.substr(0, static_cast<std::size_t>(limit)))
            << "limit " << limit;
        EXPECT_FALSE(fs::exists(folder / "vorn.out"));
    }
}

const ManualCase read_only("a read-only file system");
const ManualCase full("a full file system");
const ManualCase no_inode("no free inode for a new `vorn.out`");
const ManualCase no_descriptor("no descriptor left for `vorn.in` (`ulimit -n 3`)");
const ManualCase few_descriptors("a limit of 8 open files (`ulimit -n 8`)");

TEST(Run, StopsOnAReadOnlyFileSystem) {
    if (const std::string why = why_no_mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const RunFolder folder;
    const Tmpfs tmpfs(folder, "size=64k,mode=0777");
    run_case(read_only, folder, [&tmpfs](const RunFolder&) { tmpfs.remount_read_only(); });
}

TEST(Run, StopsOnAFullDiskWithWhatWasWritten) {
    if (const std::string why = why_no_mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const RunFolder folder;
    const Tmpfs tmpfs(folder, "size=64k,mode=0777");
    run_case(full, folder, [](const RunFolder& full_folder) {
        // Fills every block that is left.
        const int filler =
            open((full_folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        while (write(filler, block.data(), 1) > 0) {
        }
        close(filler);
    });
}

// No free inode for a new "vorn.out": the create fails with ENOSPC, which
// is no shortfall of a write but another failure of the system.
TEST(Run, StopsWhenNoInodeIsLeftForTheOutput) {
    if (const std::string why = why_no_mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const RunFolder folder;
    const Tmpfs tmpfs(folder, "size=64k,nr_inodes=3,mode=0777");
    run_case(no_inode, folder, [](const RunFolder& full_folder) {
        // Takes every inode that is left.
        for (int n = 0;; ++n) {
            const int file = open((full_folder.path() / std::to_string(n)).c_str(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (file < 0) {
                break;
            }
            close(file);
        }
    });
}

// Why a limit on descriptors meets something before the program here, or
// empty: an emulator needs descriptors of its own, which the cases do not
// state; what Wine meets, they do.
std::string why_no_descriptor_limit() {
    if (runner().launcher().empty() || runner().under_wine()) {
        return "";
    }
    return runner().launcher().front() + " needs descriptors of its own to start a program";
}

// Standard input, output and error take the only three descriptors. Under
// Wine the system cannot load Wine itself.
TEST(Run, StopsWhenNoFileDescriptorIsLeft) {
    if (const std::string why = why_no_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ChildSetUp three_descriptors = [] {
        const rlimit three = {3, 3};
        setrlimit(RLIMIT_NOFILE, &three);
    };
    if (!runner().under_wine()) {
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        // 127: the dynamic loader's status when it cannot load the program's libraries.
        const RunResult result = folder.run(three_descriptors);
        if (result.status == 127 && result.standard_output.empty()) {
            GTEST_SKIP() << "this build of the program is linked dynamically, and the loader "
                            "needs a descriptor before the program starts: "
                         << result.standard_error;
        }
    }
    run_case(
        no_descriptor, [](const RunFolder&) {},
        [&three_descriptors](const RunFolder& folder, Seen&) {
            return folder.run(three_descriptors);
        });
}

// A few descriptors are enough for the program, and too few for Wine, which
// fails before the program starts: its words are no run's to make again.
TEST(Run, AFewDescriptorsAreEnoughForTheProgramAlone) {
    if (const std::string why = why_no_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    run_case(
        few_descriptors, [](const RunFolder&) {},
        [](const RunFolder& folder, Seen&) {
            return finish(folder.start([] {
                const rlimit eight = {8, 8};
                setrlimit(RLIMIT_NOFILE, &eight);
            }));
        });
}

}  // namespace
}  // namespace vorn::end_to_end
