// The list check from the downloader's list to the box, with real ticks: the new-version,
// cannot-reach and other-failure boxes, the silent outcomes, and what happens to the list.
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
  EXPECT_EQ(utf8(shown.box->title), "information");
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
  EXPECT_FALSE(ended.box) << "a box: " << (ended.box ? utf8(ended.box->text) : "");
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
