#include "main_window/frm_main.h"

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "fake_platform.h"

namespace quibex {
namespace {

using testing::FakePlatform;
using testing::ProgramEnded;
using testing::ShownBox;
using testing::StartedProcess;

const StartedProcess kDownloader{u"NAPLOX.exe kez.csv", ShowState::Minimized};
const ShownBox kUsageBox{testing::kUsageText, u"help", BoxStyle::Information};
const ShownBox kInvalidBox{testing::kInvalidArgumentsText, u"critical", BoxStyle::Critical};

// Raises Form_Load as the platform does and tells whether the program ended in it.
bool loadEnds(frmMain& form) {
  try {
    form.Form_Load();
    return false;
  } catch (const ProgramEnded&) {
    return true;
  }
}

struct EndingCase {
  const char* name;
  std::u16string arguments;
  ShownBox box;
};

class FormLoadEnds : public ::testing::TestWithParam<EndingCase> {};

TEST_P(FormLoadEnds, ShowsTheBoxAndEndsWithoutTheDownloader) {
  const EndingCase& c = GetParam();
  FakePlatform platform;
  platform.arguments = c.arguments;
  frmMain form(platform);
  EXPECT_TRUE(loadEnds(form));
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{c.box});
  EXPECT_TRUE(platform.started.empty());
  EXPECT_FALSE(platform.timerEnabled);
  EXPECT_EQ(platform.events.back(), "end");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormLoadEnds,
    ::testing::Values(
        EndingCase{"Help", u"help", kUsageBox},
        EndingCase{"H", u"h", kUsageBox},
        EndingCase{"QuestionMark", u"?", kUsageBox},
        EndingCase{"HelpOtherCase", u"Help", kInvalidBox},
        EndingCase{"HelpUpperCase", u"HELP", kInvalidBox},
        EndingCase{"HelpTrailingBlank", u"help ", kInvalidBox},
        EndingCase{"HelpLeadingBlank", u" h", kInvalidBox},
        EndingCase{"DashH", u"-h", kInvalidBox},
        EndingCase{"SlashQuestionMark", u"/?", kInvalidBox},
        EndingCase{"Empty", u"", kInvalidBox},
        EndingCase{"BlanksOnly", u"    ", kInvalidBox},
        EndingCase{"OneWord", u"app", kInvalidBox},
        EndingCase{"OneWordWithBlanks", u"  app  ", kInvalidBox},
        EndingCase{"TabIsNoDelimiter", u"app\t1.0", kInvalidBox}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
  const char* name;
  std::u16string arguments;
  std::u16string appId;
  std::u16string appVer;
};

class FormLoadStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(FormLoadStarts, KeepsTheFieldsStartsTheDownloaderAndTheTimer) {
  const StartCase& c = GetParam();
  FakePlatform platform;
  platform.arguments = c.arguments;
  frmMain form(platform);
  EXPECT_FALSE(loadEnds(form));
  EXPECT_EQ(form.appId(), c.appId);
  EXPECT_EQ(form.appVer(), c.appVer);
  EXPECT_EQ(platform.started, std::vector<StartedProcess>{kDownloader});
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(platform.events, (std::vector<std::string>{"start", "timer on"}));
  EXPECT_EQ(platform.timerInterval, std::chrono::milliseconds(5000));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormLoadStarts,
    ::testing::Values(
        StartCase{"TwoWords", u"app 1.0", u"app", u"1.0"},
        StartCase{"ExtraBlanks", u"   app    1.0   ", u"app", u"1.0"},
        StartCase{"ThirdWordIgnored", u"app 1.0 extra words", u"app", u"1.0"},
        StartCase{"QuotesHaveNoMeaning", u"\"my app\" 1.0", u"\"my", u"app\""},
        StartCase{"HelpWordAsIdentifier", u"help 1.0", u"help", u"1.0"},
        StartCase{"Japanese", u"\u30A2\u30D7\u30EA 2", u"\u30A2\u30D7\u30EA", u"2"}),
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
  EXPECT_EQ(platform.events, (std::vector<std::string>{"delete", "box", "timer off", "end"}));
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
  const ShownBox firstCheck{testing::newVersionText(u"2.0"), u"information",
                           BoxStyle::Information};
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{firstCheck});
  EXPECT_EQ(platform.deleted.size(), 1u);
}

TEST_F(PollTest, AFailedExistenceTestIsAnUncaughtFailure) {
  platform.existsFailure = FailureNumber::PermissionDenied;
  EXPECT_THROW(platform.tick(), PlatformFailure);
}

}  // namespace
}  // namespace quibex
