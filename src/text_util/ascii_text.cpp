// Widening ASCII texts, writing numbers in padded digits, and reading decimal numbers.
#include "text_util/ascii_text.h"

namespace quibex {

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::string paddedDigits(std::uint64_t number, Digits digits, std::size_t width) {
  const std::uint64_t base = digits == Digits::Decimal ? 10 : 16;
  const char* const symbols = digits == Digits::UpperHex ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  // At least one digit is written, so zero gives "0"; each pass prepends the lowest digit: 255 in
  // UpperHex gives "F", then "FF".
  do {
    text.insert(text.begin(), symbols[number % base]);
    number /= base;
  } while (number != 0);
  // Padding only lengthens: width 4 turns "FF" into "00FF", and a text already longer than width
  // stays whole.
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::optional<std::uint64_t> readDecimal(std::u16string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - u'0');
    // True exactly when number * 10 + digit would pass UINT64_MAX; once saturated it stays true,
    // so the maximum sticks.
    if (number > (UINT64_MAX - digit) / 10) {
      number = UINT64_MAX;
    } else {
      number = number * 10 + digit;
    }
  }
  return number;
}

}  // namespace quibex
