// The Windows program's entry, with no C runtime: Windows starts the process
// here, and nothing reads the command line or the environment or runs
// constructors first. The entry is linked as the first code of the image.
#include <windows.h>

#include "report/interrupt_win32.h"
#include "report/platform.h"
#include "report/range_report.h"

// Windows promises only 4-byte stack alignment at a 32-bit process's entry,
// while GCC for x86 assumes 16 at every function's entry and places 16-byte
// aligned data by that assumption without realigning (an alignas(16) local
// is addressed from esp as it stands): the entry realigns the stack, so that
// the assumption holds in every function below it. ARM64's stack is aligned
// by its architecture, and the realignment is x86's alone.
#if defined(__i386__) || defined(__x86_64__)
#define VORN_ENTRY_ALIGNMENT __attribute__((force_align_arg_pointer))
#else
#define VORN_ENTRY_ALIGNMENT
#endif

extern "C" [[noreturn]] VORN_ENTRY_ALIGNMENT void vorn_entry() {
    // Before the first file call, so that no interrupt of the run ends it
    // with 0.
    SetConsoleCtrlHandler(vorn::platform::end_interrupted_run, TRUE);
    vorn::run_range_report();
    vorn::platform::end_process(0);
}
