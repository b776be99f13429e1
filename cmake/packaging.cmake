# The release package of the Windows build: `cmake --build --preset win32-i686 --target package`
# builds the three programs (and nothing else) and makes <product>-<version>-win32.zip with them,
# the publishers' guide and a SHA-256 sums file. The programs are signed when a certificate is
# named. See cmake/package_contents.cmake for what happens to the staged files before they are
# zipped.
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
string(CONCAT CPACK_QUIBEX_NO_PASSWORD
  "The environment variable ${QUIBEX_SIGNING_PASSWORD_VARIABLE} holds no password for "
  "${QUIBEX_SIGNING_CERTIFICATE}")

# The values reach CPack's configuration file as written, whatever quotation marks they hold.
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quibex)
# The file is named after the product, its characters kept but for the blanks and the marks that
# a file name on Windows cannot hold or a shell takes for its own, each run of them one hyphen.
string(REGEX REPLACE "[] \t!\"#$%&'()*,/:;<=>?@[\\^`{|}~]+" "-" package_product
       "${QUIBEX_PRODUCT_NAME}")
string(REGEX REPLACE "^-+|-+$" "" package_product "${package_product}")
if(package_product STREQUAL "")
  set(package_product quibex)
endif()
# The 64-bit build, which the tests run, packs the same way under its own name.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_PACKAGE_FILE_NAME "${package_product}-${PROJECT_VERSION}-win32")
else()
  set(CPACK_PACKAGE_FILE_NAME "${package_product}-${PROJECT_VERSION}-win64")
endif()
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_contents.cmake")
# The configuration under a name of its own, so that CMake makes no package target that builds
# everything first (GoogleTest and the tests' programs with it): the one below builds the shipped
# programs alone.
set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/QuibexPackage.cmake")
include(CPack)

# A missing password stops a signed package with one line before CPack starts (`! echo` fails
# once it has said so). CPack runs in a UTF-8 locale, in which alone its ZIP writer takes names
# outside ASCII (a product's Japanese name).
# CMake reserves the name while a CPackConfig.cmake is there, which an older configuration of
# this build folder may have left.
file(REMOVE "${CMAKE_BINARY_DIR}/CPackConfig.cmake")
add_custom_target(package
  COMMAND sh -c "[ -z \"$1\" ] || printenv \"$2\" >/dev/null || ! echo \"$3\" >&2"
          sh "${QUIBEX_SIGNING_CERTIFICATE}" "${QUIBEX_SIGNING_PASSWORD_VARIABLE}"
          "${CPACK_QUIBEX_NO_PASSWORD}"
  COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8
          "${CMAKE_CPACK_COMMAND}" --config "${CPACK_OUTPUT_CONFIG_FILE}"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" VERBATIM USES_TERMINAL)
add_dependencies(package quibex quibex_list naplox)
