# Cross-compiles for 64-bit ARM Windows (ARM64, PE32+) with Clang and lld.
# Debian has no MinGW-w64 for ARM64, but the program needs no C runtime: the
# headers are MinGW-w64's own, which serve every processor, and the one import
# library the program links, kernel32's, is made from the calls it makes
# (src/report/kernel32.def) by llvm-dlltool.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(target aarch64-w64-windows-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${target})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${target})
set(CMAKE_RC_COMPILER llvm-windres-14)
set(CMAKE_RC_FLAGS_INIT "--target=${target}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(windows_headers /usr/share/mingw-w64/include)
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${windows_headers})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${windows_headers})
set(CMAKE_RC_STANDARD_INCLUDE_DIRECTORIES ${windows_headers})
# No C runtime and no system import library for this target here, so none
# of the libraries CMake links every Windows program with.
set(VORN_WINDOWS_DLLTOOL llvm-dlltool)
set(VORN_WINDOWS_RUNTIME_LIBRARIES "")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "The libraries every C program links")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "The libraries every C++ program links")

# ARM64 Windows programs start under Wine for ARM64, which runs in a root of
# its own (scripts/arm64-wine-root.sh) that tests/windows/arm64-wine.sh
# enters. Without a C runtime no test program links, so CMake's own checks
# of the compilers make libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/arm64-wine.sh)
# A test starts through it only where the root is at hand, and skips otherwise.
set(VORN_WINDOWS_LOADER_AVAILABLE ${CMAKE_CROSSCOMPILING_EMULATOR};--available)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# No C or C++ runtime for this target here: of the Windows tests' programs,
# only the helper that needs none is built.
set(VORN_WINDOWS_CXX_RUNTIME OFF)
