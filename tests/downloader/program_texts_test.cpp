// What the downloader's --version and --help answer, and which command lines they are.
#include "downloader/program_texts.h"

#include <gtest/gtest.h>

#include "downloader/download_failure.h"
#include "fake_downloader_system.h"

namespace quibex::downloader {
namespace {

using namespace std::chrono_literals;

// The name holds quotes, a semicolon and non-ASCII characters, so the version text must carry it
// through unchanged. The empty key is what the version text below reports as taking lists without
// a signature.
const BuildDescription kUnsigned{
    "1.2.3", "Star \"Pro\"; \u661F\u7A7A",
    FetchSettings{"https://lists.example/kez.csv", 4096, 30s, "NAPLOX/1.2.3", ""}};

// Asks requestedText with the fake system's signature check. nullopt means the arguments are a
// fetch, not a request for a text.
std::optional<std::string> answer(std::vector<std::u16string> arguments,
                                  const BuildDescription& build = kUnsigned) {
  return requestedText(arguments, build, FakeDownloaderSystem().signatureCheck());
}

TEST(ProgramTexts, OnlyTheOptionsAloneAreAnswered) {
  // Each of these must go to the fetch: no arguments, a list name, an option beside another
  // argument, both options together, a change of case, a single dash, "/?" and a bare "--".
  const std::vector<std::vector<std::u16string>> fetches = {
      {}, {u"kez.csv"}, {u"--version", u"kez.csv"}, {u"--help", u"--version"}, {u"--Version"},
      {u"-version"}, {u"/?"}, {u"--"}};
  for (const auto& arguments : fetches) EXPECT_EQ(answer(arguments), std::nullopt);
}

TEST(ProgramTexts, TheVersionNamesTheBuildsAddressLimitsAndThatItTakesUnsignedLists) {
  // The deadline and limit lines come from the settings' 30s and 4096, stated in seconds and
  // bytes, and each item ends with its own "\n".
  EXPECT_EQ(answer({u"--version"}),
            "NAPLOX.exe 1.2.3, the version list downloader of Star \"Pro\"; \u661F\u7A7A\n"
            "List address: https://lists.example/kez.csv\n"
            "Deadline: 30 seconds for the whole fetch\n"
            "Size limit: 4096 bytes\n"
            "Public key: takes lists without a signature\n");
}

// A throwaway key, named by the SHA-256 of its SubjectPublicKeyInfo as
// `openssl pkey -pubin -outform DER | sha256sum` gives it.
TEST(ProgramTexts, TheVersionNamesTheKeyByItsHash) {
  BuildDescription build = kUnsigned;
  // Only the key differs from kUnsigned; the text names it by its hash together with the rule that
  // a list is saved only when its signature holds.
  build.settings.listPublicKey =
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEpa9n5D0/dJr1Ta83wo7Ck5HZ5OLj\n"
      "zrlqA1ysfV5G2Z9GEv/2eBMumWfCIRDYgOirLIEEyGn17KV0lEGJ3eQGnw==\n"
      "-----END PUBLIC KEY-----\n";
  const std::optional<std::string> text = answer({u"--version"}, build);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\nPublic key: "
                       "sha256:6d3dcf34254b483c45f08f4905e97877637eba6693657ca1fae61bbc7da43f19 "
                       "(a list is saved only when its signature by this key holds)\n"),
            std::string::npos)
      << *text;
}

// Two keys, as while a publisher changes keys: each on a line of its own, in the build's order;
// and a set of keys with one that is no key names the fault instead.
TEST(ProgramTexts, TheVersionNamesEveryTrustedKey) {
  const std::string first =
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEpa9n5D0/dJr1Ta83wo7Ck5HZ5OLj\n"
      "zrlqA1ysfV5G2Z9GEv/2eBMumWfCIRDYgOirLIEEyGn17KV0lEGJ3eQGnw==\n"
      "-----END PUBLIC KEY-----\n";
  // The second key has no line breaks inside its PEM and is placed first when the two are joined.
  // The keys must still be told apart, each listed in the order the build gives them.
  const std::string second =
      "-----BEGIN PUBLIC KEY-----"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEdW79pdLzjOF6EnWnLDX4Lk9vIXJW"
      "WKZmMum4Gn/yWY5dHw6f3cbJOtO2TwYenlzG63lH6xigk8x5iyecnuhUgQ=="
      "-----END PUBLIC KEY-----";
  BuildDescription build = kUnsigned;
  build.settings.listPublicKey = second + first;
  const std::optional<std::string> text = answer({u"--version"}, build);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->ends_with(
      "\nPublic keys: a list is saved only when its signature by one of these keys holds\n"
      "  sha256:eb204e11979c234dec348bb45d5e7cc43a7a7f8ef16d65cc8f03e9816defedd0\n"
      "  sha256:6d3dcf34254b483c45f08f4905e97877637eba6693657ca1fae61bbc7da43f19\n"))
      << *text;

  // A valid key followed by a block that is no key: the answer names the fault in one line instead
  // of listing the valid key.
  build.settings.listPublicKey =
      first + "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
  const std::optional<std::string> broken = answer({u"--version"}, build);
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->ends_with(
      "\nPublic key: a built-in public key is no P-256 key: every list is refused\n"))
      << *broken;
}

TEST(ProgramTexts, TheHelpGivesTheUsageAndEveryExitStatus) {
  // The usage takes two lines, the second aligned under LIST.
  const std::optional<std::string> text = answer({u"--help"});
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("Usage: NAPLOX.exe LIST\n       NAPLOX.exe --version | --help\n"))
      << *text;
  EXPECT_NE(text->find("\nExit status: 0 when the list is saved, otherwise\n"), std::string::npos);
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    const std::string status = std::to_string(exitStatus(row.kind));
    // Each row's status is right-aligned in four columns, then two spaces, the name, a colon and
    // the meaning: status 3 is written "   3", status 12 is written "  12".
    EXPECT_NE(text->find("\n" + std::string(4 - status.size(), ' ') + status + "  " + row.name +
                         ": " + row.meaning + "\n"),
              std::string::npos)
        << row.name;
  }
}

}  // namespace
}  // namespace quibex::downloader
