// The program's one text file, and the record of its failures.
//
// A failing operation records an error code in io_status; while a code is
// pending every further operation does nothing (a read gives 0), so the first
// failure of a statement is the one reported. A failed read is the one
// exception: it ends the input there, and a number that then finds the input
// at its end is missing, whose code replaces the read's. check_io, called after every
// file statement, turns a pending code into the stop report and exit status.
#pragma once

#include <stdint.h>

namespace vorn {

// The codes recorded beside the operating system's own error numbers.
inline constexpr uint16_t error_short_write = 101;
inline constexpr uint16_t error_malformed_number = 106;

// The pending error code, 0 when none.
extern uint16_t io_status;

// Binds the text file afresh to `name` and opens that existing file for reading.
void open_input(const char* name);

// Binds the text file afresh to `name` and creates that file for writing.
void create_output(const char* name);

// Reads the next number: separators (TAB, LF, CR, SPACE) are skipped across
// lines, then up to 255 bytes up to the next separator form its text, an
// optional sign, an optional base prefix ($ hex, % binary, & octal) and digits.
// Malformed or empty text records error_malformed_number and gives 0.
int32_t read_integer();

// Consumes the rest of the current line, ended by its first LF or CR or the
// end of the input; nothing after that is read.
void skip_line();

// Appends the decimal text of the value and CR LF to the output.
void write_integer_line(int32_t value);

// Closes the file; output still buffered is written out first.
void close_file();

// Stops the program if a code is pending; `location` names the check.
void check_io(uint32_t location);

}  // namespace vorn
