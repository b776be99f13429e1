#!/usr/bin/env bash
# Runs quibex as an application would start it, in a scratch folder, with the real downloader:
# NAPLOX.exe (its test build, which fetches https://quibex.test:8443/kez.csv) gets the list over
# HTTPS from a local server that this script starts, with a throwaway authority that it makes.
# Only the demo trusts that authority, and its traffic stays on this machine: the demo runs in a
# network and mount namespace of its own (scripts/private_pair.sh), so it needs root.
# Builds first when needed.
#   scripts/demo.sh          the server offers version 2.0 of demo-app, installed is 1.0: the
#                            new-version box appears after the first tick (5 seconds)
#   scripts/demo.sh locked   the server is down: the downloader holds the list's name to say so,
#                            and quibex shows the cannot-reach box
#   scripts/demo.sh broken   the server sends a list that ends after the identifier: the error
#                            box (62)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build/linux

mode=${1:-new}
case "$mode" in
  new) list='other-app,5.1\r\ndemo-app,2.0\r\n' ;;
  locked) list='' ;;
  broken) list='other-app,5.1\r\ndemo-app' ;;
  *) echo "usage: $0 [new|locked|broken]" >&2; exit 2 ;;
esac

# What the demo needs of the machine, told before anything is installed or built.
scripts/private_pair.sh check "$0"

scripts/install_missing.sh linux-build private-https
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target quibex naplox_test https_test_server \
  in_private_network >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work"
printf "$list" >"$scratch/offered.csv"
tests/support/make_test_ca.sh "$scratch/ca"

case "$mode" in
  new) echo "quibex demo-app 1.0: the server offers 2.0" ;;
  locked) echo "quibex demo-app 1.0: the server is down" ;;
  broken) echo "quibex demo-app 1.0: the server sends a truncated list" ;;
esac
echo "(in $scratch/work; the first tick comes after 5 seconds)"
server=()
[[ $mode == locked ]] || server=(-- --file "$scratch/offered.csv" serve)
LC_ALL=C.UTF-8 scripts/private_pair.sh run "$scratch" "$build/tests/support/https_test_server" \
  "$build/src/platform/posix/quibex" "$build/tests/downloader/naplox_test" demo-app 1.0 \
  "${server[@]}"
