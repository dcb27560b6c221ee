# Run by CPack on each package it has made, so that the same files give the
# same package whoever makes it, under any umask and time zone:
# - a .deb's members, written by CPack as files that took the umask, are put
#   back into it in the same order by ar in deterministic mode, with mode
#   0644, owner 0 and time 0; its control file gains the Built-Using field,
#   which CPack has no setting for, naming the C library built in;
# - a .zip, whose entries CPack dates in local time, is made again with its
#   files in sorted order and their times in UTC (SOURCE_DATE_EPOCH, where
#   set, is the time of every entry), folders 0755, files 0644 and programs
#   0755.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.(deb|zip)$")
        continue()
    endif()
    set(members "${package}.members")
    file(REMOVE_RECURSE "${members}")
    file(MAKE_DIRECTORY "${members}")
    if(package MATCHES "\\.deb$")
        execute_process(COMMAND "${CPACK_VORN_AR}" t "${package}"
            OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "\n" ";" names "${names}")
        execute_process(COMMAND "${CPACK_VORN_AR}" x "${package}"
            WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
        if(CPACK_VORN_BUILT_USING)
            set(control "${members}/control")
            file(MAKE_DIRECTORY "${control}")
            execute_process(COMMAND tar -xzf ../control.tar.gz
                WORKING_DIRECTORY "${control}" COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND tar -tzf control.tar.gz OUTPUT_VARIABLE entries
                WORKING_DIRECTORY "${members}" OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
            string(REPLACE "\n" ";" entries "${entries}")
            file(READ "${control}/control" fields)
            string(STRIP "${fields}" fields)
            file(WRITE "${control}/control" "${fields}\nBuilt-Using: ${CPACK_VORN_BUILT_USING}\n")
            set(date 0)
            if(DEFINED ENV{SOURCE_DATE_EPOCH})
                set(date $ENV{SOURCE_DATE_EPOCH})
            endif()
            execute_process(
                COMMAND tar --owner=0 --group=0 --numeric-owner --mode=0644 --mtime=@${date}
                        --format=gnu -cf - ${entries}
                COMMAND gzip -9n
                OUTPUT_FILE "${members}/control.tar.gz"
                WORKING_DIRECTORY "${control}" COMMAND_ERROR_IS_FATAL ANY)
            file(REMOVE_RECURSE "${control}")
        endif()
        file(REMOVE "${package}")
        execute_process(COMMAND "${CPACK_VORN_AR}" rcD "${package}" ${names}
            WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
    else()
        execute_process(COMMAND "${CPACK_VORN_CMAKE}" -E tar xf "${package}"
            WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
        file(GLOB_RECURSE names RELATIVE "${members}" "${members}/*")
        list(SORT names)
        foreach(name IN LISTS names)
            if(name MATCHES "\\.exe$")
                file(CHMOD "${members}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            else()
                file(CHMOD "${members}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
                     WORLD_READ)
            endif()
        endforeach()
        file(REMOVE "${package}")
        execute_process(COMMAND "${CPACK_VORN_CMAKE}" -E env TZ=UTC
            "${CPACK_VORN_CMAKE}" -E tar cf "${package}" --format=zip -- ${names}
            WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE "${members}")
endforeach()
