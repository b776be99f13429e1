// Which system error codes stand for which failure numbers: the table that the translation reads,
// and that a test holds docs/platform.md's list to. It names each code and gives its number
// rather than include <windows.h>, so that the test reads it on any system; system_error.cpp
// checks every number against the system's headers.
#pragma once

#include "platform/failure.h"

namespace quibex {

// Each row: the code's name in winerror.h, its number, the failure it stands for. A file that
// another process holds without sharing, or whose bytes it has locked, is refused just as a file
// without read permission is; so is a program whose manifest asks for administrator rights
// (ERROR_ELEVATION_REQUIRED), which an ordinary CreateProcessW cannot start.
#define QUIBEX_WINDOWS_ERROR_TABLE(ROW)                          \
  ROW(ERROR_FILE_NOT_FOUND, 2, FileNotFound)                     \
  ROW(ERROR_PATH_NOT_FOUND, 3, FileNotFound)                     \
  ROW(ERROR_INVALID_DRIVE, 15, FileNotFound)                     \
  ROW(ERROR_BAD_NETPATH, 53, FileNotFound)                       \
  ROW(ERROR_BAD_NET_NAME, 67, FileNotFound)                      \
  ROW(ERROR_ACCESS_DENIED, 5, PermissionDenied)                  \
  ROW(ERROR_SHARING_VIOLATION, 32, PermissionDenied)             \
  ROW(ERROR_LOCK_VIOLATION, 33, PermissionDenied)                \
  ROW(ERROR_WRITE_PROTECT, 19, PermissionDenied)                 \
  ROW(ERROR_NETWORK_ACCESS_DENIED, 65, PermissionDenied)         \
  ROW(ERROR_ELEVATION_REQUIRED, 740, PermissionDenied)           \
  ROW(ERROR_INVALID_NAME, 123, PathFileAccessError)              \
  ROW(ERROR_BAD_PATHNAME, 161, PathFileAccessError)              \
  ROW(ERROR_FILENAME_EXCED_RANGE, 206, PathFileAccessError)      \
  ROW(ERROR_DIRECTORY, 267, PathFileAccessError)                 \
  ROW(ERROR_BAD_EXE_FORMAT, 193, PathFileAccessError)            \
  ROW(ERROR_EXE_MACHINE_TYPE_MISMATCH, 216, PathFileAccessError) \
  ROW(ERROR_HANDLE_EOF, 38, InputPastEndOfFile)                  \
  ROW(ERROR_NOT_READY, 21, DeviceIoError)                        \
  ROW(ERROR_CRC, 23, DeviceIoError)                              \
  ROW(ERROR_SECTOR_NOT_FOUND, 27, DeviceIoError)                 \
  ROW(ERROR_READ_FAULT, 30, DeviceIoError)                       \
  ROW(ERROR_GEN_FAILURE, 31, DeviceIoError)                      \
  ROW(ERROR_UNEXP_NET_ERR, 59, DeviceIoError)                    \
  ROW(ERROR_NETNAME_DELETED, 64, DeviceIoError)                  \
  ROW(ERROR_IO_DEVICE, 1117, DeviceIoError)                      \
  ROW(ERROR_NOT_ENOUGH_MEMORY, 8, OutOfMemory)                   \
  ROW(ERROR_OUTOFMEMORY, 14, OutOfMemory)                        \
  ROW(ERROR_COMMITMENT_LIMIT, 1455, OutOfMemory)

#define QUIBEX_WINDOWS_ERROR_MAPPING(name, code, failure) {#name, code, FailureNumber::failure},

// Any code not listed here is 51.
inline constexpr SystemErrorMapping kWindowsErrorFailures[] = {
    QUIBEX_WINDOWS_ERROR_TABLE(QUIBEX_WINDOWS_ERROR_MAPPING)};

#undef QUIBEX_WINDOWS_ERROR_MAPPING

}  // namespace quibex
