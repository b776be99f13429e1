#!/usr/bin/env bash
# The download figure's measurements, run by bench/run.sh inside a private network
# (tests/support/private_network.sh) where the test authority is the system's store:
#   download_run.sh BUILD WORK ROUNDS
# WORK holds ca/ (make_test_ca.sh), large.csv (1 MiB) and small.csv (1 KiB). The downloader's test
# build and the curl command line fetch the same https://quibex.test:8443/kez.csv, in turns,
# ROUNDS times each, the one that goes first changing every round. Prints one line:
#   <median downloader µs> <median curl µs> <downloader peak KiB, 1 MiB> <the same, 1 KiB>
set -euo pipefail
build=$1 work=$2 rounds=$3
downloader=$build/tests/downloader/naplox_test/NAPLOX.exe
address=https://quibex.test:8443/kez.csv

server=""
serve() {  # list file
  [[ -z $server ]] || { kill "$server"; wait "$server" 2>/dev/null || true; }
  rm -f "$work/ready"
  "$build/tests/support/https_test_server" --cert "$work/ca/good.crt" --key "$work/ca/good.key" \
    --file "$1" --ready "$work/ready" serve >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 300); do [[ -e $work/ready ]] && break; sleep 0.1; done
  [[ -e $work/ready ]] || { cat "$work/server.log" >&2; exit 1; }
}
trap '[[ -z $server ]] || kill "$server" 2>/dev/null || true' EXIT

mkdir -p "$work/fetch"
cd "$work/fetch"
# Each fetch must bring the whole list, or its time means nothing.
fetched() {  # expected list file
  cmp -s kez.csv "$1" || { echo "download_run.sh: the fetched list differs" >&2; exit 1; }
  rm -f kez.csv
}
timed() {  # command...: prints the wall time in µs
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  echo $(((${end/./} - ${start/./})))
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

serve "$work/large.csv"
ours=() theirs=()
for round in $(seq "$rounds"); do
  if ((round % 2)); then
    ours+=("$(timed "$downloader" kez.csv)"); fetched "$work/large.csv"
    theirs+=("$(timed curl -sS --fail --proto =https -o kez.csv "$address")"); fetched "$work/large.csv"
  else
    theirs+=("$(timed curl -sS --fail --proto =https -o kez.csv "$address")"); fetched "$work/large.csv"
    ours+=("$(timed "$downloader" kez.csv)"); fetched "$work/large.csv"
  fi
done

peak() {  # list file: the downloader's peak resident set in KiB, median of 3
  local runs=()
  for _ in 1 2 3; do
    /usr/bin/time -f %M -o "$work/peak" "$downloader" kez.csv
    fetched "$1"
    runs+=("$(<"$work/peak")")
  done
  median "${runs[@]}"
}
large_peak=$(peak "$work/large.csv")
serve "$work/small.csv"
small_peak=$(peak "$work/small.csv")
echo "$(median "${ours[@]}") $(median "${theirs[@]}") $large_peak $small_peak"
