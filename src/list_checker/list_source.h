// Where the list that the checker reads comes from: a file, or bytes fetched from the network.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quibex {

struct ListSource {
  std::u16string name;  // as the report names it: the file's name, or the address
  // Opens the list from its beginning, every time it is called, with the failures of
  // Platform::openForReading.
  std::function<std::unique_ptr<InputFile>()> open;
};

// Every byte of the list, with the failures of opening and reading it.
std::string readAllBytes(const ListSource& source);

// A list already held in memory, such as one fetched from the network.
ListSource listSourceOfBytes(std::u16string name, std::string bytes);

// The source read once, start to end, and kept: every opening of what it returns meets the same
// bytes and then the failure that the reading met (PlatformFailure from opening, reading or
// closing), at the same place. One check reads the list several times, and each of its readings
// must see the same list, even one that changes on the disk meanwhile.
ListSource readOnce(const ListSource& source);

// The same list without its first count bytes, as if they had never been saved.
ListSource withoutFirstBytes(ListSource source, std::size_t count);

}  // namespace quibex
