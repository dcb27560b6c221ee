# Cross-compiles for 64-bit Windows (x86-64, PE32+) with Debian's MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Windows programs start here under Wine, through its 64-bit loader: Debian's
# wine would start them through the 32-bit one and start.exe, at twice the cost.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# The C runtime's support library, for what GCC itself may call (a stack
# probe, a 64-bit division); MinGW-w64 brings kernel32's import library.
set(VORN_WINDOWS_RUNTIME_LIBRARIES gcc)
