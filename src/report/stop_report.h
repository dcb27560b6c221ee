// The stop of a failing run: its four-line report on standard output, then
// the end of the process with the code as its exit status.
#pragma once

#include <stdint.h>

namespace vorn {

// "Runtime error <code> at 0x<location>", the location again, the program
// entry that called the run, and an empty line, each ended by CR LF and each
// handed to the system in one write. The output file is neither written out
// nor closed on the way.
[[noreturn]] void stop_run(uint16_t code, uint32_t location);

}  // namespace vorn
