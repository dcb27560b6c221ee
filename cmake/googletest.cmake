# GoogleTest for the tests: the installed one for a native build, and for a
# cross build one built for the target from the sources Debian ships.
if(CMAKE_CROSSCOMPILING)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# GoogleTest's main for the project's tests, which fails a run where no test
# ran (testing/test_main.h).
add_library(vorn_test_main STATIC ${PROJECT_SOURCE_DIR}/testing/test_main.cpp)
target_include_directories(vorn_test_main PUBLIC ${PROJECT_SOURCE_DIR}/testing)
target_link_libraries(vorn_test_main PUBLIC GTest::gtest PRIVATE vorn_warnings)
