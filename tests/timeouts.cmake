# Every test's timeout, in seconds: a few times the longest it was measured
# to take on two CPUs with its step's tests and other steps running beside
# it: a hang in the quick loop fails its test within a minute, and no test
# holds its step for CTest's default of 1500 s. A slow build
# (VORN_SLOW_TESTS) runs the same test many times slower. A builder slower
# than those measured (a packager's emulated one) multiplies every timeout
# by VORN_TIMEOUT_FACTOR; CTest's own --timeout gives way to a test's own.
set(VORN_TIMEOUT_FACTOR 1 CACHE STRING
    "A whole number that multiplies every test's timeout, for a slower builder")
if(NOT VORN_TIMEOUT_FACTOR MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "VORN_TIMEOUT_FACTOR is ${VORN_TIMEOUT_FACTOR}: it must be a whole number, 1 or more")
endif()

# Each GoogleTest case of the unit test programs, a test of its own, in any
# build: the longest takes about 5 s under qemu or the sanitizers.
math(EXPR VORN_UNIT_TEST_TIMEOUT "60 * ${VORN_TIMEOUT_FACTOR}")

# Every other test: a regular expression its name matches, its timeout in an
# optimised native build and in a slow one. The first row a name matches
# holds; a test that matches none, or one registered where its row says "-",
# stops the configure.
set(vorn_test_timeouts
    "^tests\\.none_ran_fails$          60    60"
    "^program\\.                       60    60"
    "^sweep\\.[a-z]+\\.quick\\.        60     -"
    "^sweep\\.                        600    60"
    "^run\\.(posix|elsewhere)$         60   180"
    "^wine\\.                         120     -"
    "^(win32|win64)\\.image$           60     -"
    "^run\\.(win32|win64)$            120     -"
    "^(platform|memory)\\.            60     -"
    "^(win32|win64)\\.build_types$    300     -"
    "^win-arm64\\.image$               60     -"
    "^run\\.win-arm64$                600     -"
    "^win-arm64\\.differential$       600     -"
    "^man\\.lint$                      60    60"
    "^package\\.version$               60    60"
    "^package\\.(deb|rpm)$            120   120"
    "^package\\.zip                   120     -"
    "^package\\.(folders|settings|signed)$ 300   -"
    "^package\\.reproducible$         300     -"
    "^timeouts\\.factor$              300     -")

# Gives every test of this folder the timeout of the first row it matches,
# times VORN_TIMEOUT_FACTOR.
function(vorn_set_test_timeouts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        set(timeout "")
        foreach(row IN LISTS vorn_test_timeouts)
            string(REGEX REPLACE " +" ";" row "${row}")
            list(GET row 0 pattern)
            if(test MATCHES "${pattern}")
                if(VORN_SLOW_TESTS)
                    list(GET row 2 timeout)
                else()
                    list(GET row 1 timeout)
                endif()
                break()
            endif()
        endforeach()
        if(NOT timeout MATCHES "^[0-9]+$")
            message(FATAL_ERROR "the test ${test} has no timeout for this build in "
                "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
        endif()
        math(EXPR timeout "${timeout} * ${VORN_TIMEOUT_FACTOR}")
        set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endforeach()
endfunction()
