// How fast the check reads a large version list, beside the fastest plain reading of
// the same file, and how much of the file it reads when the application's record comes first.
//
// Both lists are written afresh into a scratch folder under $TMPDIR (or /tmp) and removed at the
// end; having just been written, they are read from the page cache, so the figures measure the
// reader and not the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "sample_list.h"
#include "text_util/ascii_text.h"
#include "version_list/report_listed_version.h"

namespace quibex::bench {

namespace {

constexpr std::uint64_t kLargeListBytes = 100ull * 1024 * 1024;
constexpr std::size_t kBaselineBlockBytes = 1024 * 1024;

std::string gAbsentList;
std::string gFirstList;
std::uint64_t gAbsentListBytes = 0;

char** programArguments() {
  static char name[] = "list_reader_benchmark";
  static char* arguments[] = {name, nullptr};
  return arguments;
}

// An input file that counts what is asked of it and what it hands back.
struct ReadCounts {
  std::uint64_t bytes = 0;
  std::uint64_t calls = 0;
  std::size_t largestRequest = 0;
};

class CountingInputFile : public InputFile {
 public:
  CountingInputFile(std::unique_ptr<InputFile> file, ReadCounts& counts)
      : file_(std::move(file)), counts_(counts) {}

  std::size_t read(std::span<char> buffer) override {
    const std::size_t got = file_->read(buffer);
    counts_.bytes += got;
    ++counts_.calls;
    counts_.largestRequest = std::max(counts_.largestRequest, buffer.size());
    return got;
  }
  void close() override { file_->close(); }

 private:
  std::unique_ptr<InputFile> file_;
  ReadCounts& counts_;
};

// The real POSIX platform, but the list opened is the one the benchmark names, every read of it
// is counted, the list is kept for the next round and a box is only remembered.
class BenchPlatform : public PosixPlatform {
 public:
  BenchPlatform() : PosixPlatform(1, programArguments()) {}

  std::u16string listPath;
  ReadCounts counts;
  std::u16string lastBoxText;

  std::unique_ptr<InputFile> openForReading(const std::u16string& /*name*/) override {
    return std::make_unique<CountingInputFile>(PosixPlatform::openForReading(listPath), counts);
  }
  void deleteFile(const std::u16string& /*name*/) override {}
  void showMessageBox(const std::u16string& text, const std::u16string& /*title*/,
                      BoxStyle /*style*/) override {
    lastBoxText = text;
  }
};

const std::u16string kAppId = ascii(kLookedUpIdentifier);
const std::u16string kAppVer = u"1.0";

// The floor: the whole file read in large blocks, its line ends counted with memchr.
void BM_PlainReadCountingLineEnds(benchmark::State& state) {
  std::vector<char> block(kBaselineBlockBytes);
  for (auto _ : state) {
    const int descriptor = ::open(gAbsentList.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      state.SkipWithError("cannot open the list");
      return;
    }
    std::uint64_t lineEnds = 0;
    ssize_t got = 0;
    while ((got = ::read(descriptor, block.data(), block.size())) > 0) {
      const char* next = block.data();
      const char* end = next + got;
      while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
        ++lineEnds;
        next = static_cast<const char*>(found) + 1;
      }
    }
    ::close(descriptor);
    benchmark::DoNotOptimize(lineEnds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gAbsentListBytes));
}

// The check through the whole large list, the application not in it.
void BM_CheckIdentifierAbsent(benchmark::State& state) {
  BenchPlatform platform;
  platform.listPath = ascii(gAbsentList);
  for (auto _ : state) ReportListedVersion(platform, kAppId, kAppVer);
  if (!platform.lastBoxText.empty()) state.SkipWithError("the check showed a box");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gAbsentListBytes));
}

// The same large list with the application's record first: the check should stop within the
// first buffer the reader fills.
void BM_CheckIdentifierFirst(benchmark::State& state) {
  BenchPlatform platform;
  platform.listPath = ascii(gFirstList);
  for (auto _ : state) {
    platform.counts = {};
    platform.lastBoxText.clear();
    ReportListedVersion(platform, kAppId, kAppVer);
  }
  if (platform.lastBoxText.find(u"(9.9.9)") == std::u16string::npos) {
    state.SkipWithError("the application's record was not reported");
  }
  state.counters["bytes_read"] = static_cast<double>(platform.counts.bytes);
  state.counters["read_calls"] = static_cast<double>(platform.counts.calls);
  state.counters["buffer_bytes"] = static_cast<double>(platform.counts.largestRequest);
}

BENCHMARK(BM_PlainReadCountingLineEnds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckIdentifierAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckIdentifierFirst)->Unit(benchmark::kMicrosecond);

std::filesystem::path makeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quibex-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

}  // namespace

}  // namespace quibex::bench

int main(int argc, char** argv) {
  using namespace quibex::bench;
  // The list is read in the user's character set, as quibex's entry point takes it.
  std::setlocale(LC_CTYPE, "");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::filesystem::path folder;
  try {
    folder = makeScratchFolder();
    gAbsentList = (folder / "absent.csv").string();
    gFirstList = (folder / "first.csv").string();
    writeSampleList(gAbsentList, kLargeListBytes, false);
    writeSampleList(gFirstList, kLargeListBytes, true);
    gAbsentListBytes = std::filesystem::file_size(gAbsentList);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "list_reader_benchmark: %s\n", failure.what());
    if (!folder.empty()) std::filesystem::remove_all(folder);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
}
