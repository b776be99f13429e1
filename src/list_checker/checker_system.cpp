// Writing a file whole through the downloader's saving protocol.
#include "list_checker/checker_system.h"

#include <memory>

#include "list_checker/list_check.h"

namespace quibex::checker {

void replaceFile(CheckerSystem& system, const std::u16string& name, const std::string& bytes) {
  const std::unique_ptr<downloader::TemporaryList> file =
      system.downloader().createReplacement(name);
  file->write(bytes);
  file->commit();
}

// The same words on every system: the system says which, the checker says what to do.
std::u16string keptBecause(const std::u16string& subject,
                           const downloader::ReplacementRefused& refused) {
  switch (refused.reason()) {
    case downloader::KeptFile::SymbolicLink:
      return subject + u" is a symbolic link, which quibex-list neither replaces nor writes "
                       u"through: name the file it links to";
    case downloader::KeptFile::ReadOnly:
      return subject + u" is read-only, and quibex-list replaces no read-only file: make it "
                       u"writable first";
    case downloader::KeptFile::OwnerNotKept:
      return subject + u" belongs to an owner or group that this user cannot give the file that "
                       u"replaces it: run quibex-list as its owner";
  }
  return subject + u" is left as it is: " + failureText(refused);
}

}  // namespace quibex::checker
