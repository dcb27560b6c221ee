# The Windows program's image. No C runtime at all: the program's own entry,
# kernel32 for the system, and libgcc for what the compiler itself may call (a
# stack probe, a 64-bit division). The link time is left out of the image, so
# that the same sources give the same program.
#
# The header is what Windows and a reviewer of executables look for: built for
# Windows Vista and later (subsystem and OS version 6.0, the first whose
# behaviour the manifest's execution level sets), compatible with data
# execution prevention, relocatable with its relocation table, terminal-server
# aware, with no structured exception handler (the program installs none) and
# large-address aware (it keeps no address in a signed integer: a FileHandle
# holds a kernel handle, never compared or added to). Its resources hold the
# manifest and the version information. The program never unwinds, but a
# debugger or a crash dump walks its stack: a PE32+ image carries the tables
# its ABI asks of every function that is not a leaf (.pdata and .xdata),
# which Windows walks by; x86 Windows has no such tables, and walks a PE32
# image by its frame pointers, which it therefore keeps (docs/programs.md).
#
# The target's facts, read from its compiler, for the link here, the packaging
# and the checks of the image: its processor, a PE32 or a PE32+ image by the
# pointer size
# (its optional header's magic, where its entry lies, and the packages'
# system name), and the entry's symbol as the target decorates C names. A
# Linux build that checks this
# build's program reads them from windows_target.cmake in this build's folder.
# The processor, as the COFF header and a manifest's assemblyIdentity name
# it, the packages' system name, the first Windows for it (Vista, 6.0, for x86
# and x86-64, Windows 10 for ARM64, the first Windows on ARM64), and the copy
# and fill the compiler may call: x86's string instructions, or plain C++.
# This is the one place that tells the processors apart.
set(VORN_WINDOWS_MAJOR_VERSION 6)
set(memory_source memory_win32.cpp)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(VORN_WINDOWS_MACHINE 14c)
    set(VORN_WINDOWS_PROCESSOR x86)
    set(VORN_WINDOWS_PACKAGE_SYSTEM win32)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(VORN_WINDOWS_MACHINE 8664)
    set(VORN_WINDOWS_PROCESSOR amd64)
    set(VORN_WINDOWS_PACKAGE_SYSTEM win64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|ARM64)$")
    set(VORN_WINDOWS_MACHINE aa64)
    set(VORN_WINDOWS_PROCESSOR arm64)
    set(VORN_WINDOWS_PACKAGE_SYSTEM win-arm64)
    set(VORN_WINDOWS_MAJOR_VERSION 10)
    set(memory_source memory_portable.cpp)
else()
    message(FATAL_ERROR "no Windows image is known for the processor ${CMAKE_SYSTEM_PROCESSOR}")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(VORN_WINDOWS_PE_MAGIC 010b)
    set(VORN_WINDOWS_ENTRY 00401000)
    # Only a PE32 image says these: a PE32+ one has table-based exception
    # handling and the whole address space.
    set(image_options -Wl,--no-seh -Wl,--large-address-aware)
    set(unwind_options -fno-asynchronous-unwind-tables -fno-unwind-tables
        -fno-omit-frame-pointer)
else()
    set(VORN_WINDOWS_PE_MAGIC 020b)
    set(VORN_WINDOWS_ENTRY 140001000)
    set(image_options "")
    set(unwind_options -fasynchronous-unwind-tables)
endif()
# The compiler's target, where the toolchain names one (Clang's), decides the
# decoration, not the machine the compiler runs on.
set(target_option "")
if(CMAKE_CXX_COMPILER_TARGET)
    set(target_option --target=${CMAKE_CXX_COMPILER_TARGET})
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target_option} -dM -E -x c++ /dev/null
    OUTPUT_VARIABLE predefined COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "#define __USER_LABEL_PREFIX__ ([_]*)" prefix "${predefined}")
set(VORN_WINDOWS_SYMBOL_PREFIX "${CMAKE_MATCH_1}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_target.cmake.in
    ${PROJECT_BINARY_DIR}/windows_target.cmake @ONLY)

set(VORN_WINDOWS_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," VORN_WINDOWS_VERSION_COMMAS "${VORN_WINDOWS_VERSION}")
set(VORN_MANIFEST ${PROJECT_BINARY_DIR}/vorn.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/report/vorn.exe.manifest ${VORN_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/report/resources_win32.rc.in
    ${PROJECT_BINARY_DIR}/resources_win32.rc @ONLY)
target_sources(vorn PRIVATE ${PROJECT_SOURCE_DIR}/src/report/${memory_source}
    ${PROJECT_BINARY_DIR}/resources_win32.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/resources_win32.rc APPEND PROPERTY OBJECT_DEPENDS
    ${VORN_MANIFEST})

target_compile_options(vorn PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${unwind_options}>)
target_link_options(vorn PRIVATE -Wl,--no-insert-timestamp
    -Wl,--major-subsystem-version=${VORN_WINDOWS_MAJOR_VERSION} -Wl,--minor-subsystem-version=0
    -Wl,--major-os-version=${VORN_WINDOWS_MAJOR_VERSION} -Wl,--minor-os-version=0
    -Wl,--nxcompat -Wl,--dynamicbase -Wl,--tsaware ${image_options})
# kernel32's import library: the toolchain's, or, where it brings none, one
# made from the calls the program and its Windows test helper make.
if(VORN_WINDOWS_DLLTOOL)
    set(VORN_WINDOWS_KERNEL32 ${PROJECT_BINARY_DIR}/libkernel32.a)
    add_custom_command(OUTPUT ${VORN_WINDOWS_KERNEL32}
        COMMAND ${VORN_WINDOWS_DLLTOOL} -m arm64 -d ${PROJECT_SOURCE_DIR}/src/report/kernel32.def
            -l ${VORN_WINDOWS_KERNEL32}
        DEPENDS ${PROJECT_SOURCE_DIR}/src/report/kernel32.def)
    add_custom_target(vorn_kernel32 DEPENDS ${VORN_WINDOWS_KERNEL32})
else()
    set(VORN_WINDOWS_KERNEL32 kernel32)
endif()
# A Windows program with no C runtime, entered at the C function ENTRY: the
# program, and the test helper that holds a file open.
function(vorn_windows_without_runtime target entry)
    target_link_options(${target} PRIVATE -nostdlib
        -Wl,--entry=${VORN_WINDOWS_SYMBOL_PREFIX}${entry})
    target_link_libraries(${target} PRIVATE ${VORN_WINDOWS_KERNEL32}
        ${VORN_WINDOWS_RUNTIME_LIBRARIES})
    if(TARGET vorn_kernel32)
        add_dependencies(${target} vorn_kernel32)
    endif()
endfunction()
vorn_windows_without_runtime(vorn vorn_entry)
# An optimised program is stripped as it is linked, so that the program built
# and the program packed are the same bytes: a strip afterwards would write
# the time of the strip into the header.
target_link_options(vorn PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
