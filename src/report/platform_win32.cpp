// The Windows services the program was made for, on kernel32.
#include <windows.h>

#include "report/interrupt_win32.h"
#include "report/platform.h"
#include "report/win32_calls.h"

namespace vorn::platform {

// Each entry forwards to kernel32. Taking the address of an imported function
// would need a constructor at start-up; these are constant-initialised.
constexpr Win32Calls kernel32_calls = {
    [](LPCSTR name, DWORD access, DWORD share_mode, DWORD disposition) {
        return CreateFileA(name, access, share_mode, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    },
    [](HANDLE file, void* buffer, DWORD size, DWORD* transferred) {
        return ReadFile(file, buffer, size, transferred, nullptr);
    },
    [](HANDLE file, const void* data, DWORD size, DWORD* transferred) {
        return WriteFile(file, data, size, transferred, nullptr);
    },
    [](HANDLE file) { return CloseHandle(file); },
    [](HANDLE file) { return GetFileType(file); },
    [](DWORD which) { return GetStdHandle(which); },
};

Win32Calls win32_calls = kernel32_calls;

namespace {

constexpr ErrorCode access_denied = 5;
constexpr ErrorCode general_failure = 162;

// Only the low 16 bits are kept. The errors from ERROR_WRITE_PROTECT (19) to
// ERROR_GEN_FAILURE (31) take the codes 150 to 162, and a sharing violation
// reads as access denied.
ErrorCode last_error_code() {
    const auto error = static_cast<ErrorCode>(GetLastError() & 0xFFFFu);
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
        return static_cast<ErrorCode>(error + 131u);
    }
    if (error == ERROR_SHARING_VIOLATION) {
        return access_denied;
    }
    // A failure must never read as success.
    return error == 0 ? general_failure : error;
}

// A handle crosses the platform interface as an integer of pointer width.
HANDLE handle_of(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

ErrorCode open_file(const char* name, DWORD access, DWORD disposition, FileHandle& file) {
    const HANDLE handle = win32_calls.create_file(name, access, 0, disposition);
    if (handle == INVALID_HANDLE_VALUE) {
        return last_error_code();
    }
    file = reinterpret_cast<FileHandle>(handle);
    return 0;
}

}  // namespace

ErrorCode open_input(const char* name, FileHandle& file) {
    return open_file(name, GENERIC_READ, OPEN_EXISTING, file);
}

ErrorCode create_output(const char* name, FileHandle& file, bool& is_device) {
    const ErrorCode code = open_file(name, GENERIC_WRITE, CREATE_ALWAYS, file);
    is_device = code == 0 && win32_calls.get_file_type(handle_of(file)) == FILE_TYPE_CHAR;
    return code;
}

ErrorCode read_some(FileHandle file, unsigned char* buffer, uint32_t capacity,
                    uint32_t& transferred) {
    DWORD got = 0;
    if (win32_calls.read_file(handle_of(file), buffer, capacity, &got) == FALSE) {
        transferred = 0;
        return last_error_code();
    }
    transferred = got;
    return 0;
}

uint32_t write_some(FileHandle file, const unsigned char* data, uint32_t size) {
    DWORD written = 0;
    if (win32_calls.write_file(handle_of(file), data, size, &written) == FALSE) {
        return 0;
    }
    return written;
}

bool close_file(FileHandle file) {
    return win32_calls.close_handle(handle_of(file)) != FALSE;
}

void write_standard_output(const char* text, uint32_t size) {
    const HANDLE output = win32_calls.get_std_handle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return;
    }
    // A short write is retried; a failing standard output is given up on.
    while (size > 0) {
        DWORD written = 0;
        if (win32_calls.write_file(output, text, size, &written) == FALSE || written == 0) {
            return;
        }
        text += written;
        size -= written;
    }
}

[[noreturn]] void end_process(uint32_t status) {
    ExitProcess(status);
}

BOOL WINAPI end_interrupted_run(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    end_process(STATUS_CONTROL_C_EXIT);
}

}  // namespace vorn::platform
