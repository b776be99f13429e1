// The checker's command line, each form also with --format text|json:
//   quibex-list [--code-page CP] FILE [App_ID App_Ver]
//   quibex-list [--code-page CP] --changes OLD NEW
//   quibex-list [--code-page CP] --fetch [URL] [App_ID App_Ver]
//   quibex-list [--code-page CP] --set LIST APP VERSION
//   quibex-list [--code-page CP] --remove LIST APP
//   quibex-list --sign LIST --key KEY.pem... [--keep OLD.sig] [--expires YYYY-MM-DD]
//   quibex-list --verify LIST --public-key PUB.pem...
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibex {

enum class CheckerMode { File, Changes, Fetch, Set, Remove, Sign, Verify };
enum class OutputFormat { Text, Json };

struct CheckerArguments {
  bool help = false;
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
  // With --sign the private keys, each making a block; with --verify the public keys, any one of
  // them trusted. Each option given once a key, in their order.
  std::vector<std::u16string> keys;
  std::optional<std::u16string> keep;     // with --sign: the .sig whose unexpired blocks stay
  std::optional<std::u16string> expires;  // with --sign; none: the default
};

// Reads the arguments after the program's name. Returns nullopt when they make no command; then
// the caller prints the usage text.
std::optional<CheckerArguments> parseCheckerArguments(const std::vector<std::u16string>& words);

// The usage text, lines ended by LF. codePageHelp says what --code-page takes on this system.
std::u16string checkerUsage(const std::u16string& codePageHelp);

}  // namespace quibex
