// Writing a file whole through the downloader's saving protocol.
#include "list_checker/checker_system.h"

#include <memory>

namespace quibex::checker {

void replaceFile(CheckerSystem& system, const std::u16string& name, const std::string& bytes) {
  const std::unique_ptr<downloader::TemporaryList> file =
      system.downloader().createTemporaryList(name);
  file->write(bytes);
  file->commit();
}

}  // namespace quibex::checker
