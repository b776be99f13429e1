#!/usr/bin/env bash
# Runs quibex with a downloader as an application starts them, against a local HTTPS server with
# a throwaway authority, for scripts/demo.sh and scripts/try.sh. Only this run trusts the
# authority, and its traffic stays on this machine: it runs in a network and mount namespace of
# its own (tests/support/private_network.h, through the in_private_network program that is built
# beside SERVER), so it needs root.
#   private_pair.sh check
#       fails with one line that says what is missing when this machine cannot run the pair
#   private_pair.sh run [--host NAME] SCRATCH SERVER QUIBEX NAPLOX_FOLDER APP VERSION [-- ARG...]
#       SCRATCH holds ca/, as tests/support/make_test_ca.sh makes it (its good.crt also for
#       NAME, the host of the downloader's address, which the namespace maps to loopback). The
#       server program SERVER (tests/support/https_test_server) runs with good.crt and the ARGs
#       (its options and mode); with no ARG, no server runs, as when the site is down. Then
#       `QUIBEX APP VERSION` runs in SCRATCH/work, NAPLOX_FOLDER first on PATH, in the locale
#       that the caller's LC_ALL (and LOCPATH) name, and this waits for the downloader's end and
#       tells what was left in the folder.
set -euo pipefail

check() {
  if ((EUID != 0)); then
    echo "$1: run as root: it runs in a network and mount namespace of its own" >&2
    return 1
  fi
  if ! unshare --net --mount true 2>/dev/null; then
    echo "$1: this kernel refuses new network and mount namespaces (unshare --net --mount)" >&2
    return 1
  fi
}

# In the private network: the server, then quibex, then the wait for the downloader's end.
inside() {
  local scratch=$1 server=$2 quibex=$3 naplox=$4 app=$5 version=$6
  shift 6
  if (($# > 0)); then
    "$server" --cert "$scratch/ca/good.crt" --key "$scratch/ca/good.key" \
      --ready "$scratch/ready" "$@" >"$scratch/server.log" 2>&1 &
    local pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    for _ in $(seq 300); do [[ -e $scratch/ready ]] && break; sleep 0.1; done
    [[ -e $scratch/ready ]] || { cat "$scratch/server.log" >&2; exit 1; }
  fi
  cd "$scratch/work"
  PATH="$naplox:/usr/bin:/bin" "$quibex" "$app" "$version"
  # After a failure the downloader keeps the list's name held a little longer, then removes it.
  for _ in $(seq 300); do
    [[ -e kez.csv ]] && ! flock --nonblock --shared kez.csv true 2>/dev/null || break
    sleep 0.1
  done
  local left
  left=$(ls -A)
  echo "(left in the folder: ${left:-nothing})"
}

case "${1:-}" in
  check) check "${2:-$0}" ;;
  run)
    shift
    hosts=()
    while [[ ${1:-} == --host ]]; do hosts+=(--host "$2"); shift 2; done
    (($# >= 6)) || { echo "usage: $0 run [--host NAME] SCRATCH SERVER QUIBEX NAPLOX_FOLDER APP VERSION [-- ARG...]" >&2; exit 2; }
    scratch=$1
    fixed=("${@:1:6}")
    shift 6
    [[ ${1:-} == -- ]] && shift
    exec "$(dirname "${fixed[1]}")/in_private_network" "${hosts[@]}" "$scratch/ca/ca.crt" \
      "$0" --inside "${fixed[@]}" "$@"
    ;;
  --inside) shift; inside "$@" ;;
  *) echo "usage: $0 check | run ..." >&2; exit 2 ;;
esac
