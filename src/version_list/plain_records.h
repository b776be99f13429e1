// The fast pass over the records of other applications that make up most of a long list.
#pragma once

#include <cstddef>
#include <string_view>

namespace quibex {

// The passes below take records of other applications than appId from the front of block, as the
// item rules would read them, and stop where the item rules must take over. Each taken record
// ends on a line end (so the record after it starts on a line of its own) and lies wholly in the
// block, line end included. The caller has made sure that the code page keeps ASCII, so that an
// identifier is compared byte for byte, and that block starts where an identifier is due.

// How many bytes at the front of block are whole plain records, like App000123,4.5.67 CR LF: a
// record that starts with neither a blank nor a quotation mark, whose identifier is plain ASCII
// and runs to a comma with no blank before it, and whose version runs to a line end.
std::size_t plainRecordsOfOthers(std::string_view block, std::u16string_view appId);

// How many bytes at the front of block are one record in any of the forms that the item rules
// read on their own: blanks and empty lines before it, either item quoted ("Suite 15, Pro",
// "1.2"), blanks around an unquoted item, or text after a closing mark; the identifier must be
// ASCII. 0 when the record there is none of these, or when the block ends within it.
std::size_t recordOfOther(std::string_view block, std::u16string_view appId);

// The whole pass: plain records, and each record in another form between them.
std::size_t recordsOfOthers(std::string_view block, std::u16string_view appId);

}  // namespace quibex
