// A stand-in for the publisher's downloader, for the tests and the demo; not part of the product.
//
// It is started as "NAPLOX.exe kez.csv" and behaves as its environment says:
//   QUIBEX_STANDIN_RECORD   file to which it writes how it was started, at once: a line
//                           "cwd=<working directory>", then a line "arg=<argument>" for each
//                           argument
//   QUIBEX_STANDIN_LIST     file whose bytes it saves as the list, under the name it was given;
//                           unset: it writes no list
//   QUIBEX_STANDIN_HOLD_MS  milliseconds to hold the list under an exclusive flock lock once it
//                           is written (default 0: not locked)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/test_file.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::chrono::milliseconds milliseconds(const char* name) {
  const std::string value = environment(name);
  return std::chrono::milliseconds(value.empty() ? 0 : std::stol(value));
}

void record(int argc, char** argv) {
  const std::string path = environment("QUIBEX_STANDIN_RECORD");
  if (path.empty()) return;
  std::ofstream out(path + ".part", std::ios::binary);
  out << "cwd=" << std::filesystem::current_path().string() << "\n";
  for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
  out.close();
  std::filesystem::rename(path + ".part", path);
}

void writeAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) std::exit(3);
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace

int main(int argc, char** argv) {
  record(argc, argv);
  const std::string source = environment("QUIBEX_STANDIN_LIST");
  if (source.empty() || argc < 2) return 0;
  const std::string list = quibex::readFile(source).value_or("");

  // The list is written under a temporary name and renamed, so it never appears partial; when it
  // is to be held, it is locked before the rename and the lock goes with it.
  const std::string name = argv[1];
  const std::string part = name + ".part";
  const int descriptor = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (descriptor < 0) return 2;
  const std::chrono::milliseconds hold = milliseconds("QUIBEX_STANDIN_HOLD_MS");
  if (hold.count() > 0 && flock(descriptor, LOCK_EX) != 0) return 2;
  writeAll(descriptor, list);
  std::filesystem::rename(part, name);
  std::this_thread::sleep_for(hold);
  close(descriptor);
  return 0;
}
