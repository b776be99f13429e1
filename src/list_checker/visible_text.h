// Item text as the checker prints it, so that every character can be seen.
#pragma once

#include <string>

#include "text_util/visible_controls.h"

namespace quibex {

// The text as visibleText shows it (text_util/visible_controls.h), in square brackets, so that
// blanks at either end show; texts longer than 60 characters are cut, with an ellipsis.
std::u16string bracketed(const std::u16string& text);

}  // namespace quibex
