// The checker's command line: quibex-list [--code-page CP] FILE [App_ID App_Ver].
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibex {

struct CheckerArguments {
  bool help = false;
  std::optional<std::u16string> codePage;  // as given; none: the system's
  std::u16string file;
  // Both set, or neither: the application whose check is to be told.
  std::optional<std::u16string> appId;
  std::optional<std::u16string> appVer;
};

// Reads the arguments after the program's name. Returns nullopt when they make no command; then
// the caller prints the usage text.
std::optional<CheckerArguments> parseCheckerArguments(const std::vector<std::u16string>& words);

// The usage text, lines ended by LF. codePageHelp says what --code-page takes on this system.
std::u16string checkerUsage(const std::u16string& codePageHelp);

}  // namespace quibex
