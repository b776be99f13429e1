// Conversions between the program's UTF-16 strings, the system's wide strings, the ANSI code page
// and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quibex {

// The program's strings and the system's wide strings hold the same UTF-16 code units; they are
// copied rather than cast, since the two character types may not alias each other.
std::wstring toWide(std::u16string_view text);
std::u16string fromWide(std::wstring_view text);

// UTF-8 from and to the system's wide strings, for the names of operations in failure reports,
// which are narrow strings. Encoding is text_util/utf8.h's, the same on every system.
std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

// Text in a code page (a number such as 932) turned into UTF-16. Bytes that do not form a
// character in the code page become U+FFFD, each on its own, and decoding goes on behind them.
std::u16string decodeInCodePage(unsigned codePage, std::string_view bytes);

// UTF-16 turned into a code page. A character that the code page cannot hold becomes its
// default character, or the look-alike that the system maps it to.
std::string encodeInCodePage(unsigned codePage, std::u16string_view text);

}  // namespace quibex
