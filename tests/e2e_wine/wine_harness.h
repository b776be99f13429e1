// Running quibex.exe under Wine for the end-to-end tests: a scratch folder per test, the Windows
// helper programs, and the box probe that starts the program, reads its boxes and presses OK.
//
// The same cases run for each Windows build. QUIBEX_WINE_SUITE names the build's suite folder:
// its programs.env names the build's programs, and it holds the build's Wine sessions and the
// scratch folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "support/child_process.h"
#include "support/test_file.h"
#include "text_util/utf8.h"

namespace quibex::wine {

using namespace std::chrono_literals;

// Generous bounds: Wine starts slowly, a 32-bit process under emulation takes seconds more, and
// the machine is shared. The program's first tick comes 5 s after its start.
inline constexpr std::chrono::milliseconds kBoxBound = 120s;
inline constexpr std::chrono::milliseconds kExitBound = 60s;

// A message box as the probe read it.
struct Box {
  int boxesOfProcess = 0;
  std::u16string title;
  std::u16string text;
  std::vector<std::u16string> buttons;
  // The system icon that the box's icon looks like: "information", "hand", or "none".
  std::string icon;
};

// What a wait ended with.
struct Outcome {
  std::optional<Box> box;
  std::optional<int> exitCode;
  bool timedOut = false;
};

// The Windows form of a path on this machine, through Wine's drive Z:.
std::u16string windowsPath(const std::filesystem::path& path);

// The Windows programs of the build under test, as its programs.env names them, and the folder
// of the throwaway keys whose publisher key is built into naploxSignedTest (test_list_keys.cmake).
struct Programs {
  std::filesystem::path quibex;
  std::filesystem::path boxProbe;
  std::filesystem::path standInDownloader;
  std::filesystem::path terminateProbe;  // a console program that std::terminate ends
  std::filesystem::path quibexList;
  std::filesystem::path naploxTest;
  std::filesystem::path naploxSignedTest;
  std::filesystem::path naploxTwoKeysTest;      // trusts the publisher's key and its successor
  std::filesystem::path naploxSignedQueryTest;  // signed, its list's address with the query ?v=1
  std::filesystem::path naploxShortTurnTest;  // gives up waiting for the turn after 3 s
  std::filesystem::path listKeys;
};

// What a console program wrote to its standard output and error, both redirected to files, and
// its exit status.
struct ConsoleRun {
  std::string output;
  std::string errors;
  int exitStatus = -1;
};
const Programs& programs();

// The box probe, running in a Wine session in a folder, with the variables given in its
// environment, its messages in a log file.
class BoxProbe {
 public:
  BoxProbe(const std::filesystem::path& session, const std::filesystem::path& folder,
           const std::filesystem::path& log, const std::map<std::string, std::string>& variables);
  ~BoxProbe();
  BoxProbe(const BoxProbe&) = delete;
  BoxProbe& operator=(const BoxProbe&) = delete;

  // Starts a program with exactly this command line; false (with the reason recorded as a test
  // failure) when it could not be started.
  bool start(const std::u16string& commandLine);

  Outcome waitBox(std::chrono::milliseconds bound = kBoxBound);
  Outcome waitExit(std::chrono::milliseconds bound = kExitBound);

  // Watches the process for a while: the most boxes it showed at one time, and its exit code if
  // it ended.
  std::pair<int, std::optional<int>> watch(std::chrono::milliseconds span);

  void pressOk();
  void kill();
  // Sets a file's attributes and returns those the file has afterwards.
  std::optional<unsigned long> setAttributes(const std::u16string& file, unsigned long value);
  std::string ask(const std::string& command, std::chrono::milliseconds bound);

 private:
  Outcome outcome(const std::string& reply);

  ChildProcess process_;
  std::string pending_;
};

// A test with its own scratch folder, named after the test, made empty at the start.
class WineTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The Wine session of the suite that the test runs in; tests that read the screen have one of
  // their own.
  virtual const char* sessionName() const { return "session"; }
  std::filesystem::path session() const;

  // The stand-in downloader is found on the Windows PATH; it writes the list from these bytes,
  // or nothing when none are given.
  void provideDownloader(std::optional<std::string> listBytes = std::nullopt,
                         std::chrono::milliseconds hold = 0ms);

  // The probe of this test, started on first use.
  BoxProbe& probe();

  // Starts the probe if need be and, through it, quibex.exe with the arguments as given after
  // its quoted path and one blank.
  BoxProbe& startQuibex(const std::u16string& arguments);
  // The same with the whole command line as given.
  BoxProbe& startCommandLine(const std::u16string& commandLine);

  // Waits for the program's box and checks that it is its only one, with this title, this text
  // and one OK button; then presses OK and checks that the program ends with this exit code.
  void expectBoxThenEnd(BoxProbe& probe, const std::string& title, const std::u16string& text,
                        int exitCode = 0);

  // Runs a console program in the test's session and scratch folder to its end, its arguments
  // given in UTF-8, its standard input empty. Unless withDisplay, the program has no display:
  // it can make no window, as a program run by a build service cannot.
  ConsoleRun runConsoleProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               bool withDisplay = false);

  std::u16string quotedQuibex() const;
  std::filesystem::path file(const std::string& name) const { return folder_ / name; }
  // The record the stand-in downloader wrote when it was started, once it is there.
  std::map<std::string, std::string> downloaderRecord(std::chrono::milliseconds bound = kBoxBound);

  std::filesystem::path folder_;
  // The folder in which the probe, and so quibex.exe, runs: the scratch folder unless a test
  // says otherwise.
  std::filesystem::path workFolder_;
  std::map<std::string, std::string> variables_;
  std::optional<BoxProbe> probe_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace quibex::wine
