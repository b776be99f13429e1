// UTF-8 in the tests: the strict decoding that a UTF-8 locale applies, which the tests hold the
// program's conversions against, and UTF-8 for texts that a test writes out or compares.
#pragma once

#include <string>
#include <string_view>

namespace quibex {

// Strict UTF-8, as a UTF-8 locale decodes it: the shortest form only, no surrogates, nothing past
// U+10FFFF; each byte that does not begin a valid sequence becomes U+FFFD on its own. valid
// tells whether every byte was part of a valid sequence.
std::u16string decodeUtf8(std::string_view bytes, bool& valid);

// The same without the verdict: for expected texts, file names and what a program printed.
std::u16string utf16(std::string_view utf8);

// UTF-8 as the program writes it.
std::string utf8(std::u16string_view text);

}  // namespace quibex
