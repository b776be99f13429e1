#include "main_window/frm_main.h"

#include <gtest/gtest.h>

#include <optional>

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

// Form_Load with one command line: either it shows one box and ends without the downloader, or
// it keeps the two fields and starts the downloader and the timer.
struct LoadCase {
  const char* name;
  std::u16string arguments;
  std::optional<ShownBox> box;  // the box before the end; none: the program goes on
  std::u16string appId = {};
  std::u16string appVer = {};
};

class FormLoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(FormLoadTable, EndsAfterItsBoxOrStartsTheDownloaderAndTheTimer) {
  const LoadCase& c = GetParam();
  FakePlatform platform;
  platform.arguments = c.arguments;
  frmMain form(platform);
  const bool ended = loadEnds(form);
  if (c.box) {
    EXPECT_TRUE(ended);
    EXPECT_EQ(platform.boxes, std::vector<ShownBox>{*c.box});
    EXPECT_TRUE(platform.started.empty());
    EXPECT_FALSE(platform.timerEnabled);
    EXPECT_EQ(platform.effects().back(), "end");
  } else {
    EXPECT_FALSE(ended);
    EXPECT_EQ(form.appId(), c.appId);
    EXPECT_EQ(form.appVer(), c.appVer);
    EXPECT_EQ(platform.started, std::vector<StartedProcess>{kDownloader});
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(platform.effects(), (std::vector<std::string>{"start", "timer on"}));
    EXPECT_EQ(platform.timerInterval, std::chrono::milliseconds(5000));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormLoadTable,
    ::testing::Values(
        LoadCase{"Help", u"help", kUsageBox},
        LoadCase{"H", u"h", kUsageBox},
        LoadCase{"QuestionMark", u"?", kUsageBox},
        LoadCase{"HelpOtherCase", u"Help", kInvalidArgumentsBox},
        LoadCase{"HelpUpperCase", u"HELP", kInvalidArgumentsBox},
        LoadCase{"HelpTrailingBlank", u"help ", kInvalidArgumentsBox},
        LoadCase{"HelpLeadingBlank", u" h", kInvalidArgumentsBox},
        LoadCase{"DashH", u"-h", kInvalidArgumentsBox},
        LoadCase{"SlashQuestionMark", u"/?", kInvalidArgumentsBox},
        LoadCase{"Empty", u"", kInvalidArgumentsBox},
        LoadCase{"BlanksOnly", u"    ", kInvalidArgumentsBox},
        LoadCase{"OneWord", u"app", kInvalidArgumentsBox},
        LoadCase{"OneWordWithBlanks", u"  app  ", kInvalidArgumentsBox},
        LoadCase{"TabIsNoDelimiter", u"app\t1.0", kInvalidArgumentsBox},
        LoadCase{"TwoWords", u"app 1.0", {}, u"app", u"1.0"},
        LoadCase{"ExtraBlanks", u"   app    1.0   ", {}, u"app", u"1.0"},
        LoadCase{"ThirdWordIgnored", u"app 1.0 extra words", {}, u"app", u"1.0"},
        LoadCase{"QuotesHaveNoMeaning", u"\"my app\" 1.0", {}, u"\"my", u"app\""},
        LoadCase{"HelpWordAsIdentifier", u"help 1.0", {}, u"help", u"1.0"},
        LoadCase{"Japanese", u"\u30A2\u30D7\u30EA 2", {}, u"\u30A2\u30D7\u30EA", u"2"}),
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

  // Raises one tick and tells whether the program ended in it.
  bool tickEnds() {
    try {
      platform.tick();
      return false;
    } catch (const ProgramEnded&) {
      return true;
    }
  }

  FakePlatform platform;
  frmMain form{platform};
};

TEST_F(PollTest, WaitsWithoutLimitUntilTheListExists) {
  for (int tick = 0; tick < 100; ++tick) ASSERT_FALSE(tickEnds());
  EXPECT_TRUE(platform.timerEnabled);
  EXPECT_TRUE(platform.boxes.empty());

  platform.files[u"kez.csv"] = "app,2.0\r\n";
  EXPECT_TRUE(tickEnds());
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_FALSE(platform.files.contains(u"kez.csv"));
}

// The check runs first; the timer is switched off only after it has returned, then the end.
TEST_F(PollTest, ChecksThenStopsTheTimerThenEnds) {
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  platform.events.clear();
  EXPECT_TRUE(tickEnds());
  EXPECT_EQ(platform.effects(), (std::vector<std::string>{"delete", "box", "timer off", "end"}));
}

TEST_F(PollTest, AListWithoutTheApplicationEndsSilently) {
  platform.files[u"kez.csv"] = "other,2.0\r\n";
  EXPECT_TRUE(tickEnds());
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
  EXPECT_TRUE(tickEnds());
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
