// Numbers and ASCII texts turned into the program's UTF-16 strings.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace quibex {

// Each byte widened to one code unit: for texts that are ASCII by construction, such as the
// names of operations and the digits of a number.
std::u16string ascii(std::string_view text);

// A number in decimal digits, with a minus sign in front when it is negative.
template <std::integral Number>
std::u16string decimal(Number number) {
  return ascii(std::to_string(number));
}

}  // namespace quibex
