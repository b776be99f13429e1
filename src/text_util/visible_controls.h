// Showing a text from outside on one line, whatever it holds.
#pragma once

#include <string>
#include <string_view>

namespace quibex {

// A control character: C0 (U+0000 to U+001F), DEL (U+007F), or the line or paragraph separator
// (U+2028, U+2029), which end a line wherever Unicode line breaking is followed.
bool isControlCharacter(char16_t unit);

// The text with every control character replaced by the replacement character U+FFFD. What is
// left stays on its one line, and nothing in it can end the text early or start a line of its
// own in what is shown after it.
std::u16string withVisibleControls(std::u16string_view text);

// The text with each control character written as a name in angle brackets: <CR>, <LF>, <TAB>,
// <NUL>, others as <U+001B> (the line and paragraph separators too, as <U+2028> and <U+2029>).
// The list checker shows items so, and the downloader the texts that a server chose.
std::u16string visibleText(std::u16string_view text);

}  // namespace quibex
