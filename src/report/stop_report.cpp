/*
 * Builds each line of the stop report in a stack buffer, without touching the text file or its
 * pending code. Standard output reports nothing back, so the process ends with the code even if
 * the report is lost.
 */
#include "report/stop_report.h"

#include <string.h>

#include "report/check_locations.h"
#include "report/decimal_text.h"
#include "report/platform.h"

namespace vorn {

namespace {

// Writes 8 upper-case hexadecimal digits.
void format_hex8(uint32_t value, char* text) {
    constexpr char hex_digits[] = "0123456789ABCDEF";
    // Fills from the right because the lowest four bits come off first; leading zeros stay, so
    // 0x401020 gives "00401020".
    for (int i = 7; i >= 0; --i) {
        text[i] = hex_digits[value & 0xFu];
        value >>= 4;
    }
}

// Writes "  0x", the address in 8 hexadecimal digits and CR LF, in one write.
void write_address_line(uint32_t address) {
    char line[] = "  0x00000000\r\n";
    format_hex8(address, line + 4);
    platform::write_standard_output(line, sizeof line - 1);
}

}  // namespace

[[noreturn]] void stop_run(uint16_t code, uint32_t location) {
    constexpr char opening[] = "Runtime error ";
    constexpr char at[] = " at 0x";
    // The longest line takes 14 + 5 + 6 + 8 + 2 = 35 bytes, a uint16_t having at most five digits.
    char line[48];
    uint32_t length = sizeof opening - 1;
    memcpy(line, opening, length);
    length += format_decimal(code, line + length);
    memcpy(line + length, at, sizeof at - 1);
    length += sizeof at - 1;
    format_hex8(location, line + length);
    length += 8;
    line[length++] = '\r';
    line[length++] = '\n';
    platform::write_standard_output(line, length);

    write_address_line(location);
    write_address_line(check_location::caller_of_run);
    platform::write_standard_output("\r\n", 2);
    platform::end_process(code);
}

}  // namespace vorn
