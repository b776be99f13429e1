// The POSIX backend's file operations against the real file system, and the held name against
// quibex's own POSIX layer: what quibex sees while the list is written, saved and held.
#include "downloader/saved_list.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "downloader/download_failure.h"
#include "platform/posix/posix_platform.h"

namespace quibex::downloader {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PosixSavedListTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("quibex-saved-list-" + std::to_string(getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    previous_ = fs::current_path();
    fs::current_path(scratch_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(scratch_);
  }

  static std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The failure number quibex's own POSIX layer raises on opening the list; 0 when it opens.
  static int quibexOpenFailure() {
    std::string name = "quibex";
    char* argv[] = {name.data(), nullptr};
    PosixPlatform platform(1, argv);
    try {
      platform.openForReading(u"kez.csv");
    } catch (const PlatformFailure& failure) {
      return failure.number();
    }
    return 0;
  }

  fs::path scratch_;
  fs::path previous_;
};

using Names = std::vector<std::string>;

TEST_F(PosixSavedListTest, AListIsWrittenUnderAHiddenNameAndRenamedWhenWhole) {
  std::ofstream("kez.csv") << "old,1\r\n";
  auto list = createTemporaryList(u"kez.csv");
  list->write(std::string_view("new,"));
  const Names during = entries();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(during[0].starts_with(".kez.csv.") && during[0].ends_with(".part")) << during[0];
  EXPECT_EQ(contents("kez.csv"), "old,1\r\n");
  list->write(std::string_view("2\r\n"));
  list->commit();
  list.reset();
  EXPECT_EQ(entries(), Names{"kez.csv"});
  EXPECT_EQ(contents("kez.csv"), "new,2\r\n");
  EXPECT_EQ(quibexOpenFailure(), 0);
}

// Blocks of the transfer's size, of sizes that do not divide the disk's steps, over several of
// those steps and a remainder: the disk is started on parts of the list while it is still being
// written, and the list is saved whole all the same.
TEST_F(PosixSavedListTest, ALargeListWrittenInBlocksIsSavedWhole) {
  std::string whole;
  for (int line = 0; whole.size() < 700 * 1024; ++line) {
    whole += "App" + std::to_string(line) + ",1." + std::to_string(line % 97) + "\r\n";
  }
  auto list = createTemporaryList(u"kez.csv");
  for (std::size_t at = 0; at < whole.size(); at += 16381) {
    list->write(std::string_view(whole).substr(at, 16381));
  }
  list->commit();
  list.reset();
  EXPECT_EQ(entries(), Names{"kez.csv"});
  EXPECT_EQ(contents("kez.csv"), whole);
}

TEST_F(PosixSavedListTest, AListNotCommittedLeavesNothing) {
  {
    auto list = createTemporaryList(u"kez.csv");
    list->write(std::string_view("half"));
  }
  EXPECT_EQ(entries(), Names{});
}

TEST_F(PosixSavedListTest, TheHeldNameRefusesQuibexThenIsGone) {
  auto hold = std::async(std::launch::async, [] { holdListAsUnreachable(u"kez.csv", 1500ms); });
  // The name appears already locked: every look that finds it finds it held.
  bool sawIt = false;
  while (hold.wait_for(0s) != std::future_status::ready) {
    if (fs::exists("kez.csv")) {
      const int failure = quibexOpenFailure();
      if (failure != 53) {  // 53: gone between the test and the open, at the end of the hold
        EXPECT_EQ(failure, 70);
        sawIt = true;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  hold.get();
  EXPECT_TRUE(sawIt);
  EXPECT_EQ(entries(), Names{});
}

TEST_F(PosixSavedListTest, TheHoldRemovesOnlyItsOwnFile) {
  auto hold = std::async(std::launch::async, [] { holdListAsUnreachable(u"kez.csv", 1000ms); });
  while (!fs::exists("kez.csv")) std::this_thread::sleep_for(5ms);
  std::ofstream("other.csv") << "a,1\r\n";
  fs::rename("other.csv", "kez.csv");  // another run's list, saved meanwhile
  hold.get();
  EXPECT_EQ(entries(), Names{"kez.csv"});
  EXPECT_EQ(contents("kez.csv"), "a,1\r\n");
}

TEST_F(PosixSavedListTest, ALeftoverListIsRemovedAndNoneIsNoFailure) {
  removeLeftoverList(u"kez.csv");
  std::ofstream("kez.csv") << "old,1\r\n";
  removeLeftoverList(u"kez.csv");
  EXPECT_EQ(entries(), Names{});

  fs::create_directory("kez.csv");
  try {
    removeLeftoverList(u"kez.csv");
    ADD_FAILURE() << "a folder in the list's place was not refused";
  } catch (const FetchFailure& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::Saving);
    EXPECT_EQ(failure.systemCode(), EISDIR);
  }
}


TEST_F(PosixSavedListTest, ReadOnlyLeftoversAndTheTemporaryListsOfKilledRunsAreRemoved) {
  std::ofstream("kez.csv") << "old,1\r\n";
  fs::permissions("kez.csv", fs::perms::owner_read);
  std::ofstream(".kez.csv.4021.part") << "half";
  std::ofstream(".kez.csv.4021.part.keep") << "not ours";
  std::ofstream("other.csv") << "a,1\r\n";
  removeLeftoverList(u"kez.csv");
  EXPECT_EQ(entries(), (Names{".kez.csv.4021.part.keep", "other.csv"}));
}

TEST_F(PosixSavedListTest, TheWaitForTheListToBeTakenEndsWhenTheNameIsGoneOrAtTheBound) {
  std::ofstream("kez.csv") << "a,1\r\n";
  EXPECT_FALSE(waitUntilListTaken(u"kez.csv", 100ms));
  auto taken = std::async(std::launch::async, [] { return waitUntilListTaken(u"kez.csv", 60s); });
  fs::remove("kez.csv");
  EXPECT_TRUE(taken.get());
}

// flock locks belong to an open file description: another one on the folder, in this process,
// stands for another downloader, waiting while the turn is held and given it once it is not.
TEST_F(PosixSavedListTest, TheFoldersTurnIsOneAtATimeAndGivenUpWithTheRun) {
  auto turn = takeTurn(1s);
  try {
    takeTurn(200ms);
    ADD_FAILURE() << "a second turn was given";
  } catch (const FetchFailure& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::Turn);
  }
  auto next = std::async(std::launch::async, [] { return takeTurn(60s); });
  turn.reset();
  EXPECT_NE(next.get(), nullptr);
  EXPECT_EQ(entries(), Names{});  // nothing is made in the folder for the turn
}

TEST_F(PosixSavedListTest, AHeldNameLeftByAKilledRunStillRefusesQuibexThatIsNotRoot) {
  auto hold = std::async(std::launch::async, [] { holdListAsUnreachable(u"kez.csv", 1000ms); });
  while (!fs::exists("kez.csv")) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(fs::status("kez.csv").permissions(), fs::perms::none);
  hold.get();
}

}  // namespace
}  // namespace quibex::downloader
