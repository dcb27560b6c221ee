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
# manifest and the version information. The program never unwinds, so its
# code carries no unwind tables.
set(VORN_WINDOWS_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," VORN_WINDOWS_VERSION_COMMAS "${VORN_WINDOWS_VERSION}")
set(VORN_MANIFEST ${PROJECT_BINARY_DIR}/vorn.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/report/vorn.exe.manifest ${VORN_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/report/resources_win32.rc.in
    ${PROJECT_BINARY_DIR}/resources_win32.rc @ONLY)
target_sources(vorn PRIVATE ${PROJECT_BINARY_DIR}/resources_win32.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/resources_win32.rc APPEND PROPERTY OBJECT_DEPENDS
    ${VORN_MANIFEST})

target_compile_options(vorn PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-asynchronous-unwind-tables -fno-unwind-tables>)
target_link_options(vorn PRIVATE -nostdlib -Wl,--entry=_vorn_entry -Wl,--no-insert-timestamp
    -Wl,--major-subsystem-version=6 -Wl,--minor-subsystem-version=0
    -Wl,--major-os-version=6 -Wl,--minor-os-version=0
    -Wl,--nxcompat -Wl,--dynamicbase -Wl,--tsaware -Wl,--no-seh -Wl,--large-address-aware)
target_link_libraries(vorn PRIVATE kernel32 gcc)
# An optimised program is stripped as it is linked, so that the program built
# and the program packed are the same bytes: a strip afterwards would write
# the time of the strip into the header.
target_link_options(vorn PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
