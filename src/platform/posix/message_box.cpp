// The modal message box, drawn on standard output.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/posix_platform.h"
#include "text_util/utf8.h"

namespace quibex {

namespace {

const char* iconMark(BoxStyle style) {
  return style == BoxStyle::Critical ? "(x)" : "(i)";
}

}  // namespace

// The box is a frame with the title on its top edge, the icon mark beside the first line of the
// text, one row per line of the text and the OK button below. When a person is at the terminal
// the box stays until Enter (the OK button) is pressed; otherwise it is closed at once.
void PosixPlatform::showMessageBox(const std::u16string& text, const std::u16string& title,
                                   BoxStyle style) {
  std::string box = "+-- " + encodeUtf8(title) + " " + std::string(32, '-') + "\n";
  const std::string body = encodeUtf8(text);
  std::size_t lineStart = 0;
  for (bool first = true;; first = false) {
    const std::size_t lineEnd = body.find("\r\n", lineStart);
    box += "| " + std::string(first ? iconMark(style) : "   ") + " " +
           body.substr(lineStart, lineEnd - lineStart) + "\n";
    if (lineEnd == std::string::npos) break;
    lineStart = lineEnd + 2;
  }
  box += "|                 [ OK ]\n+" + std::string(39, '-') + "\n";
  // Written by length: a NUL that came with the text from the list must not cut the frame short.
  std::fwrite(box.data(), 1, box.size(), stdout);
  std::fflush(stdout);

  if (isatty(STDIN_FILENO)) {
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
  }
}

}  // namespace quibex
