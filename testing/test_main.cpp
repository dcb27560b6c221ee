// The main of every GoogleTest program of the project's but the end-to-end
// runner, which has its own: GoogleTest's, failing where no test ran.
#include "test_main.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return vorn::testing::run_all_tests();
}
