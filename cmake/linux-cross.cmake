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

# Every program is linked statically, the tests included, so the emulator
# needs none of the target's libraries: qemu-i386 7.2 hangs a dynamically
# linked i686 program in its first pthread_create.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# A cross build exists to be tested under its emulator: without one, say so.
find_program(VORN_QEMU_PROGRAM ${VORN_QEMU})
if(NOT VORN_QEMU_PROGRAM)
    message(FATAL_ERROR "${VORN_QEMU} is missing: Debian's qemu-user-static has it "
        "(scripts/install-packages.sh installs it)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORN_QEMU})
