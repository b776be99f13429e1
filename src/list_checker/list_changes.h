// What publishing a new list changes for the users of each application: for every identifier in
// either list, what quibex shows them with the old list and with the new one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "list_checker/list_check.h"

namespace quibex {

// What quibex makes of one application's record in a list.
struct Offer {
  enum class Kind { Version, EmptyVersion, NotListed, ErrorBox };
  Kind kind = Kind::NotListed;
  std::u16string version;  // with Version
  std::size_t line = 0;    // of the record, when it is listed
  int errorCode = 0;       // with ErrorBox
};

enum class ChangeKind {
  NewVersion,
  NoLongerListed,
  NewlyListed,
  Unchanged,
  VersionEmptied,
  ErrorBox
};

struct ListChange {
  std::u16string identifier;
  ChangeKind kind;
  Offer before;
  Offer after;
};

// Stable names for the JSON output (the publishers' guide).
const char* offerKindName(Offer::Kind kind);
const char* changeKindName(ChangeKind kind);

// Every identifier of the new list in its order, then those that only the old one lists.
std::vector<ListChange> listChanges(const CheckedList& before, const CheckedList& after);

}  // namespace quibex
