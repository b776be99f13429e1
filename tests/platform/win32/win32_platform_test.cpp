// The Win32 platform layer against the real system: files held and locked by another process,
// file attributes, real and failing process starts, block reads, the ANSI code page, the command
// line as the system hands it over, the timer in the message loop, and the lock between threads.
//
// What needs a process of its own runs in a child: this program started again with a role in
// QUIBEX_CONTRACT_ROLE, which writes what it saw to QUIBEX_CONTRACT_FILE.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/critical_section.h"
#include "platform/win32/handles.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"
#include "support/probe_wire.h"
#include "support/test_file.h"
#include "support/win32/box_windows.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: under emulation a process takes seconds to start, and the machine is shared.
constexpr DWORD kChildBoundMs = 120000;
constexpr auto kMarkerBound = 120s;

// The failure that a tick of the child "tick-failure" raises.
const PlatformFailure kTickFailure(FailureNumber::DeviceIoError, "ticking in the contract test",
                                   1117);

std::wstring environment(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Written under another name first, so that whoever waits for the file never sees it partial.
void writeWhole(const fs::path& path, const std::string& bytes) {
  fs::path part = path;
  part += ".part";
  writeFile(part, bytes);
  fs::rename(part, path);
}

bool waitFor(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + kMarkerBound;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The contents of a file that a process which nobody waits for writes whole, once they can be
// read; under Wine a file that has just appeared may not open at once.
std::string contentsOnceThere(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + kMarkerBound;
  std::string contents;
  while ((contents = readFile(path).value_or("")).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  return contents;
}

fs::path selfPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// Wine's ntdll has an export of its own that Windows' lacks.
bool runsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Runs an operation and gives the failure it raised, if any.
std::optional<PlatformFailure> failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const PlatformFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

// A child: this program started with a role, an output file, and an exact command line.
class Child {
 public:
  Child(const std::wstring& role, const fs::path& output, const fs::path& program = selfPath(),
        std::wstring commandLine = L"") {
    if (commandLine.empty()) commandLine = L"\"" + program.wstring() + L"\"";
    SetEnvironmentVariableW(L"QUIBEX_CONTRACT_ROLE", role.c_str());
    SetEnvironmentVariableW(L"QUIBEX_CONTRACT_FILE", fs::absolute(output).wstring().c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const BOOL made = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr,
                                     nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableW(L"QUIBEX_CONTRACT_ROLE", nullptr);
    SetEnvironmentVariableW(L"QUIBEX_CONTRACT_FILE", nullptr);
    if (made == 0) {
      ADD_FAILURE() << "cannot start a child: system error " << GetLastError();
      return;
    }
    process_ = ProcessHandle(started.hProcess);
    const ThreadHandle thread(started.hThread);
    id_ = started.dwProcessId;
  }
  ~Child() {
    if (process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), kChildBoundMs);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  DWORD id() const { return id_; }

  // The exit code, once the child has ended within the bound.
  std::optional<DWORD> exitCode() const {
    if (!process_.valid() || WaitForSingleObject(process_.get(), kChildBoundMs) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

 private:
  ProcessHandle process_;
  DWORD id_ = 0;
};

// Each test has the platform, with its hidden window, and a scratch folder of its own as the
// working directory.
class Win32PlatformTest : public ::testing::Test {
 protected:
  Win32PlatformTest()
      : previous_(fs::current_path()),
        scratch_(previous_ / ::testing::UnitTest::GetInstance()->current_test_info()->name()),
        platform_(GetModuleHandleW(nullptr)) {
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    fs::current_path(scratch_);
  }
  ~Win32PlatformTest() override { fs::current_path(previous_); }

  fs::path previous_;
  fs::path scratch_;
  Win32Platform platform_;
};

TEST_F(Win32PlatformTest, FileHeldWithoutSharingIsRefused) {
  writeFile("kez.csv", "APP1,2.0\r\n");
  Child holder(L"hold", "held");
  ASSERT_TRUE(waitFor("held"));
  const auto failure = failureOf([&] { platform_.openForReading(u"kez.csv"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 70);
  EXPECT_EQ(failure->systemCode(), ERROR_SHARING_VIOLATION);
}

TEST_F(Win32PlatformTest, ReadOfBytesLockedByAnotherProcessIsRefused) {
  writeFile("kez.csv", "APP1,2.0\r\n");
  Child locker(L"lock", "locked");
  ASSERT_TRUE(waitFor("locked"));
  const std::unique_ptr<InputFile> file = platform_.openForReading(u"kez.csv");
  char block[64];
  const auto failure = failureOf([&] { file->read(block); });
  if (!failure && runsUnderWine()) {
    GTEST_SKIP() << "Wine does not refuse a read of bytes that another process has locked";
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 70);
  EXPECT_EQ(failure->systemCode(), ERROR_LOCK_VIOLATION);
}

struct EntryCase {
  const char* name;
  DWORD attributes;  // 0: no entry at all
  bool directory;
  bool ordinary;
};

void PrintTo(const EntryCase& testCase, std::ostream* out) { *out << testCase.name; }

const EntryCase kEntryCases[] = {
    {"plain", FILE_ATTRIBUTE_NORMAL, false, true},
    {"read_only", FILE_ATTRIBUTE_READONLY, false, true},
    {"archive", FILE_ATTRIBUTE_ARCHIVE, false, true},
    {"hidden", FILE_ATTRIBUTE_HIDDEN, false, false},
    {"system", FILE_ATTRIBUTE_SYSTEM, false, false},
    {"directory", FILE_ATTRIBUTE_DIRECTORY, true, false},
    {"missing", 0, false, false},
};

class OrdinaryFiles : public Win32PlatformTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(OrdinaryFiles, OnlyPlainReadOnlyAndArchivedFilesCount) {
  const EntryCase& entry = GetParam();
  if (entry.directory) {
    fs::create_directory("kez.csv");
  } else if (entry.attributes != 0) {
    writeFile("kez.csv", "APP1,2.0\r\n");
    ASSERT_NE(SetFileAttributesW(L"kez.csv", entry.attributes), 0);
    // "Normal" is the absence of the others, not an attribute that a file keeps.
    if (entry.attributes != FILE_ATTRIBUTE_NORMAL) {
      ASSERT_NE(GetFileAttributesW(L"kez.csv") & entry.attributes, 0u)
          << "the file system keeps no such attribute";
    }
  }
  EXPECT_EQ(platform_.ordinaryFileExists(u"kez.csv"), entry.ordinary);
  SetFileAttributesW(L"kez.csv", FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Entries, OrdinaryFiles, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           return std::string(info.param.name);
                         });

// The failures that the uncaught-failure report shows, with the system's own code kept.
TEST_F(Win32PlatformTest, StartFailuresKeepTheSystemCode) {
  const auto missing = failureOf(
      [&] { platform_.startProcess(u"quibex_no_such_program.exe kez.csv", ShowState::Minimized); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->number(), 53);
  EXPECT_EQ(missing->systemCode(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing->operation(), "starting quibex_no_such_program.exe kez.csv");

  writeFile("not_a_program.exe", "not a program\r\n");
  const auto notAProgram = failureOf(
      [&] { platform_.startProcess(u"not_a_program.exe kez.csv", ShowState::Minimized); });
  ASSERT_TRUE(notAProgram);
  EXPECT_EQ(notAProgram->number(), 75);
  EXPECT_EQ(notAProgram->systemCode(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(Win32PlatformTest, StartedProgramRunsInTheWorkingDirectory) {
  const fs::path copy = scratch_ / "contract_child.exe";
  fs::copy_file(selfPath(), copy);
  SetEnvironmentVariableW(L"QUIBEX_CONTRACT_ROLE", L"where");
  SetEnvironmentVariableW(L"QUIBEX_CONTRACT_FILE", (scratch_ / "where").wstring().c_str());
  platform_.startProcess(u"contract_child.exe kez.csv", ShowState::Minimized);
  SetEnvironmentVariableW(L"QUIBEX_CONTRACT_ROLE", nullptr);
  SetEnvironmentVariableW(L"QUIBEX_CONTRACT_FILE", nullptr);
  EXPECT_EQ(fs::path(contentsOnceThere("where")), scratch_);
}

// The reader asks for blocks of 64 KiB; a file larger than one comes in full blocks, then the
// rest, then the end.
TEST_F(Win32PlatformTest, ReadsInBlocksOverAFileLargerThanOneBlock) {
  constexpr std::size_t kBlock = 65536;
  std::string bytes(2 * kBlock + 1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 23);
  writeFile("kez.csv", bytes);
  const std::unique_ptr<InputFile> file = platform_.openForReading(u"kez.csv");
  std::vector<char> block(kBlock);
  std::vector<std::size_t> sizes;
  std::string read;
  for (std::size_t got; (got = file->read(block)) > 0;) {
    sizes.push_back(got);
    read.append(block.data(), got);
  }
  EXPECT_EQ(file->read(block), 0u);
  file->close();
  EXPECT_EQ(sizes, (std::vector<std::size_t>{kBlock, kBlock, 1000}));
  EXPECT_EQ(read, bytes);
}

TEST_F(Win32PlatformTest, MissingFileIsNotFoundToOpenOrDelete) {
  for (const auto& operation : std::vector<std::function<void()>>{
           [&] { platform_.openForReading(u"kez.csv"); },
           [&] { platform_.deleteFile(u"kez.csv"); }}) {
    const auto failure = failureOf(operation);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), 53);
    EXPECT_EQ(failure->systemCode(), ERROR_FILE_NOT_FOUND);
  }
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

const DecodeCase kDecodeCases[] = {
    {"ascii", "APP1,2.0\r\n", u"APP1,2.0\r\n"},
    {"hiragana", "\x82\xA0\x88\x9F", u"\u3042\u4E9C"},
    {"half_width_katakana", "\xB1\xDE", u"\uFF71\uFF9E"},
    {"backslash_byte", "\x5C", u"\u005C"},
    {"invalid_second_byte", "\x81\x20" "A", u"\uFFFD A"},
    {"cut_double_byte_at_the_end", "A\x82", u"A\uFFFD"},
    {"lone_lead_byte", "\x82", u"\uFFFD"},
    {"valid_then_cut", "\x82\xA0\x82", u"\u3042\uFFFD"},
};

class CodePage932 : public Win32PlatformTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(CodePage932, DecodesAsTheSystemDoesAndMarksWhatIsNoCharacter) {
  ASSERT_EQ(GetACP(), 932u) << "the ANSI code page of a Japanese system is wanted";
  EXPECT_EQ(platform_.decodeCodePage(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Bytes, CodePage932, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                           return std::string(info.param.name);
                         });

struct CommandLineCase {
  const char* name;
  bool copyIntoFolderWithBlank;
  bool quoted;
  std::wstring afterName;
  std::u16string arguments;
};

void PrintTo(const CommandLineCase& testCase, std::ostream* out) { *out << testCase.name; }

const CommandLineCase kCommandLineCases[] = {
    {"quoted_blanks_and_tabs_after", false, true, L" \t \tAPP1  1.0 ", u"APP1  1.0 "},
    {"unquoted_tab_after", false, false, L"\tAPP1 1.0", u"APP1 1.0"},
    {"quoted_path_with_blank", true, true, L"  help", u"help"},
    {"quoted_nothing_after", false, true, L"", u""},
    {"quoted_blanks_only_after", false, true, L" \t ", u""},
};

class CommandLineTail : public Win32PlatformTest,
                        public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTail, IsWhatFollowsTheNameAndItsBlanks) {
  const CommandLineCase& line = GetParam();
  fs::path program = selfPath();
  if (line.copyIntoFolderWithBlank) {
    program = scratch_ / "program folder" / "contract.exe";
    fs::create_directories(program.parent_path());
    fs::copy_file(selfPath(), program);
  }
  const std::wstring name = line.quoted ? L"\"" + program.wstring() + L"\"" : program.wstring();
  Child child(L"arguments", "arguments", program, name + line.afterName);
  ASSERT_EQ(child.exitCode(), 0u);
  EXPECT_EQ(probe_wire::decode<char16_t>(readFile("arguments").value_or("")), line.arguments);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CommandLineTail, ::testing::ValuesIn(kCommandLineCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) {
                           return std::string(info.param.name);
                         });

// The child "ticks" counts the ticks of a 100 ms timer, switches it off after three, and on again
// after a 1000 ms timer's tick; no tick may come while it is off.
TEST_F(Win32PlatformTest, TimerTicksThroughTheMessageLoopAndSwitchesOffAndOn) {
  Child child(L"ticks", "ticks");
  ASSERT_EQ(child.exitCode(), 0u);
  EXPECT_EQ(readFile("ticks"), "fast fast fast slow fast fast fast end");
}

// A failure raised inside a tick is reported in one box, the window and its timers gone, and the
// program ends with the failure's number. Had it crossed DispatchMessageW, the child's own
// handler around the loop would have ended it with 99, or the runtime would have aborted it.
TEST_F(Win32PlatformTest, FailureInATickIsReportedOnceWithoutCrossingTheSystem) {
  Child child(L"tick-failure", "unused");
  std::vector<HWND> boxes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildBoundMs);
  while ((boxes = box_windows::boxesOf(child.id())).empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no report";
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(box_windows::windowText(boxes.front()), L"quibex");
  EXPECT_EQ(box_windows::boxText(boxes.front()), wideFromUtf8(kTickFailure.what()));
  // Twenty intervals of the failing timer: a tick still coming would stack a second report.
  std::size_t most = boxes.size();
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(50ms);
    most = std::max(most, box_windows::boxesOf(child.id()).size());
  }
  EXPECT_EQ(most, 1u);
  ASSERT_TRUE(box_windows::pressOk(boxes.front()));
  EXPECT_EQ(child.exitCode(), static_cast<DWORD>(kTickFailure.number()));
}

// Two threads add to one count, each with a read and a write that the other could come between
// were it not for the lock; not one addition may be lost.
struct LockedCount {
  CriticalSection lock;
  volatile long count = 0;
};

DWORD WINAPI addUnderTheLock(void* context) {
  auto& shared = *static_cast<LockedCount*>(context);
  for (int i = 0; i < 200000; ++i) {
    const CriticalSection::Held held(shared.lock);
    const long seen = shared.count;
    shared.count = seen + 1;
  }
  return 0;
}

TEST(CriticalSectionTest, KeepsTheThreadsChangesApart) {
  LockedCount shared;
  const ThreadHandle first(CreateThread(nullptr, 0, addUnderTheLock, &shared, 0, nullptr));
  const ThreadHandle second(CreateThread(nullptr, 0, addUnderTheLock, &shared, 0, nullptr));
  ASSERT_TRUE(first.valid() && second.valid());
  const std::array threads = {first.get(), second.get()};
  ASSERT_EQ(WaitForMultipleObjects(2, threads.data(), TRUE, kChildBoundMs), WAIT_OBJECT_0);
  const long total = shared.count;
  EXPECT_EQ(total, 400000);
}

// The roles of a child.

[[noreturn]] void holdWithoutSharing(const fs::path& marker) {
  const FileHandle file(CreateFileW(L"kez.csv", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ExitProcess(2);
  writeWhole(marker, "");
  Sleep(INFINITE);
  ExitProcess(0);
}

[[noreturn]] void lockTheBytes(const fs::path& marker) {
  const FileHandle file(CreateFileW(L"kez.csv", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  OVERLAPPED from{};
  if (!file.valid() || LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                                  &from) == 0) {
    ExitProcess(2);
  }
  writeWhole(marker, "");
  Sleep(INFINITE);
  ExitProcess(0);
}

[[noreturn]] void ticks(const fs::path& output) {
  Win32Platform platform(GetModuleHandleW(nullptr));
  std::string seen;
  int fast = 0;
  std::unique_ptr<Timer> slowTimer;
  const std::unique_ptr<Timer> fastTimer = platform.createTimer(100ms, [&] {
    seen += "fast ";
    if (++fast % 3 != 0) return;
    if (fast == 6) {
      writeWhole(output, seen + "end");
      platform.endProgram();
    }
    fastTimer->setEnabled(false);
    slowTimer->setEnabled(true);
  });
  slowTimer = platform.createTimer(1000ms, [&] {
    seen += "slow ";
    slowTimer->setEnabled(false);
    fastTimer->setEnabled(true);
  });
  fastTimer->setEnabled(true);
  platform.runEventLoop();
}

[[noreturn]] void failInATick() {
  Win32Platform platform(GetModuleHandleW(nullptr));
  const std::unique_ptr<Timer> timer =
      platform.createTimer(100ms, [] { throw PlatformFailure(kTickFailure); });
  timer->setEnabled(true);
  try {
    platform.runEventLoop();
  } catch (const PlatformFailure&) {
    ExitProcess(99);
  }
}

[[noreturn]] void playRole(const std::wstring& role, const fs::path& output) {
  if (role == L"hold") holdWithoutSharing(output);
  if (role == L"lock") lockTheBytes(output);
  if (role == L"ticks") ticks(output);
  if (role == L"tick-failure") failInATick();
  if (role == L"arguments") {
    Win32Platform platform(GetModuleHandleW(nullptr));
    writeWhole(output, probe_wire::encode(platform.commandLineArguments()));
  } else if (role == L"where") {
    writeWhole(output, fs::current_path().string());
  }
  ExitProcess(0);
}

}  // namespace
}  // namespace quibex

int wmain(int argc, wchar_t** argv) {
  const std::wstring role = quibex::environment(L"QUIBEX_CONTRACT_ROLE");
  if (!role.empty()) quibex::playRole(role, quibex::environment(L"QUIBEX_CONTRACT_FILE"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
