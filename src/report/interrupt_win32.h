// How the Windows program ends on Ctrl-C or Ctrl-Break: as Windows' own
// default handler ends it, with STATUS_CONTROL_C_EXIT, wherever the run is.
// The program's handler stands in for the default because Wine's ends the
// process with status 0, which a script takes for success though "vorn.out"
// may have been truncated and never written.
#pragma once

#include <windows.h>

namespace vorn::platform {

// The console control handler the entry installs before the first file call:
// ends the process on Ctrl-C and Ctrl-Break, and leaves every other event
// (a closed console, a logoff, a shutdown) to the default handler.
BOOL WINAPI end_interrupted_run(DWORD event);

}  // namespace vorn::platform
