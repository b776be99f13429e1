# 32-bit Windows with MinGW-w64: the release build of quibex.exe.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUIBEX_MINGW_TRIPLET i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
