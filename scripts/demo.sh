#!/usr/bin/env bash
# Runs quibex as an application would start it, in a scratch folder, with the real downloader:
# NAPLOX.exe (its test build, which fetches https://quibex.test:8443/kez.csv) gets the list over
# HTTPS from a local server that this script starts, with a throwaway authority that it makes.
# Only the demo trusts that authority, and its traffic stays on this machine: the demo runs in a
# network and mount namespace of its own (tests/support/private_network.h), so it needs root.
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

# Inside the private network: the server, then quibex, then the wait for the downloader's end.
if [[ ${1:-} == --in-private-network ]]; then
  mode=$2 scratch=$3
  if [[ $mode != locked ]]; then
    "$build/tests/support/https_test_server" --cert "$scratch/ca/good.crt" \
      --key "$scratch/ca/good.key" --file "$scratch/offered.csv" --ready "$scratch/ready" \
      serve >"$scratch/server.log" 2>&1 &
    server=$!
    trap 'kill $server 2>/dev/null || true' EXIT
    for _ in $(seq 300); do [[ -e $scratch/ready ]] && break; sleep 0.1; done
    [[ -e $scratch/ready ]] || { cat "$scratch/server.log" >&2; exit 1; }
  fi
  cd "$scratch/work"
  PATH="$build/tests/downloader/naplox_test:/usr/bin:/bin" LC_ALL=C.UTF-8 \
    "$build/src/platform/posix/quibex" demo-app 1.0
  # After a failure the downloader keeps the list's name held a little longer, then removes it.
  for _ in $(seq 300); do
    [[ -e kez.csv ]] && ! flock --nonblock --shared kez.csv true 2>/dev/null || break
    sleep 0.1
  done
  left=$(ls -A)
  echo "(left in the folder: ${left:-nothing})"
  exit 0
fi

mode=${1:-new}
case "$mode" in
  new) list='other-app,5.1\r\ndemo-app,2.0\r\n' ;;
  locked) list='' ;;
  broken) list='other-app,5.1\r\ndemo-app' ;;
  *) echo "usage: $0 [new|locked|broken]" >&2; exit 2 ;;
esac

# What the demo needs of the machine, told before anything is installed or built.
if ((EUID != 0)); then
  echo "$0: run as root: the demo installs its packages and runs in a network and mount namespace of its own" >&2
  exit 1
fi
if ! unshare --net --mount true 2>/dev/null; then
  echo "$0: this kernel refuses new network and mount namespaces (unshare --net --mount), which the demo runs in" >&2
  exit 1
fi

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
"$build/tests/support/in_private_network" "$scratch/ca/ca.crt" \
  "$0" --in-private-network "$mode" "$scratch"
