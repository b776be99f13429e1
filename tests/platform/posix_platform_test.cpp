// The POSIX platform layer against the real system: real files, locks held by another process,
// real child processes.
#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/test_file.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs each test in a scratch directory of its own, which is the working directory meanwhile.
// A platform ignores SIGCHLD for the whole process; each test starts and ends with it at its
// default, so that the tests and GoogleTest's death tests can wait for children of their own
// whatever ran before them.
class PosixPlatformTest : public ::testing::Test {
 protected:
  PosixPlatformTest()
      : scratch_(fs::temp_directory_path() /
                 ("quibex-posix-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        previous_(fs::current_path()) {
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    fs::current_path(scratch_);
    signal(SIGCHLD, SIG_DFL);
    // The character set comes from the environment, as quibex's entry point takes it.
    std::setlocale(LC_CTYPE, "");
  }
  ~PosixPlatformTest() override {
    signal(SIGCHLD, SIG_DFL);
    fs::current_path(previous_);
    fs::remove_all(scratch_);
  }

  static void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  int failureNumberOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const PlatformFailure& failure) {
      return failure.number();
    }
    return 0;
  }

  PosixPlatform platformWith(std::vector<std::string> words) {
    arguments_ = std::move(words);
    argv_.clear();
    for (std::string& word : arguments_) argv_.push_back(word.data());
    return PosixPlatform(static_cast<int>(argv_.size()), argv_.data());
  }

  fs::path scratch_;
  fs::path previous_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
};

TEST_F(PosixPlatformTest, JoinsTheArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<std::string> argv;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {{"quibex"}, u""},
      {{"quibex", "help"}, u"help"},
      {{"quibex", "app", "1.0"}, u"app 1.0"},
      {{"quibex", "my app ", "1.0"}, u"my app  1.0"},
      {{"quibex", "\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA", "\xF0\x9F\x98\x80"}, u"アプリ \U0001F600"},
      {{"quibex", "bad\xFF"}, u"bad\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platformWith(c.argv).commandLineArguments(), c.expected);
  }
}

TEST_F(PosixPlatformTest, OnlyARegularFileOrALinkToOneCounts) {
  PosixPlatform platform = platformWith({"quibex"});
  EXPECT_FALSE(platform.ordinaryFileExists(u"kez.csv"));

  fs::create_directory("kez.csv");
  EXPECT_FALSE(platform.ordinaryFileExists(u"kez.csv"));
  fs::remove("kez.csv");

  ASSERT_EQ(mkfifo("kez.csv", 0644), 0);
  EXPECT_FALSE(platform.ordinaryFileExists(u"kez.csv"));
  fs::remove("kez.csv");

  fs::create_symlink("missing-target", "kez.csv");
  EXPECT_FALSE(platform.ordinaryFileExists(u"kez.csv"));
  writeFile("target.csv", "a,1\r\n");
  fs::remove("kez.csv");
  fs::create_symlink("target.csv", "kez.csv");
  EXPECT_TRUE(platform.ordinaryFileExists(u"kez.csv"));
  fs::remove("kez.csv");

  writeFile("KEZ.csv", "");
  EXPECT_FALSE(platform.ordinaryFileExists(u"kez.csv"));
  writeFile("kez.csv", "");
  EXPECT_TRUE(platform.ordinaryFileExists(u"kez.csv"));
}

TEST_F(PosixPlatformTest, ReadsTheFileInBlocksAndEndsWithZero) {
  PosixPlatform platform = platformWith({"quibex"});
  const std::string contents(100'000, 'x');
  writeFile("kez.csv", contents);
  const std::unique_ptr<InputFile> file = platform.openForReading(u"kez.csv");
  std::vector<char> buffer(65536);
  std::string read;
  for (std::size_t got; (got = file->read(buffer)) != 0;) read.append(buffer.data(), got);
  EXPECT_EQ(read, contents);
  file->close();
}

TEST_F(PosixPlatformTest, OpenFailuresCarryTheirNumbers) {
  PosixPlatform platform = platformWith({"quibex"});
  EXPECT_EQ(failureNumberOf([&] { platform.openForReading(u"kez.csv"); }), 53);
  fs::create_directory("kez.csv");
  EXPECT_EQ(failureNumberOf([&] { platform.openForReading(u"kez.csv"); }), 75);
  fs::remove("kez.csv");
  ASSERT_EQ(mkfifo("kez.csv", 0644), 0);
  EXPECT_EQ(failureNumberOf([&] { platform.openForReading(u"kez.csv"); }), 75);
  fs::remove("kez.csv");
  // A link to a device that never ends is judged by what it opens, and never read.
  fs::create_symlink("/dev/zero", "kez.csv");
  EXPECT_FALSE(platform.ordinaryFileExists(u"kez.csv"));
  EXPECT_EQ(failureNumberOf([&] { platform.openForReading(u"kez.csv"); }), 75);
}

// Root reads any file, so the refusal is tried by a child that has given up root, where it can.
TEST_F(PosixPlatformTest, AnUnreadableFileIsRefusedWith70) {
  writeFile("kez.csv", "a,1\r\n");
  fs::permissions("kez.csv", fs::perms::none);
  fs::permissions(scratch_, fs::perms::all);
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no unprivileged user to try with";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(nobody->pw_uid) != 0) _exit(100);
    PosixPlatform platform = platformWith({"quibex"});
    _exit(failureNumberOf([&] { platform.openForReading(u"kez.csv"); }));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 70);
}

// Another process holds the list under an exclusive lock, as a downloader still writing it does.
TEST_F(PosixPlatformTest, AFileLockedByAnotherProcessIsRefusedWith70) {
  writeFile("kez.csv", "a,1\r\n");
  int locked[2];
  int release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int descriptor = open("kez.csv", O_RDWR);
    if (descriptor < 0 || flock(descriptor, LOCK_EX) != 0) _exit(1);
    char byte = 'L';
    if (write(locked[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);

  PosixPlatform platform = platformWith({"quibex"});
  signal(SIGCHLD, SIG_DFL);  // before the child can end, so that it is waited for below
  EXPECT_EQ(failureNumberOf([&] { platform.openForReading(u"kez.csv"); }), 70);

  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(failureNumberOf([&] { platform.openForReading(u"kez.csv")->close(); }), 0);
  for (int descriptor : {locked[0], locked[1], release[0], release[1]}) close(descriptor);
}

TEST_F(PosixPlatformTest, DecodesTheLocaleCharacterSet) {
  PosixPlatform platform = platformWith({"quibex"});
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"plain ascii", u"plain ascii"},
      {"\xEF\xBE\x8A\xEF\xBE\x9E", u"\uFF8A\uFF9E"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xE3\x82", u"\uFFFD\uFFFD"},
      {std::string("\0x", 2), std::u16string(u"\0x", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(platform.decodeCodePage(c.bytes), c.text);
}

TEST_F(PosixPlatformTest, DeletesAndReportsAMissingFile) {
  PosixPlatform platform = platformWith({"quibex"});
  writeFile("kez.csv", "");
  platform.deleteFile(u"kez.csv");
  EXPECT_FALSE(fs::exists("kez.csv"));
  EXPECT_EQ(failureNumberOf([&] { platform.deleteFile(u"kez.csv"); }), 53);
}

TEST_F(PosixPlatformTest, DrawsTheBoxOnStandardOutput) {
  PosixPlatform platform = platformWith({"quibex"});
  ::testing::internal::CaptureStdout();
  platform.showMessageBox(u"first\r\nsecond", u"error", BoxStyle::Critical);
  platform.showMessageBox(u"only", u"help", BoxStyle::Information);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "+-- error --------------------------------\n"
            "| (x) first\n"
            "|     second\n"
            "|                 [ OK ]\n"
            "+---------------------------------------\n"
            "+-- help --------------------------------\n"
            "| (i) only\n"
            "|                 [ OK ]\n"
            "+---------------------------------------\n");
}

// Polls with a generous bound for something another process is to do.
bool eventually(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    if (condition()) return true;
  }
  return condition();
}

bool hasZombieChild() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid() && state == 'Z') {
      return true;
    }
  }
  return false;
}

class ProcessStartTest : public PosixPlatformTest {
 protected:
  ProcessStartTest() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {}
  ~ProcessStartTest() override { setenv("PATH", oldPath_.c_str(), 1); }
  std::string oldPath_;
};

TEST_F(ProcessStartTest, StartsTheProgramFromPathInTheWorkingDirectory) {
  setenv("PATH", QUIBEX_STANDIN_DIR, 1);
  setenv("QUIBEX_STANDIN_RECORD", (scratch_ / "record").c_str(), 1);
  PosixPlatform platform = platformWith({"quibex"});
  platform.startProcess(u"NAPLOX.exe kez.csv", ShowState::Minimized);
  ASSERT_TRUE(eventually([] { return fs::exists("record"); }));
  EXPECT_EQ(readFile("record"), "cwd=" + fs::current_path().string() + "\narg=kez.csv\n");
  // The child has ended after writing its record; nothing waits for it, yet it leaves no zombie.
  EXPECT_TRUE(eventually([] { return !hasZombieChild(); }));
  unsetenv("QUIBEX_STANDIN_RECORD");
}

TEST_F(ProcessStartTest, StartFailuresCarryTheirNumbers) {
  PosixPlatform platform = platformWith({"quibex"});
  // Not on PATH, though in the working directory: the working directory is not searched.
  fs::create_directory("empty");
  fs::copy_file(fs::path(QUIBEX_STANDIN_DIR) / "NAPLOX.exe", "NAPLOX.exe");
  setenv("PATH", (scratch_ / "empty").c_str(), 1);
  EXPECT_EQ(failureNumberOf([&] { platform.startProcess(u"NAPLOX.exe kez.csv", ShowState::Minimized); }), 53);

  fs::create_directory("noexec");
  writeFile("noexec/NAPLOX.exe", "#!/bin/sh\n");
  fs::permissions("noexec/NAPLOX.exe", fs::perms::owner_read | fs::perms::owner_write);
  setenv("PATH", (scratch_ / "noexec").c_str(), 1);
  EXPECT_EQ(failureNumberOf([&] { platform.startProcess(u"NAPLOX.exe kez.csv", ShowState::Minimized); }), 70);
}

// Runs two timers on the real event loop: one switched off at once, which must never tick, and
// one that ends the program at its third tick, which must come no earlier than three intervals.
[[noreturn]] void runThreeTicks() {
  char name[] = "quibex";
  char* argv[] = {name, nullptr};
  PosixPlatform platform(1, argv);
  const auto start = std::chrono::steady_clock::now();
  int ticks = 0;
  int stoppedTicks = 0;
  const std::unique_ptr<Timer> stopped = platform.createTimer(20ms, [&] { ++stoppedTicks; });
  stopped->setEnabled(true);
  stopped->setEnabled(false);
  const std::unique_ptr<Timer> timer = platform.createTimer(100ms, [&] {
    ++ticks;
    if (std::chrono::steady_clock::now() - start < ticks * 100ms) {
      std::fprintf(stderr, "tick %d early\n", ticks);
      std::_Exit(1);
    }
    if (ticks == 3) {
      std::fprintf(stderr, "three ticks, %d while off\n", stoppedTicks);
      platform.endProgram();
    }
  });
  timer->setEnabled(true);
  platform.runEventLoop();
}

TEST(PosixEventLoop, TicksOneIntervalApartUntilTheProgramEnds) {
  EXPECT_EXIT(runThreeTicks(), ::testing::ExitedWithCode(0), "three ticks, 0 while off");
}

TEST(PosixUncaughtFailure, ReportsNumberMeaningAndSystemCode) {
  ::testing::internal::CaptureStderr();
  reportUncaughtFailure(PlatformFailure(FailureNumber::FileNotFound, "starting NAPLOX.exe", 2));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quibex: failure 53 (file not found) in starting NAPLOX.exe, system error 2\n");
}

}  // namespace
}  // namespace quibex
