// Runs the real quibex-list in a folder and reads back what it printed and its exit status.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "expected_texts.h"

namespace quibex::checker {

// A scratch folder of the test's own, emptied when it is made and removed with it.
class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct CheckerRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  int exitStatus = -1;
};

// Runs quibex-list with these arguments in folder, under the locale C.UTF-8 unless environment
// names another, and waits for it to end; a run still going after a minute is ended, with the
// exit status -1.
CheckerRun runChecker(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});

// The same as the user nobody and the group nogroup, without any other group, as a publisher who
// is not root runs it; only root can start it so.
CheckerRun runCheckerAsNobody(const std::filesystem::path& folder,
                              const std::vector<std::string>& arguments);

// The boxes and the fate of the list that the checker's verdict for one application tells.
struct Verdict {
  std::vector<expected::ShownBox> boxes;
  bool deleted = false;
  bool told = false;  // the verdict's last line was there
};
Verdict verdictOf(const std::string& output);

}  // namespace quibex::checker
