// Numbers and ASCII texts turned into the program's UTF-16 strings, and numbers read back.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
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

// How paddedDigits writes a number.
enum class Digits { Decimal, LowerHex, UpperHex };

// A number in at least `width` digits, with zeros in front: written out by hand, since the C
// library's formatting would bring its floating-point conversions into every Windows program.
std::string paddedDigits(std::uint64_t number, Digits digits, std::size_t width);

// The number that a text of decimal digits writes; nullopt when the text is empty or holds
// anything but the digits 0 to 9 (no sign, no blank). A number too large for 64 bits reads as
// the largest that they hold.
std::optional<std::uint64_t> readDecimal(std::u16string_view digits);

}  // namespace quibex
