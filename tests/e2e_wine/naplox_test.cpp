// The real Windows NAPLOX.exe under Wine, against the real test server and tinyproxy on loopback:
// the list saved, each failure's exit status with the list name held and then gone, the refused
// command lines, the proxy, quibex with the real downloader end to end, several of them in one
// folder, the leftovers of earlier runs and a run ended from outside. The cases run in the
// network of their Wine session's server, one at a time, each with /etc/hosts, /etc/resolv.conf
// and a certificate store of its own (private_network_main.cpp, which CTest tells to join that
// network); the 32-bit programs' runner takes the case's files (win32_runner.sh enter), and the
// session's prefix trusts the test authority (prepare_naplox_session.sh).
//
// As Wine 8.0 shows it: every certificate fault is one error (12157) there, which still makes
// exit status 5; WinHTTP's automatic proxy of Windows 8.1 always connects directly under Wine,
// so the proxy is shown on the path of older Windows, in a copy of the program that Wine tells
// it is on Windows 7.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <memory>
#include <sstream>
#include <thread>

#include "downloader/fetch_settings.h"
#include "downloader/program_texts.h"
#include "network_case.h"
#include "support/probe_wire.h"
#include "wine_harness.h"

namespace quibex::wine {
namespace {

namespace dt = quibex::downloader_test;
using quibex::expected::kCannotReachText;
using quibex::expected::newVersionText;

// The test variants of this build and of the Windows builds share the limit and the User-Agent.
const downloader::FetchSettings kSettings = downloader::builtInFetchSettings();
// A downloader that fails holds the name for 12 s; its whole run stays well within this.
constexpr std::chrono::seconds kRunBound = 120s;

std::filesystem::path testDownloader() { return programs().naploxTest; }

class NaploxTest : public WineTest {
 protected:
  const char* sessionName() const override { return "naplox_session"; }

  void SetUp() override {
    WineTest::SetUp();
    workFolder_ = file("work");
    std::filesystem::create_directories(workFolder_);
  }

  // The runner of the 32-bit programs that this session runs in; empty for the 64-bit build.
  std::string runner() const {
    std::ifstream runnerFile(session() / "runner");
    std::string runner;
    std::getline(runnerFile, runner);
    return runner;
  }

  std::filesystem::path server() const { return folder_ / "server"; }

  // Starts the downloader (this path, or the test variant) in the work folder with these
  // arguments after its quoted path.
  BoxProbe& startDownloader(const std::u16string& arguments,
                            const std::filesystem::path& program = testDownloader()) {
    return startCommandLine(u"\"" + windowsPath(program) + u"\"" +
                            (arguments.empty() ? u"" : u" " + arguments));
  }

  // The exit status of the downloader the probe started, once it has ended.
  std::optional<int> exitStatus(BoxProbe& probe) {
    const Outcome ended = probe.waitExit(kRunBound);
    EXPECT_FALSE(ended.box) << "the downloader showed a box";
    return ended.exitCode;
  }

  std::vector<std::string> left() const { return dt::entries(workFolder_); }

  // A run that ended with 0 leaves the whole list under its name; any other leaves nothing.
  void expectTheListOnlyAfterSuccess(int status) const {
    if (status == 0) {
      EXPECT_EQ(left(), std::vector<std::string>{"kez.csv"});
      EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), dt::kList);
    } else {
      EXPECT_EQ(left(), std::vector<std::string>{});
    }
  }
};

// --- The list saved ---

struct SavedCase {
  const char* name;
  std::vector<std::string> mode;
  std::vector<std::string> requests;  // the targets asked for, in order
};

void PrintTo(const SavedCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxSaves : public NaploxTest, public testing::WithParamInterface<SavedCase> {};

TEST_P(NaploxSaves, TheWholeListUnderItsName) {
  const dt::TestServer served(server(), GetParam().mode);
  BoxProbe& probe = startDownloader(u"kez.csv");
  EXPECT_EQ(exitStatus(probe), 0);
  EXPECT_EQ(left(), std::vector<std::string>{"kez.csv"});
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), dt::kList);
  const std::vector<std::string> requests = served.requests();
  ASSERT_EQ(requests.size(), GetParam().requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i], "GET " + GetParam().requests[i] + " " + kSettings.userAgent);
  }
}

const SavedCase kSavedCases[] = {
    {"served", {"serve"}, {"/kez.csv"}},
    {"redirected_to_https", {"redirect", "https://quibex.test:8443/moved.csv"},
     {"/kez.csv", "/moved.csv"}},
    {"slowly_within_the_deadline", {"trickle", "100"}, {"/kez.csv"}},
    // A query-only target keeps the path (RFC 3986); the folder with the query would get the
    // list too, so the requests tell.
    {"redirected_to_a_query_on_the_same_path", {"redirect", "?v=2"}, {"/kez.csv", "/kez.csv?v=2"}},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxSaves, testing::ValuesIn(kSavedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// While the list comes a byte at a time, the list name names nothing, and then the whole list:
// the bytes go to a hidden temporary file first.
TEST_F(NaploxTest, TheListNameNeverNamesAPartialList) {
  const dt::TestServer served(server(), {"trickle", "150"});
  startDownloader(u"kez.csv");
  std::set<std::string> contents;
  bool sawTemporary = false;
  dt::waitUntil(
      [&] {
        for (const std::string& name : left()) {
          if (name == "kez.csv") {
            contents.insert(dt::readFile(workFolder_ / name).value_or(""));
          } else {
            sawTemporary |= name.starts_with(".kez.csv.") && name.ends_with(".part");
          }
        }
        return contents.count(dt::kList) != 0;
      },
      kRunBound);
  EXPECT_EQ(contents, std::set<std::string>{dt::kList});
  EXPECT_TRUE(sawTemporary);
  EXPECT_EQ(exitStatus(probe()), 0);
  EXPECT_EQ(left(), std::vector<std::string>{"kez.csv"});
}

// --- The window ---

// The downloader's window as the probe read it.
struct ShownWindow {
  bool iconic = false;
  std::u16string title;
  std::vector<std::pair<std::u16string, std::u16string>> children;  // class, text
};

std::optional<ShownWindow> waitWindow(BoxProbe& probe) {
  std::istringstream words(probe.ask("window " + std::to_string(kRunBound.count() * 1000),
                                     kRunBound));
  std::string kind;
  std::string title;
  std::size_t count = 0;
  ShownWindow shown;
  words >> kind >> shown.iconic >> title >> count;
  if (kind != "window") return std::nullopt;
  shown.title = probe_wire::decode<char16_t>(title);
  for (std::size_t i = 0; i < count; ++i) {
    std::string className;
    std::string text;
    words >> className >> text;
    shown.children.emplace_back(probe_wire::decode<char16_t>(className),
                                probe_wire::decode<char16_t>(text));
  }
  return shown;
}

// "新しいﾊﾞｰｼﾞｮﾝを確認しています。", katakana in half width as in quibex's boxes.
const std::u16string kCheckingText =
    u"\u65B0\u3057\u3044\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u3092\u78BA\u8A8D\u3057"
    u"\u3066\u3044\u307E\u3059\u3002";

class NaploxShows : public NaploxTest, public testing::WithParamInterface<bool> {};

// quibex starts it minimized; started so, it stays so, and it ends by itself either way.
TEST_P(NaploxShows, ItsWindowInTheShowStateItWasStartedWith) {
  const bool minimized = GetParam();
  const dt::TestServer served(server(), {"trickle", "150"});
  const std::u16string commandLine = u"\"" + windowsPath(testDownloader()) + u"\" kez.csv";
  ASSERT_TRUE(probe()
                  .ask(std::string(minimized ? "start-minimized " : "start ") +
                           probe_wire::encode(commandLine),
                       kRunBound)
                  .starts_with("started "));
  const std::optional<ShownWindow> shown = waitWindow(probe());
  ASSERT_TRUE(shown) << "no window";
  EXPECT_EQ(shown->iconic, minimized);
  EXPECT_EQ(encodeUtf8(shown->title), downloader::builtInProductName());
  const auto has = [&](const std::u16string& className, const std::u16string* text) {
    return std::any_of(shown->children.begin(), shown->children.end(), [&](const auto& child) {
      return child.first == className && (text == nullptr || child.second == *text);
    });
  };
  EXPECT_TRUE(has(u"Static", &kCheckingText));
  EXPECT_TRUE(has(u"msctls_progress32", nullptr));
  EXPECT_EQ(exitStatus(probe()), 0);
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), dt::kList);
}

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxShows, testing::Bool(),
                         [](const auto& info) { return info.param ? "minimized" : "normal"; });

// The window says that a new version is being looked for only while that is true: not while the
// downloader waits for its turn behind another in the same folder, and no more once its list is
// saved, though it runs on for its turn until quibex takes the list.
TEST_F(NaploxTest, ItsWindowShowsOnlyWhileItChecks) {
  const dt::TestServer served(server(), {"trickle", "150"});
  BoxProbe& first = startDownloader(u"kez.csv");
  ASSERT_TRUE(waitWindow(first)) << "the first downloader showed no window";
  BoxProbe second(session(), workFolder_, folder_ / "second-probe.log", variables_);
  ASSERT_TRUE(second.start(u"\"" + windowsPath(testDownloader()) + u"\" kez.csv"));
  const auto hasWindow = [](BoxProbe& probe) {
    return probe.ask("window 0", kRunBound).starts_with("window ");
  };
  bool secondShown = false;
  ASSERT_TRUE(dt::waitUntil(
      [&] {
        secondShown |= hasWindow(second);
        return std::filesystem::exists(workFolder_ / "kez.csv");
      },
      kRunBound))
      << "the first list was never saved";
  EXPECT_FALSE(secondShown) << "the waiting downloader showed its window";
  // "timeout": the first still runs, with no window to show.
  EXPECT_TRUE(dt::waitUntil(
      [&] { return first.ask("window 0", kRunBound).starts_with("timeout"); }, kRunBound))
      << "the window stayed after the list was saved, or the downloader ended before it was taken";
  // quibex takes the list: the first ends, and the second has its turn and shows its window.
  std::filesystem::remove(workFolder_ / "kez.csv");
  EXPECT_EQ(exitStatus(first), 0);
  EXPECT_TRUE(waitWindow(second)) << "the second downloader showed no window in its turn";
  EXPECT_EQ(exitStatus(second), 0);
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), dt::kList);
}

// --- Failures: the name held, then nothing left ---

struct FailureCase {
  const char* name;
  std::vector<std::string> mode;  // empty: no server
  int status;
  const char* certificate = "good";
  bool nameResolves = true;
};

void PrintTo(const FailureCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxFails : public NaploxTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(NaploxFails, HoldsTheListNameThenLeavesNothing) {
  const FailureCase& failure = GetParam();
  std::optional<dt::TestServer> served;
  if (!failure.mode.empty()) served.emplace(server(), failure.mode, dt::kList, failure.certificate);
  if (!failure.nameResolves) dt::forgetTestHostName();
  BoxProbe& probe = startDownloader(u"kez.csv");
  // The name appears held, with nothing in it, while quibex is to find it.
  EXPECT_TRUE(dt::waitUntil([&] { return left() == std::vector<std::string>{"kez.csv"}; },
                            kRunBound))
      << "the list name never appeared alone";
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv").value_or(""), "");
  EXPECT_EQ(exitStatus(probe), failure.status);
  EXPECT_EQ(left(), std::vector<std::string>{});
  // The user's logon, or anything else that proves who asks, goes to no server.
  if (served) {
    for (const std::string& request : served->requests()) {
      EXPECT_FALSE(request.ends_with(" credentials")) << request;
    }
  }
}

const std::string kOverLimit = std::to_string(kSettings.maxBytes + 1);

const FailureCase kFailureCases[] = {
    {"not_found", {"status", "404"}, 6},
    {"server_error", {"status", "500"}, 6},
    {"connection_refused", {}, 4},
    {"name_not_resolved", {"serve"}, 3, "good", false},
    {"untrusted_authority", {"serve"}, 5, "untrusted"},
    {"other_host", {"serve"}, 5, "other-host"},
    {"expired", {"serve"}, 5, "expired"},
    {"redirected_to_http", {"redirect", "http://quibex.test:8443/kez.csv"}, 9},
    {"redirected_without_end", {"redirect-loop"}, 9},
    {"announced_over_the_limit", {"large", kOverLimit}, 7},
    {"over_the_limit_in_chunks", {"large-chunked", kOverLimit}, 7},
    {"past_the_deadline", {"trickle", "1000"}, 8},
    {"closed_in_the_middle", {"close-mid-body"}, 4},
    // WinHTTP reads a chunked body cut before its last chunk as if it were whole.
    {"chunked_and_cut_before_the_last_chunk", {"chunked-cut"}, 4},
    {"chunked_and_stalled_past_the_deadline", {"chunked-stall", "60000"}, 8},
    {"proxy_authentication_asked_by_the_server", {"proxy-auth-status"}, 6},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxFails, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Signed lists: the variant with the publisher's key built in checks with CNG ---

struct SignedCase {
  const char* name;
  std::string served;  // the list on the server, signed as dt::kList was
  const char* key;     // the key that signed
  int status;
};

void PrintTo(const SignedCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxSigned : public NaploxTest, public testing::WithParamInterface<SignedCase> {};

TEST_P(NaploxSigned, SavesOnlyWhatItsPublisherSigned) {
  const SignedCase& testCase = GetParam();
  const dt::TestServer served(server(), {"serve"}, testCase.served, "good",
                              dt::signatureFor(dt::kList, folder_ / "signing",
                                               programs().listKeys, testCase.key,
                                               "2999-12-31"));
  BoxProbe& probe = startDownloader(u"kez.csv", programs().naploxSignedTest);
  EXPECT_EQ(exitStatus(probe), testCase.status);
  expectTheListOnlyAfterSuccess(testCase.status);
  EXPECT_EQ(served.requests(), (std::vector<std::string>{"GET /kez.csv " + kSettings.userAgent,
                                                         "GET /kez.csv.sig " + kSettings.userAgent}));
}

const SignedCase kSignedCases[] = {
    {"signed", dt::kList, "publisher", 0},
    {"changed_after_signing", "other-app,5.1\r\ndemo-app,2.1\r\n", "publisher", 12},
    {"by_another_key", dt::kList, "other", 12},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxSigned, testing::ValuesIn(kSignedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Several blocks: a change of keys, a block by a key not trusted, a release, a query ---

// A signature file of a block by each key, each made by openssl as the guide shows.
std::string blocksBy(const std::filesystem::path& folder, const std::vector<std::string>& keys,
                     const std::string& list = dt::kList) {
  std::string file;
  for (const std::string& key : keys) {
    file += dt::signatureFor(list, folder / key, programs().listKeys, key, "2999-12-31");
  }
  return file;
}

struct BlocksCase {
  const char* name;
  std::filesystem::path Programs::*program;
  std::vector<std::string> keys;  // a block by each, in this order
  int status;
};

void PrintTo(const BlocksCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxSignatureBlocks : public NaploxTest,
                              public testing::WithParamInterface<BlocksCase> {};

TEST_P(NaploxSignatureBlocks, SaveTheListWhenABlockByATrustedKeyHolds) {
  const BlocksCase& testCase = GetParam();
  const dt::TestServer served(server(), {"serve"}, dt::kList, "good",
                              blocksBy(folder_ / "signing", testCase.keys));
  BoxProbe& probe = startDownloader(u"kez.csv", programs().*testCase.program);
  EXPECT_EQ(exitStatus(probe), testCase.status);
  expectTheListOnlyAfterSuccess(testCase.status);
}

const BlocksCase kBlocksCases[] = {
    {"two_keys_trusted_signed_by_the_old", &Programs::naploxTwoKeysTest, {"publisher"}, 0},
    {"two_keys_trusted_signed_by_the_new", &Programs::naploxTwoKeysTest, {"successor"}, 0},
    {"two_keys_trusted_signed_by_both", &Programs::naploxTwoKeysTest, {"publisher", "successor"},
     0},
    {"two_keys_trusted_signed_by_another", &Programs::naploxTwoKeysTest, {"other"}, 12},
    {"untrusted_block_beside_the_good_one", &Programs::naploxSignedTest, {"other", "publisher"},
     0},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxSignatureBlocks, testing::ValuesIn(kBlocksCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The released signature file, as quibex-list --sign --keep writes it: the new list's block, then
// the kept block of the list still online. Published before the new list, it leaves no moment
// at which the downloader refuses: the old list beside it is saved, and so is the new one.
const std::string kReleasedList = "other-app,5.1\r\ndemo-app,3.0\r\n";

class NaploxRelease : public NaploxTest, public testing::WithParamInterface<bool> {};

TEST_P(NaploxRelease, BesideTheReleasedSignatureTheListOnlineIsSaved) {
  const std::string& online = GetParam() ? kReleasedList : dt::kList;
  const std::string released = blocksBy(folder_ / "new", {"publisher"}, kReleasedList) +
                               blocksBy(folder_ / "old", {"publisher"}, dt::kList);
  const dt::TestServer served(server(), {"serve"}, online, "good", released);
  BoxProbe& probe = startDownloader(u"kez.csv", programs().naploxSignedTest);
  EXPECT_EQ(exitStatus(probe), 0);
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), online);
}

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxRelease, testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "new_list_online" : "old_list_online");
                         });

// The list's address has a query: the signature is asked for at the list's path with .sig after
// it, the query kept.
TEST_F(NaploxTest, TheSignatureOfAnAddressWithAQueryKeepsTheQuery) {
  const dt::TestServer served(server(), {"serve"}, dt::kList, "good",
                              blocksBy(folder_ / "signing", {"publisher"}));
  BoxProbe& probe = startDownloader(u"kez.csv", programs().naploxSignedQueryTest);
  EXPECT_EQ(exitStatus(probe), 0);
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), dt::kList);
  EXPECT_EQ(served.requests(),
            (std::vector<std::string>{"GET /kez.csv?v=1 " + kSettings.userAgent,
                                      "GET /kez.csv.sig?v=1 " + kSettings.userAgent}));
}

// --- Refused command lines: status 2, nothing written ---

struct RefusedCase {
  const char* name;
  std::u16string arguments;
};

void PrintTo(const RefusedCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxRefuses : public NaploxTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(NaploxRefuses, TheCommandLine) {
  const dt::TestServer served(server(), {"serve"});
  BoxProbe& probe = startDownloader(GetParam().arguments);
  EXPECT_EQ(exitStatus(probe), 2);
  EXPECT_EQ(left(), std::vector<std::string>{});
  EXPECT_EQ(served.requests(), std::vector<std::string>{});
}

const RefusedCase kRefusedCases[] = {
    {"none", u""},
    {"two", u"kez.csv kez.csv"},
    {"parent_folder", u"..\\kez.csv"},
    {"sub_folder", u"sub\\kez.csv"},
    {"slash", u"sub/kez.csv"},
    {"drive", u"C:kez.csv"},
    {"wildcard", u"*.csv"},
    {"device", u"CON"},
    {"device_with_extension", u"nul.txt"},
    {"dot_dot", u".."},
    // Names that Windows trims or takes for a device.
    {"trailing_dot", u"kez.csv."},
    {"trailing_blank", u"\"kez.csv \""},
    {"console_input", u"CONIN$"},
    {"console_output", u"conout$.csv"},
    {"superscript_port", u"COM\u00B9"},
    {"superscript_printer", u"lpt\u00B3.txt"},
    {"less_than", u"a<b.csv"},
    {"greater_than", u"a>b.csv"},
    {"quotation_mark", u"a\\\"b.csv"},
    {"bar", u"a|b.csv"},
    // Words that begin like an option.
    {"dash", u"-"},
    {"dash_name", u"-kez.csv"},
    {"unknown_option", u"--verbose"},
    {"version_and_a_name", u"--version kez.csv"},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxRefuses, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- What the program says of itself ---

// --version and --help answer on standard output (a script's, a redirected console's) in UTF-8
// with Windows line ends and end with 0, before any window or turn, fetching nothing and
// leaving the folder as it was. The signed build names its key as its signature files do.
TEST_F(NaploxTest, VersionAndHelpAnswerOnStandardOutputWithoutFetchingOrWriting) {
  const dt::TestServer served(server(), {"serve"});
  const std::string keyLine =
      dt::signatureFor(dt::kList, folder_ / "signing", programs().listKeys, "publisher",
                       "2999-12-31")
          .substr(std::string("quibex-list-signature 1\nkey ").size(), 71);
  const std::string successorLine =
      dt::signatureFor(dt::kList, folder_ / "signing-successor", programs().listKeys,
                       "successor", "2999-12-31")
          .substr(std::string("quibex-list-signature 1\nkey ").size(), 71);
  // The Windows test variants have a deadline of their own.
  const std::string address = "\r\nList address: https://quibex.test:8443/kez.csv\r\nDeadline: ";
  const std::string limit =
      " seconds for the whole fetch\r\nSize limit: " + std::to_string(kSettings.maxBytes) +
      " bytes\r\n";
  const std::string version = downloader::builtInBuild().version;
  struct Asked {
    std::filesystem::path program;
    std::string option;
    std::vector<std::string> expected;  // the answer holds these, in order
  };
  const std::vector<Asked> cases = {
      {testDownloader(), "--version",
       {"NAPLOX.exe " + version + ", the version list downloader of ", address,
        limit + "Public key: takes lists without a signature\r\n"}},
      {programs().naploxSignedTest, "--version",
       {"NAPLOX.exe " + version + ", the version list downloader of ", address,
        limit + "Public key: " + keyLine +
            " (a list is saved only when its signature by this key holds)\r\n"}},
      {programs().naploxTwoKeysTest, "--version",
       {"NAPLOX.exe " + version + ", the version list downloader of ", address,
        limit + "Public keys: a list is saved only when its signature by one of these keys "
                "holds\r\n  " + keyLine + "\r\n  " + successorLine + "\r\n"}},
      {testDownloader(), "--help",
       {"Usage: NAPLOX.exe LIST\r\n", "  2  command-line: the command line was refused\r\n",
        " 13  turn: "}},
  };
  for (const Asked& asked : cases) {
    const ConsoleRun run = runConsoleProgram(asked.program, {asked.option});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    std::size_t at = 0;
    for (const std::string& part : asked.expected) {
      at = run.output.find(part, at);
      ASSERT_NE(at, std::string::npos) << asked.option << " lacks \"" << part << "\":\n"
                                       << run.output;
    }
    EXPECT_TRUE(run.output.ends_with("\r\n")) << run.output;
    EXPECT_EQ(left(), std::vector<std::string>{});
  }
  EXPECT_EQ(keyLine.substr(0, 7), "sha256:");
  EXPECT_EQ(served.requests(), std::vector<std::string>{});
}

// --- What a server chose, on standard error ---

// A redirect's address with control characters, and a query with a token: the failure line
// names the characters and leaves the query out, and the address is not followed.
TEST_F(NaploxTest, ARedirectsControlCharactersNeverReachStandardErrorRaw) {
  const dt::TestServer served(
      server(), {"redirect", "https://quibex.test:8443/\x1b[2Jgone\x1b]0;x\x07?token=secret"});
  const ConsoleRun run = runConsoleProgram(testDownloader(), {"kez.csv"}, true);
  const std::string& errors = run.errors;
  EXPECT_EQ(run.exitStatus, 9) << errors;
  EXPECT_TRUE(errors.starts_with("NAPLOX.exe: redirect (")) << errors;
  EXPECT_NE(errors.find("https://quibex.test:8443/<U+001B>[2Jgone<U+001B>]0;x<U+0007>"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\x07'), std::string::npos) << errors;
  EXPECT_EQ(errors.find("secret"), std::string::npos) << errors;
  EXPECT_EQ(served.requests().size(), 1u);
  EXPECT_EQ(left(), std::vector<std::string>{});
}

// --- The proxy, where Windows has no automatic proxy ---

// On Windows 7 the user's configuration names no proxy here, so the machine's WinHTTP proxy
// holds, which Wine takes from http_proxy.
TEST_F(NaploxTest, BeforeWindows81TheListComesThroughTheSystemsProxy) {
  const dt::TestServer served(server(), {"serve"});
  const dt::TestProxy proxy(folder_ / "proxy");
  const std::filesystem::path onWindows7 = file("naplox-win7.exe");
  std::filesystem::copy_file(testDownloader(), onWindows7);
  variables_["http_proxy"] = dt::TestProxy::kAddress;
  BoxProbe& probe = startDownloader(u"kez.csv", onWindows7);
  EXPECT_EQ(exitStatus(probe), 0);
  EXPECT_EQ(dt::readFile(workFolder_ / "kez.csv"), dt::kList);
  EXPECT_NE(proxy.log().find("CONNECT quibex.test:8443"), std::string::npos) << proxy.log();
}

// --- quibex with the real downloader ---

class NaploxWithQuibex : public NaploxTest {
 protected:
  // quibex finds the test variant on the Windows PATH, under the name it starts.
  BoxProbe& startQuibexWithTheDownloader() {
    variables_["WINEPATH"] = encodeUtf8(windowsPath(testDownloader().parent_path()));
    return startQuibex(u"demo-app 1.0");
  }
};

TEST_F(NaploxWithQuibex, ANewVersionIsShown) {
  const dt::TestServer served(server(), {"serve"});
  BoxProbe& probe = startQuibexWithTheDownloader();
  expectBoxThenEnd(probe, "information", newVersionText(u"2.0"));
  EXPECT_EQ(left(), std::vector<std::string>{});
}

struct UnreachableCase {
  const char* name;
  std::vector<std::string> mode;
};

void PrintTo(const UnreachableCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxUnreachable : public NaploxWithQuibex,
                          public testing::WithParamInterface<UnreachableCase> {};

TEST_P(NaploxUnreachable, ShowsTheCannotReachBoxAndLeavesNothing) {
  const dt::TestServer served(server(), GetParam().mode);
  BoxProbe& probe = startQuibexWithTheDownloader();
  expectBoxThenEnd(probe, "information", kCannotReachText);
  // The downloader still holds the name for a while after quibex has ended.
  EXPECT_TRUE(dt::waitUntil([&] { return left().empty(); }, kRunBound))
      << "left: " << testing::PrintToString(left());
}

const UnreachableCase kUnreachableCases[] = {
    {"over_the_limit", {"large-chunked", kOverLimit}},
    {"past_the_deadline", {"trickle", "1000"}},
    {"closed_in_the_middle", {"close-mid-body"}},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxUnreachable, testing::ValuesIn(kUnreachableCases),
                         [](const auto& info) { return std::string(info.param.name); });


// --- Several instances in one folder ---

struct InstancesCase {
  const char* name;
  int count;
  std::chrono::milliseconds apart;
  bool siteUp;  // down: no server, the connection refused
};

void PrintTo(const InstancesCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxInstances : public NaploxWithQuibex,
                        public testing::WithParamInterface<InstancesCase> {};

// Every quibex ends with the box that the served list gives, each downloader fetches once, and
// the folder is empty at the end.
TEST_P(NaploxInstances, EachEndsWithTheBoxOfTheServedListAndNothingIsLeft) {
  const InstancesCase& instances = GetParam();
  std::optional<dt::TestServer> served;
  if (instances.siteUp) served.emplace(server(), std::vector<std::string>{"serve"});
  variables_["WINEPATH"] = encodeUtf8(windowsPath(testDownloader().parent_path()));
  std::vector<std::unique_ptr<BoxProbe>> quibex;
  for (int i = 0; i < instances.count; ++i) {
    if (i > 0) std::this_thread::sleep_for(instances.apart);
    quibex.push_back(std::make_unique<BoxProbe>(
        session(), workFolder_, folder_ / ("probe-" + std::to_string(i) + ".log"), variables_));
    ASSERT_TRUE(quibex.back()->start(quotedQuibex() + u" demo-app 1.0"));
  }
  // The held names of the downloaders whose site is down, counted as they appear, all along.
  std::atomic<int> heldNames{0};
  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    for (bool held = false; watching; std::this_thread::sleep_for(20ms)) {
      const bool now = left() == std::vector<std::string>{"kez.csv"};
      heldNames += now && !held;
      held = now;
    }
  });
  for (const std::unique_ptr<BoxProbe>& instance : quibex) {
    expectBoxThenEnd(*instance, "information",
                     instances.siteUp ? newVersionText(u"2.0") : kCannotReachText);
  }
  if (instances.siteUp) {
    EXPECT_EQ(served->requests().size(), static_cast<std::size_t>(instances.count));
    EXPECT_TRUE(dt::waitUntil([&] { return left().empty(); }, kRunBound))
        << "left: " << testing::PrintToString(left());
  } else {
    // Each downloader holds the name in its turn, one after another; then nothing is left.
    EXPECT_TRUE(dt::waitUntil(
        [&] { return heldNames == instances.count && left().empty(); },
        instances.count * kRunBound))
        << heldNames << " names held; left: " << testing::PrintToString(left());
  }
  watching = false;
  watcher.join();
}

const InstancesCase kInstancesCases[] = {
    {"two_2_s_apart", 2, 2s, true},
    {"five_within_a_second", 5, 250ms, true},
    {"three_1_s_apart_site_down", 3, 1s, false},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxInstances, testing::ValuesIn(kInstancesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The run that keeps the folder's turn is slow, and the other, which waits for it 3 s at most,
// still answers its quibex: the slow run's list, there before the other's bound ends, goes to the
// first quibex, and the other run holds the name for the second once it is gone; a list that
// comes while the other run holds the name does not replace it, and both quibex show the
// cannot-reach box.
struct SlowOwnerCase {
  const char* name;
  std::vector<std::string> mode;
  std::u16string firstText;
};

void PrintTo(const SlowOwnerCase& testCase, std::ostream* out) { *out << testCase.name; }

class NaploxSlowOwner : public NaploxWithQuibex,
                        public testing::WithParamInterface<SlowOwnerCase> {};

TEST_P(NaploxSlowOwner, BothQuibexAreAnsweredAndNothingIsLeft) {
  // Which list comes first rests on the first downloader's fetch ending within quibex's first
  // tick; under the runner's emulation it may come while the name is held instead.
  if (!runner().empty() && GetParam().firstText != kCannotReachText) {
    GTEST_SKIP() << "the emulated downloader's fetch may end after the other's bound";
  }
  const dt::TestServer served(server(), GetParam().mode);
  variables_["WINEPATH"] = encodeUtf8(windowsPath(programs().naploxShortTurnTest.parent_path()));
  std::vector<std::unique_ptr<BoxProbe>> quibex;
  for (int i = 0; i < 2; ++i) {
    if (i > 0) std::this_thread::sleep_for(1s);
    quibex.push_back(std::make_unique<BoxProbe>(
        session(), workFolder_, folder_ / ("probe-" + std::to_string(i) + ".log"), variables_));
    ASSERT_TRUE(quibex.back()->start(quotedQuibex() + u" demo-app 1.0"));
  }
  expectBoxThenEnd(*quibex[0], "information", GetParam().firstText);
  expectBoxThenEnd(*quibex[1], "information", kCannotReachText);
  EXPECT_TRUE(dt::waitUntil([&] { return left().empty(); }, kRunBound))
      << "left: " << testing::PrintToString(left());
}

// 30 bytes, one every 200 ms: past the other's bound, within the deadline of 10 s.
const SlowOwnerCase kSlowOwnerCases[] = {
    {"list_saved_before_the_bound", {"serve"}, newVersionText(u"2.0")},
    {"list_coming_while_the_name_is_held", {"trickle", "200"}, kCannotReachText},
};

INSTANTIATE_TEST_SUITE_P(Naplox, NaploxSlowOwner, testing::ValuesIn(kSlowOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- What earlier runs left ---

TEST_F(NaploxWithQuibex, AReadOnlyLeftoverListIsRemovedAndNeverTakenForThisRunsList) {
  // The downloader removes the leftover as it starts, long before quibex's first tick 5 s after
  // quibex's own start; a 32-bit program under the runner's emulation may take longer than that
  // to start.
  if (!runner().empty()) GTEST_SKIP() << "the emulated downloader may start after quibex's tick";
  const dt::TestServer served(server(), {"serve"});
  writeFile(workFolder_ / "kez.csv", "demo-app,0.5\r\n");
  // The probe that sets the attribute starts quibex too: it has the downloader on its PATH.
  variables_["WINEPATH"] = encodeUtf8(windowsPath(testDownloader().parent_path()));
  constexpr unsigned long kReadOnly = 0x1;  // FILE_ATTRIBUTE_READONLY
  // Wine reads the archive attribute back beside it.
  ASSERT_NE(probe().setAttributes(u"kez.csv", kReadOnly).value_or(0) & kReadOnly, 0UL);
  BoxProbe& probe = startQuibexWithTheDownloader();
  expectBoxThenEnd(probe, "information", newVersionText(u"2.0"));
  EXPECT_TRUE(dt::waitUntil([&] { return left().empty(); }, kRunBound))
      << "left: " << testing::PrintToString(left());
}

TEST_F(NaploxTest, AFolderNamedAsTheListIsLeftAloneWithTheSavingStatus) {
  const dt::TestServer served(server(), {"serve"});
  std::filesystem::create_directory(workFolder_ / "kez.csv");
  BoxProbe& probe = startDownloader(u"kez.csv");
  EXPECT_EQ(exitStatus(probe), 10);
  EXPECT_TRUE(std::filesystem::is_directory(workFolder_ / "kez.csv"));
  EXPECT_EQ(left(), std::vector<std::string>{"kez.csv"});
  EXPECT_EQ(served.requests(), std::vector<std::string>{});
}

// TerminateProcess in the middle of a slow download: the hidden temporary list it leaves is never
// taken for the list, the turn is free again, and the next run removes the leftover.
TEST_F(NaploxWithQuibex, ARunTerminatedDuringADownloadLeavesNothingTheNextRunKeeps) {
  {
    const dt::TestServer slow(folder_ / "slow-server", {"trickle", "400"});
    BoxProbe& downloader = startDownloader(u"kez.csv");
    ASSERT_TRUE(dt::waitUntil(
        [&] {
          const std::vector<std::string> now = left();
          return now.size() == 1 && now.front().starts_with(".kez.csv.") &&
                 now.front().ends_with(".part");
        },
        kRunBound))
        << "the download never began";
    downloader.kill();
  }
  EXPECT_FALSE(std::filesystem::exists(workFolder_ / "kez.csv"));
  const dt::TestServer served(server(), {"serve"});
  variables_["WINEPATH"] = encodeUtf8(windowsPath(testDownloader().parent_path()));
  BoxProbe next(session(), workFolder_, folder_ / "next-probe.log", variables_);
  ASSERT_TRUE(next.start(quotedQuibex() + u" demo-app 1.0"));
  expectBoxThenEnd(next, "information", newVersionText(u"2.0"));
  EXPECT_TRUE(dt::waitUntil([&] { return left().empty(); }, kRunBound))
      << "left: " << testing::PrintToString(left());
}

}  // namespace
}  // namespace quibex::wine
