// The Wine test harness: the suite's programs and sessions, the scratch folders and the probe's
// protocol.
#include "wine_harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/probe_wire.h"

namespace quibex::wine {

namespace {

// Splits each line at its first '=', so "a=b=c" gives key "a" and value "b=c". Lines without '='
// are skipped, and a later duplicate key overwrites an earlier one. A missing file gives an empty
// map, because the first getline already fails.
std::map<std::string, std::string> readSettings(const std::filesystem::path& path) {
  std::map<std::string, std::string> settings;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

// When the variable is unset, the failure is recorded without stopping the test, and the empty
// path makes callers' paths, such as "programs.env", relative to the current folder.
std::filesystem::path suiteFolder() {
  const char* suite = std::getenv("QUIBEX_WINE_SUITE");
  if (suite == nullptr) {
    ADD_FAILURE() << "QUIBEX_WINE_SUITE names no suite folder (CTest sets it)";
    return {};
  }
  return suite;
}

// These words travel in the probe's whitespace-split line protocol, so text goes through
// probe_wire's encoding as one word. Blanks or line ends in a title or path then cannot split a
// command or a reply.
std::string hex(const std::u16string& text) { return probe_wire::encode(text); }

std::u16string unhex(const std::string& word) { return probe_wire::decode<char16_t>(word); }

// Probe commands carry their own bound; the answer may take a little longer to come back.
constexpr std::chrono::milliseconds kReplySlack = 30s;
// The first answer also waits for the probe's own start, which under emulation, on a machine
// busy with other builds, can take long.
constexpr std::chrono::milliseconds kProbeStartBound = 90s;

}  // namespace

// The path is made absolute and lexically normalized, prefixed with "Z:", and its slashes are
// turned into backslashes. For example, "/tmp/s/../x" becomes "Z:\tmp\x".
std::u16string windowsPath(const std::filesystem::path& path) {
  std::string dos = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return decodeUtf8(dos);
}

// programs.env is read once, on the first call, through the static local. A key the file lacks
// yields an empty path, because map::operator[] inserts an empty string.
const Programs& programs() {
  static const Programs found = [] {
    std::map<std::string, std::string> listed = readSettings(suiteFolder() / "programs.env");
    return Programs{.quibex = listed["quibex"],
                    .boxProbe = listed["box_probe"],
                    .standInDownloader = listed["stand_in_downloader"],
                    .terminateProbe = listed["terminate_probe"],
                    .quibexList = listed["quibex_list"],
                    .naploxTest = listed["naplox_test"],
                    .naploxSignedTest = listed["naplox_signed_test"],
                    .naploxTwoKeysTest = listed["naplox_two_keys_test"],
                    .naploxSignedQueryTest = listed["naplox_signed_query_test"],
                    .naploxShortTurnTest = listed["naplox_short_turn_test"],
                    .listKeys = listed["list_keys"]};
  }();
  return found;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // The file is opened in binary mode, so the bytes are written without newline translation, and
  // truncation drops any earlier contents.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

// The session's own script runs the probe, with the session's Wine and its environment; the
// probe's commands and answers go through pipes, its messages to the log.
ChildStart probeStart(const std::filesystem::path& session, const std::filesystem::path& folder,
                      const std::filesystem::path& log,
                      const std::map<std::string, std::string>& variables) {
  // The session script runs the probe inside that Wine session. Standard input and output are
  // pipes carrying the protocol that ask() speaks, and standard error goes to the log file.
  ChildStart start;
  start.command = {QUIBEX_WINE_SESSION_SCRIPT, "run", session.string(),
                   programs().boxProbe.string()};
  start.environment = environmentWith(variables);
  start.folder = folder;
  start.input = Stream::pipe();
  start.output = Stream::pipe();
  start.errors = Stream::file(log);
  return start;
}

}  // namespace

BoxProbe::BoxProbe(const std::filesystem::path& session, const std::filesystem::path& folder,
                   const std::filesystem::path& log,
                   const std::map<std::string, std::string>& variables)
    : process_(probeStart(session, folder, log, variables)) {}

// Sends "quit" and closes the probe's input, so the probe also sees end of input, then waits at
// most kReplySlack for it to end.
BoxProbe::~BoxProbe() {
  process_.write("quit\n");
  process_.closeInput();
  process_.waitForExit(kReplySlack);
}

// Sends one command line, then returns the first complete reply line. Bytes after that newline
// stay in pending_ for the next ask, so replies that arrive in one read are not lost. An empty
// return means no reply, and outcome() reads it as a timeout.
std::string BoxProbe::ask(const std::string& command, std::chrono::milliseconds bound) {
  if (!process_.write(command + "\n")) {
    ADD_FAILURE() << "the probe does not take commands";
    return "";
  }
  // The probe enforces its own bound, so the harness waits that long plus kReplySlack. For
  // example, wait-box with 120 s may take up to 150 s, and press-ok with 0 ms up to 30 s.
  const auto deadline = std::chrono::steady_clock::now() + bound + kReplySlack;
  for (;;) {
    // A reply left over from an earlier read is taken before reading again.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, read is not called with a non-positive bound; this counts as
    // no answer.
    const std::optional<std::string> got =
        left.count() > 0 ? process_.read(left) : std::nullopt;
    if (!got) {
      ADD_FAILURE() << "no answer from the probe to: " << command;
      return "";
    }
    // An empty read means the probe closed its output, so no reply can come.
    if (got->empty()) {
      ADD_FAILURE() << "the probe ended; see " << "probe.log" << " in the scratch folder";
      return "";
    }
    pending_ += *got;
  }
}

// Parses "box <count> <title> <text> <n> <button>... <icon>", where the title, text and buttons
// are encoded words, or "exited <code>". Any other reply, the empty one included, becomes
// timedOut. For example, "exited 3" gives exitCode 3.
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
  // The first command also waits for the probe itself to start, hence the longer bound. Success is
  // checked as a prefix test: rfind at position 0 matches only a reply that begins with "started
  // ".
  const std::string reply = ask("start " + hex(commandLine), kProbeStartBound);
  if (reply.rfind("started ", 0) == 0) return true;
  ADD_FAILURE() << "the probe could not start " << encodeUtf8(commandLine) << ": " << reply;
  return false;
}

Outcome BoxProbe::waitBox(std::chrono::milliseconds bound) {
  // The same bound goes to the probe, in decimal milliseconds, and to ask(), which adds the slack.
  return outcome(ask("wait-box " + std::to_string(bound.count()), bound));
}

Outcome BoxProbe::waitExit(std::chrono::milliseconds bound) {
  return outcome(ask("wait-exit " + std::to_string(bound.count()), bound));
}

std::pair<int, std::optional<int>> BoxProbe::watch(std::chrono::milliseconds span) {
  // The reply is read as "<kind> <most> <state> [code]". The exit code is taken only when the
  // state is "exited".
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

// These commands get a 0 ms bound because the probe answers them at once; ask still allows
// kReplySlack. Only the exact reply passes.
void BoxProbe::pressOk() { EXPECT_EQ(ask("press-ok", 0ms), "pressed"); }

void BoxProbe::kill() { EXPECT_EQ(ask("kill", 0ms), "killed"); }

std::optional<unsigned long> BoxProbe::setAttributes(const std::u16string& file,
                                                     unsigned long value) {
  // A reply of "attributes <n>" gives n. Any other first word, an empty reply included, gives
  // nullopt.
  std::istringstream words(ask("set-attributes " + hex(file) + " " + std::to_string(value), 0ms));
  std::string kind;
  unsigned long attributes = 0;
  words >> kind >> attributes;
  if (kind != "attributes") return std::nullopt;
  return attributes;
}

std::filesystem::path WineTest::session() const { return suiteFolder() / sessionName(); }

// The session must already be running, which its "ready" file shows; otherwise SetUp stops and
// folder_ stays empty.
void WineTest::SetUp() {
  ASSERT_TRUE(std::filesystem::exists(session() / "ready"))
      << "the Wine session " << session() << " is not running (a fixture test starts it)";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // Parameterized test names such as "Inst/Suite.Case/1" contain slashes that would nest folders,
  // so this example becomes "Inst_Suite.Case_1".
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  folder_ = suiteFolder() / "scratch" / name;
  // Anything left by an earlier run of the same test is removed, so every test starts with an
  // empty folder.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  // A test may change workFolder_ only before probe() is first used, because the probe takes the
  // folder when it is built.
  workFolder_ = folder_;
}

// Must be called before probe() or runConsoleProgram(), which copy variables_ at that point.
// WINEPATH points at the downloader's folder so that Windows finds it on its PATH. No list bytes
// means no QUIBEX_STANDIN_LIST, and a zero hold sets no hold variable.
void WineTest::provideDownloader(std::optional<std::string> listBytes,
                                 std::chrono::milliseconds hold) {
  variables_["WINEPATH"] = encodeUtf8(windowsPath(programs().standInDownloader.parent_path()));
  variables_["QUIBEX_STANDIN_RECORD"] = encodeUtf8(windowsPath(file("downloader.record")));
  if (listBytes) {
    writeFile(file("list.source"), *listBytes);
    variables_["QUIBEX_STANDIN_LIST"] = encodeUtf8(windowsPath(file("list.source")));
  }
  if (hold.count() > 0) variables_["QUIBEX_STANDIN_HOLD_MS"] = std::to_string(hold.count());
}

void WineTest::expectBoxThenEnd(BoxProbe& probe, const std::string& title,
                                const std::u16string& text, int exitCode) {
  const Outcome shown = probe.waitBox();
  // The ASSERT returns only from this helper. Without a box, the message shows the exit code, or
  // -1 if the wait ended otherwise.
  ASSERT_TRUE(shown.box) << "no box; exit code " << shown.exitCode.value_or(-1);
  EXPECT_EQ(shown.box->boxesOfProcess, 1);
  EXPECT_EQ(encodeUtf8(shown.box->title), title);
  EXPECT_EQ(shown.box->text, text);
  EXPECT_EQ(shown.box->buttons, std::vector<std::u16string>{u"OK"});
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, exitCode);
}

// Runs the program through the session script directly, not through the probe. Output and errors
// go to console.out and console.err in the scratch folder, which each run overwrites, and are read
// back afterwards.
ConsoleRun WineTest::runConsoleProgram(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments,
                                       bool withDisplay) {
  ChildStart start;
  start.command = {QUIBEX_WINE_SESSION_SCRIPT, "run", session().string(), program.string()};
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  // The copy keeps QUIBEX_WINE_NO_DISPLAY out of variables_, so it does not reach a probe started
  // later.
  std::map<std::string, std::string> variables = variables_;
  if (!withDisplay) variables["QUIBEX_WINE_NO_DISPLAY"] = "1";
  start.environment = environmentWith(variables);
  start.folder = workFolder_;
  start.output = Stream::file(file("console.out"));
  start.errors = Stream::file(file("console.err"));
  ChildProcess child(start);
  ConsoleRun run;
  EXPECT_TRUE(child.waitForExit(kExitBound)) << program << " did not end";
  // -1 stands for "no exit status", for example when the program did not end within kExitBound.
  run.exitStatus = child.exitStatus().value_or(-1);
  run.output = readFile(file("console.out")).value_or("");
  run.errors = readFile(file("console.err")).value_or("");
  return run;
}

std::u16string WineTest::quotedQuibex() const {
  // The quotes keep a path with blanks as one argument on the command line.
  return u"\"" + windowsPath(programs().quibex) + u"\"";
}

BoxProbe& WineTest::startQuibex(const std::u16string& arguments) {
  return startCommandLine(quotedQuibex() + u" " + arguments);
}

BoxProbe& WineTest::probe() {
  // The probe is built on first use, with workFolder_ and variables_ as they are at that moment;
  // later changes to either do not reach it.
  if (!probe_) probe_.emplace(session(), workFolder_, folder_ / "probe.log", variables_);
  return *probe_;
}

BoxProbe& WineTest::startCommandLine(const std::u16string& commandLine) {
  EXPECT_TRUE(probe().start(commandLine));
  return *probe_;
}

// Polls every 100 ms until the record file exists, then parses it as key=value lines. After the
// bound, a failure is recorded and an empty map returned.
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
