// The one fetch against the fake system: the list, then its signature in the same session and
// under its one deadline, the commit last; and the checker's --fetch going the same way.
#include "downloader/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "downloader/run_downloader.h"
#include "fake_downloader_system.h"
#include "list_checker/list_fetch.h"

namespace quibex::downloader {
namespace {

using namespace std::chrono_literals;

using Calls = std::vector<std::string>;

// A list, a throwaway publisher's key and the list's signature by it, good through 2999.
const std::vector<std::string> kChunks = {"a,1", "\r\nb,2"};
// A throwaway key. Each test that sets it in FetchSettings expects the signature to be fetched
// after the list.
const std::string kPublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAExiN62/lVYby4uDC8riNhZ7S7o2YW\n"
    "y0rK9vuZbUF1n7f8iKESnI9jtSi5s4ecEKZUzAseXecoPKSqYd+cEWtuNA==\n"
    "-----END PUBLIC KEY-----\n";
// Signed over the bytes of kChunks joined together, which the real signature check verifies
// against kPublicKey.
const std::string kSignature =
    "quibex-list-signature 1\n"
    "key sha256:f3348be3da4bd9cf871dfe4f4b68ab1f04157c8ca9879c344ada5f1dd2494792\n"
    "expires 2999-12-31\n"
    "signature MEUCIA1TthWldreS75r3H6ExnxKE3FPaJxQfTqStbdE97BaXAiEAy3oG07v46poqbtcDvGgsK0eYRsB7Kb"
    "wF1KOlFgUKww8=\n";

const std::string kUrl = "https://quibex.test/kez.csv";
// The 5s here is the session's one deadline, recorded as "session 5000ms". Its last field is the
// key that turns on signature checking.
const FetchSettings kSigned{kUrl, 10, 5s, "test", kPublicKey};

const std::string kSession = "session 5000ms";
const std::string kGetList = "get " + kUrl;
const std::string kGetSignature = "get " + kUrl + ".sig";
// The expected last saving call of a failed run: the list's name held for kUnreachableHold.
const std::string kHold = "hold kez.csv " + std::to_string(kUnreachableHold.count()) + "ms";

// Keeps only the first failure reported, so a later report cannot hide the one that ended the run.
class FailureProgress : public DownloadProgress {
 public:
  void failed(const DownloaderError& failure) override {
    if (!failure_) failure_ = failure;
  }
  std::optional<DownloaderError> failure_;
};

struct DownloaderRun {
  int status;
  std::optional<DownloaderError> failure;
};

// Runs the downloader with the single argument kez.csv against the fake system. It returns the
// exit status and the first failure that the progress was told of.
DownloaderRun runTheDownloader(FakeDownloaderSystem& system, const FetchSettings& settings) {
  FailureProgress progress;
  const std::vector<std::u16string> arguments = {u"kez.csv"};
  const int status = runDownloader(system, arguments, settings, progress);
  return {status, progress.failure_};
}

// The script of a whole, signed list: the two chunks of kChunks and the signature that matches
// them.
FakeDownloaderSystem::Script signedList() {
  FakeDownloaderSystem::Script script;
  script.chunks = kChunks;
  script.signature = kSignature;
  return script;
}

// With a key, the signature is asked for after the list and in the same session. The commit comes
// only after both, and the session closes last.
TEST(OneFetch, AsksTheSignatureInTheListsSessionAfterTheListAndCommitsLast) {
  FakeDownloaderSystem system;
  system.script = signedList();
  const DownloaderRun run = runTheDownloader(system, kSigned);
  ASSERT_EQ(run.status, 0) << run.failure->what();
  // One session, opened with the whole deadline: the signature's request runs under it, and
  // the commit asks nothing of the network.
  EXPECT_EQ(system.fetchCalls, (Calls{kSession, kGetList, kGetSignature, "commit",
                                      "session closed"}));
  // Any leftover under the name is removed before the temporary list is created, and each chunk is
  // written as it arrives.
  EXPECT_EQ(system.calls, (Calls{"remove kez.csv", "create kez.csv", "write a,1",
                                 "write \r\nb,2", "commit"}));
}

// An empty listPublicKey turns signature checking off, so no ".sig" request is made and the list
// is committed without one.
TEST(OneFetch, WithoutAKeyAsksNoSignature) {
  FakeDownloaderSystem system;
  system.script = signedList();
  FetchSettings unsigned_ = kSigned;
  unsigned_.listPublicKey.clear();
  EXPECT_EQ(runTheDownloader(system, unsigned_).status, 0);
  EXPECT_EQ(system.fetchCalls, (Calls{kSession, kGetList, "commit", "session closed"}));
}

// A key that cannot be parsed fails as Internal. By then the temporary list has been created, but
// no session is opened. The list is discarded and the name is held, as after any other failure.
TEST(OneFetch, ABuiltInKeyThatIsNoKeyAsksNothing) {
  FakeDownloaderSystem system;
  system.script = signedList();
  FetchSettings broken = kSigned;
  broken.listPublicKey = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
  const DownloaderRun run = runTheDownloader(system, broken);
  EXPECT_EQ(run.status, exitStatus(DownloadFailure::Internal));
  EXPECT_EQ(system.fetchCalls, Calls{});
  EXPECT_EQ(system.calls, (Calls{"remove kez.csv", "create kez.csv", "discard", kHold}));
}

struct SignatureFailureCase {
  const char* name;
  FakeDownloaderSystem::Script script;
  DownloadFailure kind;
  std::string detail;  // the failure's detail starts with it
};

// Prints only the case's name when gtest reports a parameter, instead of the script's contents.
void PrintTo(const SignatureFailureCase& testCase, std::ostream* out) { *out << testCase.name; }

// Each case differs from a good signed list in one way. With no signature, the fake answers the
// ".sig" request with 404. A changed second chunk no longer matches the signature. A signature one
// byte over kSignatureMaxBytes is refused as malformed. The last two cases make the signature's
// request itself fail.
std::vector<SignatureFailureCase> signatureFailures() {
  FakeDownloaderSystem::Script none = signedList();
  none.signature.reset();
  FakeDownloaderSystem::Script changed = signedList();
  changed.chunks = {"a,1", "\r\nb,3"};
  FakeDownloaderSystem::Script tooLarge = signedList();
  tooLarge.signature = std::string(kSignatureMaxBytes + 1, 'x');
  FakeDownloaderSystem::Script deadline = signedList();
  deadline.signatureFailure = DownloaderError(DownloadFailure::Deadline, 28, "too slow");
  FakeDownloaderSystem::Script broken = signedList();
  broken.signatureFailure = DownloaderError(DownloadFailure::Connection, 56, "reset");
  return {
      {"NoSignature", none, DownloadFailure::Signature,
       "none: " + kUrl + ".sig: http-status (system code 404): the server answered with status "
       "404"},
      {"ChangedAfterSigning", changed, DownloadFailure::Signature, "changed: "},
      {"OverTheLimit", tooLarge, DownloadFailure::Signature, "malformed: " + kUrl + ".sig: "},
      // The session's deadline is the list's: one that passes on the signature is the fetch's.
      {"DeadlinePassed", deadline, DownloadFailure::Deadline, "too slow"},
      // A signature that cannot be asked for is none.
      {"ConnectionBroken", broken, DownloadFailure::Signature,
       "none: " + kUrl + ".sig: connection (system code 56): reset"},
  };
}

class OneFetchSignatureFailure : public testing::TestWithParam<SignatureFailureCase> {};

// Whatever goes wrong with the signature, the list was fetched, so the temporary list exists. It
// is discarded once, never committed, and the held name is the last saving call.
TEST_P(OneFetchSignatureFailure, CommitsNothingAndHoldsTheName) {
  const SignatureFailureCase& testCase = GetParam();
  FakeDownloaderSystem system;
  system.script = testCase.script;
  const DownloaderRun run = runTheDownloader(system, kSigned);
  EXPECT_EQ(run.status, exitStatus(testCase.kind));
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->kind(), testCase.kind);
  EXPECT_TRUE(run.failure->detail().starts_with(testCase.detail)) << run.failure->detail();
  // The session closes right after the signature's request, with no commit between them.
  EXPECT_EQ(system.fetchCalls, (Calls{kSession, kGetList, kGetSignature, "session closed"}));
  EXPECT_EQ(system.calls.back(), kHold);
  EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "commit"), 0);
  EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "discard"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneFetchSignatureFailure, testing::ValuesIn(signatureFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

// quibex-list --fetch and the downloader, handed the same answers, ask the same in the same
// session and come to the same outcome: the list's bytes, or the same failure.
TEST(OneFetch, TheCheckerFetchesAsTheDownloaderDoes) {
  FakeDownloaderSystem::Script untrusted = signedList();
  untrusted.fetchFailure = DownloaderError(DownloadFailure::Tls, 60, "untrusted");
  FakeDownloaderSystem::Script tooLarge = signedList();
  // The announced 11 bytes is not the actual body length (the two chunks hold 8 bytes); whatever
  // the outcome, both paths must reach the same one.
  tooLarge.announcedLength = 11;
  std::vector<std::pair<std::string, FakeDownloaderSystem::Script>> scripts = {
      {"Signed", signedList()}, {"ListUntrusted", untrusted}, {"ListTooLarge", tooLarge}};
  for (const SignatureFailureCase& failure : signatureFailures()) {
    scripts.emplace_back(failure.name, failure.script);
  }
  for (const auto& [name, script] : scripts) {
    SCOPED_TRACE(name);
    FakeDownloaderSystem downloaderSystem;
    downloaderSystem.script = script;
    const DownloaderRun run = runTheDownloader(downloaderSystem, kSigned);
    FakeDownloaderSystem checkerSystem;
    checkerSystem.script = script;
    const FetchedList fetched = fetchListToCheck(checkerSystem, kSigned, std::nullopt);

    // The checker keeps the list in memory, so only the downloader's commit is the system's.
    Calls downloaderFetch = downloaderSystem.fetchCalls;
    // The checker keeps the list in memory and never commits. Once the downloader's commit is
    // removed, the two fetch records must match call for call.
    std::erase(downloaderFetch, "commit");
    EXPECT_EQ(checkerSystem.fetchCalls, downloaderFetch);
    EXPECT_EQ(checkerSystem.fetchCalls.front(), kSession);
    if (run.status == 0) {
      EXPECT_FALSE(fetched.failure) << fetched.failure->detail;
      EXPECT_EQ(fetched.bytes, "a,1\r\nb,2");
      continue;
    }
    ASSERT_TRUE(fetched.failure);
    ASSERT_TRUE(run.failure);
    // The checker's failure number is the same as the downloader's exit status, and its kind is
    // the name kindName gives the downloader's failure.
    EXPECT_EQ(fetched.failure->number, run.status);
    EXPECT_EQ(fetched.failure->kind, kindName(run.failure->kind()));
    EXPECT_EQ(fetched.failure->detail, run.failure->detail());
    // A failed fetch hands the checker no bytes, not even the part of the list that arrived.
    EXPECT_EQ(fetched.bytes, "");
  }
}

}  // namespace
}  // namespace quibex::downloader
