# Fails unless EXE is a PE32 (i386) program that imports from KERNEL32.dll
# alone exactly the calls the program makes, and whose entry point is the
# address the stop report gives for the program entry (ENTRY, in hexadecimal).
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
if(NOT headers MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
    message(FATAL_ERROR "${EXE} is not a PE32 program")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
if(NOT dlls STREQUAL "DLL Name: KERNEL32.dll")
    message(FATAL_ERROR "${EXE} imports from: ${dlls}")
endif()
# Each imported function is listed as "<vma> <hint> <name>".
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_]*" entries "${headers}")
set(functions "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".* " "" function "${entry}")
    list(APPEND functions ${function})
endforeach()
list(SORT functions)
set(expected CloseHandle CreateFileA ExitProcess GetFileType GetLastError GetStdHandle ReadFile
    WriteFile)
if(NOT functions STREQUAL expected)
    message(FATAL_ERROR "${EXE} imports ${functions}, not ${expected}")
endif()
message(STATUS "imports from KERNEL32.dll: ${functions}")

string(REGEX MATCH "AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)" found "${headers}")
set(rva ${CMAKE_MATCH_1})
string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" found "${headers}")
math(EXPR entry "0x${CMAKE_MATCH_1} + 0x${rva}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR wanted "0x${ENTRY}" OUTPUT_FORMAT HEXADECIMAL)
if(NOT entry EQUAL wanted)
    message(FATAL_ERROR "${EXE} is entered at ${entry}, not at ${wanted}")
endif()
message(STATUS "entered at ${entry}")
