# Run by CPack on the staged files before it packs them, so that what is
# packed does not depend on who packs it or when: every folder gets mode
# 0755, whatever the packager's umask (the files already have theirs from
# install(), 0644 and the program 0755, which the umask does not change), and
# every folder and file the time of SOURCE_DATE_EPOCH, or 0, in place of the
# time the build or the install gave it.
set(date 0)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(date $ENV{SOURCE_DATE_EPOCH})
endif()
# find hands the names over whole, whatever they hold (a CMake list would
# split one at a semicolon).
execute_process(
    COMMAND find . -type d -exec chmod 0755 {} +
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
execute_process(COMMAND find . -exec touch -h -d @${date} {} +
    WORKING_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
