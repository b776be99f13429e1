// Writing the list: an application's version set, or its records taken out, with every other byte
// of the file as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "list_checker/code_pages.h"
#include "list_checker/list_check.h"

namespace quibex {

struct ListEdit {
  enum class Kind { Set, Remove };
  Kind kind = Kind::Set;
  std::u16string appId;
  std::u16string version;  // with Set
};

// Why the edit's own texts cannot be written into a list in this code page, or nullopt: a
// quotation mark or a control character in them, a character that the code page cannot hold
// (or turns into another), an empty identifier, an identifier to be set that holds a blank (no
// command line of quibex can name it), or a version longer than quibex takes.
std::optional<std::u16string> refusalOfTexts(const ListEdit& edit, const CodePage& codePage);

struct EditedList {
  std::optional<std::u16string> refusal;  // why the list stays as it is
  std::string bytes;                      // the whole new list, when it is not refused
  std::u16string done;                    // what was changed, for the report
  std::vector<std::size_t> lines;         // the lines of the list that were changed or removed
  bool unchanged = false;                 // nothing to change: the bytes are the list's own
};

// Applies the edit to the list's bytes, which checked is the check of. The record that quibex
// takes for the application (its first) gets the version, or a record is added at the end; with
// Remove, every record of the application goes, each with its line end. A list whose reading
// would take another record for the application than the one it looks like is refused, and so
// is one that cannot be read. Remove of an application that is not listed changes nothing, so
// that a release step may be repeated.
EditedList editList(const std::string& bytes, const CheckedList& checked, const ListEdit& edit,
                    const CodePage& codePage);

}  // namespace quibex
