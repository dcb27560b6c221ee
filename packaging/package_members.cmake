# Run by CPack on each package it has made, so that the same files give the
# same package whoever makes it: any user, umask, file system, time zone or
# GZIP setting.
# - a .deb's members, written by CPack as files that took the umask, are put
#   back into it in the same order by ar in deterministic mode, with mode
#   0644, owner 0 and time 0; its control file gains the Built-Using field,
#   which CPack has no setting for, naming the C library built in, and its
#   Installed-Size is counted from the files' sizes, not from the blocks the
#   build's file system gave them;
# - a .tar.gz, the source package's included, is packed again with its
#   members sorted, owned by root (0/0), dated SOURCE_DATE_EPOCH (or 0), with
#   folders and programs 0755 and every other file 0644;
# - a .zip, whose entries CPack dates in local time and marks with the
#   packager's user, is made again by zip with its files in sorted order,
#   their times in UTC, no owner, folders 0755, files 0644 and programs 0755.
set(date 0)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(date $ENV{SOURCE_DATE_EPOCH})
endif()
set(no_gzip_setting "${CPACK_VORN_CMAKE}" -E env --unset=GZIP)

# Removes the package, so that none that is not the same for everyone is left
# behind (and CPack then says that it made none), and stops.
macro(give_up why)
    file(REMOVE "${package}")
    message(FATAL_ERROR "${package} could not be made the same for everyone (${why}), "
        "and is removed")
endmacro()

# Runs the commands as execute_process does, and gives up on any failure.
macro(run)
    execute_process(${ARGN} RESULTS_VARIABLE vorn_results)
    foreach(vorn_result IN LISTS vorn_results)
        if(NOT vorn_result STREQUAL "0")
            give_up("a step ended with ${vorn_result}")
        endif()
    endforeach()
endmacro()

# Sets the modes of every folder and file below the folder: 0755 for folders
# and for files that any user may run, 0644 for the rest.
function(set_modes folder)
    run(
        COMMAND find . -type d -exec chmod 0755 {} +
        WORKING_DIRECTORY "${folder}")
    run(
        COMMAND find . -type f -perm /111 -exec chmod 0755 {} +
        WORKING_DIRECTORY "${folder}")
    run(
        COMMAND find . -type f ! -perm /111 -exec chmod 0644 {} +
        WORKING_DIRECTORY "${folder}")
endfunction()

# Packs the entries of the folder into the gzipped tar archive, sorted, owned
# by root and dated as the source.
function(pack_tar folder archive)
    run(
        COMMAND tar --sort=name --owner=root:0 --group=root:0 --mtime=@${date}
                --format=gnu -cf - ${ARGN}
        COMMAND ${no_gzip_setting} gzip -9n
        OUTPUT_FILE "${archive}" WORKING_DIRECTORY "${folder}")
endfunction()

# Debian's estimate of the room a package takes once installed, in KiB: each
# file's size rounded up to a KiB, and one KiB for each folder and link.
function(installed_size data_archive result)
    run(COMMAND tar -tvzf "${data_archive}"
        OUTPUT_VARIABLE listing)
    string(REPLACE "\n" ";" listing "${listing}")
    set(kib 0)
    foreach(entry IN LISTS listing)
        if(entry MATCHES "^-[^ ]+ +[^ ]+ +([0-9]+) ")
            math(EXPR kib "${kib} + (${CMAKE_MATCH_1} + 1023) / 1024")
        elseif(entry MATCHES "^[dl]")
            math(EXPR kib "${kib} + 1")
        endif()
    endforeach()
    set(${result} ${kib} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.(deb|zip|tar\\.gz)$")
        continue()
    endif()
    set(members "${package}.members")
    file(REMOVE_RECURSE "${members}")
    file(MAKE_DIRECTORY "${members}")
    if(package MATCHES "\\.deb$")
        run(COMMAND "${CPACK_VORN_AR}" t "${package}"
            OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REPLACE "\n" ";" names "${names}")
        run(COMMAND "${CPACK_VORN_AR}" x "${package}"
            WORKING_DIRECTORY "${members}")
        set(control "${members}/control")
        file(MAKE_DIRECTORY "${control}")
        run(COMMAND tar -xzf ../control.tar.gz
            WORKING_DIRECTORY "${control}")
        run(COMMAND tar -tzf control.tar.gz OUTPUT_VARIABLE entries
            WORKING_DIRECTORY "${members}" OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REPLACE "\n" ";" entries "${entries}")
        file(READ "${control}/control" fields)
        string(STRIP "${fields}" fields)
        installed_size("${members}/data.tar.gz" kib)
        string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${kib}" fields
            "${fields}")
        if(CPACK_VORN_BUILT_USING)
            string(APPEND fields "\nBuilt-Using: ${CPACK_VORN_BUILT_USING}")
        endif()
        file(WRITE "${control}/control" "${fields}\n")
        run(
            COMMAND tar --owner=0 --group=0 --numeric-owner --mode=0644 --mtime=@${date}
                    --format=gnu -cf - ${entries}
            COMMAND ${no_gzip_setting} gzip -9n
            OUTPUT_FILE "${members}/control.tar.gz"
            WORKING_DIRECTORY "${control}")
        file(REMOVE_RECURSE "${control}")
        file(REMOVE "${package}")
        run(COMMAND "${CPACK_VORN_AR}" rcD "${package}" ${names}
            WORKING_DIRECTORY "${members}")
    elseif(package MATCHES "\\.tar\\.gz$")
        run(COMMAND tar -xzf "${package}"
            WORKING_DIRECTORY "${members}")
        set_modes("${members}")
        file(GLOB top RELATIVE "${members}" "${members}/*")
        file(REMOVE "${package}")
        pack_tar("${members}" "${package}" ${top})
    else()
        run(COMMAND "${CPACK_VORN_CMAKE}" -E tar xf "${package}"
            WORKING_DIRECTORY "${members}")
        set_modes("${members}")
        file(GLOB_RECURSE names RELATIVE "${members}" "${members}/*")
        list(SORT names)
        if(NOT names)
            give_up("it unpacked into nothing")
        endif()
        run(COMMAND touch -d @${date} ${names}
            WORKING_DIRECTORY "${members}")
        file(REMOVE "${package}")
        run(COMMAND "${CPACK_VORN_CMAKE}" -E env TZ=UTC
            "${CPACK_VORN_ZIP}" -q -X -D -9 "${package}" ${names}
            WORKING_DIRECTORY "${members}")
    endif()
    file(REMOVE_RECURSE "${members}")
endforeach()
