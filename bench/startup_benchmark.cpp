// Start-up time: from the moment a program is started to the moment the downloader it starts is
// running, for the program itself and for a minimal program that only starts the same
// downloader. The downloader is the start probe, found first on PATH, which writes the time it
// was started to the pipe that both programs inherit as standard output. Each run is timed
// alone; the figures are the aggregates over the repetitions, the median the one to read.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef QUIBEX_PROGRAM
#error "QUIBEX_PROGRAM, QUIBEX_MINIMAL_STARTER and QUIBEX_PROBE_FOLDER are set by the build"
#endif

extern char** environ;

namespace {

long long monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The environment of this process with the probe's folder put first on PATH.
std::vector<char*>& probeEnvironment() {
  static std::vector<std::string> strings;
  static std::vector<char*> pointers;
  if (pointers.empty()) {
    const char* path = std::getenv("PATH");
    strings.push_back(std::string("PATH=") + QUIBEX_PROBE_FOLDER + ":" + (path ? path : ""));
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("PATH=", 0) != 0) strings.emplace_back(*entry);
    }
    for (std::string& entry : strings) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
  return pointers;
}

// Starts the program, waits for the probe's line and returns the time in between in seconds;
// negative when no line came. The program is ended afterwards, so that the next run starts from
// the same state.
double timeOneStart(std::vector<std::string> command) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  const long long started = monotonicNanoseconds();
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(),
                                probeEnvironment().data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string line;
  char c = 0;
  while (error == 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(pipeEnds[0]);
  if (error != 0) return -1;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  long long probeStarted = 0;
  if (std::sscanf(line.c_str(), "started %lld", &probeStarted) != 1) return -1;
  return static_cast<double>(probeStarted - started) / 1e9;
}

void timeStarts(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state) {
    const double seconds = timeOneStart(command);
    if (seconds < 0) {
      state.SkipWithError("the downloader was not started");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_StartUpQuibex(benchmark::State& state) {
  timeStarts(state, {QUIBEX_PROGRAM, "QuibexBench", "1.0"});
}

void BM_StartUpMinimalStarter(benchmark::State& state) {
  timeStarts(state, {QUIBEX_MINIMAL_STARTER});
}

BENCHMARK(BM_StartUpQuibex)
    ->UseManualTime()->Iterations(1)->Repetitions(101)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUpMinimalStarter)
    ->UseManualTime()->Iterations(1)->Repetitions(101)->Unit(benchmark::kMicrosecond);

}  // namespace

// The programs run in a scratch folder of their own, so that no list lies where they look.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quibex-start-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
    std::perror("startup_benchmark: scratch folder");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
}
