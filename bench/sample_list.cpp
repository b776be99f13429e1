// Writing the benchmarks' version lists.
#include "sample_list.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace quibex::bench {

namespace {

// Every field is derived from n alone, so a given size always gives the same file: n = 123 gives a
// = 3, b = 12, c = 123 and the record "App000123,3.12.123\r\n".
int formatRecord(char* out, std::size_t room, std::uint64_t n) {
  const auto a = static_cast<unsigned>(n % 10);
  const auto b = static_cast<unsigned>(n / 10 % 20);
  const auto c = static_cast<unsigned>(n % 997);
  // One record in sixteen (n = 15, 31, ...) is quoted, with a comma and blanks inside the quotes:
  // n = 15 gives "\"Suite 15, Pro\", \"5.1\"\r\n".
  if (n % 16 == 15) {
    return std::snprintf(out, room, "\"Suite %llu, Pro\", \"%u.%u\"\r\n",
                         static_cast<unsigned long long>(n), a, b);
  }
  // Taking n modulo a million keeps the identifier at six digits, so identifiers repeat after a
  // million records.
  return std::snprintf(out, room, "App%06llu,%u.%u.%u\r\n",
                       static_cast<unsigned long long>(n % 1000000), a, b, c);
}

}  // namespace

void writeSampleList(const std::string& path, std::uint64_t bytes, bool lookedUpFirst) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                             &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path);
  std::uint64_t written = 0;
  auto put = [&](const char* record, std::size_t length) {
    if (std::fwrite(record, 1, length, file.get()) != length) {
      throw std::runtime_error("cannot write " + path);
    }
    written += length;
  };
  // This record is written before the size check, so it is present even when it alone exceeds
  // `bytes`.
  if (lookedUpFirst) {
    const std::string first = std::string(kLookedUpIdentifier) + ",9.9.9\r\n";
    put(first.data(), first.size());
  }
  char record[64];
  for (std::uint64_t n = 0;; ++n) {
    const auto length = static_cast<std::size_t>(formatRecord(record, sizeof record, n));
    // The loop stops at the first record that would pass `bytes`, so only whole records are
    // written. With bytes = 30: n = 0 adds 17 bytes, and n = 1 would reach 34, so the file holds
    // 17.
    if (written + length > bytes) break;
    put(record, length);
  }
  // The flush makes buffered write errors raise here, before the file is closed.
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace quibex::bench
