// The downloader's --version and --help: the build's settings, and the usage with its statuses.
#include "downloader/program_texts.h"

#include <vector>

#include "downloader/download_failure.h"
#include "downloader/list_signature.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

namespace {

std::string versionText(const BuildDescription& build, const SignatureCheck& cryptography) {
  return "NAPLOX.exe " + build.version + ", the version list downloader of " + build.productName +
         "\n" +
         fetchSettingsText(build.settings, cryptography,
                           {"(a list is saved only when its signature by this key holds)",
                            "a list is saved only when its signature by one of these keys holds",
                            "takes lists without a signature"});
}

std::string usageText() {
  std::string text =
      "Usage: NAPLOX.exe LIST\n"
      "       NAPLOX.exe --version | --help\n"
      "\n"
      "Fetches the version list from the address built into this program (--version shows it)\n"
      "and saves it as LIST in the current folder, for quibex.exe, which starts this program.\n"
      "LIST is a bare file name that does not start with '-'.\n"
      "\n"
      "  --version  the version, the list's address, the deadline, the size limit and the key\n"
      "  --help     this text\n"
      "\n"
      "Exit status: 0 when the list is saved, otherwise\n";
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    const std::string status = std::to_string(exitStatus(row.kind));
    text += std::string(4 - status.size(), ' ') + status + "  " + row.name + ": " + row.meaning +
            "\n";
  }
  return text;
}

}  // namespace

// The keys are named as a publisher compares them with the "key" lines of a list's signature file
// and with what quibex-list --sign says: one key on its line, several each on a line of its own.
std::string fetchSettingsText(const FetchSettings& settings, const SignatureCheck& cryptography,
                              const KeyUse& use) {
  std::string keys = "Public key: " + std::string(use.noKey) + "\n";
  if (!settings.listPublicKey.empty()) {
    const std::vector<PublicKey> builtIn = publicKeysFromPem(settings.listPublicKey);
    // The build checks the keys, so this is only a program that was changed after.
    if (builtIn.empty()) {
      keys = "Public key: a built-in public key is no P-256 key: every list is refused\n";
    } else if (builtIn.size() == 1) {
      keys = "Public key: " + keyName(cryptography, builtIn.front()) + " " +
             std::string(use.oneKey) + "\n";
    } else {
      keys = "Public keys: " + std::string(use.severalKeys) + "\n";
      for (const PublicKey& key : builtIn) keys += "  " + keyName(cryptography, key) + "\n";
    }
  }
  return "List address: " + settings.url + "\n"
         "Deadline: " + std::to_string(settings.deadline.count() / 1000) +
         " seconds for the whole fetch\n"
         "Size limit: " + std::to_string(settings.maxBytes) + " bytes\n" + keys;
}

std::optional<std::string> requestedText(std::span<const std::u16string> arguments,
                                         const BuildDescription& build,
                                         const SignatureCheck& cryptography) {
  if (arguments.size() != 1) return std::nullopt;
  if (arguments.front() == u"--version") return versionText(build, cryptography);
  if (arguments.front() == u"--help") return usageText();
  return std::nullopt;
}

}  // namespace quibex::downloader
