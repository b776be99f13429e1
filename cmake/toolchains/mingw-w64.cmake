# Shared part of the MinGW-w64 cross toolchains: the including file sets QUIBEX_MINGW_TRIPLET to
# the compilers' prefix (i686-w64-mingw32, x86_64-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER "${QUIBEX_MINGW_TRIPLET}-gcc")
set(CMAKE_CXX_COMPILER "${QUIBEX_MINGW_TRIPLET}-g++")
set(CMAKE_RC_COMPILER "${QUIBEX_MINGW_TRIPLET}-windres")

# Libraries and headers come from the target's own tree, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH "/usr/${QUIBEX_MINGW_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
