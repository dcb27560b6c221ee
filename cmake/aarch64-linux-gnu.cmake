# Linux on 64-bit ARM, with Debian's aarch64-linux-gnu cross compiler, run under qemu-aarch64-static.
set(VORN_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORN_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
