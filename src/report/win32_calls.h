// The kernel32 calls that platform_win32.cpp makes on files and handles, each
// through this one table. The program starts with `win32_calls` equal to
// `kernel32_calls` and leaves it so; a test may point an entry at its own
// function, to make the call fail (with SetLastError) or misbehave, and
// restores the table from `kernel32_calls`. Two calls bypass the table:
// GetLastError, which reads what the call before it (a test's own included)
// left, and ExitProcess, which ends the process and which a test of the
// platform never reaches.
#pragma once

#include <windows.h>

namespace vorn::platform {

struct Win32Calls {
    HANDLE (*create_file)(LPCSTR name, DWORD access, DWORD share_mode, DWORD disposition);
    BOOL (*read_file)(HANDLE file, void* buffer, DWORD size, DWORD* transferred);
    BOOL (*write_file)(HANDLE file, const void* data, DWORD size, DWORD* transferred);
    BOOL (*close_handle)(HANDLE file);
    DWORD (*get_file_type)(HANDLE file);
    HANDLE (*get_std_handle)(DWORD which);
};

// The entries that forward to kernel32.
extern const Win32Calls kernel32_calls;
// What the platform calls.
extern Win32Calls win32_calls;

}  // namespace vorn::platform
