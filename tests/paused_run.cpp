// The program with one pause put in: it stops itself with SIGSTOP just before
// or just after its Nth flock(2), so that a test can hold it there while
// another real run goes ahead, and then let it go on with SIGCONT. Everything
// else is the shipped program's own code on the real POSIX platform.
//
//   paused_run before|after N
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "report/posix_calls.h"
#include "report/range_report.h"

namespace {

namespace platform = vorn::platform;

bool pause_before = true;
int pause_at = 0;
int flocks_made = 0;

int paused_flock(int fd, int operation) {
    const bool here = ++flocks_made == pause_at;
    if (here && pause_before) {
        raise(SIGSTOP);
    }
    const int result = platform::system_posix_calls.flock(fd, operation);
    if (here && !pause_before) {
        raise(SIGSTOP);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "before") != 0 && std::strcmp(argv[1], "after") != 0)) {
        return 2;
    }
    pause_before = std::strcmp(argv[1], "before") == 0;
    pause_at = std::atoi(argv[2]);
    platform::posix_calls.flock = paused_flock;
    vorn::run_range_report();
    return 0;
}
