// The constructs of a list that quibex reads otherwise than they look, each with its line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "list_checker/list_records.h"

namespace quibex {

// What a warning is about. Each has a stable name for the checker's JSON output (the
// publishers' guide).
enum class WarningKind {
  OddItemCount,
  TextAfterClosingQuote,
  UnterminatedQuote,
  RepeatedIdentifier,
  MissingVersion,
  EmptyVersion,
  VersionTooLong,
  BlanksSkipped,
  BlanksDropped,
  InvalidBytes,
  LoneCr,
  LoneLf,
  Utf8ByteOrderMark,
  Utf16ByteOrderMark,
  Utf16WithoutMark,
  Utf8InAnotherCodePage,
  Cp932ReadAsUtf8,
};

const char* warningKindName(WarningKind kind);

struct ListWarning {
  std::size_t line;
  WarningKind kind;
  std::u16string text;
};

// Which of the items' bytes that are not valid in the code page a warning about the list's
// encoding has already explained, so that they are not warned about once more.
enum class InvalidBytesExplained { None, InFirstIdentifier, Everywhere };

// In the order of their lines; the warnings given, about the list as a whole, come first on
// their lines. codePage names the code page that the list was read in.
std::vector<ListWarning> findListWarnings(
    const ListRecords& list, const std::u16string& codePage, std::vector<ListWarning> given = {},
    InvalidBytesExplained explained = InvalidBytesExplained::None);

}  // namespace quibex
