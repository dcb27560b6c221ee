// Runs at once in one folder: two made to meet in the order that once lost a
// result, through the program paused at a chosen flock, and rounds of runs
// released together.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "manual_text.h"
#include "runner.h"

namespace vorn::end_to_end {
namespace {

// Waits until the child has stopped itself.
void wait_until_stopped(pid_t child) {
    int wait_status = 0;
    if (waitpid(child, &wait_status, WUNTRACED) != child || !WIFSTOPPED(wait_status)) {
        throw std::runtime_error("the paused program ended instead of stopping: status " +
                                 std::to_string(status_of(wait_status)));
    }
}

// Two runs in a folder with no "vorn.out", in the one order that once lost a
// result: run A creates the file, run B opens it and takes the lock before A
// can, A stops with 5. A must leave the file alone, so that B's report is in
// the folder when B says it succeeded.
TEST(Concurrent, ARunThatLosesTheLockLeavesTheWinnersFile) {
    if (runner().paused_program.empty()) {
        GTEST_SKIP() << "no --paused-program: the race is arranged through the POSIX build";
    }
    RunFolder folder;
    write_file(folder / "vorn.in", "1 100\r\n");
    // The first flock of a run is the input's, the second the output's.
    const Running a =
        folder.start({}, {}, runner().launched({runner().paused_program, "before", "2"}));
    wait_until_stopped(a.pid);
    ASSERT_TRUE(fs::exists(folder / "vorn.out")) << "A has created the output";
    const Running b =
        folder.start({}, {}, runner().launched({runner().paused_program, "after", "2"}));
    wait_until_stopped(b.pid);

    kill(a.pid, SIGCONT);
    expect_stop(finish(a), code::access_denied, location::create_output,
                "the run that lost the lock");
    EXPECT_TRUE(fs::exists(folder / "vorn.out")) << "the loser removed the winner's file";

    kill(b.pid, SIGCONT);
    const RunResult winner = finish(b);
    EXPECT_EQ(winner.status, 0);
    EXPECT_EQ(winner.standard_output, "");
    EXPECT_EQ(file_bytes(folder / "vorn.out"), output_for_1_100);
}

// Rounds of runs started together in one folder, each released by one gate
// the moment all have been forked. Every run succeeds or stops with 5 where a
// file is held, and the folder ends with the report and nothing else.
TEST(Concurrent, ManyRunsAtOnceLoseNoResult) {
    const std::vector<std::string> held = testing::stated_in(
        "## Many runs at once",
        R"(finds a file held by another run and stops with code ([0-9]+) at the check after opening `vorn.in` or creating `vorn.out`)");
    ASSERT_EQ(held.size(), 1u) << "the manual does not say how a run that finds a file held stops";
    const int held_code = std::stoi(held[0]);
    const bool under_wine = runner().under_wine();
    const int rounds = under_wine ? 6 : 16;
    const std::size_t runs_per_round = under_wine ? 8 : 12;
    std::size_t held_elsewhere = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool earlier = round % 2 == 1;
        RunFolder folder;
        write_file(folder / "vorn.in", "1 100\r\n");
        if (earlier) {
            write_file(folder / "vorn.out", earlier_output);
        }
        int gate[2];
        make_pipe(gate);
        const ChildSetUp wait_at_gate = [&gate] {
            char byte = 0;
            close(gate[1]);
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
        };
        std::vector<Running> started;
        started.reserve(runs_per_round);
        for (std::size_t run = 0; run < runs_per_round; ++run) {
            started.push_back(folder.start(wait_at_gate));
        }
        close(gate[0]);
        close(gate[1]);  // all runs go
        for (const Running& running : started) {
            const RunResult result = finish(running);
            const std::string what = "round " + std::to_string(round);
            if (left_out_as_not_started(result)) {
                continue;
            }
            if (result.status == 0) {
                EXPECT_EQ(result.standard_output, "") << what;
                EXPECT_EQ(result.standard_error, "") << what;
                continue;
            }
            ++held_elsewhere;
            EXPECT_EQ(result.status, held_code) << what;
            EXPECT_TRUE(result.standard_output ==
                            documented::stop_report(held_code, location::open_input) ||
                        result.standard_output ==
                            documented::stop_report(held_code, location::create_output))
                << what << ": " << result.standard_output;
        }
        EXPECT_EQ(file_bytes(folder / "vorn.out"), output_for_1_100) << "round " << round;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"vorn.in", "vorn.out"})) << "round " << round;
    }
    std::printf("%zu of %zu runs found a file held by another run\n", held_elsewhere,
                static_cast<std::size_t>(rounds) * runs_per_round);
}

}  // namespace
}  // namespace vorn::end_to_end
