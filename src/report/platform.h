// The operating system's file and process services, as the program needs them.
//
// Exactly one implementation is linked into a program: platform_posix.cpp,
// platform_win32.cpp, or a test's own. Each maps its system's error numbers to
// the program's error codes, so that nothing above this interface depends on
// the system it runs on. An error code of 0 means success.
#pragma once

#include <stdint.h>

namespace vorn::platform {

using FileHandle = intptr_t;
using ErrorCode = uint16_t;

// Opens an existing file for reading only, held exclusively while open.
ErrorCode open_input(const char* name, FileHandle& file);

// Creates the file, or truncates an existing one, for writing only, held
// exclusively while open. `is_device` tells a character device, such as a
// console, which is written out line by line. A failure removes nothing: a
// file the system had made before the failure stays, empty.
ErrorCode create_output(const char* name, FileHandle& file, bool& is_device);

// One read of at most `capacity` bytes; `transferred` is 0 at the end of the file.
ErrorCode read_some(FileHandle file, unsigned char* buffer, uint32_t capacity,
                    uint32_t& transferred);

// One write attempt; gives the number of bytes written, 0 on any failure.
uint32_t write_some(FileHandle file, const unsigned char* data, uint32_t size);

// False when the system reports a failure at the close, which for a file
// written may mean that written bytes did not reach it. The handle is gone
// either way.
bool close_file(FileHandle file);

// Hands the bytes to standard output in one write, retrying a short one. A
// standard output that is closed, full or has no reader is given up on
// silently and never ends the process.
void write_standard_output(const char* text, uint32_t size);

// Ends the process at once with the status, flushing and closing nothing.
[[noreturn]] void end_process(uint32_t status);

}  // namespace vorn::platform
