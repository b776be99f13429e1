#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the build and the tests need when it is
# missing (as root, with apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ libgtest-dev libbenchmark-dev locales)
packages+=(clang libclang-rt-14-dev)  # the sanitizer build and the fuzz targets
# The downloader on libcurl, and its tests' HTTPS server, authority, proxy and private networks.
packages+=(libcurl4-openssl-dev libcpp-httplib-dev libssl-dev pkg-config openssl ca-certificates)
packages+=(tinyproxy iproute2)
# The Windows builds, and Wine with a display and a Japanese font for their end-to-end tests.
packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xvfb fonts-ipafont-gothic)
packages+=(debootstrap)  # the runner of the 32-bit Windows programs
# The release package's tests: signing with a throwaway certificate, and unpacking.
packages+=(osslsigncode openssl unzip)
scripts/install_missing.sh "${packages[@]}"

# The runner of the 32-bit Windows programs, a Debian system of its own with Wine and qemu-user
# (tests/e2e_wine/win32_runner.sh), is made once and reused; it is made in the background while
# the builds run. QUIBEX_WIN32_RUNNER names another folder for it, to share it between clones.
runner=${QUIBEX_WIN32_RUNNER:-$PWD/build/win32-runner}
setsid tests/e2e_wine/win32_runner.sh make "$runner" &
runner_maker=$!

# Whatever way the run ends, the runner's making and the Wine sessions end with it; the mounts
# they made go with their processes.
end_wine() {
  kill -- "-$runner_maker" 2>/dev/null || true
  local session
  for session in build/linux/tests/e2e_wine/*/*session; do
    [[ -f "$session/loader" ]] && tests/e2e_wine/wine_session.sh stop "$session"
  done
  return 0
}
trap end_wine EXIT
trap 'exit 130' INT TERM

# Under a Japanese locale Wine's ANSI code page is 932, as on the users' machines; without the
# locale Wine keeps 1252 and garbles non-ASCII arguments.
if ! locale -a | grep -qix 'ja_JP.utf-\?8'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

jobs=$(nproc)

# The 32-bit release quibex.exe and the 64-bit build, both of which the Wine tests run; the Linux
# build's CTest runs the tests of all three.
for preset in win32-i686 win64-x86_64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done

# The runner's folder is given on the command line, so that QUIBEX_WIN32_RUNNER can move it.
cmake --preset linux -DQUIBEX_WIN32_RUNNER="$runner"
cmake --build --preset linux -j "$jobs"
wait "$runner_maker"
ctest --preset linux -j "$((jobs * 4))"

# The unit and end-to-end tests again in a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a bounded number of inputs (the fuzz
# targets' own cache variable QUIBEX_FUZZ_RUNS sets how many).
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$((jobs * 4))"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
