// Reading the checker's command line.
#include "list_checker/checker_arguments.h"

namespace quibex {

std::optional<CheckerArguments> parseCheckerArguments(const std::vector<std::u16string>& words) {
  CheckerArguments arguments;
  std::vector<std::u16string> operands;
  const std::u16string codePageOption = u"--code-page";
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& word = words[i];
    if (word == u"--help" || word == u"-h") {
      arguments.help = true;
    } else if (word == codePageOption) {
      if (++i == words.size()) return std::nullopt;
      arguments.codePage = words[i];
    } else if (word.starts_with(codePageOption + u"=")) {
      arguments.codePage = word.substr(codePageOption.size() + 1);
    } else if (word == u"--") {
      operands.insert(operands.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      words.end());
      break;
    } else if (word.starts_with(u"--")) {
      return std::nullopt;
    } else {
      operands.push_back(word);
    }
  }
  if (arguments.help) return arguments;
  if (operands.size() != 1 && operands.size() != 3) return std::nullopt;
  if (arguments.codePage && arguments.codePage->empty()) return std::nullopt;
  arguments.file = operands[0];
  if (operands.size() == 3) {
    arguments.appId = operands[1];
    arguments.appVer = operands[2];
  }
  return arguments;
}

std::u16string checkerUsage(const std::u16string& codePageHelp) {
  return u"usage: quibex-list [--code-page CP] FILE [App_ID App_Ver]\n"
         u"\n"
         u"Prints every record of the version list FILE as quibex reads it, and a warning for\n"
         u"each construct in it that quibex reads otherwise than it looks. With App_ID and\n"
         u"App_Ver it also tells what \"quibex.exe App_ID App_Ver\" would do with this list:\n"
         u"which box it shows, with its title and text, and whether it deletes the list.\n"
         u"The file itself is never changed.\n"
         u"\n"
         u"  --code-page CP  read the list in the code page CP: " +
         codePageHelp +
         u"\n"
         u"  --help          print this text\n"
         u"\n"
         u"Exit status: 0 no warnings, 1 warnings, 2 the file cannot be read or the command is\n"
         u"wrong.\n";
}

}  // namespace quibex
