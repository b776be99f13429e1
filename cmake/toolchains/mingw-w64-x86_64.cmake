# 64-bit Windows with MinGW-w64: the same program, for running under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUIBEX_MINGW_TRIPLET x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
