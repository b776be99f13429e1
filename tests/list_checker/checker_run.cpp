// Starting quibex-list and reading its report.
#include "checker_run.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/child_process.h"
#include "support/test_file.h"

namespace quibex::checker {

namespace {

using namespace std::chrono_literals;

// Far beyond the moments that a check takes, even of a list of megabytes under the sanitizers.
constexpr std::chrono::milliseconds kBound = 60s;

}  // namespace

// The folder is named by the process id alone, so every Folder made in one process has this path.
// Whatever is already there is removed first, so each test starts empty.
Folder::Folder()
    : path_(std::filesystem::temp_directory_path() /
            ("quibex-list-test-" + std::to_string(getpid()))) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

Folder::~Folder() {
  // The error_code overload keeps remove_all from throwing inside a destructor; a folder that
  // cannot be removed is just left.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Folder::write(const std::string& name, const std::string& bytes) const {
  // Binary mode keeps CR LF and every other byte as given. The temporary stream is flushed and
  // closed at the end of the statement, before any run reads the file.
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

// When readFile gives no value, the result is an empty string, the same as for an empty file.
std::string Folder::read(const std::string& name) const { return readFile(path_ / name).value_or(""); }

namespace {

// command holds any words that run before the binary, such as a wrapper; the checker's path and
// the arguments follow. The child's environment starts with only a UTF-8 C locale and a fixed
// PATH, and the entries passed in replace or add to these.
CheckerRun runCommand(std::vector<std::string> command, const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment) {
  ChildStart start;
  start.command = std::move(command);
  start.command.push_back(QUIBEX_LIST_BINARY);
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  start.environment = {{"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
  for (const auto& [name, value] : environment) start.environment[name] = value;
  start.folder = folder;
  // Output goes to dot-named files in the run's own folder rather than to pipes. They are read
  // once the child is gone and then removed, so that the folder holds only what the test put
  // there.
  const std::filesystem::path out = folder / ".checker.out";
  const std::filesystem::path err = folder / ".checker.err";
  start.output = Stream::file(out);
  start.errors = Stream::file(err);

  CheckerRun run;
  {
    ChildProcess checker(start);
    if (checker.waitForExit(kBound)) run.exitStatus = *checker.exitStatus();
  }
  run.output = readFile(out).value_or("");
  run.errors = readFile(err).value_or("");
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

}  // namespace

CheckerRun runChecker(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment) {
  return runCommand({}, folder, arguments, environment);
}

CheckerRun runCheckerAsNobody(const std::filesystem::path& folder,
                              const std::vector<std::string>& arguments) {
  // setpriv sets the real and effective user and group ids and clears the supplementary groups
  // before it runs the checker; no extra environment is passed.
  return runCommand(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}, folder,
      arguments, {});
}

// The verdict's lines all start with "quibex <App_ID> <App_Ver>: "; the text of a box follows
// its line, each of its lines indented by two blanks.
Verdict verdictOf(const std::string& output) {
  // box points at the last box pushed while its indented text lines are read; any line not
  // indented by two blanks ends that box. The first text line is appended as it is and each later
  // one after CR LF, so "  a" then "  b" give a\r\nb.
  Verdict verdict;
  std::istringstream lines(output);
  expected::ShownBox* box = nullptr;
  bool firstTextLine = false;
  for (std::string line; std::getline(lines, line);) {
    if (box && line.starts_with("  ")) {
      if (!firstTextLine) box->text += u"\r\n";
      box->text += decodeUtf8(line.substr(2));
      firstTextLine = false;
      continue;
    }
    box = nullptr;
    if (!line.starts_with("quibex ")) continue;
    const std::size_t said = line.find(": ");
    if (said == std::string::npos) continue;
    const std::string what = line.substr(said + 2);
    // A box line reads box "title", then its icon. The title runs from offset 5 to the next
    // quote-comma-blank. The icon is critical only when the rest is exactly "critical icon:"; any
    // other rest counts as the information icon.
    if (what.starts_with("box \"")) {
      const std::size_t titleEnd = what.find("\", ");
      const bool critical = what.substr(titleEnd + 3) == "critical icon:";
      verdict.boxes.push_back({u"", decodeUtf8(what.substr(5, titleEnd - 5)),
                               critical ? BoxStyle::Critical : BoxStyle::Information});
      // box is cleared at the next line that is not box text, before any later push_back can move
      // the vector's elements.
      box = &verdict.boxes.back();
      firstTextLine = true;
    } else if (what == "the list is deleted" || what == "the list is left in place") {
      verdict.deleted = what == "the list is deleted";
      verdict.told = true;
    }
  }
  return verdict;
}

}  // namespace quibex::checker
