// Item text as the checker prints it, so that every character can be seen.
#pragma once

#include <string>

namespace quibex {

// The text with each control character written as a name in angle brackets: <CR>, <LF>, <TAB>,
// <NUL>, others as <U+001B> (the line and paragraph separators too, as <U+2028> and <U+2029>).
std::u16string visibleText(const std::u16string& text);

// The same, in square brackets, so that blanks at either end show; texts longer than 60
// characters are cut, with an ellipsis.
std::u16string bracketed(const std::u16string& text);

}  // namespace quibex
