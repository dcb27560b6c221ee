# Cross-compiles for 32-bit Windows (i386, PE32) with Debian's MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Windows programs start here under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The C runtime's support library, for what GCC itself may call (a stack
# probe, a 64-bit division); MinGW-w64 brings kernel32's import library.
set(VORN_WINDOWS_RUNTIME_LIBRARIES gcc)
