// The Wine test harness: the suite's programs and sessions, the scratch folders and the probe's
// protocol.
#include "wine_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/posix/text_encoding.h"
#include "support/probe_wire.h"

namespace quibex::wine {

namespace {

std::map<std::string, std::string> readSettings(const std::filesystem::path& path) {
  std::map<std::string, std::string> settings;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

std::filesystem::path suiteFolder() {
  const char* suite = std::getenv("QUIBEX_WINE_SUITE");
  if (suite == nullptr) {
    ADD_FAILURE() << "QUIBEX_WINE_SUITE names no suite folder (CTest sets it)";
    return {};
  }
  return suite;
}

// The length of the UTF-8 sequence that a byte starts; 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // a continuation byte, or the lead of an overlong pair
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

std::string hex(const std::u16string& text) { return probe_wire::encode(text); }

std::u16string unhex(const std::string& word) { return probe_wire::decode<char16_t>(word); }

// Probe commands carry their own bound; the answer may take a little longer to come back.
constexpr std::chrono::milliseconds kReplySlack = 30s;
// The first answer also waits for the probe's own start, which under emulation, on a machine
// busy with other builds, can take long.
constexpr std::chrono::milliseconds kProbeStartBound = 90s;

}  // namespace

std::u16string utf16(const std::string& utf8) {
  std::u16string text;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = byte(i);
    const std::size_t length = sequenceLength(lead);
    char32_t c = length <= 1 ? lead : lead & (0x7F >> length);
    bool wellFormed = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      wellFormed = (byte(i + k) & 0xC0) == 0x80;
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not characters either.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!wellFormed || c < kShortest[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
      text.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += length;
    if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
  }
  return text;
}

std::string utf8(const std::u16string& text) { return toUtf8(text); }

std::u16string windowsPath(const std::filesystem::path& path) {
  std::string dos = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return utf16(dos);
}

const Programs& programs() {
  static const Programs found = [] {
    std::map<std::string, std::string> listed = readSettings(suiteFolder() / "programs.env");
    return Programs{listed["quibex"], listed["box_probe"], listed["stand_in_downloader"],
                    listed["quibex_list"]};
  }();
  return found;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

BoxProbe::BoxProbe(const std::filesystem::path& session, const std::filesystem::path& folder,
                   const std::filesystem::path& log,
                   const std::map<std::string, std::string>& variables) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line = *entry;
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  for (const auto& [name, value] : variables) environment[name] = value;
  std::vector<std::string> lines;
  for (const auto& [name, value] : environment) lines.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& line : lines) envp.push_back(line.data());
  envp.push_back(nullptr);

  // The session's own script runs the probe, with the session's Wine and its environment.
  std::string script = QUIBEX_WINE_SESSION_SCRIPT;
  std::string run = "run";
  std::string sessionFolder = session.string();
  std::string probe = programs().boxProbe.string();
  char* argv[] = {script.data(), run.data(), sessionFolder.data(), probe.data(), nullptr};

  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for the probe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(folder.c_str()) != 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 ||
        dup2(logFile, 2) < 0) {
      _exit(127);
    }
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  toProbe_ = in[1];
  fromProbe_ = out[0];
  signal(SIGPIPE, SIG_IGN);
}

BoxProbe::~BoxProbe() {
  if (pid_ <= 0) return;
  const std::string quit = "quit\n";
  if (write(toProbe_, quit.data(), quit.size()) < 0) {
  }
  close(toProbe_);
  close(fromProbe_);
  const auto deadline = std::chrono::steady_clock::now() + kReplySlack;
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
}

std::string BoxProbe::ask(const std::string& command, std::chrono::milliseconds bound) {
  const std::string line = command + "\n";
  if (write(toProbe_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    ADD_FAILURE() << "the probe does not take commands";
    return "";
  }
  const auto deadline = std::chrono::steady_clock::now() + bound + kReplySlack;
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{fromProbe_, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
      ADD_FAILURE() << "no answer from the probe to: " << command;
      return "";
    }
    char block[4096];
    const ssize_t got = read(fromProbe_, block, sizeof block);
    if (got <= 0) {
      ADD_FAILURE() << "the probe ended; see " << "probe.log" << " in the scratch folder";
      return "";
    }
    pending_.append(block, static_cast<std::size_t>(got));
  }
}

Outcome BoxProbe::outcome(const std::string& reply) {
  std::istringstream words(reply);
  std::string kind;
  words >> kind;
  Outcome result;
  if (kind == "box") {
    Box box;
    std::string title;
    std::string text;
    std::size_t buttons = 0;
    words >> box.boxesOfProcess >> title >> text >> buttons;
    box.title = unhex(title);
    box.text = unhex(text);
    for (std::size_t i = 0; i < buttons; ++i) {
      std::string button;
      words >> button;
      box.buttons.push_back(unhex(button));
    }
    words >> box.icon;
    result.box = box;
  } else if (kind == "exited") {
    int code = 0;
    words >> code;
    result.exitCode = code;
  } else {
    result.timedOut = true;
  }
  return result;
}

bool BoxProbe::start(const std::u16string& commandLine) {
  const std::string reply = ask("start " + hex(commandLine), kProbeStartBound);
  if (reply.rfind("started ", 0) == 0) return true;
  ADD_FAILURE() << "the probe could not start " << utf8(commandLine) << ": " << reply;
  return false;
}

Outcome BoxProbe::waitBox(std::chrono::milliseconds bound) {
  return outcome(ask("wait-box " + std::to_string(bound.count()), bound));
}

Outcome BoxProbe::waitExit(std::chrono::milliseconds bound) {
  return outcome(ask("wait-exit " + std::to_string(bound.count()), bound));
}

std::pair<int, std::optional<int>> BoxProbe::watch(std::chrono::milliseconds span) {
  std::istringstream words(ask("watch " + std::to_string(span.count()), span));
  std::string kind;
  int most = -1;
  std::string state;
  words >> kind >> most >> state;
  std::optional<int> exitCode;
  if (state == "exited") {
    int code = 0;
    words >> code;
    exitCode = code;
  }
  return {most, exitCode};
}

void BoxProbe::pressOk() { EXPECT_EQ(ask("press-ok", 0ms), "pressed"); }

void BoxProbe::kill() { EXPECT_EQ(ask("kill", 0ms), "killed"); }

std::optional<unsigned long> BoxProbe::setAttributes(const std::u16string& file,
                                                     unsigned long value) {
  std::istringstream words(ask("set-attributes " + hex(file) + " " + std::to_string(value), 0ms));
  std::string kind;
  unsigned long attributes = 0;
  words >> kind >> attributes;
  if (kind != "attributes") return std::nullopt;
  return attributes;
}

std::filesystem::path WineTest::session() const { return suiteFolder() / sessionName(); }

void WineTest::SetUp() {
  ASSERT_TRUE(std::filesystem::exists(session() / "ready"))
      << "the Wine session " << session() << " is not running (a fixture test starts it)";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  folder_ = suiteFolder() / "scratch" / name;
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  workFolder_ = folder_;
}

void WineTest::provideDownloader(std::optional<std::string> listBytes,
                                 std::chrono::milliseconds hold) {
  variables_["WINEPATH"] = utf8(windowsPath(programs().standInDownloader.parent_path()));
  variables_["QUIBEX_STANDIN_RECORD"] = utf8(windowsPath(file("downloader.record")));
  if (listBytes) {
    writeFile(file("list.source"), *listBytes);
    variables_["QUIBEX_STANDIN_LIST"] = utf8(windowsPath(file("list.source")));
  }
  if (hold.count() > 0) variables_["QUIBEX_STANDIN_HOLD_MS"] = std::to_string(hold.count());
}

void WineTest::expectBoxThenEnd(BoxProbe& probe, const std::string& title,
                                const std::u16string& text, int exitCode) {
  const Outcome shown = probe.waitBox();
  ASSERT_TRUE(shown.box) << "no box; exit code " << shown.exitCode.value_or(-1);
  EXPECT_EQ(shown.box->boxesOfProcess, 1);
  EXPECT_EQ(utf8(shown.box->title), title);
  EXPECT_EQ(shown.box->text, text);
  EXPECT_EQ(shown.box->buttons, std::vector<std::u16string>{u"OK"});
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, exitCode);
}

ConsoleRun WineTest::runConsoleProgram(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments,
                                       bool withDisplay) {
  std::vector<std::string> words = {QUIBEX_WINE_SESSION_SCRIPT, "run", session().string(),
                                    program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::filesystem::path out = file("console.out");
  const std::filesystem::path err = file("console.err");
  const pid_t child = fork();
  if (child == 0) {
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = open("/dev/null", O_RDONLY);
    if (output < 0 || errors < 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(errors, 2) < 0 || chdir(workFolder_.c_str()) != 0) {
      _exit(126);
    }
    if (!withDisplay) setenv("QUIBEX_WINE_NO_DISPLAY", "1", 1);
    for (const auto& [name, value] : variables_) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ConsoleRun run;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  }
  run.output = readFile(out);
  run.errors = readFile(err);
  return run;
}

std::u16string WineTest::quotedQuibex() const {
  return u"\"" + windowsPath(programs().quibex) + u"\"";
}

BoxProbe& WineTest::startQuibex(const std::u16string& arguments) {
  return startCommandLine(quotedQuibex() + u" " + arguments);
}

BoxProbe& WineTest::probe() {
  if (!probe_) probe_.emplace(session(), workFolder_, folder_ / "probe.log", variables_);
  return *probe_;
}

BoxProbe& WineTest::startCommandLine(const std::u16string& commandLine) {
  EXPECT_TRUE(probe().start(commandLine));
  return *probe_;
}

std::map<std::string, std::string> WineTest::downloaderRecord(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!std::filesystem::exists(file("downloader.record"))) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the downloader was not started";
      return {};
    }
    std::this_thread::sleep_for(100ms);
  }
  return readSettings(file("downloader.record"));
}

}  // namespace quibex::wine
