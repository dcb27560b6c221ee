# Fails if PROGRAM holds a symbol that it must not, by the CHECK asked for:
#   startup      start-up work of its own, iostreams, locales or static
#                constructors, which would run before the first file is opened;
#   cxx_library  any part of the C++ library: the program is built with no C++
#                header, exceptions or type information, so that it links
#                against a C library alone (musl on Linux), and a use of the
#                library must not creep back.
# NM is the target's nm, which reads the target's objects.
if(CHECK STREQUAL "startup")
    set(patterns "std::ios_base::Init" "std::locale::" "_GLOBAL__sub_I")
elseif(CHECK STREQUAL "cxx_library")
    set(patterns "std::" "__gxx_personality" "__cxa_throw" "__cxa_guard" "__cxa_pure_virtual"
                 "operator new" "operator delete" "typeinfo for")
else()
    message(FATAL_ERROR "CHECK must be startup or cxx_library, not '${CHECK}'")
endif()
if(NOT NM)
    set(NM nm)
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
foreach(pattern IN LISTS patterns)
    string(FIND "${symbols}" "${pattern}" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${PROGRAM} contains ${pattern}")
    endif()
endforeach()
