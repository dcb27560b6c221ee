# Cross-compiles for Linux on another processor with one of Debian's cross
# compilers, and runs what it builds under qemu's user-mode emulator, so that
# CTest runs every test there. A toolchain file of the project's own sets
# VORN_CROSS_TRIPLE (the compiler's prefix), CMAKE_SYSTEM_PROCESSOR and
# VORN_QEMU, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VORN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VORN_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VORN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The program is static; the test programs find the target's libraries here.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORN_QEMU} -L /usr/${VORN_CROSS_TRIPLE})
