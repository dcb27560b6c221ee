// The Windows program's entry, with no C runtime: Windows starts the process
// here, and nothing reads the command line or the environment, installs
// handlers or runs constructors first. The entry is linked as the first code
// of the image, at the address the stop report's third line names.
#include <stddef.h>

#include "report/platform.h"
#include "report/range_report.h"

// Windows enters with the stack aligned to 4 bytes only, where the compiler
// may assume 16 for its own calls: the entry realigns it.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void vorn_entry() {
    vorn::run_range_report();
    vorn::platform::end_process(0);
}

// The compiler may call these for a copy or a fill of its own, as it would
// with any C library; string instructions keep it from turning them into calls
// of themselves.
extern "C" void* memcpy(void* destination, const void* source, size_t size) {
    void* to = destination;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(size) : : "memory");
    return destination;
}

extern "C" void* memset(void* destination, int byte, size_t size) {
    void* to = destination;
    asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(byte) : "memory");
    return destination;
}
