# 64-bit Windows (x86-64, PE32+) with Debian's MinGW-w64, run under Wine's
# 64-bit loader: Debian's wine would start the program through its 32-bit
# one and start.exe, at about twice the cost.
set(VORN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
