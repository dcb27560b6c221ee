# Packages made with CPack: a .deb and a .tar.gz on Linux, a .zip holding
# vorn.exe and the README from the 32-bit Windows build. `cpack` in a build
# folder makes them there.
set(VORN_PACKAGE_MAINTAINER "vorn developers <vorn@localhost>"
    CACHE STRING "The maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VENDOR vorn)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_GENERATOR DEB TGZ)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "vorn reads two integers A and B from vorn.in and writes to vorn.out how many\n\
integers in [A, B] contain in decimal the digit 3, the digit 9, the digit 0,\n\
both 3 and 9, both 0 and 3, both 0 and 9, and all three, without\n\
enumerating the range. A batch program for graders and scripts.")
    # A statically linked program needs no other package; a dynamically linked
    # one needs the libraries dpkg-shlibdeps finds.
    if(VORN_PROGRAM_IS_STATIC)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    else()
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    endif()
endif()

include(CPack)
