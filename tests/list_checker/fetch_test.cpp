// The real quibex-list --fetch, in its test variant (the downloader's test settings: the test
// server's address, a short deadline, the product's size limit), against the downloader tests'
// real HTTPS server on loopback, each case in a private network of its own: what it fetched is
// checked as a file is, and a failed fetch is told with the downloader's own failure kind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"
#include "downloader/fetch_settings.h"
#include "downloader/list_signature.h"
#include "network_case.h"

namespace quibex::downloader_test {
namespace {

using downloader::DownloadFailure;

const downloader::FetchSettings kSettings = downloader::builtInFetchSettings();
// The requests of a fetch that asks for the signature beside the list.
const std::vector<std::string> kListAndSignature = {"GET /kez.csv " + kSettings.userAgent,
                                                    "GET /kez.csv.sig " + kSettings.userAgent};

struct Scratch {
  Scratch() : root(fs::temp_directory_path() / ("quibex-fetch-test-" + std::to_string(getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "work");
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

struct FetchRun {
  std::string output;  // standard output and error
  int exitStatus = -1;
};

FetchRun runFetch(const Scratch& scratch, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {QUIBEX_LIST_TEST_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  Child checker(words, scratch.root / "work", {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}},
                scratch.root / "checker.out");
  EXPECT_TRUE(checker.waitForExit()) << "quibex-list still runs";
  return {readFile(scratch.root / "checker.out").value_or(""), checker.exitStatus()};
}

TEST(FetchedList, IsCheckedAsAFileIs) {
  const Scratch scratch;
  TestServer server(scratch.root / "server", {"serve"}, "Editor,3.2.1\r\nEditor,3.3\r\n");
  const FetchRun run = runFetch(scratch, {"--fetch", "Editor", "3.0"});
  EXPECT_EQ(run.output.substr(0, run.output.find("quibex Editor")),
            kSettings.url +
                ", read in UTF-8:\n"
                "line 1: [Editor] [3.2.1]\n"
                "line 2: [Editor] [3.3]\n" +
                kSettings.url +
                ":2: warning: [Editor] is listed again: quibex takes the record on"
                " line 1 and never reads this one\n"
                "2 records, 1 warning\n");
  EXPECT_NE(run.output.find("quibex Editor 3.0: box \"information\""), std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitStatus, 1);
  // Without a key, the signature is asked for as the downloader asks for it, to tell that the
  // server has none.
  EXPECT_EQ(server.requests(), kListAndSignature);
  EXPECT_NE(run.output.find("\n" + kSettings.url + ".sig: the signature is not checked: "),
            std::string::npos)
      << run.output;
  EXPECT_EQ(fs::directory_iterator(scratch.root / "work"), fs::directory_iterator())
      << "the checker wrote a file";
}

// Another address than the built-in one; the test server answers every other path with the list.
TEST(FetchedList, ComesFromTheAddressGiven) {
  const Scratch scratch;
  TestServer server(scratch.root / "server", {"serve"}, "Editor,3.2.1\r\n");
  const std::string url = "https://localhost:8443/other/kez.csv";
  const FetchRun run = runFetch(scratch, {"--format", "json", "--fetch", url});
  const nlohmann::json report = nlohmann::json::parse(run.output);
  EXPECT_EQ(report.at("file"), url);
  EXPECT_EQ(report.at("records").at(0).at("version"), "3.2.1");
  EXPECT_EQ(report.at("warnings"), nlohmann::json::array());
  EXPECT_EQ(run.exitStatus, 0);
  // The server answers the signature's address with the list, which is no signature file.
  EXPECT_EQ(report.at("signature").at("present"), false);
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"GET /other/kez.csv " + kSettings.userAgent,
                                      "GET /other/kez.csv.sig " + kSettings.userAgent}));
}

struct FailureCase {
  std::string name;
  std::vector<std::string> mode;  // empty: no server
  DownloadFailure expected;
  std::string certificate = "good";
  bool nameResolves = true;
  std::optional<std::string> url = std::nullopt;
};

class FetchFailures : public testing::TestWithParam<FailureCase> {};

// The downloader's number, kind and meaning, in text and in JSON, and exit status 2.
TEST_P(FetchFailures, AreToldWithTheDownloadersFailure) {
  const FailureCase& failure = GetParam();
  const Scratch scratch;
  std::optional<TestServer> server;
  if (!failure.mode.empty()) {
    server.emplace(scratch.root / "server", failure.mode, kList, failure.certificate);
  }
  if (!failure.nameResolves) forgetTestHostName();
  std::vector<std::string> fetch = {"--fetch"};
  if (failure.url) fetch.push_back(*failure.url);
  const std::string url = failure.url.value_or(kSettings.url);

  const FetchRun text = runFetch(scratch, fetch);
  const std::string number = std::to_string(downloader::exitStatus(failure.expected));
  EXPECT_TRUE(text.output.starts_with(url + ": cannot be fetched: failure " + number + " (" +
                                      downloader::kindName(failure.expected) + ", " +
                                      downloader::kindMeaning(failure.expected) + ")"))
      << text.output;
  EXPECT_EQ(text.exitStatus, 2);

  fetch.insert(fetch.begin(), "--format=json");
  const FetchRun json = runFetch(scratch, fetch);
  const nlohmann::json report = nlohmann::json::parse(json.output).at("fetchFailure");
  EXPECT_EQ(report.at("number"), downloader::exitStatus(failure.expected));
  EXPECT_EQ(report.at("kind"), downloader::kindName(failure.expected));
  EXPECT_EQ(report.at("meaning"), downloader::kindMeaning(failure.expected));
  EXPECT_EQ(json.exitStatus, 2);
  if (failure.expected == DownloadFailure::CommandLine && server) {
    EXPECT_EQ(server->requests(), std::vector<std::string>{}) << "an address refused was fetched";
  }
}

const std::string kOverLimit = std::to_string(kSettings.maxBytes + 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, FetchFailures,
    testing::Values(
        FailureCase{"NotFound", {"status", "404"}, DownloadFailure::HttpStatus},
        FailureCase{"ConnectionRefused", {}, DownloadFailure::Connection},
        FailureCase{"NameDoesNotResolve", {"serve"}, DownloadFailure::NameLookup, "good", false},
        FailureCase{"UntrustedAuthority", {"serve"}, DownloadFailure::Tls, "untrusted"},
        FailureCase{"OtherHostName", {"serve"}, DownloadFailure::Tls, "other-host"},
        FailureCase{"ExpiredCertificate", {"serve"}, DownloadFailure::Tls, "expired"},
        FailureCase{"RedirectToHttp",
                    {"redirect", "http://quibex.test:8443/moved.csv"},
                    DownloadFailure::Redirect},
        FailureCase{"LargerThanTheLimit", {"large-chunked", kOverLimit}, DownloadFailure::TooLarge},
        // The checker gets only what the downloader would save: nothing of a list cut off.
        FailureCase{"CutBeforeTheLastChunk", {"chunked-cut"}, DownloadFailure::Connection},
        FailureCase{"AnHttpAddressIsRefused",
                    {"serve"},
                    DownloadFailure::CommandLine,
                    "good",
                    true,
                    "http://quibex.test:8443/kez.csv"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// What a server sent is told as it was sent, in UTF-8: here a redirect to a host outside ASCII.
TEST(FetchFailure, ToldWithTheServersTextInUtf8) {
  const Scratch scratch;
  const std::string target = "http://b\xC3\xBC" "cher.test:8443/\xE8\xA1\xA8.csv";
  TestServer server(scratch.root / "server", {"redirect", target});
  const FetchRun run = runFetch(scratch, {"--fetch"});
  EXPECT_EQ(run.output.substr(run.output.find("): ") + 3),
            "redirected to an address that is not https: " + target + "\n");
  EXPECT_EQ(run.exitStatus, 2);
}

// The variant with the downloader's signing test key built in checks the signature as the
// downloader does: a list signed by quibex-list --sign with the publisher's key is checked, a list
// changed after signing is the signature's failure.
FetchRun runSignedFetch(const Scratch& scratch, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {QUIBEX_LIST_SIGNED_TEST_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  Child checker(words, scratch.root / "work", {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}},
                scratch.root / "checker.out");
  EXPECT_TRUE(checker.waitForExit()) << "quibex-list still runs";
  return {readFile(scratch.root / "checker.out").value_or(""), checker.exitStatus()};
}

// The day that many days after today in UTC, as --expires takes it.
std::string dayAfterToday(int days) {
  return downloader::formatDate(downloader::todayUtc() + std::chrono::days(days));
}

std::string signedBy(const Scratch& scratch, const std::string& list, int daysLeft = 90) {
  std::ofstream(scratch.root / "work" / "to-sign.csv", std::ios::binary) << list;
  const FetchRun sign = runSignedFetch(
      scratch, {"--sign", "to-sign.csv", "--key", QUIBEX_TEST_LIST_KEYS "/publisher.pem",
                "--expires", dayAfterToday(daysLeft)});
  EXPECT_EQ(sign.exitStatus, 0) << sign.output;
  const std::string signature = readFile(scratch.root / "work" / "to-sign.csv.sig").value_or("");
  fs::remove(scratch.root / "work" / "to-sign.csv");
  fs::remove(scratch.root / "work" / "to-sign.csv.sig");
  return signature;
}

TEST(SignedFetchedList, IsCheckedWhenItsSignatureHolds) {
  const Scratch scratch;
  const std::string list = "Editor,3.2.1\r\n";
  TestServer server(scratch.root / "server", {"serve"}, list, "good", signedBy(scratch, list));
  const FetchRun run = runSignedFetch(scratch, {"--fetch"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("line 1: [Editor] [3.2.1]"), std::string::npos) << run.output;
  EXPECT_EQ(server.requests(), kListAndSignature);
}

TEST(SignedFetchedList, ChangedAfterSigningIsTheSignaturesFailure) {
  const Scratch scratch;
  TestServer server(scratch.root / "server", {"serve"}, "Editor,3.2.2\r\n", "good",
                    signedBy(scratch, "Editor,3.2.1\r\n"));
  const FetchRun run = runSignedFetch(scratch, {"--fetch"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.output.find(": cannot be fetched: failure 12 (signature, "), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(": changed: "), std::string::npos) << run.output;
}

// The checker without a key of its own checks as the shipped downloader does with the public key
// that --public-key names, and each check tells the key and the expiry day; the checker with the
// key built in warns as well. A list signed, then changed on the server, fails as the
// downloader fails it.
struct PublicKeyCase {
  std::string name;
  std::string signedList;  // the list served is "Editor,3.2.1\r\n"
  int daysLeft;
  std::vector<std::string> options;
  bool keyBuiltIn;
  int exitStatus;
  std::string told;  // a line of the text report, or its start
};

void PrintTo(const PublicKeyCase& testCase, std::ostream* out) { *out << testCase.name; }

class PublicKeyFetches : public testing::TestWithParam<PublicKeyCase> {};

TEST_P(PublicKeyFetches, CheckTheSignatureAsTheDownloaderDoes) {
  const PublicKeyCase& testCase = GetParam();
  const Scratch scratch;
  const std::string list = "Editor,3.2.1\r\n";
  TestServer server(scratch.root / "server", {"serve"}, list, "good",
                    signedBy(scratch, testCase.signedList, testCase.daysLeft));
  std::vector<std::string> words = {"--fetch"};
  words.insert(words.end(), testCase.options.begin(), testCase.options.end());
  const auto fetch = [&](const std::vector<std::string>& arguments) {
    return testCase.keyBuiltIn ? runSignedFetch(scratch, arguments) : runFetch(scratch, arguments);
  };
  const FetchRun text = fetch(words);
  EXPECT_EQ(text.exitStatus, testCase.exitStatus) << text.output;
  EXPECT_NE(text.output.find(testCase.told), std::string::npos) << text.output;
  EXPECT_EQ(server.requests(), kListAndSignature);
  if (testCase.exitStatus == 2) return;

  words.push_back("--format=json");
  const FetchRun json = fetch(words);
  EXPECT_EQ(json.exitStatus, testCase.exitStatus);
  const nlohmann::json signature = nlohmann::json::parse(json.output).at("signature");
  EXPECT_EQ(signature.at("checked"), true);
  EXPECT_EQ(signature.at("holds"), true);
  EXPECT_TRUE(signature.at("key").get<std::string>().starts_with("sha256:"));
  EXPECT_EQ(signature.at("expires"), dayAfterToday(testCase.daysLeft));
  EXPECT_EQ(signature.contains("warning"), testCase.exitStatus == 1);
}

const std::string kPublicKey = QUIBEX_TEST_LIST_KEYS "/publisher.pub.pem";

INSTANTIATE_TEST_SUITE_P(
    Cases, PublicKeyFetches,
    testing::Values(
        PublicKeyCase{"Holds", "Editor,3.2.1\r\n", 90, {"--public-key", kPublicKey}, false, 0,
                      ".sig: the signature holds: signed by sha256:"},
        PublicKeyCase{"ChangedOnTheServer",
                      "Editor,3.2.0\r\n",
                      90,
                      {"--public-key", kPublicKey},
                      false,
                      2,
                      ": cannot be fetched: failure 12 (signature, "},
        PublicKeyCase{"ExpiresWithinTheWarning", "Editor,3.2.1\r\n", 3,
                      {"--public-key=" + kPublicKey}, false, 1,
                      ".sig: warning: the signature expires at the end of " + dayAfterToday(3)},
        PublicKeyCase{"ExpiresBeyondAShorterWarning", "Editor,3.2.1\r\n", 3,
                      {"--public-key", kPublicKey, "--expiry-warning", "3"}, false, 0,
                      "good through " + dayAfterToday(3) + " (UTC), checked with the key in "},
        PublicKeyCase{"ExpiresWithinTheWarningOfTheKeyBuiltIn", "Editor,3.2.1\r\n", 13, {},
                      true, 1, ".sig: warning: the signature expires at the end of "}),
    [](const testing::TestParamInfo<PublicKeyCase>& info) { return info.param.name; });

// A checker without a key says that the server has a signature beside the list that it did not
// check, and warns.
TEST(UncheckedSignature, IsToldWhenItIsOnline) {
  const Scratch scratch;
  const std::string list = "Editor,3.2.1\r\n";
  TestServer server(scratch.root / "server", {"serve"}, list, "good", signedBy(scratch, list));
  const FetchRun run = runFetch(scratch, {"--fetch"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find(kSettings.url + ".sig: the signature is not checked: this "
                            "quibex-list has no key built in, and --public-key named none; a "
                            "signature file is there\n" +
                            kSettings.url + ".sig: warning: "),
            std::string::npos)
      << run.output;
  const FetchRun json = runFetch(scratch, {"--fetch", "--format", "json"});
  const nlohmann::json signature = nlohmann::json::parse(json.output).at("signature");
  EXPECT_EQ(signature.at("checked"), false);
  EXPECT_EQ(signature.at("present"), true);
  EXPECT_EQ(json.exitStatus, 1);
}

// --version: the variant's own settings, those its --fetch uses.
TEST(CheckerVersion, TellsTheSettingsItFetchesWith) {
  const Scratch scratch;
  const FetchRun run = runFetch(scratch, {"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("\nList address: " + kSettings.url + "\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\nSize limit: " + std::to_string(kSettings.maxBytes) + " bytes\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\nPublic key: none built in: "), std::string::npos) << run.output;
  const FetchRun keyed = runSignedFetch(scratch, {"--version"});
  EXPECT_EQ(keyed.exitStatus, 0);
  EXPECT_NE(keyed.output.find("\nPublic key: sha256:"), std::string::npos) << keyed.output;
  EXPECT_EQ(fs::directory_iterator(scratch.root / "work"), fs::directory_iterator());
}

}  // namespace
}  // namespace quibex::downloader_test
