// The cases that the manual's EXIT STATUS lists, each a condition and what a
// run under it gives, natively and under Wine: the exit status, the report's
// location and what is left of the files. A test arranges the condition,
// runs the program, and holds the run to the manual's own words, read when
// the test runs; every case the manual lists is one that a test names.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runner.h"

namespace vorn::end_to_end {

// A case as a test names it: by its condition, word for word as the manual's
// item gives it. Naming one registers it, so that a case the manual lists
// and no test names, or one a test names and the manual no longer lists,
// fails ManualCases.EachIsRunByATest.
class ManualCase {
public:
    explicit ManualCase(const char* condition);
    const char* condition() const { return condition_; }

private:
    const char* condition_;
};

// The conditions of every case a test names.
const std::vector<std::string>& named_cases();

// What a case saw beyond the files: the bytes a FIFO's reader got, a
// device's first bytes, and what the wineserver said during the run.
struct Seen {
    std::string reader_got;
    std::string device_bytes;
    std::string wineserver_said;
};

// A case's arrangement of its folder, and its run, which may act while the
// program runs and tell what it saw: by default the plain run.
using Arrange = std::function<void(const RunFolder&)>;
using RunCase = std::function<RunResult(const RunFolder&, Seen&)>;

// Runs the case in the folder: "vorn.in" holds the documents' example, an
// earlier "vorn.out" is put there where the manual has one kept,
// and then the arrangement makes the condition, putting what it needs in
// the place of either. What the wineserver says during the run is seen.
void run_case(const ManualCase& manual_case, const RunFolder& folder, const Arrange& arrange,
              const RunCase& run = {});
// The same in a fresh folder.
void run_case(const ManualCase& manual_case, const Arrange& arrange, const RunCase& run = {});

// The exit status that the manual gives a run under Wine that Ctrl-C ends,
// checked against the Windows status it says it is cut from; -1 where the
// manual gives none.
int wine_interrupted_status();
// The same for a run under Wine that SIGQUIT ends.
int wine_quit_status();

}  // namespace vorn::end_to_end
