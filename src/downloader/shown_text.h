// Texts that a server chose (an address it redirected to, a message that names its host), as the
// downloader shows them.
#pragma once

#include <string>
#include <string_view>

namespace quibex::downloader {

// The UTF-8 text with each control character named as the list checker shows it (<CR>, <U+001B>,
// text_util/visible_controls.h), so that it stays on its one line and sends nothing to a
// terminal. Other bytes are kept as they are.
std::string visibleServerText(std::string_view text);

}  // namespace quibex::downloader
