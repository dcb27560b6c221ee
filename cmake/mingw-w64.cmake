# Cross-compiles for Windows with one of Debian's MinGW-w64 compilers. A
# toolchain file of the project's own sets VORN_MINGW_TRIPLE (the compiler's
# prefix), CMAKE_SYSTEM_PROCESSOR and the loader Wine starts its programs
# with (CMAKE_CROSSCOMPILING_EMULATOR), then includes this one.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VORN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The C runtime's support library, for what GCC itself may call (a stack
# probe, a 64-bit division); MinGW-w64 brings kernel32's import library.
set(VORN_WINDOWS_RUNTIME_LIBRARIES gcc)

# The C and C++ runtimes, for the tests' programs.
set(VORN_WINDOWS_CXX_RUNTIME ON)
