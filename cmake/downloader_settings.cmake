# The downloader's build-time settings: the list's address, the size limit, the deadline and the
# public key. The downloader has no run-time settings; a publisher sets these when building, as
# the download page.
include_guard(GLOBAL)

set(QUIBEX_LIST_URL "https://www.example.com/kez.csv" CACHE STRING
    "Address from which NAPLOX.exe fetches the version list (https://)")
option(QUIBEX_LIST_ALLOW_HTTP "Accept an http:// address for QUIBEX_LIST_URL (not recommended)" OFF)
set(QUIBEX_LIST_MAX_BYTES 4194304 CACHE STRING
    "Largest version list NAPLOX.exe accepts, in bytes (4 MiB: about 100,000 records)")
set(QUIBEX_LIST_DEADLINE_SECONDS 60 CACHE STRING
    "Deadline for NAPLOX.exe's whole fetch, in seconds")
set(QUIBEX_LIST_PUBLIC_KEY "" CACHE FILEPATH
    "PEM public keys (ECDSA P-256), one or more, any one of which signs lists; empty: unsigned")

# The base64 of a P-256 SubjectPublicKeyInfo with an uncompressed point: its length, and its first
# characters, the same for every key (the DER before the point, and the point's 0x04).
# signature_encoding_test.cpp holds them to the DER that the downloader reads and writes.
set(QUIBEX_P256_PUBLIC_KEY_BASE64_LENGTH 124)
set(QUIBEX_P256_PUBLIC_KEY_BASE64_START "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE")

# quibex_list_public_key(<variable> <PEM file or empty>)
# The keys as the downloader's settings carry them: each PEM block on one line (the program reads
# them whatever the blanks), one after the other, or empty for none. A file of several blocks
# trusts each of their keys, as a change of keys needs. Stops the configure step for a file with
# anything but P-256 public keys in its PEM blocks, the one kind that quibex-list --sign makes
# signatures for, or with one key twice.
function(quibex_list_public_key variable file)
  if(file STREQUAL "")
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "QUIBEX_LIST_PUBLIC_KEY names no file: ${file}")
  endif()
  file(READ "${file}" pem)
  set(refusal "QUIBEX_LIST_PUBLIC_KEY is no PEM public key of the curve P-256 "
      "(openssl ec -in key.pem -pubout -out public.pem makes one)")
  # Every block in the file must be a public key: a private key among them is a slip to stop.
  string(REGEX MATCHALL "-----BEGIN [^-]*-----" begins "${pem}")
  string(REGEX MATCHALL
         "-----BEGIN PUBLIC KEY-----[\r\n]+[A-Za-z0-9+/=\r\n]+-----END PUBLIC KEY-----"
         blocks "${pem}")
  list(LENGTH begins begin_count)
  list(LENGTH blocks block_count)
  if(block_count EQUAL 0 OR NOT begin_count EQUAL block_count)
    message(FATAL_ERROR ${refusal} ": ${file}")
  endif()
  set(keys "")
  set(bodies "")
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE "-----(BEGIN|END) PUBLIC KEY-----|[\r\n]" "" body "${block}")
    string(LENGTH "${body}" length)
    if(NOT length EQUAL QUIBEX_P256_PUBLIC_KEY_BASE64_LENGTH
       OR NOT body MATCHES "^${QUIBEX_P256_PUBLIC_KEY_BASE64_START}")
      message(FATAL_ERROR ${refusal} ": ${file}")
    endif()
    if(body IN_LIST bodies)
      message(FATAL_ERROR "QUIBEX_LIST_PUBLIC_KEY holds the same key twice: ${file}")
    endif()
    list(APPEND bodies "${body}")
    string(APPEND keys "-----BEGIN PUBLIC KEY-----${body}-----END PUBLIC KEY-----")
  endforeach()
  set(${variable} "${keys}" PARENT_SCOPE)
endfunction()

# quibex_downloader_settings(<name> URL <address> MAX_BYTES <n> DEADLINE_SECONDS <s>
#                            [PUBLIC_KEY <PEM file>] [TURN_WAIT_SECONDS <s>])
# Makes the interface library <name>: linked into a downloader program, it compiles the
# program's builtInFetchSettings() with these values; with a public key, the program saves a
# list only when its signature by that key holds; with a turn's wait, it gives up waiting for the
# folder's turn after that many seconds instead of its computed bound. The product links
# quibex_downloader_settings; a test build makes a variant of its own from the same sources.
function(quibex_downloader_settings name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "URL;MAX_BYTES;DEADLINE_SECONDS;PUBLIC_KEY;TURN_WAIT_SECONDS" "")
  # The address is written into a C string, so it may hold no blank, quotation mark or backslash;
  # a proper URL has none of them anyway.
  if(arg_URL MATCHES "^http://[^ \t\r\n\"\\\\]+$")
    if(NOT QUIBEX_LIST_ALLOW_HTTP)
      message(FATAL_ERROR "QUIBEX_LIST_URL is an http:// address (${arg_URL}): anyone on the "
        "way could change the list. Use https://, or set QUIBEX_LIST_ALLOW_HTTP=ON to accept it.")
    endif()
    message(WARNING "QUIBEX_LIST_URL is an http:// address (${arg_URL}): the list is fetched "
      "without TLS, and anyone on the way can change it.")
  elseif(NOT arg_URL MATCHES "^https://[^ \t\r\n\"\\\\]+$")
    message(FATAL_ERROR "QUIBEX_LIST_URL must be an https:// address without blanks, quotation "
      "marks or backslashes: ${arg_URL}")
  endif()
  # A fragment is never sent: the server would serve the list without it, and the signature's
  # address, built from the list's path and query, would not say what the publisher meant.
  if(arg_URL MATCHES "#")
    message(FATAL_ERROR "QUIBEX_LIST_URL must not hold a fragment (#...), which is never sent to "
      "the server: ${arg_URL}")
  endif()
  foreach(number MAX_BYTES DEADLINE_SECONDS)
    if(NOT arg_${number} MATCHES "^[1-9][0-9]*$")
      message(FATAL_ERROR "QUIBEX_LIST_${number} must be a whole number above 0: ${arg_${number}}")
    endif()
  endforeach()

  quibex_list_public_key(public_key "${arg_PUBLIC_KEY}")
  # The values reach the program in a header of this library's own rather than as compiler
  # definitions: a name's quotation marks and semicolons would pass through CMake's lists and the
  # shell's quoting on the way to the compiler, and come out changed or break the build.
  quibex_c_string(url "${arg_URL}")
  quibex_c_string(product "${QUIBEX_PRODUCT_NAME}")
  quibex_c_string(version "${PROJECT_VERSION}")
  # A test build's bound on the wait for the folder's turn, in place of the computed one.
  set(turn_wait "")
  if(DEFINED arg_TURN_WAIT_SECONDS)
    set(turn_wait "#define QUIBEX_TURN_WAIT_SECONDS ${arg_TURN_WAIT_SECONDS}")
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  file(CONFIGURE OUTPUT "${folder}/built_in_settings.h" @ONLY CONTENT [[
// The build's settings, made by quibex_downloader_settings() (cmake/downloader_settings.cmake).
#pragma once
#define QUIBEX_LIST_URL "@url@"
#define QUIBEX_LIST_MAX_BYTES @arg_MAX_BYTES@ULL
#define QUIBEX_LIST_DEADLINE_SECONDS @arg_DEADLINE_SECONDS@
#define QUIBEX_VERSION "@version@"
#define QUIBEX_PRODUCT_NAME "@product@"
#define QUIBEX_LIST_PUBLIC_KEY "@public_key@"
@turn_wait@
]])
  add_library(${name} INTERFACE)
  target_sources(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src/downloader/fetch_settings.cpp")
  target_include_directories(${name} INTERFACE "${folder}")
endfunction()

quibex_downloader_settings(quibex_downloader_settings
  URL "${QUIBEX_LIST_URL}"
  MAX_BYTES "${QUIBEX_LIST_MAX_BYTES}"
  DEADLINE_SECONDS "${QUIBEX_LIST_DEADLINE_SECONDS}"
  PUBLIC_KEY "${QUIBEX_LIST_PUBLIC_KEY}")
