# Fails if PROGRAM carries start-up work of its own: iostreams, locales or
# static constructors, which would run before the first file is opened.
execute_process(COMMAND nm -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
foreach(pattern "std::ios_base::Init" "std::locale::" "_GLOBAL__sub_I")
    string(FIND "${symbols}" "${pattern}" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${PROGRAM} contains ${pattern}")
    endif()
endforeach()
