// The code locations the stop report names: one per check of the run, and one
// for the program entry that calls the run. They are fixed, so that a report
// reads the same on every run and tells which file statement failed.
#pragma once

#include <stdint.h>

namespace vorn::check_location {

inline constexpr uint32_t caller_of_run = 0x00401000;
inline constexpr uint32_t open_input = 0x00401010;
inline constexpr uint32_t read_bounds = 0x00401020;
inline constexpr uint32_t close_input = 0x00401030;
inline constexpr uint32_t create_output = 0x00401040;
// Line k of the output, k = 1 to 7, is checked at first_line + k - 1.
inline constexpr uint32_t first_line = 0x00401051;
inline constexpr uint32_t close_output = 0x00401060;

}  // namespace vorn::check_location
