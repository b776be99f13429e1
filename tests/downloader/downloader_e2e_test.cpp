// The real pair end to end: quibex starting the test variant of NAPLOX.exe, which fetches from a
// real HTTPS server (and through a real proxy) on loopback, each case in its own private network.
#include <thread>

#include <gtest/gtest.h>

#include "downloader/download_failure.h"
#include "downloader/fetch.h"
#include "downloader/fetch_settings.h"
#include "downloader/program_texts.h"
#include "downloader/run_downloader.h"
#include "e2e_harness.h"
#include "network_case.h"

namespace quibex::downloader_test {
namespace {

using downloader::DownloadFailure;
using e2e::Box;
using e2e::Scratch;

const downloader::FetchSettings kSettings = downloader::builtInFetchSettings();

// What a run of quibex with the test variant of the downloader came to, once both have ended.
struct PairOutcome {
  std::vector<Box> boxes;
  int downloaderStatus = -1;
  std::string downloaderError;
  std::vector<std::string> leftInFolder;
};

PairOutcome runPair(Scratch& scratch, const std::map<std::string, std::string>& extra = {}) {
  scratch.environment["PATH"] = QUIBEX_RECORDING_DOWNLOADER_DIR ":/usr/bin:/bin";
  scratch.environment["QUIBEX_DOWNLOADER_RECORD"] = (scratch.root() / "downloader").string();
  for (const auto& [name, value] : extra) scratch.environment[name] = value;
  // A run before this one in the same scratch folder left its status.
  const fs::path status = scratch.root() / "downloader.status";
  fs::remove(status);
  PairOutcome outcome;
  e2e::QuibexRun run(scratch, {"demo-app", "1.0"});
  EXPECT_TRUE(run.waitForExit()) << "quibex still running";
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.standardError(), "");
  outcome.boxes = run.boxes();
  EXPECT_TRUE(waitUntil([&] { return fs::exists(status); })) << "the downloader still runs";
  outcome.downloaderStatus = std::stoi(readFile(status).value_or("-1"));
  outcome.downloaderError = readFile(scratch.root() / "downloader.stderr").value_or("");
  outcome.leftInFolder = entries(scratch.work());
  return outcome;
}

using Names = std::vector<std::string>;

TEST(DownloaderPair, AServedListIsSavedAndQuibexShowsTheNewVersion) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"});
  const PairOutcome outcome = runPair(scratch);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_EQ(outcome.downloaderStatus, 0);
  EXPECT_EQ(outcome.downloaderError, "");
  EXPECT_EQ(outcome.leftInFolder, Names{});  // quibex deleted the list it read
  EXPECT_EQ(server.requests(), Names{"GET /kez.csv " + kSettings.userAgent});
  EXPECT_TRUE(kSettings.userAgent.starts_with("NAPLOX/")) << kSettings.userAgent;
}

TEST(DownloaderPair, ARedirectToHttpsIsFollowed) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"redirect", "https://localhost:8443/moved.csv"});
  const PairOutcome outcome = runPair(scratch);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_EQ(outcome.downloaderStatus, 0);
  EXPECT_EQ(server.requests(), (Names{"GET /kez.csv " + kSettings.userAgent,
                                      "GET /moved.csv " + kSettings.userAgent}));
}

// A query-only target keeps the path it was sent from (RFC 3986), and the server serves the list
// there only: the folder with the query would get the list too, so the requests tell.
TEST(DownloaderPair, ARedirectToAQueryIsFollowedToTheSamePath) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"redirect", "?v=2"});
  const PairOutcome outcome = runPair(scratch);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_EQ(outcome.downloaderStatus, 0);
  EXPECT_EQ(server.requests(), (Names{"GET /kez.csv " + kSettings.userAgent,
                                      "GET /kez.csv?v=2 " + kSettings.userAgent}));
}

TEST(DownloaderPair, TheListComesThroughTheProxyNamedInTheEnvironment) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"});
  TestProxy proxy(scratch.root() / "proxy");
  const PairOutcome outcome = runPair(scratch, {{"https_proxy", TestProxy::kAddress}});
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_EQ(outcome.downloaderStatus, 0);
  EXPECT_NE(proxy.log().find("CONNECT quibex.test:8443"), std::string::npos) << proxy.log();
}

// Each failure to get the list: quibex shows the cannot-reach box, the downloader ends with the
// failure's number after one line on standard error, and nothing is left in the folder.
struct FailureCase {
  std::string name;
  std::vector<std::string> mode;  // empty: no server
  DownloadFailure expected;
  std::string detail;  // in the downloader's line
  std::string certificate = "good";
  std::string list = kList;
  bool nameResolves = true;
  std::map<std::string, std::string> environment = {};
};

class DownloaderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DownloaderFailure, ShowsTheCannotReachBoxAndLeavesNothing) {
  const FailureCase& failure = GetParam();
  Scratch scratch;
  std::optional<TestServer> server;
  if (!failure.mode.empty()) {
    server.emplace(scratch.root() / "server", failure.mode, failure.list, failure.certificate);
  }
  if (!failure.nameResolves) forgetTestHostName();

  const PairOutcome outcome = runPair(scratch, failure.environment);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::cannotReachBox()});
  EXPECT_EQ(outcome.downloaderStatus, downloader::exitStatus(failure.expected));
  EXPECT_TRUE(outcome.downloaderError.starts_with(
      std::string("NAPLOX.exe: ") + downloader::kindName(failure.expected) + " ("))
      << outcome.downloaderError;
  EXPECT_NE(outcome.downloaderError.find(failure.detail), std::string::npos)
      << outcome.downloaderError;
  EXPECT_EQ(std::count(outcome.downloaderError.begin(), outcome.downloaderError.end(), '\n'), 1)
      << outcome.downloaderError;
  // Nothing that a server chose reaches the line raw, nor an address's query.
  EXPECT_EQ(outcome.downloaderError.find('\x1b'), std::string::npos) << outcome.downloaderError;
  EXPECT_EQ(outcome.downloaderError.find("secret"), std::string::npos) << outcome.downloaderError;
  EXPECT_EQ(outcome.leftInFolder, Names{});
  // The user's logon, or anything else that proves who asks, goes to no server.
  if (server) {
    for (const std::string& request : server->requests()) {
      EXPECT_FALSE(request.ends_with(" credentials")) << request;
    }
  }
}

const std::string kOverLimit = std::to_string(kSettings.maxBytes + 1);
// Longer than the deadline at one byte a second.
const std::string kLongList(static_cast<std::size_t>(kSettings.deadline / 1s) * 3, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloaderFailure,
    testing::Values(
        FailureCase{"NotFound", {"status", "404"}, DownloadFailure::HttpStatus, "system code 404"},
        FailureCase{"ServerError", {"status", "500"}, DownloadFailure::HttpStatus,
                    "system code 500"},
        FailureCase{"ConnectionRefused", {}, DownloadFailure::Connection, "system code 7"},
        FailureCase{"NameDoesNotResolve", {"serve"}, DownloadFailure::NameLookup,
                    "system code 6", "good", kList, false},
        FailureCase{"UntrustedAuthority", {"serve"}, DownloadFailure::Tls,
                    "unable to get local issuer certificate", "untrusted"},
        FailureCase{"OtherHostName", {"serve"}, DownloadFailure::Tls,
                    "no alternative certificate subject name", "other-host"},
        FailureCase{"ExpiredCertificate", {"serve"}, DownloadFailure::Tls,
                    "certificate has expired", "expired"},
        FailureCase{"RedirectToHttp",
                    {"redirect", "http://quibex.test:8443/moved.csv?token=secret"},
                    DownloadFailure::Redirect, "not https: http://quibex.test:8443/moved.csv"},
        FailureCase{"RedirectWithControlCharacters",
                    {"redirect", "https://quibex.test:8443/\x1b[2Jgone\x1b]0;csv?token=secret"},
                    DownloadFailure::Redirect,
                    "https://quibex.test:8443/<U+001B>[2Jgone<U+001B>]0;csv"},
        FailureCase{"EndlessRedirects", {"redirect-loop"}, DownloadFailure::Redirect,
                    "more than 5 redirects"},
        FailureCase{"LargerThanLimitAnnounced", {"large", kOverLimit}, DownloadFailure::TooLarge,
                    "the list has " + kOverLimit + " bytes or more"},
        FailureCase{"LargerThanLimitUnannounced", {"large-chunked", kOverLimit},
                    DownloadFailure::TooLarge,
                    "the limit is " + std::to_string(kSettings.maxBytes)},
        FailureCase{"OneByteASecondPastTheDeadline", {"trickle", "1000"},
                    DownloadFailure::Deadline, "system code 28", "good", kLongList},
        FailureCase{"ClosedInTheMiddleOfTheBody", {"close-mid-body"}, DownloadFailure::Connection,
                    "system code 18"},
        FailureCase{"ChunkedAndCutBeforeItsLastChunk", {"chunked-cut"},
                    DownloadFailure::Connection, "system code 18"},
        FailureCase{"ChunkedAndStalledPastTheDeadline", {"chunked-stall", "60000"},
                    DownloadFailure::Deadline, "system code 28"},
        FailureCase{"ProxyAuthenticationAskedByTheServer", {"proxy-auth-status"},
                    DownloadFailure::HttpStatus, "system code 407"},
        FailureCase{"ProxyDown", {"serve"}, DownloadFailure::Connection, "system code 7", "good",
                    kList, true, {{"https_proxy", "http://127.0.0.1:3129"}}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

const std::map<std::string, std::string> kSigningVariant = {
    {"QUIBEX_DOWNLOADER_VARIANT", QUIBEX_SIGNED_TEST_DOWNLOADER}};

TEST(SignedList, ASignedListIsSavedAndQuibexShowsTheNewVersion) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"}, kList, "good",
                    signatureFor(kList, scratch.root() / "signing", QUIBEX_TEST_LIST_KEYS, "publisher",
                                 "2999-12-31"));
  const PairOutcome outcome = runPair(scratch, kSigningVariant);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_EQ(outcome.downloaderStatus, 0);
  EXPECT_EQ(outcome.downloaderError, "");
  EXPECT_EQ(outcome.leftInFolder, Names{});
  EXPECT_EQ(server.requests(), (Names{"GET /kez.csv " + kSettings.userAgent,
                                      "GET /kez.csv.sig " + kSettings.userAgent}));
}

// Every list that its publisher did not sign, or no longer signs: none is saved, the downloader
// ends with the signature's failure, and quibex shows the cannot-reach box.
struct Signing {
  std::string list;
  std::string key;
  std::string expires;
};

struct SignatureCase {
  std::string name;
  std::string served;                 // the list on the server
  std::optional<Signing> signing;     // how the .sig on the server was made
  std::optional<std::string> given;   // or the .sig itself; neither: there is none
  std::string fault;                  // the failure's detail starts with it
};

class UnsignedList : public testing::TestWithParam<SignatureCase> {};

TEST_P(UnsignedList, IsNotSavedAndQuibexShowsTheCannotReachBox) {
  const SignatureCase& testCase = GetParam();
  Scratch scratch;
  std::optional<std::string> signature = testCase.given;
  if (const auto& signing = testCase.signing) {
    signature = signatureFor(signing->list, scratch.root() / "signing", QUIBEX_TEST_LIST_KEYS,
                             signing->key, signing->expires);
  }
  TestServer server(scratch.root() / "server", {"serve"}, testCase.served, "good", signature);
  const PairOutcome outcome = runPair(scratch, kSigningVariant);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::cannotReachBox()});
  EXPECT_EQ(outcome.downloaderStatus, downloader::exitStatus(DownloadFailure::Signature));
  EXPECT_TRUE(outcome.downloaderError.starts_with("NAPLOX.exe: signature ("))
      << outcome.downloaderError;
  EXPECT_NE(outcome.downloaderError.find("): " + testCase.fault + ": "), std::string::npos)
      << outcome.downloaderError;
  EXPECT_EQ(outcome.leftInFolder, Names{});
}

const std::string kChangedList = "other-app,5.1\r\ndemo-app,2.1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsignedList,
    testing::Values(
        SignatureCase{"ChangedAfterSigning", kChangedList,
                      Signing{kList, "publisher", "2999-12-31"}, std::nullopt, "changed"},
        SignatureCase{"NoSignature", kList, std::nullopt, std::nullopt, "none"},
        SignatureCase{"ByAnotherKey", kList, Signing{kList, "other", "2999-12-31"},
                      std::nullopt, "another key"},
        SignatureCase{"Expired", kList, Signing{kList, "publisher", "2020-01-31"},
                      std::nullopt, "expired"},
        SignatureCase{"SignatureOverTheLimit", kList, std::nullopt,
                      std::string(downloader::kSignatureMaxBytes + 1, 'x'), "malformed"},
        SignatureCase{"NoSignatureFile", kList, std::nullopt, "<html>not found</html>\n",
                      "malformed"}),
    [](const testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });

std::map<std::string, std::string> downloaderEnvironment() {
  return {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
}

// --- Several blocks in a signature file: a change of keys, and a release without a gap ---

const std::map<std::string, std::string> kTwoKeysVariant = {
    {"QUIBEX_DOWNLOADER_VARIANT", QUIBEX_TWO_KEYS_TEST_DOWNLOADER}};

// A signature file of a block by each key, each made with openssl alone as the guide shows.
std::string blocksBy(const fs::path& folder, const std::vector<std::string>& keys,
                     const std::string& list = kList) {
  std::string file;
  for (const std::string& key : keys) {
    file += signatureFor(list, folder / key, QUIBEX_TEST_LIST_KEYS, key, "2999-12-31");
  }
  return file;
}

struct BlocksCase {
  std::string name;
  const std::map<std::string, std::string>* variant;
  std::vector<std::string> keys;  // a block by each, in this order
  bool saved;
};

class SignatureBlocks : public testing::TestWithParam<BlocksCase> {};

TEST_P(SignatureBlocks, SaveTheListWhenABlockByATrustedKeyHolds) {
  const BlocksCase& testCase = GetParam();
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"}, kList, "good",
                    blocksBy(scratch.root() / "signing", testCase.keys));
  const PairOutcome outcome = runPair(scratch, *testCase.variant);
  if (testCase.saved) {
    EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
    EXPECT_EQ(outcome.downloaderStatus, 0);
    EXPECT_EQ(outcome.downloaderError, "");
  } else {
    EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::cannotReachBox()});
    EXPECT_EQ(outcome.downloaderStatus, downloader::exitStatus(DownloadFailure::Signature));
    EXPECT_NE(outcome.downloaderError.find("): another key: "), std::string::npos)
        << outcome.downloaderError;
  }
  EXPECT_EQ(outcome.leftInFolder, Names{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureBlocks,
    testing::Values(
        // A block by a key that the downloader does not trust, beside a good one.
        BlocksCase{"UntrustedBesideTheGoodBlock", &kSigningVariant, {"other", "publisher"}, true},
        // The downloader that trusts the old key and its successor takes either, or both.
        BlocksCase{"TwoKeysTrustedSignedByTheOld", &kTwoKeysVariant, {"publisher"}, true},
        BlocksCase{"TwoKeysTrustedSignedByTheNew", &kTwoKeysVariant, {"successor"}, true},
        BlocksCase{"TwoKeysTrustedSignedByBoth", &kTwoKeysVariant, {"publisher", "successor"},
                   true},
        BlocksCase{"TwoKeysTrustedSignedByAnother", &kTwoKeysVariant, {"other"}, false},
        // Why the downloader that trusts both ships first: the old one refuses the new key.
        BlocksCase{"OldKeyTrustedSignedByTheNew", &kSigningVariant, {"successor"}, false}),
    [](const testing::TestParamInfo<BlocksCase>& info) { return info.param.name; });

// The publisher's own quibex-list --sign in folder, with these words after the list's name;
// its report, after which folder/kez.csv.sig is the new signature file.
std::string signWithChecker(const fs::path& folder, const std::vector<std::string>& words) {
  std::vector<std::string> command = {QUIBEX_LIST_BINARY, "--sign", "kez.csv"};
  command.insert(command.end(), words.begin(), words.end());
  Child checker(command, folder, downloaderEnvironment(), folder / "checker-output");
  EXPECT_TRUE(checker.waitForExit());
  const std::string said = readFile(folder / "checker-output").value_or("");
  EXPECT_EQ(checker.exitStatus(), 0) << said;
  return said;
}

const std::string kNewList = "other-app,5.1\r\ndemo-app,3.0\r\n";
const std::string kPublisherKey = QUIBEX_TEST_LIST_KEYS "/publisher.pem";

// The guide's release step: the new list signed with --keep of the signature online, that
// signature published first and the new list after it. Every pair of files that a user's
// downloader can meet on the way is taken; the pair that the other order would leave is not.
TEST(SignedRelease, TheNewSignatureFirstThenTheNewListLeaveNoGap) {
  Scratch scratch;
  const fs::path publisher = scratch.root() / "publisher";
  fs::create_directories(publisher);
  std::ofstream(publisher / "kez.csv", std::ios::binary) << kList;
  signWithChecker(publisher, {"--key", kPublisherKey});
  fs::rename(publisher / "kez.csv.sig", publisher / "online.sig");
  std::ofstream(publisher / "kez.csv", std::ios::binary | std::ios::trunc) << kNewList;
  const std::string report =
      signWithChecker(publisher, {"--key", kPublisherKey, "--keep", "online.sig"});
  EXPECT_NE(report.find("kez.csv.sig: kept from online.sig the block by the key sha256:"),
            std::string::npos)
      << report;
  const std::string online = readFile(publisher / "online.sig").value_or("");
  const std::string released = readFile(publisher / "kez.csv.sig").value_or("");
  ASSERT_TRUE(released.ends_with(online)) << released;

  struct Stage {
    const char* name;
    const std::string* list;
    const std::string* signature;
    std::optional<std::u16string> shown;  // none: the cannot-reach box
  };
  const Stage stages[] = {
      {"before the release", &kList, &online, u"2.0"},
      {"the new signature published", &kList, &released, u"2.0"},
      {"the new list published", &kNewList, &released, u"3.0"},
      // The gap of the other order: the new list beside the old signature.
      {"the new list before its signature", &kNewList, &online, std::nullopt},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    // A folder of its own for each server, whose readiness is a file in it.
    TestServer server(scratch.root() / ("server " + std::string(stage.name)), {"serve"},
                      *stage.list, "good", *stage.signature);
    const PairOutcome outcome = runPair(scratch, kSigningVariant);
    if (stage.shown) {
      EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(*stage.shown)});
      EXPECT_EQ(outcome.downloaderStatus, 0) << outcome.downloaderError;
    } else {
      EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::cannotReachBox()});
      EXPECT_NE(outcome.downloaderError.find("): changed: "), std::string::npos)
          << outcome.downloaderError;
    }
  }
}

// A kept block that has expired is left out: the new file holds the new list's block alone, and
// the old list beside it is refused as changed, not taken.
TEST(SignedRelease, AKeptBlockThatExpiredIsLeftOut) {
  Scratch scratch;
  const fs::path publisher = scratch.root() / "publisher";
  fs::create_directories(publisher);
  std::ofstream(publisher / "online.sig", std::ios::binary)
      << signatureFor(kList, scratch.root() / "signing", QUIBEX_TEST_LIST_KEYS, "publisher",
                      "2020-01-31");
  std::ofstream(publisher / "kez.csv", std::ios::binary) << kNewList;
  const std::string report =
      signWithChecker(publisher, {"--key", kPublisherKey, "--keep", "online.sig"});
  EXPECT_NE(report.find("kez.csv.sig: left out from online.sig the block by the key sha256:"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(": it expired at the end of 2020-01-31 (UTC)\n"), std::string::npos)
      << report;
  const std::string released = readFile(publisher / "kez.csv.sig").value_or("");
  EXPECT_EQ(released.find("expires 2020-01-31"), std::string::npos) << released;
  EXPECT_EQ(released.find("quibex-list-signature 1", 1), std::string::npos) << released;

  {
    TestServer server(scratch.root() / "new-list-server", {"serve"}, kNewList, "good", released);
    const PairOutcome outcome = runPair(scratch, kSigningVariant);
    EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"3.0")});
    EXPECT_EQ(outcome.downloaderStatus, 0) << outcome.downloaderError;
  }
  TestServer server(scratch.root() / "old-list-server", {"serve"}, kList, "good", released);
  const PairOutcome outcome = runPair(scratch, kSigningVariant);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::cannotReachBox()});
  EXPECT_NE(outcome.downloaderError.find("): changed: "), std::string::npos)
      << outcome.downloaderError;
}

// The list's address has a query: the signature is asked for at the list's path with .sig after
// it, the query kept.
TEST(SignedList, TheSignatureOfAListAddressWithAQueryKeepsTheQuery) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"}, kList, "good",
                    blocksBy(scratch.root() / "signing", {"publisher"}));
  const PairOutcome outcome =
      runPair(scratch, {{"QUIBEX_DOWNLOADER_VARIANT", QUIBEX_SIGNED_QUERY_TEST_DOWNLOADER}});
  EXPECT_EQ(outcome.boxes, std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_EQ(outcome.downloaderStatus, 0) << outcome.downloaderError;
  EXPECT_EQ(server.requests(), (Names{"GET /kez.csv?v=1 " + kSettings.userAgent,
                                      "GET /kez.csv.sig?v=1 " + kSettings.userAgent}));
}

// The folder is watched while a list arrives a byte at a time: the list's name names the earlier
// run's list only until this run begins writing, and then nothing until it names the whole list.
TEST(DownloaderAlone, DuringASlowDownloadTheListNameNeverNamesAPartialList) {
  Scratch scratch;
  scratch.write("kez.csv", "stale,0.1\r\n");
  TestServer server(scratch.root() / "server", {"trickle", "100"});
  Child downloader({QUIBEX_TEST_DOWNLOADER, "kez.csv"}, scratch.work(), downloaderEnvironment(),
                   scratch.root() / "downloader-output");
  bool sawTemporaryList = false;
  while (downloader.running()) {
    for (const std::string& name : entries(scratch.work())) {
      if (name.starts_with(".kez.csv.") && name.ends_with(".part")) sawTemporaryList = true;
    }
    if (const auto list = scratch.read("kez.csv")) {
      EXPECT_TRUE(*list == kList || !sawTemporaryList) << "the list's name named: " << *list;
    }
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(sawTemporaryList) << "the download was over before the folder was seen";
  EXPECT_EQ(downloader.exitStatus(), 0);
  EXPECT_EQ(readFile(scratch.root() / "downloader-output"), "");
  EXPECT_EQ(scratch.read("kez.csv"), kList);
  EXPECT_EQ(entries(scratch.work()), Names{"kez.csv"});
}

TEST(DownloaderAlone, RefusedCommandLinesWriteNothingAndFetchNothing) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"});
  const std::vector<std::vector<std::string>> refused = {
      {},           {"kez.csv", "kez.csv"}, {""},          {"."},
      {".."},       {"../kez.csv"},         {"sub/kez.csv"}, {"sub\\kez.csv"},
      {"C:kez.csv"}, {"*.csv"},             {"kez.cs?"},     {"NUL"},
      {"con.csv"},  {"kez\x01.csv"},        {"\xff.csv"},  // not UTF-8 in a UTF-8 locale
      // Names that Windows trims or takes for a device, refused here too so that a list name
      // means the same file on both systems.
      {"kez.csv."}, {"kez.csv "},  {"CONIN$"},  {"conout$.csv"}, {"COM\u00b9"}, {"lpt\u00b3.txt"},
      {"a<b.csv"},  {"a>b.csv"},   {"a\"b.csv"}, {"a|b.csv"},
      // Words that begin like an option.
      {"-"},        {"-kez.csv"},  {"--verbose"}, {"--version", "kez.csv"},
  };
  for (const std::vector<std::string>& arguments : refused) {
    std::vector<std::string> words = {QUIBEX_TEST_DOWNLOADER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Child downloader(words, scratch.work(), downloaderEnvironment(),
                     scratch.root() / "downloader-output");
    ASSERT_TRUE(downloader.waitForExit());
    const std::string said = readFile(scratch.root() / "downloader-output").value_or("");
    EXPECT_EQ(downloader.exitStatus(), 2) << said;
    EXPECT_TRUE(said.starts_with("NAPLOX.exe: command-line (")) << said;
    EXPECT_EQ(entries(scratch.work()), Names{});
  }
  EXPECT_EQ(server.requests(), Names{});
}

// --version and --help answer on standard output and end with 0, fetching nothing and leaving
// the folder as it was; --version names the key as the signature files that it takes name it.
TEST(DownloaderAlone, VersionAndHelpAnswerWithoutFetchingOrWriting) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"});
  const std::string keyLine =
      signatureFor(kList, scratch.root() / "signing", QUIBEX_TEST_LIST_KEYS, "publisher",
                   "2999-12-31")
          .substr(std::string("quibex-list-signature 1\nkey ").size(), 71);
  const std::string successorLine =
      signatureFor(kList, scratch.root() / "signing-successor", QUIBEX_TEST_LIST_KEYS,
                   "successor", "2999-12-31")
          .substr(std::string("quibex-list-signature 1\nkey ").size(), 71);
  const std::string common = "List address: https://quibex.test:8443/kez.csv\n"
                             "Deadline: 5 seconds for the whole fetch\n"
                             "Size limit: " + std::to_string(kSettings.maxBytes) + " bytes\n";
  const std::string version = downloader::builtInBuild().version;
  struct Asked {
    std::string program;
    std::string option;
    std::vector<std::string> expected;  // the whole answer is these, in order
  };
  const std::vector<Asked> cases = {
      {QUIBEX_TEST_DOWNLOADER, "--version",
       {"NAPLOX.exe " + version + ", the version list downloader of ", "\n" + common +
        "Public key: takes lists without a signature\n"}},
      {QUIBEX_SIGNED_TEST_DOWNLOADER, "--version",
       {"NAPLOX.exe " + version + ", the version list downloader of ",
        "\n" + common + "Public key: " + keyLine +
            " (a list is saved only when its signature by this key holds)\n"}},
      {QUIBEX_TWO_KEYS_TEST_DOWNLOADER, "--version",
       {"NAPLOX.exe " + version + ", the version list downloader of ",
        "\n" + common + "Public keys: a list is saved only when its signature by one of these "
                        "keys holds\n  " + keyLine + "\n  " + successorLine + "\n"}},
      {QUIBEX_TEST_DOWNLOADER, "--help",
       {"Usage: NAPLOX.exe LIST\n", "  2  command-line: the command line was refused\n",
        " 13  turn: "}},
  };
  for (const Asked& asked : cases) {
    const fs::path output = scratch.root() / "downloader-output";
    Child downloader({asked.program, asked.option}, scratch.work(), downloaderEnvironment(),
                     output);
    ASSERT_TRUE(downloader.waitForExit());
    const std::string said = readFile(output).value_or("");
    EXPECT_EQ(downloader.exitStatus(), 0) << said;
    std::size_t at = 0;
    for (const std::string& part : asked.expected) {
      at = said.find(part, at);
      ASSERT_NE(at, std::string::npos) << asked.option << " lacks \"" << part << "\":\n" << said;
    }
    EXPECT_TRUE(said.ends_with("\n")) << said;
    EXPECT_EQ(entries(scratch.work()), Names{});
  }
  EXPECT_EQ(keyLine.substr(0, 7), "sha256:");
  EXPECT_EQ(server.requests(), Names{});
}

// A name lookup that the system holds far past the deadline still ends the fetch at the
// deadline, and the run as a whole within the deadline, the hold and the margin.
TEST(DownloaderAlone, AHangingNameLookupEndsAtTheDeadline) {
  Scratch scratch;
  std::map<std::string, std::string> environment = downloaderEnvironment();
  environment["LD_PRELOAD"] = QUIBEX_HANGING_LOOKUP_PRELOAD;
  environment["QUIBEX_LOOKUP_HANG_SECONDS"] = "120";
  Child downloader({QUIBEX_TEST_DOWNLOADER, "kez.csv"}, scratch.work(), environment,
                   scratch.root() / "downloader-output");
  // Generous for a busy machine, and still far below the hang of the lookup.
  const auto bound = std::chrono::ceil<std::chrono::seconds>(
      kSettings.deadline + downloader::kUnreachableHold + downloader::kFetchEndMargin + 20s);
  ASSERT_LT(bound, 120s);
  ASSERT_TRUE(downloader.waitForExit(bound)) << "still running after " << bound.count() << " s";
  const std::string said = readFile(scratch.root() / "downloader-output").value_or("");
  EXPECT_EQ(downloader.exitStatus(), downloader::exitStatus(DownloadFailure::Deadline)) << said;
  EXPECT_TRUE(said.starts_with("NAPLOX.exe: deadline (system code 28)")) << said;
  EXPECT_EQ(entries(scratch.work()), Names{});
}

}  // namespace
}  // namespace quibex::downloader_test
