/*
 * Makes one range report run and returns status 0 afterwards.
 */
#include "report/range_report.h"

int main() {
    vorn::run_range_report();
    return 0;
}
