#!/usr/bin/env bash
# The download figure's measurements, run by bench/run.sh inside a private network
# (tests/support/in_private_network) where the test authority is the system's store:
#   download_run.sh BUILD WORK ROUNDS
# WORK holds ca/ (make_test_ca.sh), large.csv (1 MiB) and small.csv (1 KiB). The downloader's test
# build, the same with its flush before the rename made a no-op, and the curl command line fetch
# the same https://quibex.test:8443/kez.csv, in turns, ROUNDS times each, the one that goes first
# changing every round. Then quibex with that downloader, one alone and five started together in
# one folder, three times each, with a small list that offers demo-app 2.0. Prints one line:
#   <median downloader µs> <median curl µs> <median downloader µs without the flush>
#   <downloader peak KiB, 1 MiB> <the same, 1 KiB>
#   <median ms until one quibex alone has ended> <the same for the last of five>
set -euo pipefail
build=$1 work=$2 rounds=$3
downloader=$build/tests/downloader/naplox_test/NAPLOX.exe
quibex=$build/src/platform/posix/quibex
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
# Sleeps without a process each: a read that times out on a pipe that never gets a byte.
mkfifo "$work/never"
exec 9<>"$work/never"
# Each fetch must bring the whole list, or its time means nothing.
fetched() {  # expected list file
  cmp -s taken.csv "$1" || { echo "download_run.sh: the fetched list differs" >&2; exit 1; }
  rm -f taken.csv
}
# Both are started and timed by the same small program, which waits without polling: a shell
# loop that looked for the name every millisecond saw the downloader's end up to a millisecond
# late, and kept a processor busy during its runs only, while curl's exit was waited for asleep.
# The downloader keeps its turn in the folder until quibex takes the list, so its end is the
# moment the whole list has its name; download_timer then takes it (moved aside, as quibex's
# delete takes it away), and the downloader ends. curl's end is its exit.
timer=$build/bench/download_timer
ours_timed() {  # prints the wall time in µs from the start to the whole list under its name
  "$timer" --named kez.csv --take taken.csv -- "$downloader" kez.csv
}
# The downloader with its flush before the rename made a no-op, to show what the flush costs.
no_flush=$build/bench/libno_flush_preload.so
curl_timed() {  # prints the wall time in µs of the whole curl command
  "$timer" -- curl -sS --fail --proto =https -o taken.csv "$address"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

serve "$work/large.csv"
ours=() theirs=() unflushed=()
orders=("ours theirs unflushed" "theirs unflushed ours" "unflushed ours theirs")
for round in $(seq "$rounds"); do
  for series in ${orders[round % 3]}; do
    case $series in
      ours) ours+=("$(ours_timed)") ;;
      theirs) theirs+=("$(curl_timed)") ;;
      unflushed) unflushed+=("$(LD_PRELOAD=$no_flush ours_timed)") ;;
    esac
    fetched "$work/large.csv"
  done
done

peak() {  # list file: the downloader's peak resident set in KiB, median of 3
  local runs=()
  for _ in 1 2 3; do
    "$timer" --named kez.csv --take taken.csv -- /usr/bin/time -f %M -o "$work/peak" \
      "$downloader" kez.csv >/dev/null
    fetched "$1"
    runs+=("$(<"$work/peak")")
  done
  median "${runs[@]}"
}
large_peak=$(peak "$work/large.csv")
serve "$work/small.csv"
small_peak=$(peak "$work/small.csv")

# quibex with the downloader in a fresh folder: the time until one alone has ended, and until the
# last of five started together in one folder has ended, the downloaders taking turns.
working_in() {  # folder: whether a process still works in it
  local cwd
  for cwd in /proc/[0-9]*/cwd; do [[ $(readlink "$cwd" 2>/dev/null) == "$1" ]] && return 0; done
  return 1
}
instances() {  # count: prints the wall time in ms until the last quibex has ended
  local folder
  folder=$(mktemp -d "$work/instances.XXXXXX")
  local start=$EPOCHREALTIME pids=()
  for _ in $(seq "$1"); do
    (cd "$folder" && exec env PATH="$(dirname "$downloader"):$PATH" "$quibex" demo-app 1.0 \
      </dev/null >/dev/null) &
    pids+=($!)
  done
  wait "${pids[@]}"
  local end=$EPOCHREALTIME
  # The next measurement starts once every downloader of this folder has ended.
  while working_in "$folder"; do read -r -t 0.01 -u 9 || true; done
  rm -rf "$folder"
  echo $(((${end/./} - ${start/./}) / 1000))
}
printf 'demo-app,2.0\r\n' >"$work/offer.csv"
serve "$work/offer.csv"
alone=() five=()
for _ in 1 2 3; do
  alone+=("$(instances 1)")
  five+=("$(instances 5)")
done
echo "$(median "${ours[@]}") $(median "${theirs[@]}") $(median "${unflushed[@]}")" \
  "$large_peak $small_peak" \
  "$(median "${alone[@]}") $(median "${five[@]}")"
