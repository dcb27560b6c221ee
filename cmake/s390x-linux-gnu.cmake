# Linux on big-endian IBM Z, with Debian's s390x-linux-gnu cross compiler,
# run under qemu-s390x-static.
set(VORN_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VORN_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
