#!/usr/bin/env bash
# Measures what the program costs and prints every figure beside its target:
#   reading     the check on a 100 MiB list without the application, against plain block reading
#               with memchr in the same run; the bytes read when the application comes first
#   memory      the whole program's peak resident memory and CPU time on 1 GiB lists of four
#               shapes (ordinary records; one item with no comma or line end; a record whose
#               version is 1 GiB; NUL bytes), beside a 1 KiB list
#   waiting     CPU time and wake-ups over 30 s of waiting for the list
#   start-up    median time from exec to the downloader running, beside a minimal starter
#   size        the stripped quibex.exe, NAPLOX.exe and quibex-list.exe of both Windows release
#               builds against the budgets in docs/costs.md, and the DLLs quibex.exe imports
#   download    NAPLOX.exe fetching a 1 MiB list over HTTPS from a local server, its time against
#               the curl command line on the same address (and, to show what its flush before the
#               rename costs, without it), and its peak memory against a 1 KiB list; and the time until the last of 5 quibex started together in one folder
#               has ended, against one alone
#
#   bench/run.sh [--build-dir DIR] [--exe PATH] [--no-build] [FIGURE...]
#
# FIGURE       reading, memory, waiting, start-up, size or download: only those (default: all of them)
# --build-dir  the Linux build to use (default build/linux); it is configured and built unless
#              --no-build is given (the CMake target "bench" passes it, having built what is needed)
# --exe        the 32-bit quibex.exe to size, alone; without it the script builds the win32-i686
#              and win64-x86_64 presets (in build/), or reports a size as not built when that fails
#
# The figures come from one machine shared with others: the script takes medians over repeated
# runs, and runs one measurement at a time. The lists it writes go under the build folder and are
# removed at the end. Installs what it needs when missing (as root, with apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build/linux
exe_given=""
build_first=1
figures=()
usage="usage: bench/run.sh [--build-dir DIR] [--exe PATH] [--no-build] [reading|memory|waiting|start-up|size|download...]"
while (($#)); do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --exe) exe_given=$2; shift 2 ;;
    --no-build) build_first=0; shift ;;
    reading | memory | waiting | start-up | size | download) figures+=("$1"); shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
((${#figures[@]})) || figures=(reading memory waiting start-up size download)
build=$(cd "$root" && mkdir -p "$build" && cd "$build" && pwd)

"$root/scripts/install_missing.sh" linux-build private-https benchmarks bench-script

if ((build_first)); then
  (cd "$root" && cmake --preset linux -B "$build" >/dev/null)
  cmake --build "$build" -j 2 --target quibex stand_in_downloader list_reader_benchmark \
    startup_benchmark make_sample_list download_timer no_flush_preload naplox_test https_test_server \
    in_private_network
fi

quibex=$build/src/platform/posix/quibex
downloader_folder=$build/tests/support/bin
for program in "$quibex" "$downloader_folder/NAPLOX.exe" "$build/bench/list_reader_benchmark" \
  "$build/bench/startup_benchmark" "$build/bench/make_sample_list" "$build/bench/download_timer" \
  "$build/bench/libno_flush_preload.so" \
  "$build/tests/downloader/naplox_test/NAPLOX.exe" "$build/tests/support/https_test_server"; do
  [[ -x $program ]] || { echo "bench/run.sh: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d "$build/bench-run.XXXXXX")
waiting_pid=""
cleanup() {
  if [[ -n $waiting_pid ]]; then kill "$waiting_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Every figure: name, measured, target, verdict; printed as one table at the end.
rows=()
verdicts=0
row() {
  rows+=("| $1 | $2 | $3 | $4 |")
  [[ $4 != MISSED ]] || verdicts=1
}
verdict() { if (($1)); then echo met; else echo MISSED; fi; }
section() { printf '\n== %s\n' "$1"; }

# The benchmarks read the list in the user's locale, as the program does; a UTF-8 locale keeps
# ASCII as it is, like the Windows ANSI code pages.
export LC_ALL=C.UTF-8

# --- Reading -----------------------------------------------------------------------------------
figure_reading() {
  section "Reading (Google Benchmark, 7 interleaved repetitions, CPU time)"
  # The ratio is only comparable with its target on a quiet machine: the load is shown beside it.
  local load_before load_after
  load_before=$(cut -d ' ' -f 1 /proc/loadavg)
  "$build/bench/list_reader_benchmark" --benchmark_repetitions=7 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/reader.json" --benchmark_out_format=json
  median_of() {  # benchmark run name, field
    jq -r --arg name "$1" --arg field "$2" \
      '.benchmarks[] | select(.run_name == $name and .aggregate_name == "median") | .[$field]' \
      "$work/reader.json"
  }
  load_after=$(cut -d ' ' -f 1 /proc/loadavg)
  local plain check first_read first_buffer ratio
  plain=$(median_of BM_PlainReadCountingLineEnds bytes_per_second)
  check=$(median_of BM_CheckIdentifierAbsent bytes_per_second)
  first_read=$(median_of BM_CheckIdentifierFirst bytes_read)
  first_buffer=$(median_of BM_CheckIdentifierFirst buffer_bytes)
  ratio=$(jq -n "$check / $plain")
  row "Reading, 100 MiB list without the application" \
    "$(jq -rn "$check / 1048576 | floor") MiB/s = $(jq -rn "$ratio * 100 | floor") % of plain reading ($(jq -rn "$plain / 1048576 | floor") MiB/s); load average $load_before to $load_after" \
    "at least 80 % of plain reading" \
    "$(verdict "$(jq -n "$ratio >= 0.8 | if . then 1 else 0 end")")"
  row "Reading, application in the first record" \
    "$(jq -rn "$first_read | floor") bytes read of 100 MiB" \
    "no more than one buffer ($(jq -rn "$first_buffer | floor") bytes)" \
    "$(verdict "$(jq -n "$first_read <= $first_buffer and $first_read > 0 | if . then 1 else 0 end")")"
}

# --- Memory ------------------------------------------------------------------------------------
# One whole run of the program on a list: "peak-KiB cpu-seconds". The list is put in place before
# the program starts (a hard link, which the program's deletion removes), and the stand-in
# downloader writes none, so the first tick reads it whole: the application is not in it. A list
# that ends inside a record is kept, with the error box; any other is deleted.
run_on_list() {  # list file, "deleted" or "kept"
  local scratch
  scratch=$(mktemp -d "$work/run.XXXXXX")
  ln "$1" "$scratch/kez.csv"
  (cd "$scratch" && PATH="$downloader_folder:$PATH" timeout 300 /usr/bin/time -v -o "$scratch/time" \
    "$quibex" QuibexBench 1.0 >"$scratch/out" 2>&1) ||
    { echo "bench/run.sh: the program failed on $1" >&2; cat "$scratch/out" >&2; exit 1; }
  if [[ $2 == deleted && -e $scratch/kez.csv ]] ||
    [[ $2 == kept && ! ( -e $scratch/kez.csv && $(<"$scratch/out") == *"(ｺｰﾄﾞ 62)"* ) ]]; then
    echo "bench/run.sh: the list was not read as it must be ($2)" >&2
    cat "$scratch/out" >&2
    exit 1
  fi
  awk -F': ' '/Maximum resident set size/ {kib = $2} /User time/ {cpu += $2}
    /System time/ {cpu += $2} END {print kib, cpu}' "$scratch/time"
  rm -rf "$scratch"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# A list of 1 GiB in a shape that only a broken download or a hostile network writes.
write_shape() {  # shape, path
  local gib=$((1024 * 1024 * 1024))
  case "$1" in
    records) "$build/bench/make_sample_list" "$2" "$gib" ;;
    one-item) head -c "$gib" /dev/zero | tr '\0' 'x' >"$2" ;;
    long-version) { printf 'OtherApp,'; head -c $((gib - 9)) /dev/zero | tr '\0' '7'; } >"$2" ;;
    nul-bytes) head -c "$gib" /dev/zero >"$2" ;;
  esac
}

figure_memory() {
  section "Memory (GNU time, peak resident set and CPU time of the whole program, median of 3 runs)"
  "$build/bench/make_sample_list" "$work/small.csv" 1024
  local small_runs=() run small records_cpu=""
  for _ in 1 2 3; do
    run=$(run_on_list "$work/small.csv" deleted)
    small_runs+=("${run% *}")
  done
  small=$(median "${small_runs[@]}")
  echo "1 KiB list: ${small_runs[*]} KiB"
  # The ordinary records come first: their time is what the other shapes are held to.
  local shape kib_runs cpu_runs kib cpu within time_target fate
  for shape in records one-item long-version nul-bytes; do
    write_shape "$shape" "$work/large.csv"
    # A list that is one item ends where a version is due.
    fate=deleted
    [[ $shape == one-item || $shape == nul-bytes ]] && fate=kept
    kib_runs=() cpu_runs=()
    for _ in 1 2 3; do
      run=$(run_on_list "$work/large.csv" "$fate")
      read -r kib cpu <<<"$run"
      kib_runs+=("$kib") cpu_runs+=("$cpu")
    done
    rm -f "$work/large.csv"
    kib=$(median "${kib_runs[@]}")
    cpu=$(median "${cpu_runs[@]}")
    echo "1 GiB $shape: ${kib_runs[*]} KiB, ${cpu_runs[*]} s"
    within=$((kib - small <= 2048))
    if [[ $shape == records ]]; then
      records_cpu=$cpu
      row "Peak resident memory, 1 GiB of ordinary records vs 1 KiB list" \
        "$kib KiB vs $small KiB: difference $((kib - small)) KiB; $cpu s CPU" "within 2048 KiB" \
        "$(verdict "$within")"
    else
      time_target=$(awk -v a="$cpu" -v b="$records_cpu" 'BEGIN {print (a <= 2 * b) ? 1 : 0}')
      row "Peak resident memory and CPU time, 1 GiB $shape list" \
        "$kib KiB (difference $((kib - small)) KiB); $cpu s CPU against $records_cpu s" \
        "within 2048 KiB of the 1 KiB list; at most twice the records' time" \
        "$(verdict $((within && time_target)))"
    fi
  done
}

# --- Waiting -----------------------------------------------------------------------------------
# The program waits for a list that never comes. The window starts a second after the downloader
# has been started, well inside the first interval, so that it holds exactly six ticks.
sample() {  # pid -> "ticks_of_cpu nanoseconds_on_cpu voluntary involuntary"
  local stat fields
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo "$((fields[11] + fields[12])) $(awk '{print $1}' "/proc/$1/schedstat")" \
    "$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status")" \
    "$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "/proc/$1/status")"
}

figure_waiting() {
  section "Waiting (procfs, 30 s of waiting with a 5 s poll interval)"
  local scratch
  scratch=$(mktemp -d "$work/wait.XXXXXX")
  (cd "$scratch" && exec env PATH="$downloader_folder:$PATH" QUIBEX_STANDIN_RECORD="$scratch/started" \
    "$quibex" QuibexBench 1.0 >"$scratch/out" 2>&1) &
  waiting_pid=$!
  for _ in $(seq 100); do [[ -e $scratch/started ]] && break; sleep 0.1; done
  [[ -e $scratch/started ]] || { echo "bench/run.sh: the downloader was not started" >&2; exit 1; }
  sleep 1
  local ticks0 ns0 voluntary0 involuntary0 ticks1 ns1 voluntary1 involuntary1
  read -r ticks0 ns0 voluntary0 involuntary0 < <(sample "$waiting_pid")
  sleep 30
  read -r ticks1 ns1 voluntary1 involuntary1 < <(sample "$waiting_pid")
  kill "$waiting_pid"
  wait "$waiting_pid" 2>/dev/null || true
  waiting_pid=""
  local hz cpu_stat_ms cpu_us wakes
  hz=$(getconf CLK_TCK)
  cpu_stat_ms=$(((ticks1 - ticks0) * 1000 / hz))
  cpu_us=$(((ns1 - ns0) / 1000))
  wakes=$((voluntary1 - voluntary0))
  echo "CPU: $cpu_us µs on the CPU (schedstat), $cpu_stat_ms ms in utime+stime (stat, ${hz} Hz)"
  echo "switches: $wakes voluntary, $((involuntary1 - involuntary0)) involuntary"
  row "CPU time over 30 s of waiting" \
    "$(awk -v us="$cpu_us" 'BEGIN {printf "%.2f ms", us / 1000}') (utime+stime: $cpu_stat_ms ms)" \
    "at most 10 ms" "$(verdict $((cpu_us <= 10000 && cpu_stat_ms <= 10)))"
  row "Wake-ups over 30 s of waiting" "$wakes (voluntary context switches)" \
    "at most one per 5 s interval: 6" "$(verdict $((wakes <= 6)))"
}

# --- Start-up ----------------------------------------------------------------------------------
figure_start_up() {
  section "Start-up (Google Benchmark, 101 interleaved runs each, exec to downloader running)"
  "$build/bench/startup_benchmark" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/startup.json" --benchmark_out_format=json
  startup_median() {
    jq -r --arg name "$1" \
      '.benchmarks[] | select((.run_name | startswith($name + "/")) and .aggregate_name == "median")
       | .real_time | . * 100 | round / 100' "$work/startup.json"
  }
  row "Start-up, exec to downloader running (median of 101)" \
    "$(startup_median BM_StartUpQuibex) µs; minimal starter $(startup_median BM_StartUpMinimalStarter) µs" \
    "reported beside the minimal starter" "—"
}

# --- Size --------------------------------------------------------------------------------------
# The imports are judged by the same check as the Windows tests' (system DLLs only).
figure_size() {
  section "Size (the shipped programs of both Windows release builds, and quibex.exe's imports)"
  local preset triplet program exe bytes budget dlls imports_ok
  for preset in win32-i686 win64-x86_64; do
    triplet=${preset#*-}-w64-mingw32
    if [[ -z $exe_given ]]; then
      (cd "$root" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j 2 \
        --target quibex naplox quibex_list >/dev/null) || echo "the $preset build failed"
    fi
    for program in quibex.exe NAPLOX.exe quibex-list.exe; do
      if [[ -n $exe_given ]]; then
        [[ $preset == win32-i686 && $program == quibex.exe ]] || continue
        exe=$exe_given
      else
        exe=$(find "$root/build/$preset/src" -name "$program" -type f 2>/dev/null | head -n 1)
      fi
      if [[ -z $exe || ! -f $exe ]]; then
        row "Size of the stripped \`$program\`, $preset" "not built" "its budget" "not measured"
        continue
      fi
      "$triplet-strip" -o "$work/$program" "$exe"
      bytes=$(stat -c %s "$work/$program")
      budget=$(cmake -DEXE="$work/$program" -DCOSTS="$root/docs/costs.md" \
        -P "$root/tests/e2e_wine/check_size.cmake" 2>&1 | grep -o 'budget of [0-9]*' |
        grep -o '[0-9]*' || true)
      echo "$exe: $bytes bytes stripped, budget ${budget:-none}"
      row "Size of the stripped \`$program\`, $preset" "$bytes bytes ($((bytes / 1024)) KiB)" \
        "at most ${budget:-?} bytes (docs/costs.md)" \
        "$(verdict $((${budget:-0} > 0 && bytes <= ${budget:-0})))"
    done
  done
  exe=$(find "$root/build/win32-i686/src" -name quibex.exe -type f 2>/dev/null | head -n 1)
  [[ -z $exe_given ]] || exe=$exe_given
  if [[ -z $exe || ! -f $exe ]]; then
    row "DLLs imported by quibex.exe" "not built" "system DLLs only" "not measured"
    return
  fi
  imports_ok=0
  dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}' | sort -fu | tr '\n' ' ')
  cmake -DOBJDUMP=i686-w64-mingw32-objdump -DEXE="$exe" -DFORMAT=pei-i386 -DSUBSYSTEM=gui \
    -DMANIFEST=ON -DGUIDE="$root/docs/publishers-guide.md" \
    -DMARKDOWN_TABLE="$build/tests/support/markdown_table" \
    -DFUNCTIONS="$root/tests/e2e_wine/windows_functions.txt" \
    -P "$root/tests/e2e_wine/check_executable.cmake" && imports_ok=1
  row "DLLs imported by quibex.exe" "$dlls" "system DLLs only (the executable check)" \
    "$(verdict "$imports_ok")"
}

# --- Download ----------------------------------------------------------------------------------
# In a private network with a throwaway authority as the system's store (bench/download_run.sh):
# the time of the downloader's test build against curl on the same address, both paying for
# their start, the TLS handshake and the writing of the list; and its peak memory, which must not
# grow with the list, since the body goes to the file as it arrives.
figure_download() {
  section "Download (NAPLOX.exe against curl, 1 MiB list over HTTPS on loopback, median of 21 interleaved runs each)"
  "$root/tests/support/make_test_ca.sh" "$work/ca"
  "$build/bench/make_sample_list" "$work/large.csv" 1048576
  "$build/bench/make_sample_list" "$work/small.csv" 1024
  local ours theirs unflushed large small alone five ratio
  read -r ours theirs unflushed large small alone five < <(
    "$build/tests/support/in_private_network" "$work/ca/ca.crt" \
      "$root/bench/download_run.sh" "$build" "$work" 21)
  [[ -n $five ]] || { echo "bench/run.sh: the download figure was not measured" >&2; exit 1; }
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')
  echo "NAPLOX.exe $ours µs, curl $theirs µs, NAPLOX.exe without its flush $unflushed µs;" \
    "peak $large KiB (1 MiB) and $small KiB (1 KiB)"
  row "Download, 1 MiB list over HTTPS on loopback (median of 21)" \
    "$(awk -v a="$ours" 'BEGIN {printf "%.1f", a / 1000}') ms; curl $(awk -v b="$theirs" 'BEGIN {printf "%.1f", b / 1000}') ms: ratio $ratio" \
    "no slower than curl (ratio at most 1)" \
    "$(verdict "$(awk -v r="$ratio" 'BEGIN {print (r <= 1) ? 1 : 0}')")"
  # The flush before the rename is the one wait the downloader has that curl does not: how much
  # of the time it takes on this machine, from the runs between the others.
  row "The same, the downloader's flush before the rename made a no-op (median of 21)" \
    "$(awk -v a="$unflushed" -v b="$theirs" 'BEGIN {printf "%.1f ms: ratio %.2f", a / 1000, a / b}')" \
    "reported beside the download figure" "—"
  row "Peak resident memory of NAPLOX.exe, 1 MiB list vs 1 KiB list" \
    "$large KiB vs $small KiB: difference $((large - small)) KiB" "within 2048 KiB" \
    "$(verdict $((large - small <= 2048)))"
  # The downloaders of one folder take turns, and each later quibex takes its list at a later
  # tick: at most one 5-second tick for each instance after the first, with a second to spare.
  echo "one quibex alone $alone ms, the last of 5 started together $five ms"
  row "Last of 5 quibex started together in one folder vs one alone (median of 3)" \
    "$(awk -v a="$five" 'BEGIN {printf "%.1f", a / 1000}') s vs $(awk -v a="$alone" 'BEGIN {printf "%.1f", a / 1000}') s" \
    "at most 21 s more than one alone" "$(verdict $((five - alone <= 21000)))"
}

for figure in "${figures[@]}"; do "figure_${figure//-/_}"; done

section "Figures"
echo "| Figure | Measured | Target | |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"
exit "$verdicts"
