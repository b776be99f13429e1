# The release package of the Windows build: `cmake --build --preset win32-i686 --target package`
# makes quibex-<version>-win32.zip with the three programs, the publishers' guide and a SHA-256 sums
# file. The programs are signed when a certificate is named. See cmake/package_contents.cmake for
# what happens to the staged files before they are zipped.
if(NOT WIN32)
  return()
endif()

set(QUIBEX_SIGNING_CERTIFICATE "" CACHE FILEPATH
    "PKCS#12 file whose certificate signs the programs in the package; empty: unsigned")
set(QUIBEX_SIGNING_PASSWORD_VARIABLE "QUIBEX_SIGNING_PASSWORD" CACHE STRING
    "Environment variable that holds the signing certificate's password when the package is made")

install(TARGETS quibex quibex_list naplox RUNTIME DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/docs/publishers-guide.md" DESTINATION .)

if(QUIBEX_SIGNING_CERTIFICATE)
  find_program(QUIBEX_OSSLSIGNCODE osslsigncode REQUIRED)
  message(STATUS "Package: signed with ${QUIBEX_SIGNING_CERTIFICATE}, its password taken from "
                 "the environment variable ${QUIBEX_SIGNING_PASSWORD_VARIABLE}")
else()
  message(STATUS "Package: unsigned (QUIBEX_SIGNING_CERTIFICATE names no certificate)")
endif()
find_package(Git QUIET)

# Variables whose names start with CPACK_ reach the script that runs at package time.
set(CPACK_QUIBEX_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_QUIBEX_GIT "${GIT_EXECUTABLE}")
set(CPACK_QUIBEX_SIGNING_CERTIFICATE "${QUIBEX_SIGNING_CERTIFICATE}")
set(CPACK_QUIBEX_SIGNING_PASSWORD_VARIABLE "${QUIBEX_SIGNING_PASSWORD_VARIABLE}")
set(CPACK_QUIBEX_OSSLSIGNCODE "${QUIBEX_OSSLSIGNCODE}")
set(CPACK_QUIBEX_PRODUCT_NAME "${QUIBEX_PRODUCT_NAME}")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quibex)
# The 64-bit build, which the tests run, packs the same way under its own name.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_PACKAGE_FILE_NAME "quibex-${PROJECT_VERSION}-win32")
else()
  set(CPACK_PACKAGE_FILE_NAME "quibex-${PROJECT_VERSION}-win64")
endif()
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_contents.cmake")
include(CPack)
