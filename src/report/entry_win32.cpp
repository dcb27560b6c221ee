// The Windows program's entry, with no C runtime: Windows starts the process
// here, and nothing reads the command line or the environment, installs
// handlers or runs constructors first. The entry is linked as the first code
// of the image, at the address the stop report's third line names.
#include "report/platform.h"
#include "report/range_report.h"

// Windows enters with the stack aligned to 4 bytes only, where the compiler
// may assume 16 for its own calls: the entry realigns it.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void vorn_entry() {
    vorn::run_range_report();
    vorn::platform::end_process(0);
}
