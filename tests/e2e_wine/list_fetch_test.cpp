// quibex-list.exe --fetch under Wine against the real test server, in the network of the
// downloader's Wine session, whose prefix trusts the test authority: the released checker,
// which has no key built in, checks a signed list with --public-key through WinHTTP and CNG as
// the downloader checks it, refuses a list changed on the server as the downloader does, warns
// of a signature that expires soon, and tells of a signature that it did not check.
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>

#include "downloader/list_signature.h"
#include "network_case.h"
#include "wine_harness.h"

namespace quibex::wine {
namespace {

namespace dt = quibex::downloader_test;

// The list on the server, and the address that the checker is given: the released checker's
// own address is the publisher's.
const std::string kList = dt::kList;
const std::string kAddress = "https://quibex.test:8443/kez.csv";

std::string dayAfterToday(int days) {
  return downloader::formatDate(downloader::todayUtc() + std::chrono::days(days));
}

class ListFetch : public WineTest {
 protected:
  const char* sessionName() const override { return "naplox_session"; }

  void SetUp() override {
    WineTest::SetUp();
    // The key is named by a path that the Windows program can open: one in its folder.
    std::filesystem::copy_file(programs().listKeys / "publisher.pub.pem",
                               file("publisher.pub.pem"));
  }

  // The signature of signedList by the publisher's key, good through that many days after today.
  std::string signature(const std::string& signedList, int daysLeft) {
    return dt::signatureFor(signedList, folder_ / "signing", programs().listKeys, "publisher",
                            dayAfterToday(daysLeft));
  }

  ConsoleRun check(const std::vector<std::string>& arguments) {
    return runConsoleProgram(programs().quibexList, arguments);
  }
};

// The request targets that the server logged, without their User-Agent.
std::vector<std::string> targets(const dt::TestServer& served) {
  std::vector<std::string> asked;
  for (const std::string& request : served.requests()) {
    asked.push_back(request.substr(0, request.find(' ', request.find(' ') + 1)));
  }
  return asked;
}

struct KeyCase {
  const char* name;
  std::string signedList;
  int daysLeft;
  std::vector<std::string> options;  // after --fetch ADDRESS --public-key publisher.pub.pem
  int exitStatus;
  std::string told;  // in the text report, with Windows line ends
};

void PrintTo(const KeyCase& testCase, std::ostream* out) { *out << testCase.name; }

class ListFetchWithAKey : public ListFetch, public testing::WithParamInterface<KeyCase> {};

TEST_P(ListFetchWithAKey, ChecksTheSignatureAsTheDownloaderDoes) {
  const KeyCase& testCase = GetParam();
  const dt::TestServer served(folder_ / "server", {"serve"}, kList, "good",
                              signature(testCase.signedList, testCase.daysLeft));
  std::vector<std::string> words = {"--fetch", kAddress, "--public-key", "publisher.pub.pem"};
  words.insert(words.end(), testCase.options.begin(), testCase.options.end());
  const ConsoleRun text = check(words);
  EXPECT_EQ(text.exitStatus, testCase.exitStatus) << text.output << text.errors;
  EXPECT_NE(text.output.find(testCase.told), std::string::npos) << text.output;
  EXPECT_EQ(targets(served), (std::vector<std::string>{"GET /kez.csv", "GET /kez.csv.sig"}));
  if (testCase.exitStatus == 2) return;

  words.insert(words.begin(), "--format=json");
  const ConsoleRun json = check(words);
  EXPECT_EQ(json.exitStatus, testCase.exitStatus);
  const nlohmann::json signature = nlohmann::json::parse(json.output).at("signature");
  EXPECT_EQ(signature.at("holds"), true);
  EXPECT_EQ(signature.at("keyFiles"), nlohmann::json::array({"publisher.pub.pem"}));
  EXPECT_EQ(signature.at("expires"), dayAfterToday(testCase.daysLeft));
  EXPECT_EQ(signature.contains("warning"), testCase.exitStatus == 1);
}

const KeyCase kKeyCases[] = {
    {"signed", kList, 90, {}, 0,
     kAddress + ".sig: the signature holds: signed by sha256:"},
    {"changed_on_the_server", "other-app,5.1\r\ndemo-app,2.1\r\n", 90, {}, 2,
     kAddress + ": cannot be fetched: failure 12 (signature, "},
    {"expires_within_the_warning", kList, 13, {}, 1,
     kAddress + ".sig: warning: the signature expires at the end of " + dayAfterToday(13) +
         " (UTC)"},
    {"expires_beyond_a_shorter_warning", kList, 13, {"--expiry-warning", "13"}, 0,
     "good through " + dayAfterToday(13) + " (UTC), checked with the key in publisher.pub.pem\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Checker, ListFetchWithAKey, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a key, the checker says that it checked nothing and that a signature is there.
TEST_F(ListFetch, WithoutAKeyTellsOfTheSignatureItDidNotCheck) {
  const dt::TestServer served(folder_ / "server", {"serve"}, kList, "good", signature(kList, 90));
  const ConsoleRun run = check({"--fetch", kAddress});
  EXPECT_EQ(run.exitStatus, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find(kAddress + ".sig: the signature is not checked: this quibex-list has "
                            "no key built in, and --public-key named none; a signature file is "
                            "there\r\n" + kAddress + ".sig: warning: "),
            std::string::npos)
      << run.output;
  EXPECT_EQ(targets(served), (std::vector<std::string>{"GET /kez.csv", "GET /kez.csv.sig"}));
}

// --version: the released checker's settings, and that it has no key.
TEST_F(ListFetch, TheVersionTellsTheSettingsAndThatThereIsNoKey) {
  const ConsoleRun run = check({"--version"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_TRUE(run.output.starts_with("quibex-list ")) << run.output;
  EXPECT_NE(run.output.find("\r\nList address: https://"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\r\nPublic key: none built in: --fetch checks a signature only "
                            "with --public-key PUB.pem\r\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace quibex::wine
