// The whole run: read A and B from "vorn.in", count, write "vorn.out".
#pragma once

namespace vorn {

// Returns after a successful run; any file failure stops the process instead.
void run_range_report();

}  // namespace vorn
