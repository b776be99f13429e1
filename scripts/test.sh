#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the build and the tests need when it is
# missing (as root, with apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ libgtest-dev libbenchmark-dev locales)
packages+=(clang libclang-rt-14-dev)  # the sanitizer build and the fuzz targets
# The Windows builds, and Wine with a display and a Japanese font for their end-to-end tests.
packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xvfb fonts-ipafont-gothic)
# The release package's tests: signing with a throwaway certificate, and unpacking.
packages+=(osslsigncode openssl unzip)
scripts/install_missing.sh "${packages[@]}"

# Under a Japanese locale Wine's ANSI code page is 932, as on the users' machines; without the
# locale Wine keeps 1252 and garbles non-ASCII arguments.
if ! locale -a | grep -qix 'ja_JP.utf-\?8'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

jobs=$(nproc)

# The 32-bit release quibex.exe, and the 64-bit build that the Wine tests run; the Linux build's
# CTest runs the tests of all three.
for preset in win32-i686 win64-x86_64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done

cmake --preset linux
cmake --build --preset linux -j "$jobs"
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
