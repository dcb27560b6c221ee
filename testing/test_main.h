// Runs the tests as RUN_ALL_TESTS does, and fails where none ran: a filter
// that matches nothing, or a fault that breaks GoogleTest itself (a broken
// memcpy linked into it, say) and so leaves it nothing to run, must not pass
// as a clean run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

namespace vorn::testing {

inline int run_all_tests() {
    const int status = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests)) {
        return status;
    }
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fputs("no test ran, which fails the run\n", stderr);
        return 1;
    }
    return status;
}

}  // namespace vorn::testing
