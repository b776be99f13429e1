// The program's UTF-16 strings in UTF-8, for output that leaves the program as bytes.
#pragma once

#include <string>
#include <string_view>

namespace quibex {

// Each character in UTF-8; a surrogate pair becomes one four-byte character, and a surrogate
// without its other half becomes U+FFFD.
std::string encodeUtf8(std::u16string_view text);

}  // namespace quibex
