# Everything that ships: what a plain install holds, and the packages CPack
# makes of it in a build folder (`cpack` there): a .deb, an .rpm and a
# .tar.gz on Linux, a .zip from each Windows build, and a source package of
# what git tracks. The templates and scripts it uses stand beside it (the
# Windows user's page in windows/), and packaging/checks/ holds the tests of
# what it makes.
include(GNUInstallDirs)

# Both settings hold placeholders until the project names its maintainer and
# its licence: set them when packaging for others.
set(VORN_PACKAGE_MAINTAINER "vorn developers <vorn@example.org>"
    CACHE STRING "The maintainer named in the Debian package")
set(VORN_PACKAGE_LICENSE "placeholder"
    CACHE STRING "The licence named in the Debian package's copyright file")
set(VORN_PACKAGE_LICENSE_TEXT "No licence has been chosen yet; this placeholder names none."
    CACHE STRING "The licence's text, or where to find it, for the copyright file")
set(VORN_PACKAGE_URL "https://vorn.example.org/"
    CACHE STRING "The project's home page, named in the .deb and the RPM")
set(VORN_PACKAGE_VENDOR "vorn" CACHE STRING "Who distributes the packages, the RPM's vendor")

# A text as a continuation of a Debian control field (the copyright file's
# License: or Comment:): each line indented by one space, an empty one as
# " .", and no line end at its end.
function(vorn_debian_continuation text result)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    # Twice, since one pass leaves every other line of a run of empty ones.
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()
# A licence's whole text, of any length, comes from a file: CMake's cache
# keeps no line end, and would cut a text of several lines short at its
# first when the build configures itself again.
set(VORN_PACKAGE_LICENSE_FILE "" CACHE FILEPATH
    "A file holding the licence's text, in place of VORN_PACKAGE_LICENSE_TEXT")
if(VORN_PACKAGE_LICENSE_FILE)
    file(READ "${VORN_PACKAGE_LICENSE_FILE}" licence_text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VORN_PACKAGE_LICENSE_FILE}")
elseif(VORN_PACKAGE_LICENSE_TEXT MATCHES "\n")
    message(FATAL_ERROR "VORN_PACKAGE_LICENSE_TEXT holds a line end, which CMake's cache cannot "
        "keep: put the text in a file and name it with VORN_PACKAGE_LICENSE_FILE")
else()
    set(licence_text "${VORN_PACKAGE_LICENSE_TEXT}")
endif()
# In the copyright file as its field requires, in the NOTICE each line
# indented under its heading.
vorn_debian_continuation("${licence_text}" VORN_COPYRIGHT_LICENSE_TEXT)
string(REGEX REPLACE "\n+$" "" VORN_NOTICE_LICENSE_TEXT " ${licence_text}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" VORN_NOTICE_LICENSE_TEXT "${VORN_NOTICE_LICENSE_TEXT}")

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VENDOR "${VORN_PACKAGE_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
# The Windows program is stripped as it is linked (cmake/windows_image.cmake).
if(NOT WIN32)
    set(CPACK_STRIP_FILES ON)
endif()
# The source package holds what git tracks and nothing else (its files are
# gathered before it is packed: packaging/cpack_environment.cmake.in), and
# unpacks into vorn-VERSION/.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME vorn-${PROJECT_VERSION})

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME ${VORN_WINDOWS_PACKAGE_SYSTEM})
else()
    # The packages carry the architecture of the program inside, by Debian's
    # name for it, and the RPM by RPM's: the compiler's target, not the
    # machine that builds (a 32-bit build root on a 64-bit kernel, or a shell
    # under another personality, would give that machine's).
    execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE target
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "-.*" "" processor "${target}")
    if(processor MATCHES "^(x86_64|amd64)$")
        set(VORN_PACKAGE_ARCHITECTURE amd64)
        set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
    elseif(processor MATCHES "^(aarch64|arm64)$")
        set(VORN_PACKAGE_ARCHITECTURE arm64)
        set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
    elseif(processor MATCHES "^i[3-6]86$")
        set(VORN_PACKAGE_ARCHITECTURE i386)
        set(CPACK_RPM_PACKAGE_ARCHITECTURE i686)
    else()
        set(VORN_PACKAGE_ARCHITECTURE ${processor})
        set(CPACK_RPM_PACKAGE_ARCHITECTURE ${processor})
    endif()
    # The RPM first: where rpmbuild cannot work (a path with a space), the
    # packaging stops before it has made anything.
    set(CPACK_GENERATOR RPM DEB TGZ)
    set(CPACK_SYSTEM_NAME Linux-${VORN_PACKAGE_ARCHITECTURE})
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VORN_PACKAGE_ARCHITECTURE})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORN_PACKAGE_URL}")
    set(VORN_PACKAGE_DESCRIPTION
        "vorn reads two integers A and B from vorn.in and writes to vorn.out how many\n\
integers in [A, B] contain in decimal the digit 3, the digit 9, the digit 0,\n\
both 3 and 9, both 0 and 3, both 0 and 9, and all three, without\n\
enumerating the range. A batch program for graders and scripts.")
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${VORN_PACKAGE_DESCRIPTION}")
    # The RPM: vorn-<version>-<release>.<arch>.rpm, owning only its own folder.
    set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
    set(CPACK_RPM_PACKAGE_RELEASE 1)
    set(CPACK_RPM_PACKAGE_SUMMARY "${PROJECT_DESCRIPTION}")
    set(CPACK_RPM_PACKAGE_DESCRIPTION "${VORN_PACKAGE_DESCRIPTION}")
    set(CPACK_RPM_PACKAGE_LICENSE "${VORN_PACKAGE_LICENSE}")
    set(CPACK_RPM_PACKAGE_URL "${VORN_PACKAGE_URL}")
    set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
    # No build-id links: they would make the package own /usr/lib/.build-id.
    # The same package whoever builds it, whenever: no build host of its own,
    # the build time and every file's time SOURCE_DATE_EPOCH.
    # rpmbuild's own post-processing (stripping, compressing) is left out,
    # whatever the host's macros say: the RPM holds the files the other
    # packages hold, byte for byte.
    set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${VORN_PACKAGE_MAINTAINER}
%define __os_install_post %{nil}
%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
    # The project's licence is the NOTICE's, and the changelog the project's own.
    set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DOCDIR}/NOTICE")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/rpm-changelog.in rpm-changelog @ONLY)
    set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
    set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
        /usr/share/man /usr/share/man/man1 /usr/share/doc)
    # A statically linked program needs no other package; a dynamically linked
    # one needs the libraries dpkg-shlibdeps finds.
    if(VORN_PROGRAM_IS_STATIC)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    else()
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    endif()
endif()

# The C library that the static Linux program carries: the .deb names its
# Debian source package and version in Built-Using, and the .deb's copyright
# file and every package's NOTICE carry its copyright and licence, as the
# library's licence asks of every copy. Both come from dpkg, which knows the
# package that holds the library's libc.a.
set(VORN_LIBRARY_NOTICE "")
set(VORN_LIBRARY_NOTICE_TEXT "")
set(CPACK_VORN_BUILT_USING "")
if(NOT WIN32 AND VORN_PROGRAM_IS_STATIC)
    if(VORN_LINKS_MUSL)
        get_filename_component(musl_folder "${VORN_MUSL_SPECS}" DIRECTORY)
        set(libc "${musl_folder}/libc.a")
    else()
        execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.a
            OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    file(REAL_PATH "${libc}" libc)
    execute_process(COMMAND dpkg-query -S "${libc}" OUTPUT_VARIABLE owner
        RESULT_VARIABLE not_found ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE "^([^:]+):.*" "\\1" library_package "${owner}")
    if(NOT not_found)
        execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})"
            "${library_package}" OUTPUT_VARIABLE CPACK_VORN_BUILT_USING RESULT_VARIABLE not_found)
    endif()
    set(library_copyright /usr/share/doc/${library_package}/copyright)
    if(NOT not_found AND EXISTS "${library_copyright}")
        file(READ "${library_copyright}" notice)
        set(VORN_LIBRARY_NOTICE_TEXT "\nbin/vorn is linked statically with \
${CPACK_VORN_BUILT_USING}, from Debian's ${library_package}; its copyright file follows.\n\n${notice}")
        vorn_debian_continuation("${notice}" notice)
        set(VORN_LIBRARY_NOTICE "Comment: usr/bin/vorn is linked statically with \
${CPACK_VORN_BUILT_USING}, from Debian's ${library_package}; its copyright file follows.\n .\n${notice}\n")
        message(STATUS "the packages carry the notice of ${library_package}, ${CPACK_VORN_BUILT_USING}")
        # Fedora's way of saying that a package carries a library inside its program.
        if(VORN_LINKS_MUSL)
            execute_process(COMMAND dpkg-query -W "-f=\${source:Upstream-Version}"
                "${library_package}" OUTPUT_VARIABLE musl_version COMMAND_ERROR_IS_FATAL ANY)
            set(CPACK_RPM_PACKAGE_PROVIDES "bundled(musl) = ${musl_version}")
        endif()
    else()
        message(STATUS "no package is known to hold ${libc}: the packages carry no notice for it")
    endif()
endif()

# The time stamps in the packages are the source's date, and their modes do
# not follow the packager's umask: the same sources give the same bytes.
find_package(Git QUIET)
set(VORN_GIT "${GIT_EXECUTABLE}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack_environment.cmake.in
    ${PROJECT_BINARY_DIR}/cpack_environment.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_environment.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/package_members.cmake)
set(CPACK_VORN_AR "${CMAKE_AR}")
set(CPACK_VORN_CMAKE "${CMAKE_COMMAND}")
if(WIN32)
    find_program(CPACK_VORN_ZIP zip)
endif()
include(CPack)

# The manual's one source, man/vorn.1.md, is made into the manual page and
# the Windows manual by lowdown: a small converter made for Markdown, whose
# man pages render without a groff warning; plain ASCII, no typographic
# quotes.
find_program(VORN_LOWDOWN lowdown)
if(NOT VORN_LOWDOWN)
    message(FATAL_ERROR "lowdown is missing, which makes the manual from man/vorn.1.md: "
        "Debian's lowdown has it (scripts/install-packages.sh --native installs it)")
endif()
if(WIN32)
    # A Windows package is a folder to unpack anywhere: the program, the
    # Windows user's page, the manual as a web page, and the notice of the
    # project's licence. Each is text with CR LF line ends and a name that
    # Explorer opens: Notepad before Windows 10 1809 shows a file of LF line
    # ends as one line.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt README.txt
        @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/notice.in NOTICE.txt @ONLY NEWLINE_STYLE CRLF)
    add_custom_command(OUTPUT MANUAL.html
        COMMAND ${VORN_LOWDOWN} -s -Thtml --out-no-smarty "-M title=vorn ${PROJECT_VERSION}"
            -o MANUAL.html ${PROJECT_SOURCE_DIR}/man/vorn.1.md
        COMMAND ${CMAKE_COMMAND} -D file=MANUAL.html -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/man/vorn.1.md ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake)
    add_custom_target(vorn_documents ALL DEPENDS MANUAL.html)
    install(TARGETS vorn RUNTIME DESTINATION .)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/MANUAL.html
        ${PROJECT_BINARY_DIR}/NOTICE.txt DESTINATION .)
else()
    # The program, its manual page compressed, the README and the notices of
    # the project's licence and of the library built into the program, for
    # every install; and, in the Debian component, which only the .deb holds,
    # the changelog compressed, a machine-readable copyright file and the
    # reason the program is static, as Debian's packages have them
    # (the CPack settings above say how).
    configure_file(${PROJECT_SOURCE_DIR}/packaging/notice.in NOTICE @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in copyright @ONLY)
    add_custom_command(OUTPUT vorn.1
        COMMAND ${VORN_LOWDOWN} -s -Tman --out-no-smarty -M title=VORN -M section=1
            "-M source=vorn ${PROJECT_VERSION}" "-M manual=User Commands"
            -o vorn.1 ${PROJECT_SOURCE_DIR}/man/vorn.1.md
        COMMAND ${CMAKE_COMMAND} -D file=vorn.1 -P ${PROJECT_SOURCE_DIR}/packaging/man_layout.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/man/vorn.1.md ${PROJECT_SOURCE_DIR}/packaging/man_layout.cmake)
    add_custom_command(OUTPUT vorn.1.gz changelog.gz
        COMMAND ${CMAKE_COMMAND} -E env --unset=GZIP gzip -9nc vorn.1 > vorn.1.gz
        COMMAND ${CMAKE_COMMAND} -E env --unset=GZIP gzip -9nc changelog > changelog.gz
        DEPENDS ${PROJECT_BINARY_DIR}/vorn.1 ${PROJECT_BINARY_DIR}/changelog)
    add_custom_target(vorn_documents ALL DEPENDS vorn.1 vorn.1.gz changelog.gz)
    install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_BINARY_DIR}/vorn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vorn
        COMPONENT debian EXCLUDE_FROM_ALL)
endif()
