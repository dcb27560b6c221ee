# Fails unless PROGRAM carries a build-id and stack canaries, which its own code
# is compiled with. READELF and NM are the target's.
execute_process(COMMAND ${READELF} -n ${PROGRAM} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
if(failed OR NOT notes MATCHES "Build ID: [0-9a-f]+")
    message(FATAL_ERROR "${PROGRAM} has no build-id")
endif()
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed OR NOT symbols MATCHES "__stack_chk_fail")
    message(FATAL_ERROR "${PROGRAM} checks no stack canary")
endif()
message(STATUS "${PROGRAM} has a build-id and stack canaries")
