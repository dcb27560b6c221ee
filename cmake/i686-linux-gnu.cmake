# Linux on 32-bit x86, with Debian's i686-linux-gnu cross compiler, run under qemu-i386-static.
set(VORN_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VORN_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
