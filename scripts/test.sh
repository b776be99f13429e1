#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the build and the tests need when it is
# missing (as root, with apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ libgtest-dev locales)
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
