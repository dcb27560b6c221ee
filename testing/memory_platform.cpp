/*
 * Serves the platform's file calls from global state: a map of named byte strings, a list of open
 * files and settings that shape reads. Each file call first logs itself and looks up a fault under
 * its own number, and only then touches the files, so an injected failure of open, create or read
 * leaves their bytes alone. The state outlives a test, so reset() must run before each scenario.
 * Standard output and the end of the process are neither logged nor open to faults.
 */
#include "memory_platform.h"

#include <algorithm>
#include <map>

namespace vorn::memory_platform {

namespace {

struct OpenFile {
    std::string name;
    std::size_t read_position = 0;
    // Set once a read has given no bytes, so that the next such read on a closed pipe counts as
    // past the input.
    bool end_given = false;
};

struct PipeInput {
    std::size_t written;
    bool writer_closed;
};

struct InjectedFault {
    Fault fault;
    platform::ErrorCode code;
};

std::map<std::string, std::string> files;
std::vector<OpenFile> open_files;  // A handle is an index here.
std::uint32_t read_chunk = 256;
bool character_device = false;
std::optional<PipeInput> pipe_input;
std::size_t reads_past = 0;
std::map<std::size_t, InjectedFault> faults;
std::vector<CallRecord> call_log;
std::string output;

OpenFile& opened(platform::FileHandle file) {
    return open_files.at(static_cast<std::size_t>(file));
}

platform::FileHandle open_file(const std::string& name) {
    open_files.push_back({name});
    return static_cast<platform::FileHandle>(open_files.size() - 1);
}

// Logs the call and gives the fault injected into it, if any.
std::optional<InjectedFault> log_call(Call call) {
    call_log.push_back({call, 0});
    // The record is already in the log, so the log's size is this call's number: the first call
    // looks up fault 1.
    const auto found = faults.find(call_log.size());
    if (found == faults.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

void reset() {
    files.clear();
    open_files.clear();
    read_chunk = 256;
    character_device = false;
    pipe_input.reset();
    reads_past = 0;
    faults.clear();
    call_log.clear();
    output.clear();
}

void put_file(const std::string& name, const std::string& bytes) {
    files[name] = bytes;
}

std::optional<std::string> file(const std::string& name) {
    const auto found = files.find(name);
    if (found == files.end()) {
        return std::nullopt;
    }
    return found->second;
}

void set_read_chunk(std::uint32_t bytes) {
    // A read that gives no bytes means the end of the input, so a chunk of 0 would end every file
    // at once.
    read_chunk = std::max<std::uint32_t>(bytes, 1);
}

void set_character_device(bool is_device) {
    character_device = is_device;
}

void set_pipe_input(std::size_t written, bool writer_closed) {
    pipe_input = PipeInput{written, writer_closed};
}

std::size_t reads_past_input() {
    return reads_past;
}

void inject(std::size_t call_number, Fault fault, platform::ErrorCode code) {
    faults[call_number] = {fault, code};
}

// Refers to the live log: later calls lengthen it and reset() empties it.
const std::vector<CallRecord>& calls() {
    return call_log;
}

std::string standard_output() {
    return output;
}

}  // namespace vorn::memory_platform

namespace vorn::platform {

using namespace vorn::memory_platform;

ErrorCode open_input(const char* name, FileHandle& file) {
    if (const auto fault = log_call(Call::open_input)) {
        return fault->code;
    }
    if (files.count(name) == 0) {
        return 2;
    }
    file = open_file(name);
    return 0;
}

ErrorCode create_output(const char* name, FileHandle& file, bool& is_device) {
    if (const auto fault = log_call(Call::create_output)) {
        return fault->code;
    }
    // Indexing creates a missing name and clear() empties an existing one, so the writes that
    // follow start from nothing.
    files[name].clear();
    file = open_file(name);
    is_device = character_device;
    return 0;
}

ErrorCode read_some(FileHandle file, unsigned char* buffer, std::uint32_t capacity,
                    std::uint32_t& transferred) {
    transferred = 0;
    if (const auto fault = log_call(Call::read)) {
        return fault->code;
    }
    OpenFile& reader = opened(file);
    const std::string& bytes = files.at(reader.name);
    std::size_t readable = bytes.size();
    if (pipe_input) {
        readable = std::min(readable, pipe_input->written);
        // With 4 bytes written and all 4 read, an open pipe counts this read at once; a closed one
        // lets the first read give the end and counts from the second.
        if (reader.read_position == readable && (!pipe_input->writer_closed || reader.end_given)) {
            ++reads_past;
        }
    }
    // With 300 bytes, position 256, capacity 128 and chunk 256, the read gives the 44 bytes left.
    const std::size_t count =
        std::min<std::size_t>({capacity, read_chunk, readable - reader.read_position});
    reader.end_given = reader.end_given || count == 0;
    std::copy_n(bytes.data() + reader.read_position, count, buffer);
    // Whatever the reader finds past the bytes given must never be taken for input.
    std::fill(buffer + count, buffer + capacity, static_cast<unsigned char>('7'));
    reader.read_position += count;
    transferred = static_cast<std::uint32_t>(count);
    call_log.back().transferred = transferred;
    return 0;
}

std::uint32_t write_some(FileHandle file, const unsigned char* data, std::uint32_t size) {
    std::uint32_t taken = size;
    if (const auto fault = log_call(Call::write)) {
        // The injected code is not used here: a write tells its failure by the count it returns.
        taken = fault->fault == Fault::write_one_byte ? std::min<std::uint32_t>(size, 1) : 0;
    }
    files.at(opened(file).name).append(reinterpret_cast<const char*>(data), taken);
    call_log.back().transferred = taken;
    return taken;
}

bool close_file(FileHandle file) {
    const auto fault = log_call(Call::close);
    // The entry itself stays, since erasing it would shift the indexes that later handles hold.
    opened(file).name.clear();
    return !fault.has_value();
}

void write_standard_output(const char* text, std::uint32_t size) {
    output.append(text, size);
}

[[noreturn]] void end_process(std::uint32_t status) {
    throw ProcessEnded{status};
}

}  // namespace vorn::platform
