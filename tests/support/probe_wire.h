// How the box probe and the Wine tests write a string on the probe's line protocol: an "x", then
// each UTF-16 code unit as four upper-case hexadecimal digits. The protocol's words are separated
// by blanks and its messages end at a line end, so blanks, line ends and any other character
// travel inside a word unchanged. Both sides use this header: the tests with char16_t on Linux,
// the probe with wchar_t on Windows, which holds UTF-16 code units there.
#pragma once

#include <string>
#include <string_view>

namespace quibex::probe_wire {

template <typename Char>
std::string encode(std::basic_string_view<Char> text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string word(1, 'x');
  word.reserve(1 + 4 * text.size());
  for (const Char c : text) {
    const unsigned unit = static_cast<unsigned>(c) & 0xFFFFu;
    for (int shift = 12; shift >= 0; shift -= 4) word.push_back(kDigits[unit >> shift & 0xFu]);
  }
  return word;
}

template <typename Char>
std::string encode(const std::basic_string<Char>& text) {
  return encode(std::basic_string_view<Char>(text));
}

// The code units of a word; a word that is not in this form, or as far as it is not, gives
// nothing more.
template <typename Char>
std::basic_string<Char> decode(std::string_view word) {
  std::basic_string<Char> text;
  if (word.empty() || word.front() != 'x') return text;
  for (std::size_t at = 1; at + 4 <= word.size(); at += 4) {
    unsigned unit = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const char digit = word[k];
      const int value = digit >= '0' && digit <= '9'   ? digit - '0'
                        : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                       : -1;
      if (value < 0) return text;
      unit = unit << 4 | static_cast<unsigned>(value);
    }
    text.push_back(static_cast<Char>(unit));
  }
  return text;
}

}  // namespace quibex::probe_wire
