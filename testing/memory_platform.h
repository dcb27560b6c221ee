// A platform for in-process tests: files live in memory, reads come in chunks
// of a chosen size, any file call can be made to fail, and ending the process
// throws ProcessEnded instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/platform.h"

namespace vorn::memory_platform {

struct ProcessEnded {
    std::uint32_t status;
};

enum class Call { open_input, create_output, read, write, close };

struct CallRecord {
    Call call;
    std::uint32_t transferred;  // bytes, for reads and writes
};

enum class Fault {
    fail,           // open, create or read give the error code; a write writes nothing;
                    // a close reports a failure
    write_one_byte  // a write takes only its first byte
};

// Forgets all files, handles, faults, calls and standard output.
void reset();

void put_file(const std::string& name, const std::string& bytes);
std::optional<std::string> file(const std::string& name);

// The most bytes one read gives, at least 1.
void set_read_chunk(std::uint32_t bytes);

// Every file created from now on reports itself a character device.
void set_character_device(bool is_device);

// Files read from now on act as a pipe that so far holds only their first
// `written` bytes: no read gives a byte past them. Once all are read, a read
// would wait for more, unless the writer has closed the pipe, when it gives
// the end of the input. A read that would wait, and one after the end, is a
// read past the input: it is counted, and gives the end.
void set_pipe_input(std::size_t written, bool writer_closed);
std::size_t reads_past_input();

// Makes the call with this number (counted from 1 in calls()) misbehave.
void inject(std::size_t call_number, Fault fault, platform::ErrorCode code = 0);

const std::vector<CallRecord>& calls();
std::string standard_output();

}  // namespace vorn::memory_platform
