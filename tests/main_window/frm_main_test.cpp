// frmMain through what it does, on the fake platform: the boxes, the downloader start, the timer
// and the check it makes on a tick.
#include "main_window/frm_main.h"

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "fake_platform.h"

namespace quibex {
namespace {

using expected::kInvalidArgumentsBox;
using expected::kUsageBox;
using expected::ShownBox;
using fake::FakePlatform;
using fake::ProgramEnded;
using fake::StartedProcess;

const StartedProcess kDownloader{u"NAPLOX.exe kez.csv", ShowState::Minimized};

// Raises Form_Load as the platform does and tells whether the program ended in it.
bool loadEnds(frmMain& form) {
  try {
    form.Form_Load();
    return false;
  } catch (const ProgramEnded&) {
    return true;
  }
}

// Raises one tick and tells whether the program ended in it.
bool tickEnds(FakePlatform& platform) {
  try {
    platform.tick();
    return false;
  } catch (const ProgramEnded&) {
    return true;
  }
}

// The list's line for an application, in the fake's UTF-8.
std::string record(const std::u16string& appId, const std::u16string& version) {
  return encodeUtf8(appId) + "," + encodeUtf8(version) + "\r\n";
}

// The boxes of the check that the first tick makes, after Form_Load with these arguments, of
// this list.
std::vector<ShownBox> boxesOfTheCheck(const std::u16string& arguments, const std::string& list) {
  FakePlatform platform;
  platform.arguments = arguments;
  frmMain form(platform);
  EXPECT_FALSE(loadEnds(form));
  platform.files[u"kez.csv"] = list;
  EXPECT_TRUE(tickEnds(platform));
  return platform.boxes;
}

// Command lines that Form_Load answers with one box and the end, without the downloader.
struct EndingCase {
  const char* name;
  std::u16string arguments;
  ShownBox box;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndsInFormLoad : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndsInFormLoad, ShowsItsBoxAndEndsWithoutTheDownloader) {
  FakePlatform platform;
  platform.arguments = GetParam().arguments;
  frmMain form(platform);
  EXPECT_TRUE(loadEnds(form));
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{GetParam().box});
  EXPECT_TRUE(platform.started.empty());
  EXPECT_FALSE(platform.timerEnabled);
  EXPECT_EQ(platform.effects().back(), "end");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndsInFormLoad,
    ::testing::Values(EndingCase{"Help", u"help", kUsageBox},
                      EndingCase{"H", u"h", kUsageBox},
                      EndingCase{"QuestionMark", u"?", kUsageBox},
                      EndingCase{"HelpOtherCase", u"Help", kInvalidArgumentsBox},
                      EndingCase{"HelpUpperCase", u"HELP", kInvalidArgumentsBox},
                      EndingCase{"HelpTrailingBlank", u"help ", kInvalidArgumentsBox},
                      EndingCase{"HelpLeadingBlank", u" h", kInvalidArgumentsBox},
                      EndingCase{"DashH", u"-h", kInvalidArgumentsBox},
                      EndingCase{"SlashQuestionMark", u"/?", kInvalidArgumentsBox},
                      EndingCase{"Empty", u"", kInvalidArgumentsBox},
                      EndingCase{"BlanksOnly", u"    ", kInvalidArgumentsBox},
                      EndingCase{"OneWord", u"app", kInvalidArgumentsBox},
                      EndingCase{"OneWordWithBlanks", u"  app  ", kInvalidArgumentsBox},
                      EndingCase{"TabIsNoDelimiter", u"app\t1.0", kInvalidArgumentsBox}),
    [](const auto& info) { return std::string(info.param.name); });

// Command lines whose first two words Form_Load keeps as App_ID and App_Ver before it starts
// the downloader and the timer.
struct GoingOnCase {
  const char* name;
  std::u16string arguments;
  std::u16string appId;
  std::u16string appVer;
};

void PrintTo(const GoingOnCase& c, std::ostream* out) { *out << c.name; }

class GoesOnFromFormLoad : public ::testing::TestWithParam<GoingOnCase> {};

TEST_P(GoesOnFromFormLoad, StartsTheDownloaderAndTheTimer) {
  FakePlatform platform;
  platform.arguments = GetParam().arguments;
  frmMain form(platform);
  EXPECT_FALSE(loadEnds(form));
  EXPECT_EQ(platform.started, std::vector<StartedProcess>{kDownloader});
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(platform.effects(), (std::vector<std::string>{"start", "timer on"}));
  EXPECT_EQ(platform.timerInterval, std::chrono::milliseconds(5000));
}

// The fields are kept exactly: the check finds the application's record by App_ID, and says
// nothing when the record lists App_Ver, yet tells of any other version.
TEST_P(GoesOnFromFormLoad, KeepsTheFieldsThatTheCheckLooksUp) {
  const GoingOnCase& c = GetParam();
  EXPECT_EQ(boxesOfTheCheck(c.arguments, record(c.appId, c.appVer)), std::vector<ShownBox>{});
  const std::u16string other = c.appVer + u"1";
  EXPECT_EQ(boxesOfTheCheck(c.arguments, record(c.appId, other)),
            std::vector<ShownBox>{expected::newVersionBox(other)});
}

// A quotation mark on the command line is a character like any other. (The list cannot name an
// application whose identifier starts with one, so the marks stand inside the words here.)
INSTANTIATE_TEST_SUITE_P(
    Cases, GoesOnFromFormLoad,
    ::testing::Values(
        GoingOnCase{"TwoWords", u"app 1.0", u"app", u"1.0"},
        GoingOnCase{"ExtraBlanks", u"   app    1.0   ", u"app", u"1.0"},
        GoingOnCase{"ThirdWordIgnored", u"app 1.0 extra words", u"app", u"1.0"},
        GoingOnCase{"QuotesHaveNoMeaning", u"my\" app\" 1.0", u"my\"", u"app\""},
        GoingOnCase{"HelpWordAsIdentifier", u"help 1.0", u"help", u"1.0"},
        GoingOnCase{"Japanese", u"\u30A2\u30D7\u30EA 2", u"\u30A2\u30D7\u30EA", u"2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The downloader failing to start is not caught: it reaches the entry point's report, and the
// timer is never switched on.
TEST(FormLoad, ADownloaderThatCannotStartIsAnUncaughtFailure) {
  FakePlatform platform;
  platform.arguments = u"app 1.0";
  platform.startFailure = FailureNumber::FileNotFound;
  frmMain form(platform);
  try {
    form.Form_Load();
    ADD_FAILURE() << "Form_Load returned";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.number(), 53);
  }
  EXPECT_FALSE(platform.timerEnabled);
}

class PollTest : public ::testing::Test {
 protected:
  PollTest() {
    platform.arguments = u"app 1.0";
    EXPECT_FALSE(loadEnds(form));
  }

  FakePlatform platform;
  frmMain form{platform};
};

TEST_F(PollTest, WaitsWithoutLimitUntilTheListExists) {
  for (int tick = 0; tick < 100; ++tick) ASSERT_FALSE(tickEnds(platform));
  EXPECT_TRUE(platform.timerEnabled);
  EXPECT_TRUE(platform.boxes.empty());

  platform.files[u"kez.csv"] = "app,2.0\r\n";
  EXPECT_TRUE(tickEnds(platform));
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_FALSE(platform.files.contains(u"kez.csv"));
}

// The check runs first; the timer is switched off only after it has returned, then the end.
TEST_F(PollTest, ChecksThenStopsTheTimerThenEnds) {
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  platform.events.clear();
  EXPECT_TRUE(tickEnds(platform));
  EXPECT_EQ(platform.effects(), (std::vector<std::string>{"delete", "box", "timer off", "end"}));
}

TEST_F(PollTest, AListWithoutTheApplicationEndsSilently) {
  platform.files[u"kez.csv"] = "other,2.0\r\n";
  EXPECT_TRUE(tickEnds(platform));
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(platform.deleted, std::vector<std::u16string>{u"kez.csv"});
}

// While the box is open, Windows keeps dispatching ticks; they must not start a second check.
TEST_F(PollTest, TicksDuringTheBoxDoNothing) {
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  int ticksDuringBox = 0;
  platform.whileBoxOpen = [&] {
    for (; ticksDuringBox < 3; ++ticksDuringBox) {
      platform.files[u"kez.csv"] = "app,3.0\r\n";  // a list that a second check would find
      platform.tick();
    }
  };
  EXPECT_TRUE(tickEnds(platform));
  EXPECT_EQ(ticksDuringBox, 3);
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{expected::newVersionBox(u"2.0")});
  EXPECT_EQ(platform.deleted.size(), 1u);
}

TEST_F(PollTest, AFailedExistenceTestIsAnUncaughtFailure) {
  platform.existsFailure = FailureNumber::PermissionDenied;
  EXPECT_THROW(platform.tick(), PlatformFailure);
}

}  // namespace
}  // namespace quibex
