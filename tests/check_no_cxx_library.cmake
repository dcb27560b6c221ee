# Fails if PROGRAM holds any part of the C++ library: the program is built with
# no C++ header, exceptions or type information, so that it links against a C
# library alone (musl on Linux), and a use of the library must not creep back.
if(NOT NM)
    set(NM nm)
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
foreach(pattern "std::" "__gxx_personality" "__cxa_throw" "__cxa_guard" "__cxa_pure_virtual"
                "operator new" "operator delete" "typeinfo for")
    string(FIND "${symbols}" "${pattern}" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${PROGRAM} contains ${pattern}")
    endif()
endforeach()
