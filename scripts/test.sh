#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the build and the tests need when it is
# missing (as root, with apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ libgtest-dev libbenchmark-dev locales)
packages+=(clang libclang-rt-14-dev)  # the sanitizer build and the fuzz targets
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/linux -j "$jobs"
ctest --test-dir build/linux --output-on-failure -j "$((jobs * 4))"

# The unit and end-to-end tests again in a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a bounded number of inputs (the fuzz
# targets' own cache variable QUIBEX_FUZZ_RUNS sets how many).
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$((jobs * 4))"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
