// The POSIX downloader's system against the real system: the contract that every system keeps,
// and what is POSIX's own: the held name against quibex's own POSIX layer (what quibex sees while
// the list is saved and held), the turn between threads, the errno of a failure.
#include "downloader/posix/posix_downloader_system.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "downloader/download_failure.h"
#include "downloader/posix/posix_key_decryption.h"
#include "downloader_system_contract.h"
#include "key_decryption_contract.h"
#include "platform/posix/posix_platform.h"

namespace quibex::downloader {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The contract's scratch folder, and what quibex's own layer makes of the list name.
class PosixSavedListTest : public DownloaderSystemContract<PosixDownloaderSystem> {
 protected:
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
};

using Names = std::vector<std::string>;

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, DownloaderSystemContract, PosixDownloaderSystem);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, KeyDecryptionContract, PosixKeyDecryption);

TEST_F(PosixSavedListTest, ASavedListOpensInQuibex) {
  auto list = system.createTemporaryList(u"kez.csv");
  list->write(std::string_view("new,2\r\n"));
  list->commit();
  EXPECT_EQ(quibexOpenFailure(), 0);
}

// A file that the checker replaces keeps its permissions, also those that the umask would take
// away; a new list gets 0644 less the umask.
TEST_F(PosixSavedListTest, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheUmasks) {
  const mode_t umaskBefore = ::umask(027);
  std::ofstream("kez.csv") << "old,1\r\n";
  fs::permissions("kez.csv", fs::perms::owner_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write);
  auto replacement = system.createReplacement(u"kez.csv");
  replacement->write(std::string_view("new,2\r\n"));
  replacement->commit();
  EXPECT_EQ(fs::status("kez.csv").permissions(),
            fs::perms::owner_read | fs::perms::group_write | fs::perms::others_read |
                fs::perms::others_write);

  auto fresh = system.createTemporaryList(u"new.csv");
  fresh->commit();
  EXPECT_EQ(fs::status("new.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ::umask(umaskBefore);
  EXPECT_EQ(entries(), (Names{"kez.csv", "new.csv"}));
}

// Runs what on a thread of its own that has given up these capabilities, as a user who is not root
// runs (capabilities belong to a thread on Linux).
template <typename What>
void withoutCapabilities(std::initializer_list<int> dropped, What what) {
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[2]{};
    ASSERT_EQ(::syscall(SYS_capget, &header, capabilities), 0);
    for (const int capability : dropped) capabilities[0].effective &= ~(1U << capability);
    ASSERT_EQ(::syscall(SYS_capset, &header, capabilities), 0);
    what();
  }).join();
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// What createReplacement of kez.csv refused with its system code, or nullopt when it wrote it.
struct Refused {
  KeptFile reason;
  long systemCode;
  bool operator==(const Refused&) const = default;
};
std::optional<Refused> replaceList(PosixDownloaderSystem& system) {
  try {
    auto file = system.createReplacement(u"kez.csv");
    file->write(std::string_view("new,2\r\n"));
    file->commit();
  } catch (const ReplacementRefused& refused) {
    return Refused{refused.reason(), refused.systemCode()};
  }
  return std::nullopt;
}

// The publisher's file belongs to nobody:nogroup with mode 0640 (and one with the set-group-ID
// bit, which a change of owner clears): root's replacement keeps the owner, the group and the
// mode.
TEST_F(PosixSavedListTest, ARootReplacementKeepsTheOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
  for (const mode_t mode : {mode_t{0640}, mode_t{02664}}) {
    std::ofstream("kez.csv") << "old,1\r\n";
    ASSERT_EQ(::chown("kez.csv", kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod("kez.csv", mode), 0);
    EXPECT_EQ(replaceList(system), std::nullopt);
    struct stat replaced {};
    ASSERT_EQ(::stat("kez.csv", &replaced), 0);
    EXPECT_EQ(replaced.st_uid, kNobody);
    EXPECT_EQ(replaced.st_gid, kNogroup);
    EXPECT_EQ(replaced.st_mode & 07777, mode);
    EXPECT_EQ(contents("kez.csv"), "new,2\r\n");
    EXPECT_EQ(entries(), Names{"kez.csv"});
  }
}

// Without the right to give a file away, a file of another owner that may be written is left as
// it is rather than handed to the one who runs the program; one that may not be written is
// read-only for them. Nothing is left beside either.
TEST_F(PosixSavedListTest, AFileWhoseOwnerCannotBeKeptOrThatCannotBeWrittenIsLeft) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes a file of another owner to try with";
  const struct {
    mode_t mode;
    std::optional<Refused> refused;
  } cases[] = {
      {0666, Refused{KeptFile::OwnerNotKept, EPERM}},
      {0644, Refused{KeptFile::ReadOnly, EACCES}},
  };
  for (const auto& testCase : cases) {
    std::ofstream("kez.csv") << "old,1\r\n";
    ASSERT_EQ(::chown("kez.csv", kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod("kez.csv", testCase.mode), 0);
    std::optional<Refused> refused;
    withoutCapabilities({CAP_CHOWN, CAP_FOWNER, CAP_DAC_OVERRIDE},
                        [&] { refused = replaceList(system); });
    EXPECT_EQ(refused, testCase.refused) << std::oct << testCase.mode;
    EXPECT_EQ(contents("kez.csv"), "old,1\r\n");
    EXPECT_EQ(entries(), Names{"kez.csv"});
  }
}

TEST_F(PosixSavedListTest, TheHeldNameRefusesQuibexThenIsGone) {
  auto hold =
      std::async(std::launch::async, [this] { system.holdListAsUnreachable(u"kez.csv", 1500ms); });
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
  auto hold =
      std::async(std::launch::async, [this] { system.holdListAsUnreachable(u"kez.csv", 1000ms); });
  while (!fs::exists("kez.csv")) std::this_thread::sleep_for(5ms);
  std::ofstream("other.csv") << "a,1\r\n";
  fs::rename("other.csv", "kez.csv");  // another run's list, saved meanwhile
  hold.get();
  EXPECT_EQ(entries(), Names{"kez.csv"});
  EXPECT_EQ(contents("kez.csv"), "a,1\r\n");
}

TEST_F(PosixSavedListTest, AFolderInTheListsPlaceIsRefusedWithItsErrno) {
  fs::create_directory("kez.csv");
  try {
    system.removeLeftoverList(u"kez.csv");
    ADD_FAILURE() << "a folder in the list's place was not refused";
  } catch (const DownloaderError& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::Saving);
    EXPECT_EQ(failure.systemCode(), EISDIR);
  }
}


TEST_F(PosixSavedListTest, TheWaitForTheListToBeTakenEndsWhenTheNameIsGoneOrAtTheBound) {
  std::ofstream("kez.csv") << "a,1\r\n";
  EXPECT_FALSE(system.waitUntilListTaken(u"kez.csv", 100ms));
  auto taken = std::async(std::launch::async,
                          [this] { return system.waitUntilListTaken(u"kez.csv", 60s); });
  fs::remove("kez.csv");
  EXPECT_TRUE(taken.get());
}

// flock locks belong to an open file description: another one on the folder, in this process,
// stands for another downloader, waiting while the turn is held and given it once it is not.
TEST_F(PosixSavedListTest, TheFoldersTurnIsOneAtATimeAndGivenUpWithTheRun) {
  TurnAnswer turn = system.takeTurn(1s);
  ASSERT_EQ(turn.outcome, TurnOutcome::Taken);
  const TurnAnswer second = system.takeTurn(200ms);
  EXPECT_EQ(second.outcome, TurnOutcome::WaitedPastBound);
  EXPECT_EQ(second.systemCode, EWOULDBLOCK);
  EXPECT_EQ(second.turn, nullptr);
  auto next = std::async(std::launch::async, [this] { return system.takeTurn(60s); });
  turn.turn.reset();
  EXPECT_NE(next.get().turn, nullptr);
  EXPECT_EQ(entries(), Names{});  // nothing is made in the folder for the turn
}

// A folder that may be entered but not read cannot be locked itself: its runs lock a stand-in
// outside it, named after the folder, and so still take turns.
// The turns are asked for on a thread without root's right to read every folder.
TEST_F(PosixSavedListTest, AFolderThatCannotBeReadTakesTurnsOnAStandInOutsideIt) {
  fs::permissions(".", fs::perms::owner_write | fs::perms::owner_exec);
  TurnAnswer turn;
  TurnAnswer second;
  withoutCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, [&] {
    ASSERT_EQ(::open(".", O_RDONLY | O_DIRECTORY), -1) << "the folder can be read";
    turn = system.takeTurn(1s);
    second = system.takeTurn(200ms);
  });
  fs::permissions(".", fs::perms::owner_all);
  ASSERT_EQ(turn.outcome, TurnOutcome::Taken);
  EXPECT_EQ(second.outcome, TurnOutcome::WaitedPastBound);
  struct stat folder {};
  ASSERT_EQ(::stat(".", &folder), 0);
  char standIn[80];
  std::snprintf(standIn, sizeof standIn, "/tmp/NAPLOX.turn.%llx.%llx",
                static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  EXPECT_TRUE(fs::is_regular_file(standIn));
  EXPECT_EQ(entries(), Names{});
  fs::remove(standIn);
}

TEST_F(PosixSavedListTest, AHeldNameLeftByAKilledRunStillRefusesQuibexThatIsNotRoot) {
  auto hold =
      std::async(std::launch::async, [this] { system.holdListAsUnreachable(u"kez.csv", 1000ms); });
  while (!fs::exists("kez.csv")) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(fs::status("kez.csv").permissions(), fs::perms::none);
  hold.get();
}

}  // namespace
}  // namespace quibex::downloader
