# The tests of what ships: the manual page, and the packages made and
# unpacked as a user would. Included where the other tests are registered,
# after the Wine session's fixture, which the .zip's test needs.
set(checks ${CMAKE_CURRENT_LIST_DIR})
# The page lowdown made, as man shows it (not for Windows, whose zip holds
# the manual as a web page).
if(NOT WIN32)
    add_test(NAME man.lint COMMAND ${checks}/lint_man.sh ${PROJECT_BINARY_DIR}/vorn.1
        ${PROJECT_SOURCE_DIR}/man/vorn.1.md)
endif()
# A version that some package could not carry exactly is refused.
add_test(NAME package.version COMMAND ${checks}/check_version.sh ${PROJECT_SOURCE_DIR})
# An instrumented program is not one to ship.
if(NOT VORN_INSTRUMENTED)
    add_test(NAME package.deb COMMAND ${checks}/check_deb.sh
        ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${VORN_PROGRAM_IS_STATIC}
        $<IF:$<BOOL:${VORN_LINKS_MUSL}>,ON,OFF> ${CMAKE_CROSSCOMPILING_EMULATOR})
    add_test(NAME package.rpm COMMAND ${checks}/check_rpm.sh
        ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION}
        $<IF:$<BOOL:${VORN_LINKS_MUSL}>,ON,OFF> ${CMAKE_CROSSCOMPILING_EMULATOR})
    # Packages from folders whose paths defeat a packaging tool, built afresh
    # with this build's compilers.
    if(NOT CMAKE_CROSSCOMPILING)
        add_test(NAME package.folders COMMAND ${checks}/check_folders.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${VORN_WINDOWS_TOOLCHAIN})
        # Every name a packager sets, wherever the packages give it: with the
        # Windows build's toolchain, the Windows program's too.
        add_test(NAME package.settings COMMAND ${checks}/check_settings.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${VORN_WINDOWS_TOOLCHAIN})
    endif()
endif()
# Each Windows build's .zip, as package.zip for the first build and
# package.zip.BUILD, by the build's folder, for another.
function(vorn_add_zip_test build)
    include(${build}/windows_target.cmake)
    set(name package.zip)
    if(NOT build STREQUAL first_windows_build)
        get_filename_component(build_name ${build} NAME)
        set(name package.zip.${build_name})
    endif()
    add_test(NAME ${name} COMMAND ${VORN_WINDOWS_LOADER_AVAILABLE} ${checks}/check_zip.sh ${build}
        ${PROJECT_SOURCE_DIR}
        ${VORN_WINDOWS_LOADER} ${VORN_WINDOWS_MACHINE} ${VORN_WINDOWS_PE_MAGIC}
        ${VORN_WINDOWS_ENTRY} ${VORN_WINDOWS_PROCESSOR} ${VORN_WINDOWS_MAJOR_VERSION}
        ${PROJECT_VERSION} "${VORN_WINDOWS_AUTHORS}" "${VORN_WINDOWS_COPYRIGHT}"
        "${VORN_WINDOWS_DESCRIPTION}")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}")
    # A loader that must be available starts its own Wine for the test.
    if(VORN_WINDOWS_LOADER_AVAILABLE)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${VORN_WINDOWS_PACKAGE_SYSTEM}-root)
    endif()
endfunction()
if(VORN_WINDOWS_BUILD_DIR)
    foreach(build IN LISTS VORN_WINDOWS_BUILD_DIR)
        vorn_add_zip_test(${build})
    endforeach()
    # A vorn.exe signed between the build and cpack, with the first Windows
    # build's toolchain and loader, is the one zipped.
    add_test(NAME package.signed COMMAND ${VORN_WINDOWS_LOADER_AVAILABLE} ${checks}/check_signed_zip.sh
        ${PROJECT_SOURCE_DIR} ${VORN_WINDOWS_TOOLCHAIN}
        ${VORN_WINDOWS_LOADER} ${VORN_WINDOWS_MACHINE} ${VORN_WINDOWS_PE_MAGIC}
        ${VORN_WINDOWS_ENTRY} ${VORN_WINDOWS_PROCESSOR} ${VORN_WINDOWS_MAJOR_VERSION}
        ${PROJECT_VERSION} "${VORN_WINDOWS_AUTHORS}" "${VORN_WINDOWS_COPYRIGHT}"
        "${VORN_WINDOWS_DESCRIPTION}")
    set_tests_properties(package.signed PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}")
    # The program and the packages of both systems, built twice elsewhere, are
    # the same bytes.
    add_test(NAME package.reproducible
        COMMAND ${checks}/check_reproducible.sh ${PROJECT_SOURCE_DIR} ${VORN_WINDOWS_BUILD_DIR})
endif()
# A check skips with status 77, naming the tool it lacks.
get_property(package_checks DIRECTORY PROPERTY TESTS)
list(FILTER package_checks INCLUDE REGEX "^(man|package)\\.")
set_tests_properties(${package_checks} PROPERTIES SKIP_RETURN_CODE 77 LABELS package)
