// Several quibex in one folder, each with the real downloader, and runs of the downloader that
// are ended from outside or find what earlier runs left: every quibex ends with the box that the
// served list gives, and nothing is left in the folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "downloader/download_failure.h"
#include "e2e_harness.h"
#include "network_case.h"
#include "platform/posix/file_descriptor.h"

namespace quibex::downloader_test {
namespace {

using downloader::DownloadFailure;
using e2e::Box;
using e2e::Scratch;
using Names = std::vector<std::string>;

// K instances of `quibex demo-app 1.0` in one folder, each with its own streams and its own
// record of the downloader it started (which the recording NAPLOX.exe writes).
class Instances {
 public:
  explicit Instances(int count) : scratches_(count) {
    for (Scratch& scratch : scratches_) {
      scratch.environment["PATH"] = QUIBEX_RECORDING_DOWNLOADER_DIR ":/usr/bin:/bin";
      scratch.environment["QUIBEX_DOWNLOADER_RECORD"] = (scratch.root() / "downloader").string();
      // Every instance works in the first one's folder.
      if (&scratch != &scratches_.front()) {
        fs::remove(scratch.work());
        fs::create_directory_symlink(folder(), scratch.work());
      }
    }
  }

  fs::path folder() const { return scratches_.front().work(); }

  // The program that the recording NAPLOX.exe of every instance runs instead of the test variant.
  void useDownloader(const fs::path& variant) {
    for (Scratch& scratch : scratches_) {
      scratch.environment["QUIBEX_DOWNLOADER_VARIANT"] = variant.string();
    }
  }

  // What the downloader of instance i wrote on standard error, once it has ended.
  std::string downloaderErrors(std::size_t i) const {
    return readFile(scratches_[i].root() / "downloader.stderr").value_or("(none)");
  }

  // Starts them in order, `apart` between one start and the next.
  void start(std::chrono::milliseconds apart) {
    for (Scratch& scratch : scratches_) {
      if (!runs_.empty()) std::this_thread::sleep_for(apart);
      runs_.push_back(std::make_unique<e2e::QuibexRun>(scratch, Names{"demo-app", "1.0"}));
    }
  }

  // Waits for every quibex and then every downloader to end; the boxes of each quibex, and the
  // exit statuses of the downloaders.
  std::vector<std::vector<Box>> boxes() {
    std::vector<std::vector<Box>> shown;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      EXPECT_TRUE(runs_[i]->waitForExit(kBound)) << "quibex " << i << " still waits";
      EXPECT_EQ(runs_[i]->exitStatus(), 0) << i;
      EXPECT_EQ(runs_[i]->standardError(), "") << i;
      shown.push_back(runs_[i]->boxes());
    }
    return shown;
  }

  std::vector<int> downloaderStatuses() {
    std::vector<int> statuses;
    for (const Scratch& scratch : scratches_) {
      const fs::path status = scratch.root() / "downloader.status";
      // Each downloader waits for its turn after the others: a bound for all of them.
      EXPECT_TRUE(waitUntil([&] { return fs::exists(status); }, 3 * kBound))
          << "a downloader still runs";
      statuses.push_back(std::stoi(readFile(status).value_or("-1")));
    }
    return statuses;
  }

 private:
  std::vector<Scratch> scratches_;
  std::vector<std::unique_ptr<e2e::QuibexRun>> runs_;
};

struct InstancesCase {
  std::string name;
  int count;
  std::chrono::milliseconds apart;
  bool siteUp;
};

class SeveralInstances : public testing::TestWithParam<InstancesCase> {};

TEST_P(SeveralInstances, EachEndsWithTheBoxOfTheServedListAndNothingIsLeft) {
  const InstancesCase& instances = GetParam();
  Instances run(instances.count);
  std::optional<TestServer> server;
  if (instances.siteUp) server.emplace(run.folder().parent_path() / "server", Names{"serve"});
  run.start(instances.apart);
  const Box expected = instances.siteUp ? e2e::newVersionBox(u"2.0") : e2e::cannotReachBox();
  for (const std::vector<Box>& boxes : run.boxes()) {
    EXPECT_EQ(boxes, std::vector<Box>{expected});
  }
  const int status = instances.siteUp ? 0 : downloader::exitStatus(DownloadFailure::Connection);
  EXPECT_EQ(run.downloaderStatuses(), std::vector<int>(instances.count, status));
  EXPECT_EQ(entries(run.folder()), Names{});
}

// Five within a second, a quarter of a second apart: quibex started within the same millisecond
// or so tick together for ever, and two that find one list in the same instant can both read it,
// or one can find it gone (the publishers' guide, "Several instances in one folder").
INSTANTIATE_TEST_SUITE_P(
    Cases, SeveralInstances,
    testing::Values(InstancesCase{"TwoTwoSecondsApart", 2, 2s, true},
                    InstancesCase{"FiveWithinASecond", 5, 250ms, true},
                    InstancesCase{"ThreeOneSecondApartSiteDown", 3, 1s, false}),
    [](const testing::TestParamInfo<InstancesCase>& info) { return info.param.name; });

std::map<std::string, std::string> downloaderEnvironment() {
  return {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
}

// The test variant alone in a folder, its standard output and error into one file.
ChildStart downloaderStart(const Scratch& scratch) {
  ChildStart start;
  start.command = {QUIBEX_TEST_DOWNLOADER, "kez.csv"};
  start.environment = downloaderEnvironment();
  start.folder = scratch.work();
  start.output = Stream::file(scratch.root() / "downloader-output");
  start.errors = Stream::sameAsOutput();
  return start;
}

// quibex with the downloader in the folder of an earlier run: the new-version box, nothing left.
void expectTheNextRunToShowTheServedList(Scratch& scratch) {
  scratch.environment["PATH"] = QUIBEX_RECORDING_DOWNLOADER_DIR ":/usr/bin:/bin";
  scratch.environment["QUIBEX_DOWNLOADER_RECORD"] = (scratch.root() / "downloader").string();
  EXPECT_EQ(e2e::runToEnd(scratch, {"demo-app", "1.0"}),
            std::vector<Box>{e2e::newVersionBox(u"2.0")});
  EXPECT_TRUE(waitUntil([&] { return fs::exists(scratch.root() / "downloader.status"); }));
  EXPECT_EQ(readFile(scratch.root() / "downloader.status"), "0\n");
  EXPECT_EQ(entries(scratch.work()), Names{});
}

TEST(Leftovers, AReadOnlyListIsRemovedAndNeverTakenForThisRunsList) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"});
  scratch.write("kez.csv", "demo-app,0.5\r\n");
  fs::permissions(scratch.work() / "kez.csv",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  expectTheNextRunToShowTheServedList(scratch);
}

TEST(Leftovers, AFolderNamedAsTheListIsToldOnStandardErrorAndLeftAlone) {
  Scratch scratch;
  TestServer server(scratch.root() / "server", {"serve"});
  fs::create_directory(scratch.work() / "kez.csv");
  ChildProcess alone(downloaderStart(scratch));
  ASSERT_TRUE(alone.waitForExit(kBound));
  EXPECT_EQ(alone.exitStatus(), downloader::exitStatus(DownloadFailure::Saving));
  EXPECT_EQ(readFile(scratch.root() / "downloader-output"),
            "NAPLOX.exe: saving (system code " + std::to_string(EISDIR) +
                "): removing kez.csv: " + std::strerror(EISDIR) + "\n");
  EXPECT_TRUE(fs::is_directory(scratch.work() / "kez.csv"));
  EXPECT_EQ(entries(scratch.work()), Names{"kez.csv"});
  EXPECT_EQ(server.requests(), Names{});
}

// A run ended from outside while the list comes slowly, or while it holds the name; then the
// next run in that folder.
struct EndedCase {
  std::string name;
  int signal;
  bool siteUp;  // up: ended during a slow download; down: while the name is held
  Names left;   // what the ended run leaves, as patterns: "*.part" a temporary list
};

class EndedFromOutside : public testing::TestWithParam<EndedCase> {};

bool isTemporaryList(const std::string& name) {
  return name.starts_with(".kez.csv.") && name.ends_with(".part");
}

TEST_P(EndedFromOutside, LeavesNothingThatIsTakenForAListAndTheNextRunCleansUp) {
  const EndedCase& ended = GetParam();
  Scratch scratch;
  std::optional<TestServer> slow;
  if (ended.siteUp) slow.emplace(scratch.root() / "slow", Names{"trickle", "400"});
  {
    ChildProcess alone(downloaderStart(scratch));
    ASSERT_TRUE(waitUntil([&] {
      const Names now = entries(scratch.work());
      return ended.siteUp ? now.size() == 1 && isTemporaryList(now.front())
                          : now == Names{"kez.csv"};
    })) << "the run never began to write or to hold";
    ASSERT_EQ(::kill(alone.id(), ended.signal), 0);
    ASSERT_TRUE(alone.waitForExit(kBound));
    EXPECT_EQ(alone.exitStatus(), 128 + ended.signal);
  }
  const Names left = entries(scratch.work());
  ASSERT_EQ(left.size(), ended.left.size()) << testing::PrintToString(left);
  for (const std::string& name : left) EXPECT_TRUE(isTemporaryList(name)) << name;
  EXPECT_FALSE(scratch.read("kez.csv")) << "a list was left";

  slow.reset();
  TestServer server(scratch.root() / "server", {"serve"});
  expectTheNextRunToShowTheServedList(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndedFromOutside,
    testing::Values(EndedCase{"TermDuringADownload", SIGTERM, true, {}},
                    EndedCase{"IntDuringADownload", SIGINT, true, {}},
                    EndedCase{"HupWhileTheNameIsHeld", SIGHUP, false, {}},
                    EndedCase{"TermWhileTheNameIsHeld", SIGTERM, false, {}},
                    EndedCase{"KillDuringADownload", SIGKILL, true, {"*.part"}}),
    [](const testing::TestParamInfo<EndedCase>& info) { return info.param.name; });

// --- Runs that get no turn, and folders that cannot be locked ---

using Boxes = std::vector<std::vector<Box>>;

// The folder's turn kept by another process past the bound of the variant that waits 3 s for it:
// quibex still gets the cannot-reach box, the downloader fetches nothing and ends with 13, and
// nothing is left.
TEST(WithoutTheTurn, ATurnHeldPastTheBoundEndsWithTheCannotReachBox) {
  Instances run(1);
  run.useDownloader(QUIBEX_SHORT_TURN_DOWNLOADER);
  TestServer server(run.folder().parent_path() / "server", Names{"serve"});
  const FileDescriptor folder(::open(run.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::flock(folder.get(), LOCK_EX), 0);
  run.start(0ms);
  EXPECT_EQ(run.boxes(), Boxes{{e2e::cannotReachBox()}});
  EXPECT_EQ(run.downloaderStatuses(), std::vector<int>{13});
  EXPECT_EQ(run.downloaderErrors(0), "NAPLOX.exe: turn (system code " +
                                         std::to_string(EWOULDBLOCK) +
                                         "): waited 3 s for the turn of the current folder\n");
  EXPECT_EQ(server.requests(), Names{});
  EXPECT_EQ(entries(run.folder()), Names{});
}

// The run that keeps the turn was only slow: its list is there, waiting for its quibex, when the
// other run's bound ends. The first quibex takes that list; the run without the turn holds the
// name once it is gone, for the other quibex.
TEST(WithoutTheTurn, AListSavedBeforeTheBoundGoesToOneQuibexAndTheHeldNameToTheOther) {
  Instances run(2);
  run.useDownloader(QUIBEX_SHORT_TURN_DOWNLOADER);
  TestServer server(run.folder().parent_path() / "server", Names{"serve"});
  run.start(100ms);
  EXPECT_EQ(run.boxes(), (Boxes{{e2e::newVersionBox(u"2.0")}, {e2e::cannotReachBox()}}));
  EXPECT_EQ(run.downloaderStatuses(), (std::vector<int>{0, 13}));
  EXPECT_EQ(entries(run.folder()), Names{});
}

// The slow run's list comes while the run without the turn holds the name (about 4 s for the
// list: past the other's bound of 3 s, within the deadline of 5 s). It does not replace the held
// name, which answers both quibex; the slow run says that it could neither save nor hold.
TEST(WithoutTheTurn, AListThatComesWhileTheNameIsHeldLeavesTheHeldNameInPlace) {
  Instances run(2);
  run.useDownloader(QUIBEX_SHORT_TURN_DOWNLOADER);
  TestServer server(run.folder().parent_path() / "server", Names{"trickle", "130"});
  run.start(100ms);
  EXPECT_EQ(run.boxes(), (Boxes{{e2e::cannotReachBox()}, {e2e::cannotReachBox()}}));
  EXPECT_EQ(run.downloaderStatuses(),
            (std::vector<int>{downloader::exitStatus(DownloadFailure::Saving), 13}));
  const std::string refused = "(system code " + std::to_string(EEXIST) + "): ";
  const std::string slow = run.downloaderErrors(0);
  EXPECT_TRUE(slow.starts_with("NAPLOX.exe: saving " + refused + "renaming .kez.csv.")) << slow;
  EXPECT_TRUE(slow.ends_with("NAPLOX.exe: saving " + refused + "holding kez.csv: " +
                             std::strerror(EEXIST) + "\n"))
      << slow;
  EXPECT_EQ(entries(run.folder()), Names{});
}

// nohup starts the run with SIGHUP ignored, and it stays ignored: only the SIGTERM sent after it
// ends the run (a SIGHUP taken would end it first, with 129).
TEST(Signals, AHangUpIgnoredAtTheStartStaysIgnored) {
  Scratch scratch;
  ChildStart start = downloaderStart(scratch);
  start.command.insert(start.command.begin(), "/usr/bin/nohup");
  ChildProcess alone(start);
  ASSERT_TRUE(waitUntil([&] { return entries(scratch.work()) == Names{"kez.csv"}; }))
      << "the run never held the name";
  ASSERT_EQ(::kill(alone.id(), SIGHUP), 0);
  ASSERT_EQ(::kill(alone.id(), SIGTERM), 0);
  ASSERT_TRUE(alone.waitForExit(kBound));
  EXPECT_EQ(alone.exitStatus(), 128 + SIGTERM);
  EXPECT_EQ(entries(scratch.work()), Names{});
}

// A folder that may be entered but not read (0300) cannot be locked itself: its downloaders, run
// without root's right to read every folder, take turns on the stand-in in /tmp and say nothing,
// and each quibex gets the list of its own.
TEST(AFolderThatCannotBeRead, TakesTurnsAndEachQuibexGetsTheServedList) {
  Instances run(2);
  const fs::path unprivileged = run.folder().parent_path() / "unprivileged-downloader";
  {
    std::ofstream script(unprivileged);
    script << "#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search -- "
           << QUIBEX_TEST_DOWNLOADER << " \"$@\"\n";
  }
  fs::permissions(unprivileged, fs::perms::owner_all);
  run.useDownloader(unprivileged);
  TestServer server(run.folder().parent_path() / "server", Names{"serve"});
  struct stat folder {};
  ASSERT_EQ(::stat(run.folder().c_str(), &folder), 0);
  char standIn[80];
  std::snprintf(standIn, sizeof standIn, "/tmp/NAPLOX.turn.%llx.%llx",
                static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  fs::permissions(run.folder(), fs::perms::owner_write | fs::perms::owner_exec);
  run.start(2s);
  EXPECT_EQ(run.boxes(), (Boxes{{e2e::newVersionBox(u"2.0")}, {e2e::newVersionBox(u"2.0")}}));
  EXPECT_EQ(run.downloaderStatuses(), (std::vector<int>{0, 0}));
  EXPECT_EQ(run.downloaderErrors(0), "");
  EXPECT_EQ(run.downloaderErrors(1), "");
  fs::permissions(run.folder(), fs::perms::owner_all);
  EXPECT_EQ(entries(run.folder()), Names{});
  EXPECT_TRUE(fs::is_regular_file(standIn));
  fs::remove(standIn);
}

}  // namespace
}  // namespace quibex::downloader_test
