# The version that the programs, their version resources, the downloader's User-Agent and the
# package's name carry: the project's own, or the publisher's when a release of theirs is
# numbered its own way. Read before project(), which takes it.
set(QUIBEX_VERSION "" CACHE STRING
    "Version of the programs and the package, three numbers (1.2.3); empty: the project's")

# Windows writes a version resource's numbers as 16-bit values, and the fourth is the build's 0.
if(QUIBEX_VERSION STREQUAL "")
  set(QUIBEX_RELEASE_VERSION 1.0.0)
elseif(QUIBEX_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" AND
       CMAKE_MATCH_1 LESS 65536 AND CMAKE_MATCH_2 LESS 65536 AND CMAKE_MATCH_3 LESS 65536)
  set(QUIBEX_RELEASE_VERSION "${QUIBEX_VERSION}")
else()
  message(FATAL_ERROR "QUIBEX_VERSION must be three numbers from 0 to 65535 parted by dots "
    "(1.2.3), as a Windows version resource holds them: ${QUIBEX_VERSION}")
endif()
