# Checks a built Windows program of the project as a file, without running it: its format and
# subsystem, the promises of a program that Windows trusts, that it imports only known DLLs, and
# only functions that the oldest Windows that the publishers' guide names for it has, that it
# carries its manifest where it has one, and its version resource.
#
#   cmake -DOBJDUMP=<objdump> -DEXE=<program> -DFORMAT=<pei-i386|pei-x86-64>
#         -DSUBSYSTEM=<gui|console> -DMANIFEST=<ON|OFF> -DGUIDE=<publishers-guide.md>
#         -DMARKDOWN_TABLE=<tests/support's markdown_table> -DFUNCTIONS=<windows_functions.txt>
#         -P check_executable.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p -h "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()
get_filename_component(program "${EXE}" NAME)

set(problems "")
if(NOT dump MATCHES "file format ${FORMAT}\n")
  string(APPEND problems "not of the format ${FORMAT}\n")
endif()
if(SUBSYSTEM STREQUAL "gui")
  set(subsystem "00000002[ \t]+\\(Windows GUI\\)")
else()
  set(subsystem "00000003[ \t]+\\(Windows CUI\\)")
endif()
if(NOT dump MATCHES "Subsystem[ \t]+${subsystem}")
  string(APPEND problems "not a ${SUBSYSTEM} program\n")
endif()

# Loaded at a random address, its data never executed, and on 64 bits randomised over the whole
# address space. A random address needs the relocations, so they must be there.
set(promises DYNAMIC_BASE NX_COMPAT)
if(FORMAT STREQUAL "pei-x86-64")
  list(APPEND promises HIGH_ENTROPY_VA)
endif()
string(REGEX MATCH "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*" characteristics "${dump}")
foreach(promise IN LISTS promises)
  if(NOT characteristics MATCHES "\t${promise}\n")
    string(APPEND problems "not marked ${promise}\n")
  endif()
endforeach()
if(dump MATCHES "\n\trelocations stripped\n" OR
   NOT dump MATCHES "Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory")
  string(APPEND problems "no relocations, so it cannot be moved to a random address\n")
endif()

# objdump marks a section READONLY unless it may be written, and CODE when it may be executed.
string(REGEX MATCHALL "\n +[0-9]+ [^ \n]+ [^\n]*\n +[^\n]+" sections "${dump}")
if(NOT sections)
  string(APPEND problems "no sections found\n")
endif()
foreach(section IN LISTS sections)
  if(section MATCHES "CODE" AND NOT section MATCHES "READONLY")
    string(REGEX MATCH "[0-9]+ ([^ \n]+)" name "${section}")
    string(APPEND problems "section ${CMAKE_MATCH_1} may be both written and executed\n")
  endif()
endforeach()

# Only known DLLs, which Windows (7 and later, and the ones before for these) takes from the
# system folder alone, never from the program's folder, where a planted copy could wait.
set(known_dlls advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll
    user32.dll)

# The oldest Windows, as the publishers' guide states it for this program, and the NT version of
# each.
set(windows_versions XP Vista 7 8 8.1 10)
set(nt_versions 5.1 6.0 6.1 6.2 6.3 10.0)
# The guide's table, read by the tests' one Markdown reader (markdown_table): its section ("" for
# the whole document) and its header row.
set(oldest_windows_section "")
set(oldest_windows_header Program "Oldest Windows")
execute_process(COMMAND "${MARKDOWN_TABLE}" "${GUIDE}" "${oldest_windows_section}"
                        ${oldest_windows_header}
                OUTPUT_VARIABLE oldest_windows_rows)
string(REPLACE "." "\\." program_pattern "${program}")
if(NOT "\n${oldest_windows_rows}" MATCHES "\n`${program_pattern}`\tWindows ([0-9A-Za-z.]+)")
  message(FATAL_ERROR "${GUIDE} states no oldest Windows for ${program} "
                      "(a row \"| `${program}` | Windows ... |\")")
endif()
set(oldest "${CMAKE_MATCH_1}")
list(FIND windows_versions "${oldest}" oldest_rank)
if(oldest_rank EQUAL -1)
  message(FATAL_ERROR "${GUIDE}: ${program} runs on \"Windows ${oldest}\", not one of "
                      "${windows_versions}")
endif()

# The header must not ask for a newer Windows than that. XP's 64-bit edition is NT 5.2.
list(GET nt_versions ${oldest_rank} oldest_nt)
if(oldest STREQUAL "XP" AND FORMAT STREQUAL "pei-x86-64")
  set(oldest_nt 5.2)
endif()
foreach(field OSystem Subsystem)
  string(REGEX MATCH "Major${field}Version[ \t]+([0-9]+)\n" found "${dump}")
  set(major "${CMAKE_MATCH_1}")
  string(REGEX MATCH "Minor${field}Version[ \t]+([0-9]+)\n" found "${dump}")
  set(minor "${CMAKE_MATCH_1}")
  if("${major}" STREQUAL "" OR "${minor}" STREQUAL "")
    string(APPEND problems "the header has no ${field} version\n")
  elseif("${major}.${minor}" VERSION_GREATER oldest_nt)
    string(APPEND problems "the header asks for ${field} version ${major}.${minor}, newer than "
                           "Windows ${oldest} (${oldest_nt})\n")
  endif()
endforeach()

# The table of the first Windows of each function.
file(STRINGS "${FUNCTIONS}" rows REGEX "^[^#]")
set(optional "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^ ]+) ([^ ]+) ([^ ]+)( optional (.*))?$" parsed "${row}")
  if(NOT parsed)
    message(FATAL_ERROR "${FUNCTIONS}: not a row: ${row}")
  endif()
  set(key "${CMAKE_MATCH_1}!${CMAKE_MATCH_2}")
  set(first_windows_${key} "${CMAKE_MATCH_3}")
  if(CMAKE_MATCH_4)
    set(optional_${key} "${CMAKE_MATCH_5}")
  endif()
endforeach()

# Each imported function, by its DLL.
string(REGEX MATCHALL "\n\tDLL Name: [^\n]+|\n\t[0-9a-f]+\t? +[0-9]+ +[A-Za-z_][A-Za-z0-9_@]*"
       import_lines "${dump}")
set(dll "")
set(imported_dlls "")
set(newest_rank 0)
set(newest "")
set(count 0)
foreach(line IN LISTS import_lines)
  if(line MATCHES "DLL Name: ([^\n]+)")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    string(TOLOWER "${dll}" dll)
    list(APPEND imported_dlls "${dll}")
    if(NOT dll IN_LIST known_dlls)
      string(APPEND problems "imports ${dll}, which is not a known DLL\n")
    endif()
    continue()
  endif()
  string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_@]*$" function "${line}")
  math(EXPR count "${count} + 1")
  set(key "${dll}!${function}")
  if(DEFINED optional_${key})
    string(APPEND problems "imports ${function} of ${dll}, which it must look up while it runs "
                           "(${optional_${key}})\n")
  elseif(NOT DEFINED first_windows_${key})
    string(APPEND problems "imports ${function} of ${dll}, which the table ${FUNCTIONS} lacks\n")
  else()
    list(FIND windows_versions "${first_windows_${key}}" rank)
    if(rank GREATER oldest_rank)
      string(APPEND problems "imports ${function} of ${dll}, which came with Windows "
                             "${first_windows_${key}}, after Windows ${oldest}\n")
    endif()
    if(rank GREATER newest_rank)
      set(newest_rank ${rank})
    endif()
  endif()
endforeach()
if(NOT imported_dlls OR count EQUAL 0)
  string(APPEND problems "no imports found\n")
endif()
list(GET windows_versions ${newest_rank} newest)

# What it looks up while it runs, told by the names it holds.
file(STRINGS "${EXE}" names REGEX "^[A-Za-z]+$")
set(looked_up "")
foreach(row IN LISTS rows)
  if(row MATCHES "^[^ ]+ ([^ ]+) ([^ ]+) optional" AND CMAKE_MATCH_1 IN_LIST names)
    list(APPEND looked_up "${CMAKE_MATCH_1} (Windows ${CMAKE_MATCH_2})")
  endif()
endforeach()

# The manifest is stored as UTF-8, the version strings as UTF-16. It must name Windows 8.1 as
# supported, without which Windows tells the program that it runs on Windows 8 (and the
# downloader's fetch would pass over WinHTTP's automatic proxy).
set(windows_8_1 "1f676c76-80e1-4239-95bb-83d0f6d0da78")
file(STRINGS "${EXE}" manifest
     REGEX "asInvoker|Microsoft.Windows.Common-Controls|dpiAware|${windows_8_1}")
foreach(needed asInvoker Microsoft.Windows.Common-Controls dpiAware ${windows_8_1})
  if(MANIFEST AND NOT manifest MATCHES "${needed}")
    string(APPEND problems "the manifest lacks ${needed}\n")
  elseif(NOT MANIFEST AND manifest MATCHES "${needed}")
    string(APPEND problems "it has a manifest, which it should not\n")
    break()
  endif()
endforeach()
file(STRINGS "${EXE}" version ENCODING UTF-16LE REGEX "ProductName|FileVersion|OriginalFilename|\\.exe$")
foreach(needed ProductName FileVersion OriginalFilename "(^|;)${program_pattern}(;|$)")
  if(NOT version MATCHES "${needed}")
    string(APPEND problems "the version resource lacks ${needed}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${EXE}:\n${problems}")
endif()
list(REMOVE_DUPLICATES imported_dlls)
string(REPLACE ";" ", " imported_dlls "${imported_dlls}")
string(REPLACE ";" ", " promises "${promises}")
string(REPLACE ";" ", " looked_up "${looked_up}")
message(STATUS "${EXE}: ${FORMAT}, ${SUBSYSTEM}, ${promises}; ${count} functions of "
               "${imported_dlls}, all in Windows ${newest}, stated oldest Windows ${oldest}; "
               "looked up while it runs: ${looked_up}")
