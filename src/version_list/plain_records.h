// The fast pass over the records of other applications that make up most of a long list.
#pragma once

#include <cstddef>
#include <string_view>

namespace quibex {

// How many bytes at the front of block are whole plain records of other applications than
// appId: records like App000123,4.5.67 CR LF, which the item rules would read exactly as they
// stand. Such a record starts with neither a blank nor a quotation mark, its identifier is plain
// ASCII and runs to a comma with no blank before it, its version runs to a line end, and the
// record, line end included, lies wholly in the block. The caller has made sure that the code
// page keeps ASCII, so that the identifier is compared byte for byte, and that block starts
// where an identifier is due. The item rules take over where this stops.
std::size_t plainRecordsOfOthers(std::string_view block, std::u16string_view appId);

}  // namespace quibex
