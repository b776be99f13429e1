// The run protocol against a fake of the downloader's system: what is written, committed,
// discarded and held, in which order, within the folder's turn, and the exit status.
#include "downloader/run_downloader.h"

#include <gtest/gtest.h>

#include "fake_downloader_system.h"

namespace quibex::downloader {
namespace {

using namespace std::chrono_literals;

using Calls = std::vector<std::string>;

// Each progress call becomes one text in events, so a test checks the whole sequence with one
// comparison; failures and warnings also keep their message in lines, so a test can check the
// wording.
class RecordedProgress : public DownloadProgress {
 public:
  void started() override { events.push_back("started"); }
  // Recorded only when the script announces a length; with announcedLength 8 it comes straight
  // after "started".
  void lengthKnown(std::uint64_t total) override {
    events.push_back("length " + std::to_string(total));
  }
  // The count is a running total: chunks "a,1" and "\r\nb,2" record "received 3" and then
  // "received 8", not 3 and 5.
  void received(std::uint64_t soFar) override {
    events.push_back("received " + std::to_string(soFar));
  }
  // kindName supplies the word the expectations use, such as "connection", "tls", "saving" or
  // "turn".
  void failed(const DownloaderError& failure) override {
    events.push_back(std::string("failed ") + kindName(failure.kind()));
    lines.push_back(failure.what());
  }
  void warned(const DownloaderError& missing) override {
    events.push_back(std::string("warned ") + kindName(missing.kind()));
    lines.push_back(missing.what());
  }
  std::vector<std::string> events;
  std::vector<std::string> lines;  // what each failure and warning says
};

class RunDownloaderTest : public testing::Test {
 protected:

  // The default command line names the single list kez.csv; the refusal tests pass others.
  int run(std::vector<std::u16string> arguments = {u"kez.csv"}) {
    // The 10 is the byte limit: eleven bytes are refused with status 7, whether announced or
    // received.
    const FetchSettings settings{"https://quibex.test/kez.csv", 10, 5s, "test", ""};
    return runDownloader(system, arguments, settings, progress);
  }

  // calls records the file operations without the turn entries; RunInTurnTest reads everyCall to
  // see those as well.
  FakeDownloaderSystem system;
  RecordedProgress progress;
};

// The last call of every failed run here that gets past the command line: the name is held for
// kUnreachableHold, written in milliseconds.
const std::string kHold = "hold kez.csv " + std::to_string(kUnreachableHold.count()) + "ms";

// The leftover is removed before the temporary list is created, and commit is the last call; a
// successful run holds nothing.
TEST_F(RunDownloaderTest, AWholeBodyIsWrittenAndCommittedAfterTheLeftoverIsRemoved) {
  system.script.announcedLength = 8;
  system.script.chunks = {"a,1", "\r\nb,2"};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(system.calls,
            (Calls{"remove kez.csv", "create kez.csv", "write a,1", "write \r\nb,2", "commit"}));
  EXPECT_EQ(progress.events, (Calls{"started", "length 8", "received 3", "received 8"}));
}

// The partial write is discarded before the hold. Status 4 is the number of
// DownloadFailure::Connection, as the next test checks for every kind.
TEST_F(RunDownloaderTest, AFailedFetchDiscardsTheTemporaryListBeforeTheNameIsHeld) {
  system.script.chunks = {"a,1"};
  system.script.fetchFailure = DownloaderError(DownloadFailure::Connection, 18, "closed");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(system.calls,
            (Calls{"remove kez.csv", "create kez.csv", "write a,1", "discard", kHold}));
  EXPECT_EQ(progress.events.back(), "failed connection");
}

TEST_F(RunDownloaderTest, EachFailureKindOfTheFetchIsItsExitStatus) {
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    SCOPED_TRACE(row.name);
    // The fake is replaced for each row, so calls from an earlier row cannot satisfy the check on
    // the last call.
    system = FakeDownloaderSystem{};
    system.script.fetchFailure = DownloaderError(row.kind, 1, "scripted");
    EXPECT_EQ(run(), static_cast<int>(row.kind));
    EXPECT_EQ(system.calls.back(), kHold);
  }
}

TEST_F(RunDownloaderTest, ABodyPastTheLimitIsRefusedBeforeItsLastChunkIsWritten) {
  // 6 bytes are written; the next chunk would bring the total to 11, so it is refused before its
  // write.
  system.script.chunks = {"123456", "78901"};  // 11 bytes, the limit is 10
  EXPECT_EQ(run(), 7);
  EXPECT_EQ(system.calls,
            (Calls{"remove kez.csv", "create kez.csv", "write 123456", "discard", kHold}));
}

TEST_F(RunDownloaderTest, AnAnnouncedLengthPastTheLimitIsRefusedBeforeAnythingIsWritten) {
  system.script.announcedLength = 11;
  system.script.chunks = {"1"};
  EXPECT_EQ(run(), 7);
  // The list is created before the announced length is checked, so even a refused length leaves a
  // discard.
  EXPECT_EQ(system.calls, (Calls{"remove kez.csv", "create kez.csv", "discard", kHold}));
}

TEST_F(RunDownloaderTest, FailuresOfTheFileOperationsAreSavingFailuresAndStillHoldTheName) {
  system.script.createFailure = DownloaderError(DownloadFailure::Saving, 28, "no space");
  EXPECT_EQ(run(), 10);
  // When create fails there is no temporary list to discard, so the hold follows at once.
  EXPECT_EQ(system.calls, (Calls{"remove kez.csv", "create kez.csv", kHold}));

  system = FakeDownloaderSystem{};
  system.script.chunks = {"a,1"};
  system.script.commitFailure = DownloaderError(DownloadFailure::Saving, 5, "i/o");
  EXPECT_EQ(run(), 10);
  EXPECT_EQ(system.calls,
            (Calls{"remove kez.csv", "create kez.csv", "write a,1", "commit", "discard", kHold}));
}

TEST_F(RunDownloaderTest, AFailedHoldIsReportedTooAndTheFetchsStatusKept) {
  system.script.fetchFailure = DownloaderError(DownloadFailure::Tls, 60, "untrusted");
  system.script.holdFailure = DownloaderError(DownloadFailure::Saving, 13, "read-only folder");
  // The exit status stays 5, from the Tls failure, even though the hold then fails with a Saving
  // failure; both failures are reported in that order.
  EXPECT_EQ(run(), 5);
  EXPECT_EQ(progress.events, (Calls{"started", "failed tls", "failed saving"}));
}

TEST_F(RunDownloaderTest, RunningOutOfMemoryIsAnInternalFailure) {
  system.script.fetchRunsOutOfMemory = true;
  // Running out of memory gives status 11 and still holds the name.
  EXPECT_EQ(run(), 11);
  EXPECT_EQ(system.calls.back(), kHold);
}

TEST_F(RunDownloaderTest, ARefusedCommandLineTouchesNothing) {
  const std::vector<std::vector<std::u16string>> refused = {
      {}, {u"kez.csv", u"kez.csv"}, {u"../kez.csv"}, {u"NUL"}, {u"-"}, {u"-kez.csv"},
      {u"--verbose"}};
  for (const auto& arguments : refused) {
    system = FakeDownloaderSystem{};
    // progress belongs to the fixture and outlives the loop, so its events are cleared for each
    // command line.
    progress.events.clear();
    EXPECT_EQ(run(arguments), 2);
    EXPECT_EQ(system.calls, Calls{});
    EXPECT_EQ(progress.events, Calls{"failed command-line"});
  }
}


// The same runs with the folder's turn in the record, and the news of the saved list.
class RunInTurnTest : public testing::Test {
 protected:
  class Progress : public RecordedProgress {
   public:
    // Adds the "saved" event, which these runs expect after a successful commit.
    void saved() override { events.push_back("saved"); }
  };


  int run(std::vector<std::u16string> arguments = {u"kez.csv"}) {
    return runDownloader(system, arguments, settings, progress);
  }

  const FetchSettings settings{"https://quibex.test/kez.csv", 10, 5s, "test", ""};
  // The turn entry records the wait bound that turnWaitBound derives from the settings, so it
  // follows any change to them.
  const std::string turn = "turn " + std::to_string(turnWaitBound(settings).count()) + "ms";
  const std::string waitTaken =
      "wait taken kez.csv " + std::to_string(kSavedListTurn.count()) + "ms";
  FakeDownloaderSystem system;
  Progress progress;
};

TEST_F(RunInTurnTest, TheTurnCoversTheLeftoverTheSavingAndTheWaitForQuibexToTakeTheList) {
  system.script.chunks = {"a,1"};
  EXPECT_EQ(run(), 0);
  // The turn comes first and ends last: the wait for quibex to take the list falls after the
  // commit and inside the turn.
  EXPECT_EQ(system.everyCall, (Calls{turn, "remove kez.csv", "create kez.csv", "write a,1",
                                      "commit", waitTaken, "end of turn"}));
  EXPECT_EQ(progress.events, (Calls{"started", "received 3", "saved"}));
}

TEST_F(RunInTurnTest, TheHeldNameIsPartOfTheTurn) {
  system.script.fetchFailure = DownloaderError(DownloadFailure::Connection, 7, "refused");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(
      system.everyCall,
      (Calls{turn, "remove kez.csv", "create kez.csv", "discard",
             "hold kez.csv " + std::to_string(kUnreachableHold.count()) + "ms", "end of turn"}));
  EXPECT_EQ(progress.events, (Calls{"started", "failed connection"}));
}

// quibex waits for ever: a run that gets no turn within the bound still says that the site is out
// of reach, once a list or held name that is there is gone, and looks at nothing else.
TEST_F(RunInTurnTest, NoTurnWithinTheBoundHoldsTheNameOnceWhatIsThereIsGone) {
  system.script.turnOutcome = TurnOutcome::WaitedPastBound;
  system.script.chunks = {"a,1"};
  EXPECT_EQ(run(), 13);
  // Without a turn nothing is removed or created: only the wait and the hold. Status 13 is the
  // turn failure.
  EXPECT_EQ(system.everyCall, (Calls{"no " + turn, waitTaken, kHold}));
  EXPECT_EQ(progress.events, Calls{"failed turn"});
  EXPECT_EQ(progress.lines, Calls{"turn (system code 11): waited " +
                                  std::to_string(turnWaitBound(settings).count() / 1000) +
                                  " s for the turn of the current folder"});
}

// A list or held name that stays two whole ticks has been met by every quibex that waits.
TEST_F(RunInTurnTest, NoTurnWithinTheBoundLeavesANameThatStaysAlone) {
  system.script.turnOutcome = TurnOutcome::WaitedPastBound;
  system.script.listIsThereWithoutTurn = true;
  EXPECT_EQ(run(), 13);
  // With the list already there, the run waits but makes no hold.
  EXPECT_EQ(system.everyCall, (Calls{"no " + turn, waitTaken}));
}

TEST_F(RunInTurnTest, NoTurnWithinTheBoundWhoseHoldFailsSaysBoth) {
  system.script.turnOutcome = TurnOutcome::WaitedPastBound;
  system.script.holdFailure = DownloaderError(DownloadFailure::Saving, 17, "held already");
  EXPECT_EQ(run(), 13);
  // A failed hold is reported after the turn failure, and the status stays 13.
  EXPECT_EQ(progress.events, (Calls{"failed turn", "failed saving"}));
}

// A folder that cannot be locked is said, and the run goes on without a turn, as a lone run there
// still answers its quibex.
TEST_F(RunInTurnTest, AFolderWithoutATurnIsSaidAndTheRunGoesOn) {
  // A folder that cannot be locked gives a warning, not a failure. The run goes on, and there is
  // no "end of turn" because no turn was taken.
  system.script.turnOutcome = TurnOutcome::NoTurnHere;
  system.script.chunks = {"a,1"};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(system.everyCall, (Calls{"no " + turn, "remove kez.csv", "create kez.csv",
                                      "write a,1", "commit", waitTaken}));
  EXPECT_EQ(progress.events, (Calls{"warned turn", "started", "received 3", "saved"}));
  EXPECT_EQ(progress.lines,
            Calls{"turn (system code 11): the current folder cannot be locked: this run takes no "
                  "turn"});
}

TEST_F(RunInTurnTest, ANameThatCannotBeRemovedIsToldAndNeitherReplacedNorHeld) {
  system.script.removeFailure = DownloaderError(DownloadFailure::Saving, 21, "a folder");
  EXPECT_EQ(run(), 10);
  // After a failed remove nothing is created, discarded or held; the turn still ends.
  EXPECT_EQ(system.everyCall, (Calls{turn, "remove kez.csv", "end of turn"}));
  EXPECT_EQ(progress.events, (Calls{"started", "failed saving"}));
}

TEST_F(RunInTurnTest, ARefusedCommandLineWaitsForNoTurn) {
  EXPECT_EQ(run({u"../kez.csv"}), 2);
  // The command line is refused before any turn is requested, so no call is recorded at all.
  EXPECT_EQ(system.everyCall, Calls{});
}

// A waiting downloader lets kTurnsWaited others go first, each taking its whole deadline and then
// its two ticks, before it gives up; a longer deadline waits longer.
TEST_F(RunInTurnTest, TheWaitForTheTurnOutlastsTheLongestTurnsOfTheOthers) {
  // The longest turn of another downloader is its deadline plus two ticks; the bound must exceed
  // kTurnsWaited of those, and it must grow when the deadline is 60 s.
  const std::chrono::milliseconds longest = settings.deadline + kTwoTicks;
  EXPECT_GT(turnWaitBound(settings), kTurnsWaited * longest);
  FetchSettings slower = settings;
  slower.deadline = 60s;
  EXPECT_GT(turnWaitBound(slower), kTurnsWaited * (slower.deadline + kTwoTicks));
  EXPECT_GT(turnWaitBound(slower), turnWaitBound(settings));
}

TEST_F(RunInTurnTest, ATestBuildsBoundOnTheWaitForTheTurnIsTheOneWaited) {
  FetchSettings shortTurn = settings;
  // A set turnWait is used as the bound itself: 3 s gives 3 s, recorded as "turn 3000ms".
  shortTurn.turnWait = 3s;
  EXPECT_EQ(turnWaitBound(shortTurn), 3s);
  EXPECT_EQ(runDownloader(system, std::vector<std::u16string>{u"kez.csv"}, shortTurn, progress),
            0);
  EXPECT_EQ(system.everyCall.front(), "turn 3000ms");
}

}  // namespace
}  // namespace quibex::downloader
