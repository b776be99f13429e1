# Checks a built quibex.exe as a file, without running it: its format, that it is a GUI program,
# that it makes the promises of a program that Windows trusts, that it imports only DLLs of the
# system, and that it carries its manifest and version.
#
#   cmake -DOBJDUMP=<objdump> -DEXE=<quibex.exe> -DFORMAT=<pei-i386|pei-x86-64>
#         -P check_executable.cmake

execute_process(COMMAND "${OBJDUMP}" -p -h "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()

set(problems "")
if(NOT dump MATCHES "file format ${FORMAT}\n")
  string(APPEND problems "not of the format ${FORMAT}\n")
endif()
if(NOT dump MATCHES "Subsystem[ \t]+00000002[ \t]+\\(Windows GUI\\)")
  string(APPEND problems "not a GUI program\n")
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

# Every DLL that any Windows since XP has in its system folder, and nothing from a compiler.
set(system_dlls advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll
    shell32.dll user32.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  string(APPEND problems "no imported DLLs found\n")
endif()
foreach(import IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(FIND system_dlls "${dll}" known)
  if(known EQUAL -1)
    string(APPEND problems "imports ${dll}, which is not a system DLL\n")
  endif()
endforeach()

# The manifest is stored as UTF-8, the version strings as UTF-16.
file(STRINGS "${EXE}" manifest REGEX "asInvoker|Microsoft.Windows.Common-Controls|dpiAware")
foreach(needed asInvoker Microsoft.Windows.Common-Controls dpiAware)
  if(NOT manifest MATCHES "${needed}")
    string(APPEND problems "the manifest lacks ${needed}\n")
  endif()
endforeach()
file(STRINGS "${EXE}" version ENCODING UTF-16LE REGEX "ProductName|FileVersion|quibex")
foreach(needed ProductName FileVersion quibex)
  if(NOT version MATCHES "${needed}")
    string(APPEND problems "the version resource lacks ${needed}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${EXE}:\n${problems}")
endif()
string(REPLACE ";" ", " imports "${imports}")
string(REPLACE ";" ", " promises "${promises}")
message(STATUS "${EXE}: ${FORMAT}, Windows GUI, ${promises}, ${imports}")
