#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the build and the tests need when it is
# missing (as root, with apt-get). Ends with a summary: each stage with its time, and each test
# run with its counts.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

# The summary: one line per stage, printed however the run ends.
summary=()
started_at=$SECONDS
print_summary() {
  ((${#summary[@]})) || return 0
  echo
  echo "scripts/test.sh: $(minutes $((SECONDS - started_at))) in all"
  printf '  %s\n' "${summary[@]}"
}
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# Runs one stage and adds its line to the summary, also when it fails (and the run with it).
stage() {
  local name=$1
  shift
  local started=$SECONDS status=0
  "$@" || status=$?
  local line
  line=$(printf '%-34s %s' "$name" "$(minutes $((SECONDS - started)))")
  ((status == 0)) || line+="  FAILED (exit status $status)"
  summary+=("$line${stage_counts:-}")
  stage_counts=""
  return "$status"
}

# One CTest run, its counts kept for the summary from CTest's own last lines.
tests() {
  local log="build/$1-ctest.log" status=0
  shift
  ctest "$@" 2>&1 | tee "$log" || status=$?
  local total failed skipped
  total=$(sed -n 's/.*tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  failed=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  [[ -n $total ]] && stage_counts=": $total tests, $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
  return "$status"
}

stage "install missing packages" scripts/install_missing.sh linux-build private-https \
  benchmarks sanitizers locales proxy windows debian-systems release-package

# Two Debian systems of the tests' own are made once and reused, in the background while the
# builds run: the runner of the 32-bit Windows programs (tests/e2e_wine/win32_runner.sh) and the
# fresh machine on which the README's first command is tried (tests/fresh_machine/
# fresh_system.sh). QUIBEX_WIN32_RUNNER and QUIBEX_FRESH_SYSTEM name other folders for them, to
# share them between clones. Each maker's output goes to its log; its last line, the time it
# took, goes into the summary.
runner=${QUIBEX_WIN32_RUNNER:-$PWD/build/win32-runner}
fresh_system=${QUIBEX_FRESH_SYSTEM:-$PWD/build/fresh-system}
setsid tests/e2e_wine/win32_runner.sh make "$runner" >build/win32-runner.log 2>&1 &
runner_maker=$!
setsid tests/fresh_machine/fresh_system.sh make "$fresh_system" >build/fresh-system.log 2>&1 &
fresh_system_maker=$!

# Whatever way the run ends, the makers and the Wine sessions end with it; the mounts they made
# go with their processes.
end_run() {
  kill -- "-$runner_maker" "-$fresh_system_maker" 2>/dev/null || true
  local session
  for session in build/linux/tests/e2e_wine/*/*session; do
    [[ -f "$session/loader" ]] && tests/e2e_wine/wine_session.sh stop "$session"
  done
  print_summary
}
trap end_run EXIT
trap 'exit 130' INT TERM

# Waits for a maker started above and tells what it said last.
made() {
  local maker=$1 log=$2 status=0
  wait "$maker" || status=$?
  stage_counts=": $(tail -n 1 "$log")"
  ((status == 0)) || cat "$log" >&2
  return "$status"
}

# Under a Japanese locale Wine's ANSI code page is 932, as on the users' machines; without the
# locale Wine keeps 1252 and garbles non-ASCII arguments.
if ! locale -a | grep -qix 'ja_JP.utf-\?8'; then
  stage "make the ja_JP.UTF-8 locale" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

jobs=$(nproc)

# The 32-bit release quibex.exe and the 64-bit build, both of which the Wine tests run; the Linux
# build's CTest runs the tests of all three.
for preset in win32-i686 win64-x86_64; do
  stage "build $preset" eval "cmake --preset $preset && cmake --build --preset $preset -j $jobs"
done

# The Debian systems' folders are given on the command line, so that the variables can move them.
stage "build linux" eval 'cmake --preset linux -DQUIBEX_WIN32_RUNNER="$runner" \
  -DQUIBEX_FRESH_SYSTEM="$fresh_system" && cmake --build --preset linux -j "$jobs"'
stage "win32 runner (in the background)" made "$runner_maker" build/win32-runner.log
stage "fresh system (in the background)" made "$fresh_system_maker" build/fresh-system.log
stage "tests: linux" tests linux --preset linux -j "$((jobs * 4))"

# The unit and end-to-end tests again in a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a bounded number of inputs (the fuzz
# targets' own cache variable QUIBEX_FUZZ_RUNS sets how many).
stage "build asan" eval "cmake --preset asan && cmake --build --preset asan -j $jobs"
stage "tests: asan" tests asan --preset asan -j "$((jobs * 4))"
stage "build fuzz" eval "cmake --preset fuzz && cmake --build --preset fuzz -j $jobs"
stage "tests: fuzz" tests fuzz --preset fuzz
