#include "report/text_file.h"

#include <string.h>

#include "report/decimal_text.h"
#include "report/number_text.h"
#include "report/platform.h"
#include "report/stop_report.h"

namespace vorn {

uint16_t io_status = 0;

namespace {

constexpr uint32_t buffer_size = 256;
constexpr uint32_t longest_number_text = 255;

enum class FileMode { closed, input, output };

// One value serves the whole run: bound to the input, closed, then bound
// afresh to the output.
struct TextFile {
    platform::FileHandle handle;
    FileMode mode;
    bool writes_each_line;
    bool input_ended;
    // The input ended because a read failed, whose code is pending.
    bool read_failed;
    // Input: buffer[position, held) is still unread. Output: buffer[0, held).
    uint32_t position;
    uint32_t held;
    unsigned char buffer[buffer_size];
};

TextFile text_file;

void bind_afresh() {
    text_file.mode = FileMode::closed;
    text_file.writes_each_line = false;
    text_file.input_ended = false;
    text_file.read_failed = false;
    text_file.position = 0;
    text_file.held = 0;
}

// A failed read ends the input where it failed: what was read until then is
// read on as a whole file would be, and its code stands unless that file's
// own end makes a number missing.
void refill() {
    text_file.position = 0;
    text_file.held = 0;
    if (text_file.input_ended) {
        return;
    }
    uint32_t transferred = 0;
    const platform::ErrorCode code =
        platform::read_some(text_file.handle, text_file.buffer, buffer_size, transferred);
    if (code != 0) {
        io_status = code;
        text_file.input_ended = true;
        text_file.read_failed = true;
        return;
    }
    text_file.held = transferred;
    text_file.input_ended = transferred == 0;
}

// Gives the next unread byte without consuming it; false at the end of the input.
bool peek_byte(unsigned char& byte) {
    if (text_file.position == text_file.held) {
        refill();
        if (text_file.held == 0) {
            return false;
        }
    }
    byte = text_file.buffer[text_file.position];
    return true;
}

bool is_separator(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

// A shortfall, whatever its cause, records error_short_write; the buffer
// counts as empty afterwards either way.
void write_out() {
    uint32_t written = 0;
    while (written < text_file.held) {
        const uint32_t transferred = platform::write_some(
            text_file.handle, text_file.buffer + written, text_file.held - written);
        if (transferred == 0) {
            break;
        }
        written += transferred;
    }
    if (written < text_file.held) {
        io_status = error_short_write;
    }
    text_file.held = 0;
}

void append(const char* bytes, uint32_t size) {
    while (size > buffer_size - text_file.held) {
        const uint32_t space = buffer_size - text_file.held;
        memcpy(text_file.buffer + text_file.held, bytes, space);
        text_file.held = buffer_size;
        write_out();
        bytes += space;
        size -= space;
    }
    memcpy(text_file.buffer + text_file.held, bytes, size);
    text_file.held += size;
}

void open_text_file(const char* name, FileMode mode) {
    bind_afresh();
    if (io_status != 0) {
        return;
    }
    const platform::ErrorCode code =
        mode == FileMode::input
            ? platform::open_input(name, text_file.handle)
            : platform::create_output(name, text_file.handle, text_file.writes_each_line);
    if (code != 0) {
        io_status = code;
        return;
    }
    text_file.mode = mode;
}

}  // namespace

void open_input(const char* name) {
    open_text_file(name, FileMode::input);
}

void create_output(const char* name) {
    open_text_file(name, FileMode::output);
}

int32_t read_integer() {
    // After a failed read the second number still meets the input's end.
    if (io_status != 0 && !text_file.read_failed) {
        return 0;
    }
    if (text_file.position == text_file.held) {
        refill();
    }
    // Nothing at all left to read: the text is empty. This code replaces the
    // code of a failed read.
    if (text_file.held == 0) {
        io_status = error_malformed_number;
        return 0;
    }
    unsigned char byte = 0;
    do {
        if (!peek_byte(byte)) {
            return 0;  // The input ended among separators.
        }
        if (is_separator(byte)) {
            ++text_file.position;
        }
    } while (is_separator(byte));

    unsigned char text[longest_number_text];
    uint32_t length = 0;
    while (length < longest_number_text && peek_byte(byte) && !is_separator(byte)) {
        text[length++] = byte;
        ++text_file.position;
    }
    int32_t value = 0;
    if (!parse_integer(text, length, value)) {
        io_status = error_malformed_number;
        return 0;
    }
    return value;
}

void skip_line() {
    if (io_status != 0) {
        return;
    }
    // The line ends at its first LF or CR. Nothing after it is read, so the
    // LF of a CR LF is never needed, and no read waits for one that a pipe
    // may never send.
    unsigned char byte = 0;
    while (peek_byte(byte)) {
        ++text_file.position;
        if (byte == '\n' || byte == '\r') {
            return;
        }
    }
}

void write_integer_line(int32_t value) {
    if (io_status != 0) {
        return;
    }
    char line[longest_decimal_text + 2];
    uint32_t length = format_decimal(value, line);
    line[length++] = '\r';
    line[length++] = '\n';
    append(line, length);
    if (text_file.writes_each_line) {
        write_out();
    }
}

void close_file() {
    if (io_status != 0) {
        return;
    }
    if (text_file.mode == FileMode::output) {
        write_out();
    }
    if (text_file.mode != FileMode::closed) {
        // A file system may report a deferred write's failure only here, so for
        // the output a failing close is a shortfall like any other; the input
        // has nothing left to lose.
        const bool closed_cleanly = platform::close_file(text_file.handle);
        if (!closed_cleanly && text_file.mode == FileMode::output && io_status == 0) {
            io_status = error_short_write;
        }
    }
    text_file.mode = FileMode::closed;
}

void check_io(uint32_t location) {
    if (io_status == 0) {
        return;
    }
    const uint16_t code = io_status;
    io_status = 0;
    stop_run(code, location);
}

}  // namespace vorn
