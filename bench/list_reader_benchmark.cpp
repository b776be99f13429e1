// How fast the version list reader gets through a large list, beside the fastest plain reading of
// the same file, and how much of the file it reads when the application's record comes first.
//
// Both lists are written afresh into a scratch folder under $TMPDIR (or /tmp) and removed at the
// end; having just been written, they are read from the page cache, so the figures measure the
// reader and not the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "sample_list.h"
#include "version_list/list_reader.h"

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

PosixPlatform& posixPlatform() {
  static PosixPlatform platform(1, programArguments());
  return platform;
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

// The real POSIX platform, with every opened file counted.
class CountingPlatform : public PosixPlatform {
 public:
  CountingPlatform() : PosixPlatform(1, programArguments()) {}

  ReadCounts counts;

  std::unique_ptr<InputFile> openForReading(const std::u16string& name) override {
    return std::make_unique<CountingInputFile>(PosixPlatform::openForReading(name), counts);
  }
};

std::u16string widened(const std::string& path) { return std::u16string(path.begin(), path.end()); }

// The lookup that the listed-version report makes: pairs up to the first record of the
// application, or to the end of the list.
std::u16string lookUp(Platform& platform, const std::string& path) {
  static const std::u16string appId = widened(kLookedUpIdentifier);
  ListReader list(platform);
  list.open(widened(path));
  std::u16string identifier;
  std::u16string version;
  std::u16string listed;
  while (!list.atEnd()) {
    list.readPair(identifier, version);
    if (identifier == appId) {
      listed = version;
      break;
    }
  }
  list.close();
  return listed;
}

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

// The reader through the whole large list, the application not in it.
void BM_ListReaderIdentifierAbsent(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string listed = lookUp(posixPlatform(), gAbsentList);
    benchmark::DoNotOptimize(listed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gAbsentListBytes));
}

// The same large list with the application's record first: the reader should stop within the
// first buffer it fills.
void BM_ListReaderIdentifierFirst(benchmark::State& state) {
  CountingPlatform platform;
  std::u16string listed;
  for (auto _ : state) {
    platform.counts = {};
    listed = lookUp(platform, gFirstList);
    benchmark::DoNotOptimize(listed);
  }
  if (listed != u"9.9.9") state.SkipWithError("the application's record was not found");
  state.counters["bytes_read"] = static_cast<double>(platform.counts.bytes);
  state.counters["read_calls"] = static_cast<double>(platform.counts.calls);
  state.counters["buffer_bytes"] = static_cast<double>(platform.counts.largestRequest);
}

BENCHMARK(BM_PlainReadCountingLineEnds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListReaderIdentifierAbsent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListReaderIdentifierFirst)->Unit(benchmark::kMicrosecond);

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
