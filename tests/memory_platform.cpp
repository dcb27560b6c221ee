/*
 * Stands in for the operating system by keeping named byte strings in a map and a table of open
 * files that refer to them by name. Tests fill the map first, the platform functions then read and
 * change it, and tests look at the result afterwards. All of this is global state, so a test calls
 * reset before it sets anything up.
 */
#include "memory_platform.h"

#include <algorithm>
#include <map>
#include <vector>

#include "report/platform.h"

namespace vorn::memory_platform {

namespace {

struct OpenFile {
    std::string name;
    std::size_t read_position = 0;
};

std::map<std::string, std::string> files;
std::vector<OpenFile> open_files;  // A handle is an index here.
std::uint32_t read_chunk = 256;
std::string output;

// A handle that was not given out since the last reset throws std::out_of_range. The reference is
// good only until the next open, which may move the table.
OpenFile& opened(platform::FileHandle file) {
    return open_files.at(static_cast<std::size_t>(file));
}

platform::FileHandle open_file(const std::string& name) {
    open_files.push_back({name});
    return static_cast<platform::FileHandle>(open_files.size() - 1);
}

}  // namespace

void reset() {
    files.clear();
    open_files.clear();
    read_chunk = 256;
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
    // A chunk of 0 would make every read look like the end of the file.
    read_chunk = std::max<std::uint32_t>(bytes, 1);
}

std::string standard_output() {
    return output;
}

}  // namespace vorn::memory_platform

namespace vorn::platform {

using namespace vorn::memory_platform;

ErrorCode open_input(const char* name, FileHandle& file) {
    if (files.count(name) == 0) {
        return 2;
    }
    file = open_file(name);
    return 0;
}

ErrorCode create_output(const char* name, FileHandle& file) {
    // Indexing makes a missing file and clear empties an existing one, so both start at zero
    // bytes.
    files[name].clear();
    file = open_file(name);
    return 0;
}

ErrorCode read_some(FileHandle file, unsigned char* buffer, std::uint32_t capacity,
                    std::uint32_t& transferred) {
    OpenFile& reader = opened(file);
    const std::string& bytes = files.at(reader.name);
    // With 7 bytes and a chunk of 3, reads give 3, 3, 1 and then 0, which marks the end.
    const std::size_t count =
        std::min<std::size_t>({capacity, read_chunk, bytes.size() - reader.read_position});
    std::copy_n(bytes.data() + reader.read_position, count, buffer);
    reader.read_position += count;
    transferred = static_cast<std::uint32_t>(count);
    return 0;
}

std::uint32_t write_some(FileHandle file, const unsigned char* data, std::uint32_t size) {
    files.at(opened(file).name).append(reinterpret_cast<const char*>(data), size);
    return size;
}

void close_file(FileHandle file) {
    // The entry itself stays, since erasing it would shift the index that later handles rely on.
    opened(file).name.clear();
}

bool is_character_device(FileHandle) {
    return false;
}

void write_standard_output(const char* text, std::uint32_t size) {
    output.append(text, size);
}

[[noreturn]] void end_process(std::uint32_t status) {
    throw ProcessEnded{status};
}

}  // namespace vorn::platform
