// The kernel32 calls that platform_win32.cpp makes, each through this one
// table. The program leaves the table as it is, so every entry calls Windows;
// a test may point an entry at its own function to make the call fail (with
// SetLastError) or misbehave, and put it back afterwards.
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

extern Win32Calls win32_calls;

}  // namespace vorn::platform
