# Run by CPack on each package it has made: the members of a .deb, written
# by CPack as files that took the umask, are put back into it with mode 0644,
# in the same order, by ar in deterministic mode (which also gives each member
# owner 0 and time 0).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(members "${package}.members")
    file(REMOVE_RECURSE "${members}")
    file(MAKE_DIRECTORY "${members}")
    execute_process(COMMAND "${CPACK_VORN_AR}" t "${package}"
        OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" names "${names}")
    execute_process(COMMAND "${CPACK_VORN_AR}" x "${package}"
        WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${package}")
    execute_process(COMMAND "${CPACK_VORN_AR}" rcD "${package}" ${names}
        WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${members}")
endforeach()
