// The downloader's entry point on POSIX systems: the arguments in the locale's character set,
// silence unless it fails or is asked what it is, and the ending signals that leave the folder
// as the run's own end.
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "downloader/posix/owned_names.h"
#include "downloader/posix/posix_downloader_system.h"
#include "downloader/posix/posix_signature_check.h"
#include "downloader/program_texts.h"
#include "downloader/run_downloader.h"
#include "platform/posix/text_encoding.h"

namespace {

using quibex::downloader::DownloaderError;

// One line on standard error for each failure and for a turn gone without, nothing else.
class StandardErrorProgress : public quibex::downloader::DownloadProgress {
 public:
  void failed(const DownloaderError& failure) override {
    std::fprintf(stderr, "NAPLOX.exe: %s\n", failure.what());
  }
  void warned(const DownloaderError& missing) override { failed(missing); }
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  StandardErrorProgress progress;
  try {
    quibex::downloader::endRunOnSignals();
    quibex::LocaleEncoding encoding;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
      std::u16string argument = encoding.decode(argv[i]);
      // Bytes that are no text in the user's character set would name another file once
      // written back.
      if (encoding.encode(argument) != argv[i]) {
        return quibex::downloader::refuseCommandLine(
            "an argument is not text in the locale's character set", progress);
      }
      arguments.push_back(std::move(argument));
    }
    // --version and --help print their text on standard output, in UTF-8 as the failure lines.
    if (const std::optional<std::string> text = quibex::downloader::requestedText(
            arguments, quibex::downloader::builtInBuild(),
            quibex::downloader::PosixSignatureCheck())) {
      std::fwrite(text->data(), 1, text->size(), stdout);
      return 0;
    }
    quibex::downloader::PosixDownloaderSystem system;
    return quibex::downloader::runDownloader(system, arguments,
                                             quibex::downloader::builtInFetchSettings(), progress);
  } catch (const std::exception& unexpected) {
    const DownloaderError failure(quibex::downloader::DownloadFailure::Internal, 0,
                                  unexpected.what());
    progress.failed(failure);
    return quibex::downloader::exitStatus(failure.kind());
  }
}
