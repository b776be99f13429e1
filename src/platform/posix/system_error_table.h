// Which errno values stand for which failure numbers: the table that the translation reads, and
// that a test holds docs/platform.md's list to.
#pragma once

#include <cerrno>

#include "platform/failure.h"

namespace quibex {

#define QUIBEX_ERRNO_MAPPING(name, failure) {#name, name, FailureNumber::failure}

// Any errno value not listed here is 51.
inline constexpr SystemErrorMapping kErrnoFailures[] = {
    QUIBEX_ERRNO_MAPPING(ENOENT, FileNotFound),
    QUIBEX_ERRNO_MAPPING(ENOTDIR, FileNotFound),
    QUIBEX_ERRNO_MAPPING(EACCES, PermissionDenied),
    QUIBEX_ERRNO_MAPPING(EPERM, PermissionDenied),
    QUIBEX_ERRNO_MAPPING(EROFS, PermissionDenied),
    QUIBEX_ERRNO_MAPPING(ETXTBSY, PermissionDenied),
    QUIBEX_ERRNO_MAPPING(EISDIR, PathFileAccessError),
    QUIBEX_ERRNO_MAPPING(ENOEXEC, PathFileAccessError),
    QUIBEX_ERRNO_MAPPING(ENAMETOOLONG, PathFileAccessError),
    QUIBEX_ERRNO_MAPPING(ELOOP, PathFileAccessError),
    QUIBEX_ERRNO_MAPPING(EIO, DeviceIoError),
    QUIBEX_ERRNO_MAPPING(ENOMEM, OutOfMemory),
};

#undef QUIBEX_ERRNO_MAPPING

}  // namespace quibex
