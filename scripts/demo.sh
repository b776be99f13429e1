#!/usr/bin/env bash
# Runs quibex as an application would start it, in a scratch directory, against the stand-in
# downloader. Builds first when needed.
#   scripts/demo.sh          the list offers version 2.0 of demo-app, installed is 1.0: the
#                            new-version box appears after the first tick (5 seconds)
#   scripts/demo.sh locked   the downloader still holds the list locked: the cannot-reach box
#   scripts/demo.sh broken   the list ends after the identifier: the other-failure box (62)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

scripts/install_missing.sh cmake g++ libgtest-dev
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target quibex stand_in_downloader >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work"
hold=0
case "${1:-new}" in
  new) printf 'other-app,5.1\r\ndemo-app,2.0\r\n' >"$scratch/offered.csv" ;;
  locked) printf 'demo-app,2.0\r\n' >"$scratch/offered.csv"; hold=15000 ;;
  broken) printf 'other-app,5.1\r\ndemo-app' >"$scratch/offered.csv" ;;
  *) echo "usage: $0 [new|locked|broken]" >&2; exit 2 ;;
esac

echo "quibex demo-app 1.0   (in $scratch/work; the first tick comes after 5 seconds)"
cd "$scratch/work"
PATH="$top/build/linux/tests/support/bin:$PATH" LC_ALL=C.UTF-8 \
  QUIBEX_STANDIN_LIST="$scratch/offered.csv" QUIBEX_STANDIN_HOLD_MS=$hold \
  "$top/build/linux/src/platform/posix/quibex" demo-app 1.0
