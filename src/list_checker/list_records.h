// The whole list read as quibex reads it, record by record, with what the reader met on the way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "version_list/item_observer.h"

namespace quibex {

struct ListItem {
  ItemFacts facts;
  std::u16string text;
};

struct ListRecord {
  ListItem identifier;
  std::optional<ListItem> version;  // none: the list ended where the version was due
};

struct BareLineEnds {
  std::size_t firstLine = 0;
  std::size_t count = 0;
};

struct ListRecords {
  std::vector<ListRecord> records;
  BareLineEnds loneCr;
  BareLineEnds loneLf;
  // The failure that stopped the reading, if one did; 62 after an identifier without a version
  // is the one that a well-read list can end with.
  std::optional<PlatformFailure> failure;
};

// Opens the list and reads every pair with readPair, as long as the reading goes.
ListRecords readListRecords(Platform& platform);

}  // namespace quibex
