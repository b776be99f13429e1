# Checks a built quibex.exe as a file, without running it: its format, that it is a GUI program,
# that it imports only DLLs of the system, and that it carries its manifest and version.
#
#   cmake -DOBJDUMP=<objdump> -DEXE=<quibex.exe> -DFORMAT=<pei-i386|pei-x86-64>
#         -P check_executable.cmake

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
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
message(STATUS "${EXE}: ${FORMAT}, Windows GUI, ${imports}")
