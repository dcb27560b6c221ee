# On Linux the program is linked statically against musl, a C library made for
# small static programs: a run then costs little more than the system calls it
# makes, where glibc's static start-up alone takes some 40,000 instructions.
# GCC compiles and links it through the specs file of musl-gcc (Debian's
# musl-tools), with musl's headers and the C driver, since the program needs no
# C++ library. Where musl is missing, or the build cannot take it (another
# compiler, a cross target without musl, sanitizers or coverage), the program
# stays linked statically against glibc, and configuring says so.
option(VORN_MUSL "Link the Linux program statically against musl where musl-gcc is installed" ON)

set(VORN_LINKS_MUSL OFF)
if(VORN_MUSL AND VORN_PROGRAM_IS_STATIC AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Debian keeps musl for x86_64-linux-gnu under /usr/lib/x86_64-linux-musl.
    string(REGEX REPLACE "-gnu[a-z0-9]*$" "-musl" musl_triple "${CMAKE_LIBRARY_ARCHITECTURE}")
    find_file(VORN_MUSL_SPECS musl-gcc.specs
        PATHS /usr/lib/${musl_triple} /usr/local/musl/lib /usr/lib/musl/lib NO_DEFAULT_PATH)
    if(VORN_MUSL_SPECS)
        include(CheckCXXSourceCompiles)
        # The flags reach the compiler and the linker alike.
        set(CMAKE_REQUIRED_FLAGS "-specs=${VORN_MUSL_SPECS} -nostdinc++ -fno-exceptions -fno-rtti")
        set(CMAKE_REQUIRED_LINK_OPTIONS -static)
        check_cxx_source_compiles("#include <unistd.h>\nint main() { return getpid() < 0; }"
            VORN_MUSL_LINKS)
        unset(CMAKE_REQUIRED_FLAGS)
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        set(VORN_LINKS_MUSL ${VORN_MUSL_LINKS})
    endif()
endif()

if(VORN_LINKS_MUSL)
    target_compile_options(vorn PRIVATE -specs=${VORN_MUSL_SPECS})
    target_link_options(vorn PRIVATE -specs=${VORN_MUSL_SPECS})
    set_target_properties(vorn PROPERTIES LINKER_LANGUAGE C)
    message(STATUS "vorn is linked statically against musl (${VORN_MUSL_SPECS})")
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if(NOT VORN_MUSL)
        set(why "VORN_MUSL is OFF")
    elseif(NOT VORN_PROGRAM_IS_STATIC)
        set(why "this build does not link statically")
    elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(why "musl-gcc's specs need GCC")
    elseif(NOT VORN_MUSL_SPECS AND CMAKE_CROSSCOMPILING)
        set(why "the target ${musl_triple} has no musl here")
    elseif(NOT VORN_MUSL_SPECS)
        set(why "no musl-gcc.specs for ${musl_triple}: install musl-tools")
    else()
        set(why "${VORN_MUSL_SPECS} does not link a test program")
    endif()
    if(VORN_PROGRAM_IS_STATIC)
        message(STATUS "vorn is linked statically against glibc: ${why}")
    else()
        message(STATUS "vorn is linked dynamically: ${why}")
    endif()
endif()
