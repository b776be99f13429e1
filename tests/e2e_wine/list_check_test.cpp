// The list check from the downloader's list to the box, with real ticks: the new-version,
// cannot-reach and other-failure boxes, the silent outcomes, and what happens to the list; and
// the publishers' checker, quibex-list.exe, on the same lists.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>

#include "downloader/list_signature.h"
#include "wine_harness.h"

namespace quibex::wine {
namespace {

using quibex::expected::newVersionText;

// The list is already deleted while the new-version box is open.
TEST_F(WineTest, NewVersionBoxAfterTheListIsDeleted) {
  provideDownloader("APP0,0.9\r\nAPP1,2.0\r\nAPP1,3.0\r\n");
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  const Outcome shown = probe.waitBox();
  ASSERT_TRUE(shown.box);
  EXPECT_EQ(shown.box->boxesOfProcess, 1);
  EXPECT_EQ(encodeUtf8(shown.box->title), "information");
  EXPECT_EQ(shown.box->text, newVersionText(u"2.0"));
  EXPECT_EQ(shown.box->buttons, std::vector<std::u16string>{u"OK"});
  EXPECT_FALSE(std::filesystem::exists(file("kez.csv")));
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, 0);
}

struct SilentCase {
  const char* name;
  std::string list;
};

void PrintTo(const SilentCase& testCase, std::ostream* out) { *out << testCase.name; }

const SilentCase kSilentCases[] = {
    {"same_version", "APP1,1.0\r\n"},
    {"empty_version", "APP1,\r\n"},
    {"not_listed", "APP0,2.0\r\napp1,2.0\r\n"},
    {"empty_list", ""},
};

class SilentOutcomes : public WineTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentOutcomes, EndWithoutABoxAndDeleteTheList) {
  provideDownloader(GetParam().list);
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  const Outcome ended = probe.waitExit(kBoxBound);
  EXPECT_FALSE(ended.box) << "a box: " << (ended.box ? encodeUtf8(ended.box->text) : "");
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(file("kez.csv")));
  // The downloader wrote the list, so the check really read one.
  EXPECT_TRUE(std::filesystem::exists(file("downloader.record")));
}

INSTANTIATE_TEST_SUITE_P(Lists, SilentOutcomes, ::testing::ValuesIn(kSilentCases),
                         [](const ::testing::TestParamInfo<SilentCase>& info) {
                           return std::string(info.param.name);
                         });

// A downloader that still holds the list without sharing: the open is refused, which the user
// is told as the site being out of reach, and the list stays.
TEST_F(WineTest, ListHeldWithoutSharingIsCannotReachAndStays) {
  provideDownloader("APP1,2.0\r\n", 120s);
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  expectBoxThenEnd(probe, "information", quibex::expected::kCannotReachText);
  EXPECT_EQ(readFile(file("kez.csv")), "APP1,2.0\r\n");
}

// A last record with an identifier and no version is a read past the end, 62.
TEST_F(WineTest, TruncatedRecordIsOtherFailureAndTheListStays) {
  provideDownloader("APP0,0.9\r\nAPP1");
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  expectBoxThenEnd(probe, "error", quibex::expected::otherFailureText(u"62"));
  EXPECT_EQ(readFile(file("kez.csv")), "APP0,0.9\r\nAPP1");
}

// Shift-JIS (code page 932) with a Japanese identifier passed on the command line. ソ and 表
// have 0x5C as their second byte, and the half-width ｿﾌﾄ is a near miss in single bytes.
const std::string kSoftware = "\x83\x5C\x83\x74\x83\x67";  // ソフト
const std::string kSjisRecords =
    "\xBF\xCC\xC4,9.9\r\n"                                       // ｿﾌﾄ,9.9
    "\"" + kSoftware + ",\x95\x5C\"," +                          // "ソフト,表",
    "\x91\xE6\x82\x51\x94\xC5\xCA\xDE\xB0\xBC\xDE\xAE\xDD\r\n";  // 第２版ﾊﾞｰｼﾞｮﾝ

TEST_F(WineTest, ShiftJisListWithJapaneseIdentifier) {
  provideDownloader(kSjisRecords);
  BoxProbe& probe = startQuibex(u"ソフト,表 1.0");
  expectBoxThenEnd(probe, "information", newVersionText(u"第２版ﾊﾞｰｼﾞｮﾝ"));
}

// The list is read in blocks of 64 KiB; a character cut by the block boundary is still read
// whole. 13107 records of five bytes fill the first block but its last byte, which is the first
// byte of ソ.
TEST_F(WineTest, ShiftJisCharacterCutByTheBlockBoundary) {
  std::string list;
  for (int i = 0; i < 13107; ++i) list += "a,b\r\n";
  ASSERT_EQ(list.size(), 65535u);
  list += kSoftware + ",\x83\x5C\r\n";
  provideDownloader(list);
  BoxProbe& probe = startQuibex(u"ソフト 1.0");
  expectBoxThenEnd(probe, "information", newVersionText(u"ソ"));
}

// The timer goes on ticking while the box is open; the check is made once, so the box stays the
// only one over several ticks, and the program ends after OK.
TEST_F(WineTest, BoxOpenOverSeveralTicksStaysTheOnlyBox) {
  provideDownloader("APP1,2.0\r\n");
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  ASSERT_TRUE(probe.waitBox().box);
  // The downloader writes the list again as soon as it is deleted, so a second check would
  // find one.
  writeFile(file("kez.csv"), "APP1,3.0\r\n");
  const auto [most, exitCode] = probe.watch(16s);
  EXPECT_EQ(most, 1);
  EXPECT_FALSE(exitCode);
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(file("kez.csv")));
}

// An entry named like the list that is not an ordinary file is not the list: the program goes on
// waiting over several ticks, and takes the list as soon as it becomes an ordinary file.
struct NotOrdinaryCase {
  const char* name;
  unsigned long attributes;  // 0: a directory
};

void PrintTo(const NotOrdinaryCase& testCase, std::ostream* out) { *out << testCase.name; }

constexpr unsigned long kHidden = 0x2;
constexpr unsigned long kSystem = 0x4;
constexpr unsigned long kNormal = 0x80;

const NotOrdinaryCase kNotOrdinaryCases[] = {
    {"hidden_file", kHidden},
    {"system_file", kSystem},
    {"directory", 0},
};

class NotTheList : public WineTest, public ::testing::WithParamInterface<NotOrdinaryCase> {};

TEST_P(NotTheList, IsPassedOverUntilItIsAnOrdinaryFile) {
  provideDownloader();
  const unsigned long attributes = GetParam().attributes;
  if (attributes == 0) {
    std::filesystem::create_directory(file("kez.csv"));
  } else {
    writeFile(file("kez.csv"), "APP1,2.0\r\n");
  }
  if (attributes != 0) {
    const std::optional<unsigned long> kept = probe().setAttributes(u"kez.csv", attributes);
    ASSERT_TRUE(kept);
    if ((*kept & attributes) == 0) {
      GTEST_SKIP() << "Wine does not keep this attribute on this file system";
    }
  }
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  const auto [most, exitCode] = probe.watch(16s);
  EXPECT_EQ(most, 0);
  ASSERT_FALSE(exitCode);

  if (attributes == 0) {
    std::filesystem::remove(file("kez.csv"));
    writeFile(file("kez.csv"), "APP1,2.0\r\n");
  } else {
    ASSERT_EQ(probe.setAttributes(u"kez.csv", kNormal).value_or(attributes) & attributes, 0u);
  }
  expectBoxThenEnd(probe, "information", newVersionText(u"2.0"));
}

INSTANTIATE_TEST_SUITE_P(Entries, NotTheList, ::testing::ValuesIn(kNotOrdinaryCases),
                         [](const ::testing::TestParamInfo<NotOrdinaryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quibex::wine

namespace quibex::wine {
namespace {

// quibex-list.exe, the publishers' checker, as a release pipeline runs it: without a display,
// its output redirected to a file, where it writes UTF-8 with CR LF, and JSON in UTF-8.
class ListChecker : public WineTest {
 protected:
  ConsoleRun check(const std::vector<std::string>& arguments) {
    return runConsoleProgram(programs().quibexList, arguments);
  }
};

// Whether openssl alone, as the publishers' guide shows, finds block `block` (from 1) of the
// folder's kez.csv.sig to hold for kez.csv by the public key in publicKey.
bool opensslVerifiesBlock(const std::string& folder, int block, const std::string& publicKey) {
  const std::string first = std::to_string(4 * block - 3);
  const std::string last = std::to_string(4 * block);
  const std::string header = first + "," + std::to_string(4 * block - 1) + "p";
  return std::system(("cd '" + folder + "' && sed -n " + header + " kez.csv.sig > signed && cat "
                      "kez.csv >> signed && sed -n '" + last + "s/^signature //p' kez.csv.sig | "
                      "base64 -d > signature.der && openssl dgst -sha256 -verify " + publicKey +
                      " -signature signature.der signed >/dev/null").c_str()) == 0;
}

// The new-version box's lines, each indented as the report writes them.
std::string indentedBox(const std::u16string& text) {
  const std::string box = encodeUtf8(text);
  std::string lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = box.find("\r\n", start);
    lines += "  " + box.substr(start, end - start) + "\r\n";
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

// Read in the ANSI code page of a Japanese Windows, 932; the identifier is passed in Unicode.
TEST_F(ListChecker, ChecksAListWithoutADisplay) {
  writeFile(file("kez.csv"), kSjisRecords);
  const ConsoleRun run = check({"kez.csv", "ソフト,表", "1.0"});
  EXPECT_EQ(run.output,
            "kez.csv, read in code page 932:\r\n"
            "line 1: [ｿﾌﾄ] [9.9]\r\n"
            "line 2: [ソフト,表] [第２版ﾊﾞｰｼﾞｮﾝ]\r\n"
            "2 records, 0 warnings\r\n"
            "quibex ソフト,表 1.0: box \"information\", information icon:\r\n" +
                indentedBox(newVersionText(u"第２版ﾊﾞｰｼﾞｮﾝ")) +
                "quibex ソフト,表 1.0: the list is deleted\r\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(file("kez.csv")), kSjisRecords);
}

TEST_F(ListChecker, WritesJsonInUtf8) {
  writeFile(file("kez.csv"), kSjisRecords + "\xBF\xCC\xC4,1\r\n");  // ｿﾌﾄ again
  const ConsoleRun run = check({"--format", "json", "kez.csv", "ソフト,表", "1.0"});
  const nlohmann::json report = nlohmann::json::parse(run.output);
  EXPECT_EQ(report.at("codePage"), "code page 932");
  EXPECT_EQ(report.at("records").at(1).at("identifier"), "ソフト,表");
  EXPECT_EQ(report.at("records").at(1).at("version"), "第２版ﾊﾞｰｼﾞｮﾝ");
  EXPECT_EQ(report.at("warnings").at(0).at("kind"), "repeated-identifier");
  EXPECT_EQ(report.at("warnings").at(0).at("line"), 3);
  const nlohmann::json& box = report.at("verdict").at("boxes").at(0);
  EXPECT_EQ(box.at("title"), "information");
  EXPECT_EQ(box.at("lines").at(0), "新しいﾊﾞｰｼﾞｮﾝ(第２版ﾊﾞｰｼﾞｮﾝ)があります。");
  EXPECT_EQ(report.at("verdict").at("listDeleted"), true);
  EXPECT_EQ(run.exitStatus, 1);
}

// The ANSI code page reads a list saved in UTF-8 otherwise; code page 65001 reads a list saved
// in code page 932 otherwise, and the warning names this system's option to read it in 932.
TEST_F(ListChecker, NamesAListSavedInAnotherEncoding) {
  writeFile(file("utf8.csv"), "表示,第２版\r\n");
  const nlohmann::json utf8Report =
      nlohmann::json::parse(check({"--format=json", "utf8.csv"}).output);
  EXPECT_EQ(utf8Report.at("warnings").at(0).at("kind"), "utf8-in-another-code-page");

  writeFile(file("sjis.csv"), kSjisRecords);
  const ConsoleRun run = check({"--code-page", "65001", "sjis.csv"});
  EXPECT_NE(run.output.find("sjis.csv:1: warning: the list is saved in code page 932 (Shift-JIS),"
                            " but is read here as UTF-8:"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("with --code-page 932\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exitStatus, 1);
}

// A code page is named as on Linux, by its number or as CP and its number; another value is
// refused with the forms that are taken.
TEST_F(ListChecker, TakesACodePageByItsNumberOrItsCpName) {
  writeFile(file("kez.csv"), kSjisRecords);
  for (const std::string given : {"932", "CP932", "cp932"}) {
    const ConsoleRun run = check({"--format", "json", "--code-page", given, "kez.csv"});
    EXPECT_EQ(run.exitStatus, 0) << given << run.errors;
    const nlohmann::json report = nlohmann::json::parse(run.output);
    EXPECT_EQ(report.at("codePage"), "code page 932") << given;
    EXPECT_EQ(report.at("records").at(1).at("identifier"), "ソフト,表") << given;
  }
  for (const std::string given : {"CP", "0", "65536", "SHIFT_JIS", "CP-932"}) {
    const ConsoleRun run = check({"--code-page", given, "kez.csv"});
    EXPECT_EQ(run.exitStatus, 2) << given;
    EXPECT_EQ(run.output, "") << given;
    EXPECT_EQ(run.errors, "quibex-list: no code page is named " + given +
                              "; --code-page takes a Windows code page by its number or as CP "
                              "and its number, such as 932 or CP932\r\n");
  }
}

TEST_F(ListChecker, TellsWhatANewListChanges) {
  writeFile(file("old.csv"), "APP1,1.0\r\nAPP2,2.0\r\n");
  writeFile(file("new.csv"), "APP1,1.1\r\n" + kSjisRecords);
  const ConsoleRun run = check({"--changes", "old.csv", "new.csv"});
  EXPECT_NE(run.output.find("[APP1]: a new version offered, from [1.0] to [1.1]\r\n"
                            "[ｿﾌﾄ]: newly listed, with [9.9]\r\n"
                            "[ソフト,表]: newly listed, with [第２版ﾊﾞｰｼﾞｮﾝ]\r\n"
                            "[APP2]: no longer listed (was [2.0]): its users see no box\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
}  // namespace quibex::wine

namespace quibex::wine {
namespace {

// --fetch runs the Windows downloader's own fetch: nothing listens on the address, which is
// failure 4 (connection) as NAPLOX.exe tells it; an http:// address is refused unfetched (2).
TEST_F(ListChecker, ToldAFailedFetchWithTheDownloadersFailure) {
  const ConsoleRun refused = check({"--fetch", "https://127.0.0.1:9/kez.csv"});
  EXPECT_TRUE(refused.output.starts_with(
      "https://127.0.0.1:9/kez.csv: cannot be fetched: failure 4 (connection, "))
      << refused.output;
  EXPECT_EQ(refused.exitStatus, 2);

  const ConsoleRun http = check({"--format", "json", "--fetch", "http://127.0.0.1:9/kez.csv"});
  const nlohmann::json failure = nlohmann::json::parse(http.output).at("fetchFailure");
  EXPECT_EQ(failure.at("number"), 2);
  EXPECT_EQ(failure.at("kind"), "command-line");
  EXPECT_EQ(http.exitStatus, 2);
}

// --set in the ANSI code page, 932, with a Japanese identifier: the version's item alone is
// written, and the real quibex.exe offers the version that was set.
TEST_F(ListChecker, SetsAVersionThatQuibexOffers) {
  writeFile(file("kez.csv"), kSjisRecords);
  const ConsoleRun set = check({"--set", "kez.csv", "ソフト,表", "第３版"});
  EXPECT_EQ(set.exitStatus, 0) << set.output << set.errors;
  EXPECT_TRUE(set.output.starts_with(
      "kez.csv: [ソフト,表] set to [第３版] on line 2 (was [第２版ﾊﾞｰｼﾞｮﾝ])\r\n"))
      << set.output;
  const std::string written = readFile(file("kez.csv")).value_or("");
  EXPECT_EQ(written, "\xBF\xCC\xC4,9.9\r\n\"" + kSoftware + ",\x95\x5C\",\x91\xE6\x82\x52\x94\xC5\r\n");

  const ConsoleRun refused = check({"--set", "kez.csv", "ソフト,表", "2.0 café"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_TRUE(refused.errors.starts_with("quibex-list: kez.csv is left as it is: the version "
                                         "[2.0 café] holds a character that code page 932 "
                                         "cannot hold"))
      << refused.errors;
  EXPECT_EQ(readFile(file("kez.csv")), written);

  std::filesystem::remove(file("kez.csv"));
  provideDownloader(written);
  BoxProbe& probe = startQuibex(u"ソフト,表 1.0");
  expectBoxThenEnd(probe, "information", newVersionText(u"第３版"));
}

// The files a publisher hands over stay as they are where they cannot stay theirs, with the same
// words as on every system: a list or a signature with the read-only attribute is not replaced.
TEST_F(ListChecker, LeavesAReadOnlyListAndSignatureAsTheyAre) {
  constexpr unsigned long kReadOnly = 0x1;
  const std::string why =
      " is read-only, and quibex-list replaces no read-only file: make it writable first\r\n";
  writeFile(file("kez.csv"), kSjisRecords);
  writeFile(file("kez.csv.sig"), "old signature\n");
  const std::string folder = folder_.string();
  ASSERT_EQ(std::system(("cd '" + folder + "' && openssl ecparam -name prime256v1 -genkey -noout "
                         "-out key.pem").c_str()),
            0);
  for (const char16_t* name : {u"kez.csv", u"kez.csv.sig"}) {
    const std::optional<unsigned long> kept = probe().setAttributes(name, kReadOnly);
    ASSERT_TRUE(kept && (*kept & kReadOnly) != 0) << "Wine keeps no read-only attribute here";
  }
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"--set", "kez.csv", "APP", "2.0"}, "quibex-list: kez.csv is left as it is: it" + why},
      {{"--remove", "kez.csv", "ｿﾌﾄ"}, "quibex-list: kez.csv is left as it is: it" + why},
      {{"--sign", "kez.csv", "--key", "key.pem"}, "quibex-list: kez.csv.sig" + why},
  };
  for (const auto& testCase : cases) {
    const ConsoleRun run = check(testCase.arguments);
    EXPECT_EQ(run.exitStatus, 2) << testCase.arguments[0];
    EXPECT_EQ(run.errors, testCase.errors);
  }
  EXPECT_EQ(readFile(file("kez.csv")), kSjisRecords);
  EXPECT_EQ(readFile(file("kez.csv.sig")), "old signature\n");
  for (const char16_t* name : {u"kez.csv", u"kez.csv.sig"}) probe().setAttributes(name, 0x80);
}

// A --remove that changes nothing writes nothing and ends with 0, so that a step can be repeated.
TEST_F(ListChecker, ARemoveOfAnUnlistedApplicationChangesNothing) {
  writeFile(file("kez.csv"), kSjisRecords);
  const ConsoleRun run = check({"--remove", "kez.csv", "Paint"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, "kez.csv: [Paint] is not listed: nothing changed\r\n");
  EXPECT_EQ(readFile(file("kez.csv")), kSjisRecords);
}

// --sign and --verify on CNG: what quibex-list.exe signs, openssl checks as the guide says, and a
// list changed after signing is told.
TEST_F(ListChecker, SignsWithCngWhatOpensslVerifies) {
  writeFile(file("kez.csv"), kSjisRecords);
  const std::string folder = folder_.string();
  ASSERT_EQ(std::system(("cd '" + folder + "' && openssl ecparam -name prime256v1 -genkey -noout "
                         "-out key.pem && openssl ec -in key.pem -pubout -out public.pem "
                         "2>/dev/null").c_str()),
            0);
  const ConsoleRun sign = check({"--sign", "kez.csv", "--key", "key.pem"});
  ASSERT_EQ(sign.exitStatus, 0) << sign.output << sign.errors;
  EXPECT_TRUE(opensslVerifiesBlock(folder, 1, "public.pem"));
  const ConsoleRun holds = check({"--verify", "kez.csv", "--public-key", "public.pem"});
  EXPECT_EQ(holds.exitStatus, 0) << holds.output;
  EXPECT_TRUE(holds.output.starts_with("kez.csv: the signature holds: ")) << holds.output;

  writeFile(file("kez.csv"), kSjisRecords + "APP,1\r\n");
  const ConsoleRun changed = check({"--verify", "kez.csv", "--public-key", "public.pem"});
  EXPECT_EQ(changed.exitStatus, 2);
  EXPECT_TRUE(changed.output.starts_with("kez.csv: signature: changed: ")) << changed.output;
}

// What ends the checker when std::terminate is called (something raised that none of its
// handlers take, since it is no std::exception): one fixed line on standard error, naming no
// type, and the end that abort() makes, exit status 3. The probe is a console program made by the
// same function as the checker.
TEST_F(WineTest, AConsoleProgramEndedByTerminateSaysSoOnOneLine) {
  const ConsoleRun run = runConsoleProgram(programs().terminateProbe, {});
  EXPECT_TRUE(
      run.errors.starts_with("terminate called: a failure that the program does not handle\r\n"))
      << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exitStatus, 3);
}

// --verify's JSON gives the signature's key and last good day as fields; a signature that
// expires within the warning's days is a warning, in text and JSON alike.
TEST_F(ListChecker, VerifiesTheExpiryAndWarnsOfIt) {
  writeFile(file("kez.csv"), kSjisRecords);
  std::filesystem::copy_file(programs().listKeys / "publisher.pem", file("key.pem"));
  std::filesystem::copy_file(programs().listKeys / "publisher.pub.pem", file("public.pem"));
  const std::string expires =
      downloader::formatDate(downloader::todayUtc() + std::chrono::days(5));
  const ConsoleRun sign = check({"--sign", "kez.csv", "--key", "key.pem", "--expires", expires});
  ASSERT_EQ(sign.exitStatus, 0) << sign.output << sign.errors;
  const std::string key = sign.output.substr(sign.output.find("sha256:"), 71);

  const ConsoleRun soon = check({"--verify", "kez.csv", "--public-key", "public.pem"});
  EXPECT_EQ(soon.exitStatus, 1) << soon.output;
  EXPECT_EQ(soon.output, "kez.csv: the signature holds: signed by " + key + ", good through " +
                             expires + " (UTC), checked with the key in public.pem\r\n"
                             "kez.csv: warning: the signature expires at the end of " + expires +
                             " (UTC), 5 days after today, within the 14 days of --expiry-warning: "
                             "sign the list again before the users' downloaders refuse it\r\n");

  const ConsoleRun json = check({"--format=json", "--verify", "kez.csv", "--public-key",
                                 "public.pem", "--expiry-warning", "5"});
  EXPECT_EQ(json.exitStatus, 0) << json.output;
  const nlohmann::json signature = nlohmann::json::parse(json.output).at("signature");
  EXPECT_EQ(signature.at("holds"), true);
  EXPECT_EQ(signature.at("key"), key);
  EXPECT_EQ(signature.at("expires"), expires);
  EXPECT_FALSE(signature.contains("warning"));
}

// A key protected by a passphrase, as openssl pkcs8 -topk8 -v2 aes-256-cbc writes it, opened with
// CNG's PBKDF2 and AES: the passphrase comes from the variable that --passphrase-env names, and a
// wrong one is told with the openssl command that checks it.
TEST_F(ListChecker, SignsWithAKeyProtectedByAPassphrase) {
  writeFile(file("kez.csv"), kSjisRecords);
  const std::string folder = folder_.string();
  ASSERT_EQ(std::system(("cd '" + folder + "' && openssl ecparam -name prime256v1 -genkey -noout "
                         "-out plain.pem && openssl pkcs8 -topk8 -v2 aes-256-cbc -in plain.pem "
                         "-out key.pem -passout pass:s3cret && openssl pkey -in plain.pem "
                         "-pubout -out public.pem 2>/dev/null").c_str()),
            0);
  variables_["KEY_PASSPHRASE"] = "secret";
  const ConsoleRun wrong =
      check({"--sign", "kez.csv", "--key", "key.pem", "--passphrase-env", "KEY_PASSPHRASE"});
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_EQ(wrong.errors,
            "quibex-list: the passphrase in KEY_PASSPHRASE does not open key.pem (openssl pkey -in "
            "key.pem -noout asks for the passphrase and tells whether it opens the key)\r\n");
  EXPECT_FALSE(std::filesystem::exists(file("kez.csv.sig")));

  const ConsoleRun unnamed = check({"--sign", "kez.csv", "--key", "key.pem"});
  EXPECT_EQ(unnamed.exitStatus, 2);
  EXPECT_TRUE(unnamed.errors.starts_with("quibex-list: key.pem is protected by a passphrase: "
                                         "name the environment variable that holds it with "
                                         "--passphrase-env NAME"))
      << unnamed.errors;

  variables_["KEY_PASSPHRASE"] = "s3cret";
  const ConsoleRun sign =
      check({"--sign", "kez.csv", "--key", "key.pem", "--passphrase-env", "KEY_PASSPHRASE"});
  ASSERT_EQ(sign.exitStatus, 0) << sign.output << sign.errors;
  EXPECT_TRUE(opensslVerifiesBlock(folder, 1, "public.pem"));
  const ConsoleRun holds = check({"--verify", "kez.csv", "--public-key", "public.pem"});
  EXPECT_EQ(holds.exitStatus, 0) << holds.output;
}

// Two keys and a kept block on CNG: quibex-list.exe signs with the publisher's key and its
// successor, keeps the old file's block that has not expired and leaves out the one that has;
// each key's public half verifies, openssl checks the second block alone, and an expiry past the
// bound is refused.
TEST_F(ListChecker, SignsWithTwoKeysAndKeepsTheUnexpiredBlocks) {
  const std::string folder = folder_.string();
  for (const char* name : {"publisher.pem", "publisher.pub.pem", "successor.pem",
                           "successor.pub.pem"}) {
    std::filesystem::copy_file(programs().listKeys / name, file(name));
  }
  const std::string oldList = "Editor,3.2\r\n";
  writeFile(file("kez.csv"), oldList);
  ASSERT_EQ(check({"--sign", "kez.csv", "--key", "publisher.pem"}).exitStatus, 0);
  std::filesystem::rename(file("kez.csv.sig"), file("old.sig"));
  // A block that expired, made with openssl as the guide shows, after the one that holds.
  ASSERT_EQ(std::system(("cd '" + folder + "' && { printf 'quibex-list-signature 1\\nkey "
                         "sha256:'; openssl pkey -pubin -in publisher.pub.pem -outform DER | "
                         "sha256sum | cut -d' ' -f1; printf 'expires 2020-01-31\\n'; } > header "
                         "&& cat header kez.csv > signed && openssl dgst -sha256 -sign "
                         "publisher.pem -out signature.der signed && { cat header; printf "
                         "'signature '; base64 -w0 signature.der; echo; } >> old.sig")
                            .c_str()),
            0);

  const std::string newList = "Editor,3.3\r\n";
  writeFile(file("kez.csv"), newList);
  const ConsoleRun sign = check({"--sign", "kez.csv", "--key", "publisher.pem", "--key",
                                 "successor.pem", "--keep", "old.sig"});
  ASSERT_EQ(sign.exitStatus, 0) << sign.output << sign.errors;
  const std::string blockBy = "signed with the key sha256:";
  EXPECT_NE(sign.output.find(blockBy), std::string::npos) << sign.output;
  EXPECT_NE(sign.output.find(blockBy, sign.output.find(blockBy) + 1), std::string::npos)
      << sign.output;
  EXPECT_NE(sign.output.find("kez.csv.sig: kept from old.sig the block by the key sha256:"),
            std::string::npos)
      << sign.output;
  EXPECT_NE(sign.output.find(": it expired at the end of 2020-01-31 (UTC)\r\n"),
            std::string::npos)
      << sign.output;
  const std::string written = readFile(file("kez.csv.sig")).value_or("");
  std::size_t blocks = 0;
  for (std::size_t at = written.find("quibex-list-signature 1\n"); at != std::string::npos;
       at = written.find("quibex-list-signature 1\n", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 3u) << written;
  EXPECT_EQ(written.find("expires 2020-01-31"), std::string::npos) << written;

  for (const char* key : {"publisher.pub.pem", "successor.pub.pem"}) {
    const ConsoleRun holds = check({"--verify", "kez.csv", "--public-key", key});
    EXPECT_EQ(holds.exitStatus, 0) << key << ": " << holds.output;
  }
  // The second block, lines 5 to 8, is the successor's: openssl checks it alone.
  EXPECT_TRUE(opensslVerifiesBlock(folder, 2, "successor.pub.pem"));
  // The list still online holds beside the new file, by its kept block.
  writeFile(file("kez.csv"), oldList);
  const ConsoleRun kept = check({"--verify", "kez.csv", "--public-key", "publisher.pub.pem"});
  EXPECT_EQ(kept.exitStatus, 0) << kept.output;
  const ConsoleRun notKept = check({"--verify", "kez.csv", "--public-key", "successor.pub.pem"});
  EXPECT_EQ(notKept.exitStatus, 2) << notKept.output;

  const std::chrono::sys_days today = downloader::todayUtc();
  const std::string tooLate = downloader::formatDate(today + std::chrono::days(367));
  const std::string lastDay = downloader::formatDate(today + std::chrono::days(366));
  const ConsoleRun tooFar =
      check({"--sign", "kez.csv", "--key", "publisher.pem", "--expires", tooLate});
  EXPECT_EQ(tooFar.exitStatus, 2);
  EXPECT_EQ(tooFar.errors, "quibex-list: --expires " + tooLate +
                               " is more than 366 days ahead (the last day it may be is " +
                               lastDay + "): whoever controls the server can keep a "
                               "signed list up until it expires\r\n");
}

}  // namespace
}  // namespace quibex::wine
