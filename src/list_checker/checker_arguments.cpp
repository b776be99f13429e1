// Reading the checker's command line.
#include "list_checker/checker_arguments.h"

namespace quibex {

namespace {

// An option's value, given as the next word or after '='; false when there is none.
bool takeValue(const std::vector<std::u16string>& words, std::size_t& i,
               const std::u16string& option, std::optional<std::u16string>& value) {
  const std::u16string& word = words[i];
  if (word == option) {
    if (++i == words.size()) return false;
    value = words[i];
    return true;
  }
  value = word.substr(option.size() + 1);
  return true;
}

bool isOption(const std::u16string& word, const std::u16string& option) {
  return word == option || word.starts_with(option + u"=");
}

}  // namespace

std::optional<CheckerArguments> parseCheckerArguments(const std::vector<std::u16string>& words) {
  CheckerArguments arguments;
  std::vector<std::u16string> operands;
  bool changes = false;
  bool fetch = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& word = words[i];
    std::optional<std::u16string> value;
    if (word == u"--help" || word == u"-h") {
      arguments.help = true;
    } else if (isOption(word, u"--code-page")) {
      if (!takeValue(words, i, u"--code-page", arguments.codePage)) return std::nullopt;
    } else if (isOption(word, u"--format")) {
      if (!takeValue(words, i, u"--format", value)) return std::nullopt;
      if (*value == u"json") {
        arguments.format = OutputFormat::Json;
      } else if (*value != u"text") {
        return std::nullopt;
      }
    } else if (word == u"--changes") {
      changes = true;
    } else if (word == u"--fetch") {
      fetch = true;
    } else if (word.starts_with(u"--fetch=")) {
      fetch = true;
      arguments.url = word.substr(8);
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
  if (arguments.codePage && arguments.codePage->empty()) return std::nullopt;
  if (changes && fetch) return std::nullopt;

  std::size_t next = 0;
  if (changes) {
    if (operands.size() != 2) return std::nullopt;
    arguments.mode = CheckerMode::Changes;
    arguments.file = operands[0];
    arguments.newFile = operands[1];
    return arguments;
  }
  if (fetch) {
    // The address, when there is one, is the operand that is left over by the application's
    // two words.
    arguments.mode = CheckerMode::Fetch;
    if (operands.size() % 2 == 1) {
      if (arguments.url) return std::nullopt;
      arguments.url = operands[next++];
    }
    if (arguments.url && arguments.url->empty()) return std::nullopt;
  } else {
    if (operands.empty()) return std::nullopt;
    arguments.file = operands[next++];
  }
  if (operands.size() - next == 2) {
    arguments.appId = operands[next];
    arguments.appVer = operands[next + 1];
  } else if (operands.size() != next) {
    return std::nullopt;
  }
  return arguments;
}

std::u16string checkerUsage(const std::u16string& codePageHelp) {
  return u"usage: quibex-list [--code-page CP] FILE [App_ID App_Ver]\n"
         u"       quibex-list [--code-page CP] --changes OLD NEW\n"
         u"       quibex-list [--code-page CP] --fetch [URL] [App_ID App_Ver]\n"
         u"each also with --format text or --format json\n"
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
         u"  --format json   print one JSON document instead of text\n"
         u"  --changes       check the lists OLD and NEW, and tell for each application what\n"
         u"                  its users will see once NEW is published instead of OLD\n"
         u"  --fetch [URL]   check the list that the downloader fetches, from URL or from its\n"
         u"                  own address\n"
         u"  --help          print this text\n"
         u"\n"
         u"Exit status: 0 no warnings, 1 warnings, 2 a list cannot be read or fetched, or the\n"
         u"command is wrong.\n";
}

}  // namespace quibex
