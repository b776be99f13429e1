// Starting quibex-list and reading its report.
#include "checker_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace quibex::checker {

namespace {

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Folder::Folder()
    : path_(std::filesystem::temp_directory_path() /
            ("quibex-list-test-" + std::to_string(getpid()))) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

Folder::~Folder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Folder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string Folder::read(const std::string& name) const { return readWhole(path_ / name); }

CheckerRun runChecker(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment) {
  std::vector<std::string> words = {QUIBEX_LIST_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> variables = {{"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
  for (const auto& [name, value] : environment) variables[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::filesystem::path out = folder / ".checker.out";
  const std::filesystem::path err = folder / ".checker.err";
  const pid_t child = fork();
  if (child == 0) {
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || error < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  CheckerRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = readWhole(out);
  run.errors = readWhole(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// The verdict's lines all start with "quibex <App_ID> <App_Ver>: "; the text of a box follows
// its line, each of its lines indented by two blanks.
Verdict verdictOf(const std::string& output) {
  Verdict verdict;
  std::istringstream lines(output);
  Verdict::Box* box = nullptr;
  bool firstTextLine = false;
  for (std::string line; std::getline(lines, line);) {
    if (box && line.starts_with("  ")) {
      if (!firstTextLine) box->text += "\r\n";
      box->text += line.substr(2);
      firstTextLine = false;
      continue;
    }
    box = nullptr;
    if (!line.starts_with("quibex ")) continue;
    const std::size_t said = line.find(": ");
    if (said == std::string::npos) continue;
    const std::string what = line.substr(said + 2);
    if (what.starts_with("box \"")) {
      const std::size_t titleEnd = what.find("\", ");
      verdict.boxes.push_back(
          {what.substr(5, titleEnd - 5), what.substr(titleEnd + 3) == "critical icon:", ""});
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
