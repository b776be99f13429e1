// Which list names the downloader accepts, and the name it writes a list under until it is whole.
#pragma once

#include <string>
#include <string_view>

namespace quibex::downloader {

// A bare file name in the current folder: not empty, no folder part ('/' or '\'), no drive (':'),
// not "." or "..", no wildcard ('*' or '?'), no control character, and not a Windows device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without an extension).
bool isAcceptedListName(std::u16string_view name);

// The temporary name for a list being written: ".<list name>.<unique>.part". quibex only ever
// looks for the list name itself; on Windows it would also match an 8.3 short name, but the short
// name of this one ends in ".PAR", never in the list's extension.
std::u16string temporaryListName(std::u16string_view listName, unsigned long unique);

// Whether `name` is a temporary name of the list (".<list name>.<digits>.part"): one that a run
// ended without warning left, which the next run removes.
bool isTemporaryListName(std::u16string_view listName, std::u16string_view name);

}  // namespace quibex::downloader
