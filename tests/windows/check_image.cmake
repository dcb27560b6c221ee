# Fails unless EXE is the Windows program as it is built to be: a console
# program of the target's image type (MAGIC, the optional header's magic in
# hexadecimal: 010b for PE32) that imports from KERNEL32.dll alone exactly the calls the
# program makes, entered at the address the stop report gives for the program
# entry (ENTRY, in hexadecimal), with no thread-local storage and no unwind
# tables, built for Windows 6.0 (Vista) as subsystem and OS, compatible with
# data execution prevention, relocatable with a relocation table, free of
# structured exception handlers, terminal-server and large-address aware, and
# carrying its manifest (execution level asInvoker) and version information
# (VERSION, the project's). The resources are read as Windows reads them: the
# resource table (objdump's) must hold exactly the manifest, type 24
# (RT_MANIFEST) with ID 1, and the version information, type 16 with ID 1,
# each language neutral or US English, as written; WINDRES, the target's,
# turns them back into resource script, where the manifest must be
# well-formed XML naming the execution level and the Windows versions the
# README names, and the version information's fixed fields must be the
# project's version, flags 0, an application for Windows NT, with a
# translation that names its block of texts.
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

# The resource table, as objdump lists it: a type's entries, then a name's,
# then a language's, each one level deeper.
string(REGEX MATCH "The \\.rsrc Resource Directory section:\n.*Resources start at" table "${headers}")
string(REPLACE "\n" ";" table_lines "${table}")
set(resources "")
foreach(line IN LISTS table_lines)
    if(line MATCHES "^[0-9a-f]+( +)Entry: ")
        string(LENGTH "${CMAKE_MATCH_1}" depth)
        # objdump writes an ID of 0 without its 0x.
        if(NOT line MATCHES "Entry: ID: (0x)?([0-9a-f]+),")
            message(FATAL_ERROR "${EXE} has a resource named by a string: ${line}")
        endif()
        math(EXPR id "0x${CMAKE_MATCH_2}")
        if(depth EQUAL 3)
            set(type ${id})
        elseif(depth EQUAL 5)
            set(name ${id})
        elseif(depth EQUAL 7)
            list(APPEND resources "${type}/${name}/${id}")
        endif()
    endif()
endforeach()
list(SORT resources)
list(LENGTH resources count)
set(first "")
set(second "")
if(count EQUAL 2)
    list(GET resources 0 first)
    list(GET resources 1 second)
endif()
if(NOT first MATCHES "^16/1/(0|1033)$" OR NOT second MATCHES "^24/1/(0|1033)$")
    message(FATAL_ERROR "${EXE} holds the resources ${resources} (type/ID/language), "
        "not the version information 16/1 and the manifest 24/1 alone")
endif()
message(STATUS "resources (type/ID/language): ${resources}")

execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc OUTPUT_VARIABLE script RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${WINDRES} could not read the resources of ${EXE}")
endif()

# The manifest's text: the strings of its resource, unquoted.
string(REGEX MATCH "\n1 24 [^\n]*\nBEGIN\n([^\n]*\n)*END" block "${script}")
string(REGEX MATCHALL "\"([^\"]|\"\")*\"" pieces "${block}")
set(manifest_text "")
foreach(piece IN LISTS pieces)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" piece "${piece}")
    string(REPLACE "\"\"" "\"" piece "${piece}")
    string(REPLACE "\\n" "\n" piece "${piece}")
    string(APPEND manifest_text "${piece}")
endforeach()
# Well-formed: one root element, every tag closed in order, attributes quoted,
# no text outside the elements but blanks.
string(REGEX REPLACE "^<\\?xml [^>]*\\?>" "" body "${manifest_text}")
string(REGEX MATCHALL "<[^>]*>" tags "${body}")
string(REGEX REPLACE "<[^>]*>" "" outside "${body}")
if(NOT outside MATCHES "^[ \t\r\n]*$" OR tags STREQUAL "")
    message(FATAL_ERROR "${EXE}'s manifest is not XML: ${manifest_text}")
endif()
set(open "")
set(roots 0)
set(name_pattern "[A-Za-z_][A-Za-z0-9_.:-]*")
foreach(tag IN LISTS tags)
    if(tag MATCHES "^</(${name_pattern})[ \t\n]*>$")
        list(POP_BACK open innermost)
        if(NOT innermost STREQUAL CMAKE_MATCH_1)
            message(FATAL_ERROR "${EXE}'s manifest closes ${tag} where <${innermost}> is open")
        endif()
    elseif(tag MATCHES "^<(${name_pattern})([ \t\n]+${name_pattern}=\"[^\"<]*\")*[ \t\n]*(/?)>$")
        if(open STREQUAL "")
            math(EXPR roots "${roots} + 1")
        endif()
        if(NOT CMAKE_MATCH_3 STREQUAL "/")
            list(APPEND open ${CMAKE_MATCH_1})
        endif()
    else()
        message(FATAL_ERROR "${EXE}'s manifest holds a malformed tag: ${tag}")
    endif()
endforeach()
if(NOT open STREQUAL "" OR NOT roots EQUAL 1)
    message(FATAL_ERROR "${EXE}'s manifest is not one closed element: ${manifest_text}")
endif()
if(NOT manifest_text MATCHES "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
    message(FATAL_ERROR "${EXE}'s manifest does not run it as the invoker: ${manifest_text}")
endif()
# Windows' own identifiers of Vista, 7, 8, 8.1, and 10 and 11.
foreach(windows IN ITEMS e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a
        4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78
        8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)
    if(NOT manifest_text MATCHES "<supportedOS Id=\"{${windows}}\"/>")
        message(FATAL_ERROR "${EXE}'s manifest does not name the Windows {${windows}}")
    endif()
endforeach()

# The version information's fixed fields and its translation.
string(REPLACE "." ", " version_fields "${VERSION}.0")
function(require_script pattern what)
    if(NOT script MATCHES "${pattern}")
        message(FATAL_ERROR "${EXE}'s version information: ${what}")
    endif()
endfunction()
require_script("\n FILEVERSION ${version_fields}\n" "the file version is not ${VERSION}")
require_script("\n PRODUCTVERSION ${version_fields}\n" "the product version is not ${VERSION}")
if(script MATCHES "\n FILEFLAGS ")
    message(FATAL_ERROR "${EXE}'s version information sets flags (debug, pre-release...)")
endif()
require_script("\n FILEOS 0x40004\n" "not for Windows NT (VOS_NT_WINDOWS32)")
require_script("\n FILETYPE 0x1\n" "not an application (VFT_APP)")
if(NOT script MATCHES "VALUE \"Translation\", 0x([0-9a-f]+), ([0-9]+)\n")
    message(FATAL_ERROR "${EXE}'s version information has no translation")
endif()
math(EXPR block_name "(0x${CMAKE_MATCH_1} << 16) + ${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
string(TOUPPER "${block_name}" block_name)
string(REGEX REPLACE "^0X" "" block_name "${block_name}")
string(LENGTH "${block_name}" digits)
while(digits LESS 8)
    string(PREPEND block_name "0")
    math(EXPR digits "${digits} + 1")
endwhile()
require_script("BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"${block_name}\"\n"
    "the translation names no block of texts (${block_name})")
message(STATUS "manifest well-formed, for Vista to 11; version ${VERSION}, flags 0, "
    "an application for Windows NT, texts in block ${block_name}")
