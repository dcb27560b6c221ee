# Fails unless EXE is the Windows program as it is built to be: a console
# program of the target's image type (MAGIC, the optional header's magic in
# hexadecimal: 010b for PE32) that imports from KERNEL32.dll alone exactly the calls the
# program makes, entered at the address the stop report gives for the program
# entry (ENTRY, in hexadecimal), with no thread-local storage and no unwind
# tables, built for Windows 6.0 (Vista) as subsystem and OS, compatible with
# data execution prevention, relocatable with a relocation table, free of
# structured exception handlers, terminal-server and large-address aware, and
# carrying its manifest (execution level asInvoker) and version information
# (VERSION, the project's).
execute_process(COMMAND ${OBJDUMP} -p -h ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
function(require pattern what)
    if(NOT headers MATCHES "${pattern}")
        message(FATAL_ERROR "${EXE}: ${what}")
    endif()
endfunction()
require("Magic[ \t]+${MAGIC}[ \t]" "not an image of the target's type (magic ${MAGIC})")
require("Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)" "not a console program")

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

require("Entry 9 00000000 00000000 Thread Storage Directory" "has thread-local storage")
if(headers MATCHES "\\.eh_fram")
    message(FATAL_ERROR "${EXE} carries unwind tables (.eh_frame)")
endif()
foreach(field MajorSubsystemVersion MajorOSystemVersion)
    require("${field}[ \t]+6\n" "${field} is not 6")
endforeach()
foreach(field MinorSubsystemVersion MinorOSystemVersion)
    require("${field}[ \t]+0\n" "${field} is not 0")
endforeach()
foreach(flag DYNAMIC_BASE NX_COMPAT NO_SEH TERMINAL_SERVICE_AWARE)
    require("DllCharacteristics[ \t]+[0-9a-f]+\n(\t+[A-Z_]+\n)*\t+${flag}\n" "no ${flag}")
endforeach()
require("\n\tlarge address aware\n" "not large-address aware")
require("Entry 5 [0-9a-f]*[1-9a-f][0-9a-f]* [0-9a-f]*[1-9a-f][0-9a-f]* Base Relocation Directory"
    "no relocation table")
message(STATUS "Windows 6.0, DYNAMIC_BASE with relocations, NX_COMPAT, NO_SEH, "
    "TERMINAL_SERVICE_AWARE, large-address aware, no TLS, no unwind tables")

file(STRINGS ${EXE} manifest REGEX "requestedExecutionLevel")
if(NOT manifest MATCHES "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
    message(FATAL_ERROR "${EXE} has no manifest that runs it as the invoker: ${manifest}")
endif()
# The version information's texts are UTF-16: each field's name, then its value.
file(STRINGS ${EXE} texts ENCODING UTF-16LE REGEX "^[A-Za-z0-9.]+$")
foreach(field FileVersion ProductVersion)
    list(FIND texts ${field} at)
    math(EXPR at "${at} + 1")
    list(LENGTH texts count)
    set(value "")
    if(at GREATER 0 AND at LESS count)
        list(GET texts ${at} value)
    endif()
    if(NOT value STREQUAL VERSION)
        message(FATAL_ERROR "${EXE} gives ${field} \"${value}\", not ${VERSION}")
    endif()
endforeach()
message(STATUS "manifest asInvoker, version ${VERSION}")
