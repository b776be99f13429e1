// The checker's command line, each form also with --format text|json:
//   quibex-list [--code-page CP] FILE [App_ID App_Ver]
//   quibex-list [--code-page CP] --changes OLD NEW
//   quibex-list [--code-page CP] --fetch [URL] [--public-key PUB.pem] [--expiry-warning DAYS]
//               [App_ID App_Ver]
//   quibex-list [--code-page CP] --set LIST APP VERSION
//   quibex-list [--code-page CP] --remove LIST APP
//   quibex-list --sign LIST --key KEY.pem... [--keep OLD.sig] [--passphrase-env NAME]
//               [--expires YYYY-MM-DD]
//   quibex-list --verify LIST --public-key PUB.pem... [--expiry-warning DAYS]
//   quibex-list --version
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibex {

enum class CheckerMode { File, Changes, Fetch, Set, Remove, Sign, Verify };
enum class OutputFormat { Text, Json };

// How many days ahead of a signature's expiry --fetch and --verify warn of it, unless
// --expiry-warning says otherwise: time enough to sign the list again before the users'
// downloaders refuse it.
constexpr int kDefaultExpiryWarningDays = 14;

struct CheckerArguments {
  bool help = false;
  bool version = false;
  std::optional<std::u16string> codePage;  // as given; none: the system's
  OutputFormat format = OutputFormat::Text;
  CheckerMode mode = CheckerMode::File;
  std::u16string file;                // the list; with --changes, the old one
  std::u16string newFile;             // with --changes
  std::optional<std::u16string> url;  // with --fetch; none: the downloader's own address
  // Both set, or neither: the application whose check is to be told. With --set, the
  // application and the version it gets; with --remove, the application alone.
  std::optional<std::u16string> appId;
  std::optional<std::u16string> appVer;
  // With --sign the private keys, each making a block; with --verify and --fetch the public keys,
  // any one of them trusted (none with --fetch: the built-in ones). One for each time the option
  // is given, in their order.
  std::vector<std::u16string> keys;
  std::optional<std::u16string> keep;     // with --sign: the .sig whose unexpired blocks stay
  std::optional<std::u16string> expires;  // with --sign; none: the default
  // With --fetch and --verify: a signature that expires within these days is warned of, that is
  // one that holds for fewer days after today than these.
  int expiryWarningDays = kDefaultExpiryWarningDays;
  // With --sign: the environment variable that holds the key's passphrase. The passphrase itself
  // is never a word of the command line, which other users of the machine can read.
  std::optional<std::u16string> passphraseVariable;
};

// Reads the arguments after the program's name. Returns nullopt when they make no command; then
// the caller prints the usage text.
std::optional<CheckerArguments> parseCheckerArguments(const std::vector<std::u16string>& words);

// The usage text, lines ended by LF. codePageHelp ends the line of --code-page's Windows code
// pages with what else it takes on this system, and its default.
std::u16string checkerUsage(const std::u16string& codePageHelp);

}  // namespace quibex
