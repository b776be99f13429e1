// Widening ASCII texts.
#include "text_util/ascii_text.h"

namespace quibex {

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace quibex
