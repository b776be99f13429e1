// Which list names the downloader accepts, and the name it writes a list under until it is whole.
#pragma once

#include <string>
#include <string_view>

namespace quibex::downloader {

// A bare file name in the current folder that names the same file on every system: not empty, no
// folder part ('/' or '\'), no drive (':'), not "." or "..", no wildcard ('*' or '?'), none of
// '<', '>', '"' and '|', no control character (text_util/visible_controls.h), no dot or blank at
// the end, and not a Windows device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 and
// LPT1-LPT9 with the superscript digits one to three too, in any case, with or without an
// extension).
bool isAcceptedListName(std::u16string_view name);

// The temporary name for a list being written: ".<list name>.<unique>.part". quibex only ever
// looks for the list name itself; on Windows it would also match an 8.3 short name, but the short
// name of this one ends in ".PAR", never in the list's extension.
std::u16string temporaryListName(std::u16string_view listName, unsigned long unique);

// How many temporary names a run tries for one file before it gives up. A name of its own is
// taken only by what an earlier run with the same process number left, or by the run's own
// other file (the held name is made while no temporary list is left).
constexpr unsigned kTemporaryNameAttempts = 100;

// The temporary name that the run of process processId tries at its attempt-th try (from 0 to
// kTemporaryNameAttempts - 1): the process number keeps the runs alive at one time apart, and
// each try passes over a name that is taken for the next.
std::u16string temporaryListNameOfRun(std::u16string_view listName, unsigned long processId,
                                      unsigned attempt);

// Whether `name` is a temporary name of the list (".<list name>.<digits>.part"): one that a run
// ended without warning left, which the next run removes.
bool isTemporaryListName(std::u16string_view listName, std::u16string_view name);

}  // namespace quibex::downloader
