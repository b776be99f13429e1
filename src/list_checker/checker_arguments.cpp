// Reading the checker's command line.
#include "list_checker/checker_arguments.h"

#include <cstdint>

#include "downloader/list_signature.h"
#include "text_util/ascii_text.h"

namespace quibex {

namespace {

// An option's value, given as the next word or after '='; false when there is none.
bool takeValue(const std::vector<std::u16string>& words, std::size_t& i,
               const std::u16string& option, std::optional<std::u16string>& value) {
  // The caller has matched the word with isOption, so it is either the option alone or the option
  // followed by '='.
  const std::u16string& word = words[i];
  if (word == option) {
    // An option given as the last word has no value, and the command is refused. Otherwise i moves
    // past the value, so the loop does not read it as a word of its own.
    if (++i == words.size()) return false;
    value = words[i];
    return true;
  }
  // This skips the option and its '='. For example, "--key=a.pem" gives "a.pem", and "--key="
  // gives an empty value, which some options refuse below.
  value = word.substr(option.size() + 1);
  return true;
}

bool isOption(const std::u16string& word, const std::u16string& option) {
  // Requiring the '=' keeps a longer word such as "--keeping" from passing for "--keep".
  return word == option || word.starts_with(option + u"=");
}

// A count of days for --expiry-warning: decimal digits, and no more days than a signature can
// hold for (its dates end with the year 9999).
std::optional<int> daysOf(const std::u16string& digits) {
  constexpr std::uint64_t kMostDays = 3'000'000;
  const std::optional<std::uint64_t> days = readDecimal(digits);
  // The bound also keeps the cast to int below in range.
  if (!days || *days > kMostDays) return std::nullopt;
  return static_cast<int>(*days);
}

}  // namespace

// One pass sorts the words into options, modes and operands. Then the options are checked against
// the chosen mode, and the operands are dealt out by that mode.
std::optional<CheckerArguments> parseCheckerArguments(const std::vector<std::u16string>& words) {
  CheckerArguments arguments;
  std::vector<std::u16string> operands;
  std::vector<CheckerMode> modes;
  std::vector<std::u16string> privateKeys;
  std::vector<std::u16string> publicKeys;
  std::optional<std::u16string> expiryWarning;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& word = words[i];
    std::optional<std::u16string> value;
    // --help and --version do not end the loop, so an unknown option or a missing value later on
    // still refuses the command.
    if (word == u"--help" || word == u"-h") {
      arguments.help = true;
    } else if (word == u"--version") {
      arguments.version = true;
    } else if (isOption(word, u"--code-page")) {
      // A repeated --code-page, --format, --expires, --passphrase-env or --expiry-warning keeps
      // its last value; only --keep refuses a second one.
      if (!takeValue(words, i, u"--code-page", arguments.codePage)) return std::nullopt;
    } else if (isOption(word, u"--format")) {
      if (!takeValue(words, i, u"--format", value)) return std::nullopt;
      if (*value == u"json") {
        arguments.format = OutputFormat::Json;
      } else if (*value != u"text") {
        // Only "json" and "text" are taken.
        return std::nullopt;
      }
    } else if (isOption(word, u"--key")) {
      if (!takeValue(words, i, u"--key", value) || value->empty()) return std::nullopt;
      privateKeys.push_back(*value);
    } else if (isOption(word, u"--public-key")) {
      if (!takeValue(words, i, u"--public-key", value) || value->empty()) return std::nullopt;
      publicKeys.push_back(*value);
    } else if (isOption(word, u"--keep")) {
      // keep is tested before takeValue fills it, so only a second --keep finds it already set.
      if (arguments.keep || !takeValue(words, i, u"--keep", arguments.keep) ||
          arguments.keep->empty()) {
        return std::nullopt;
      }
    } else if (isOption(word, u"--expires")) {
      if (!takeValue(words, i, u"--expires", arguments.expires)) return std::nullopt;
    } else if (isOption(word, u"--expiry-warning")) {
      if (!takeValue(words, i, u"--expiry-warning", expiryWarning)) return std::nullopt;
    } else if (isOption(word, u"--passphrase-env")) {
      if (!takeValue(words, i, u"--passphrase-env", arguments.passphraseVariable)) {
        return std::nullopt;
      }
    } else if (word == u"--changes") {
      // Modes are collected rather than set, so that two mode words, even the same one twice, can
      // be refused after the loop.
      modes.push_back(CheckerMode::Changes);
    } else if (word == u"--set") {
      modes.push_back(CheckerMode::Set);
    } else if (word == u"--remove") {
      modes.push_back(CheckerMode::Remove);
    } else if (word == u"--sign") {
      modes.push_back(CheckerMode::Sign);
    } else if (word == u"--verify") {
      modes.push_back(CheckerMode::Verify);
    } else if (word == u"--fetch") {
      modes.push_back(CheckerMode::Fetch);
    } else if (word.starts_with(u"--fetch=")) {
      modes.push_back(CheckerMode::Fetch);
      // Eight is the length of "--fetch=". "--fetch=" with nothing after it sets an empty URL,
      // which is refused later.
      arguments.url = word.substr(8);
    } else if (word == u"--") {
      // Everything after "--" is an operand, even a word that begins with "--".
      operands.insert(operands.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      words.end());
      break;
    } else if (word.starts_with(u"--")) {
      // A word with a single dash, such as "-x", is not caught here: it falls through to the
      // operands.
      return std::nullopt;
    } else {
      operands.push_back(word);
    }
  }
  // Help skips every check of how the options fit together; only the loop's own failures come
  // before it.
  if (arguments.help) return arguments;
  // --version tells of the program alone, so it takes nothing else.
  if (arguments.version) {
    // One word means --version stood alone, since any other word was counted in words.
    return words.size() == 1 ? std::optional<CheckerArguments>(arguments) : std::nullopt;
  }
  // "--code-page=" names no code page.
  if (arguments.codePage && arguments.codePage->empty()) return std::nullopt;
  if (modes.size() > 1) return std::nullopt;
  arguments.mode = modes.empty() ? CheckerMode::File : modes.front();

  // Each kind of key belongs to its commands, and the expiry, the kept blocks and the passphrase
  // only to signing. A fetch checks the signature with the built-in key where --public-key names
  // none.
  const bool signing = arguments.mode == CheckerMode::Sign;
  const bool verifying = arguments.mode == CheckerMode::Verify;
  const bool fetching = arguments.mode == CheckerMode::Fetch;
  // Signing needs at least one --key, and every other mode takes none. --expires and --keep fit
  // signing alone.
  if (privateKeys.empty() == signing || ((arguments.expires || arguments.keep) && !signing)) {
    return std::nullopt;
  }
  if (arguments.passphraseVariable && (!signing || arguments.passphraseVariable->empty())) {
    return std::nullopt;
  }
  // --verify needs at least one public key, --fetch may have some or none, and every other mode
  // takes none.
  if (verifying ? publicKeys.empty() : !publicKeys.empty() && !fetching) return std::nullopt;
  if (expiryWarning) {
    const std::optional<int> days = daysOf(*expiryWarning);
    // The days are checked only after the loop, so --expiry-warning may come before or after the
    // mode word.
    if (!days || !(verifying || fetching)) return std::nullopt;
    arguments.expiryWarningDays = *days;
  }
  // In a mode other than the three with keys, both lists were shown empty above, so keys stays
  // empty.
  arguments.keys = signing ? privateKeys : publicKeys;

  // next counts the operands the mode uses before the optional App_ID and App_Ver pair.
  std::size_t next = 0;
  switch (arguments.mode) {
    case CheckerMode::Changes:
      if (operands.size() != 2) return std::nullopt;
      arguments.file = operands[0];
      arguments.newFile = operands[1];
      return arguments;
    case CheckerMode::Set:
    case CheckerMode::Remove: {
      // --set takes LIST APP VERSION; --remove takes LIST APP, and appVer stays unset.
      const std::size_t count = arguments.mode == CheckerMode::Set ? 3 : 2;
      if (operands.size() != count) return std::nullopt;
      arguments.file = operands[0];
      arguments.appId = operands[1];
      if (count == 3) arguments.appVer = operands[2];
      return arguments;
    }
    case CheckerMode::Sign:
    case CheckerMode::Verify:
      if (operands.size() != 1) return std::nullopt;
      arguments.file = operands[0];
      return arguments;
    case CheckerMode::Fetch:
      // The address, when there is one, is the operand that is left over by the application's
      // two words.
      if (operands.size() % 2 == 1) {
        if (arguments.url) return std::nullopt;
        arguments.url = operands[next++];
      }
      // This catches an empty URL from either "--fetch=" or an empty operand.
      if (arguments.url && arguments.url->empty()) return std::nullopt;
      break;
    case CheckerMode::File:
      if (operands.empty()) return std::nullopt;
      arguments.file = operands[next++];
      break;
  }
  // What is left must be the pair or nothing. For example, "list.txt app 1.0" leaves 2 after the
  // file, while "list.txt app" leaves 1 and is refused.
  if (operands.size() - next == 2) {
    arguments.appId = operands[next];
    arguments.appVer = operands[next + 1];
  } else if (operands.size() != next) {
    return std::nullopt;
  }
  return arguments;
}

// The day counts in the text come from the same constants that the parser and the signer use, so
// the text follows them when they change.
std::u16string checkerUsage(const std::u16string& codePageHelp) {
  return u"usage: quibex-list [--code-page CP] FILE [App_ID App_Ver]\n"
         u"       quibex-list [--code-page CP] --changes OLD NEW\n"
         u"       quibex-list [--code-page CP] --fetch [URL] [--public-key PUB.pem]\n"
         u"                   [--expiry-warning DAYS] [App_ID App_Ver]\n"
         u"       quibex-list [--code-page CP] --set LIST APP VERSION\n"
         u"       quibex-list [--code-page CP] --remove LIST APP\n"
         u"       quibex-list --sign LIST --key KEY.pem... [--keep OLD.sig]\n"
         u"                   [--passphrase-env NAME] [--expires YYYY-MM-DD]\n"
         u"       quibex-list --verify LIST --public-key PUB.pem... [--expiry-warning DAYS]\n"
         u"       quibex-list --version\n"
         u"each also with --format text or --format json\n"
         u"\n"
         u"Prints every record of the version list FILE as quibex reads it, and a warning for\n"
         u"each construct in it that quibex reads otherwise than it looks. With App_ID and\n"
         u"App_Ver it also tells what \"quibex.exe App_ID App_Ver\" would do with this list:\n"
         u"which box it shows, with its title and text, and whether it deletes the list.\n"
         u"Only --set and --remove change a list, and --sign writes LIST.sig beside it.\n"
         u"\n"
         u"  --code-page CP  read the list in the code page CP: 932 or CP932, each Windows\n"
         u"                  code page by its number or as CP and its number" +
         codePageHelp +
         u"\n"
         u"  --format json   print one JSON document instead of text\n"
         u"  --changes       check the lists OLD and NEW, and tell for each application what\n"
         u"                  its users will see once NEW is published instead of OLD\n"
         u"  --fetch [URL]   check the list that the downloader fetches, from URL or from its\n"
         u"                  own address, and its signature with the built-in key or PUB.pem,\n"
         u"                  as the downloader checks it; without either, tell whether a\n"
         u"                  signature is online that was not checked (a warning)\n"
         u"  --set           give APP the version VERSION in LIST (added at its end when it\n"
         u"                  is not listed), and tell what its users will see\n"
         u"  --remove        take APP's records out of LIST, and tell what its users will see\n"
         u"  --sign          write LIST.sig, the signature of LIST by the private key KEY.pem\n"
         u"                  (--key again for another key, a block each), good through the day\n"
         u"                  YYYY-MM-DD (UTC; default: " +
         decimal(downloader::kDefaultSignatureDays) + u" days on, at most " +
         decimal(downloader::kMaxSignatureDays) +
         u")\n"
         u"  --keep OLD.sig  with --sign, also keep OLD.sig's unexpired blocks, so that the list\n"
         u"                  now online still holds beside the new LIST.sig\n"
         u"  --passphrase-env NAME\n"
         u"                  open KEY.pem, when a passphrase protects it, with the passphrase\n"
         u"                  that the environment variable NAME holds\n"
         u"  --verify        check LIST.sig against LIST and the public key PUB.pem (--public-key\n"
         u"                  again for another key, any one of them enough)\n"
         u"  --expiry-warning DAYS  with --fetch and --verify, warn when the signature\n"
         u"                  expires within DAYS days (default " +
         decimal(kDefaultExpiryWarningDays) +
         u"; 0: never)\n"
         u"  --version       print the version and the fetch settings built in\n"
         u"  --help          print this text\n"
         u"\n"
         u"Exit status: 0 no warnings, 1 warnings (of the list, or of its signature), 2 a list\n"
         u"cannot be read, fetched, written, signed or verified, or the command is wrong.\n";
}

}  // namespace quibex
