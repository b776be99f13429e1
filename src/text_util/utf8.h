// The program's UTF-16 strings in UTF-8 and back, for text that crosses the program's edge as
// bytes: output, and what a server or a file says in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quibex {

// Each character in UTF-8; a surrogate pair becomes one four-byte character, and a surrogate
// without its other half becomes U+FFFD.
std::string encodeUtf8(std::u16string_view text);

// Strict UTF-8, as a UTF-8 locale decodes it: the shortest form only, no surrogates, nothing past
// U+10FFFF; each byte that does not begin a valid sequence becomes U+FFFD on its own. valid
// tells whether every byte was part of a valid sequence.
std::u16string decodeUtf8(std::string_view bytes, bool& valid);

// The same without the verdict.
std::u16string decodeUtf8(std::string_view bytes);

}  // namespace quibex
