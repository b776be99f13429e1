#!/usr/bin/env bash
# Runs a Windows build's quibex.exe under Wine as an application starts it, for scripts/try.sh:
# in the current folder, with the build's NAPLOX.exe beside it, in a Wine session of its own (a
# fresh prefix and an Xvfb display, tests/e2e_wine/wine_session.sh) that plays a Japanese Windows,
# whose ANSI code page is 932. The box that quibex shows is read by the build's box probe and told
# here, with its title, icon and text, and Enter presses its OK. Then this waits for the
# downloader's end, ends the session, and ends with quibex's exit status.
#   wine_quibex.sh SESSION WINE PROGRAMS PROBE RUNNER APP VERSION
# SESSION is a folder for the session, WINE the Wine loader (wine for a 32-bit build, wine64 for a
# 64-bit one), PROGRAMS the folder that holds quibex.exe and NAPLOX.exe, PROBE the build's
# box_probe.exe; RUNNER is empty, or the runner of the Wine tests (tests/e2e_wine/win32_runner.sh)
# in which Wine runs on a machine that runs no 32-bit code; APP and VERSION are UTF-8. Where the
# network is private (scripts/private_pair.sh), the session's server runs in it, so the programs'
# connections stay there too, and Wine takes that network's authority from its /etc/ssl/certs
# into the session's prefix alone.
set -euo pipefail
session=$1 wine=$2 programs=$3 probe=$4 runner=$5 app=$6 version=$7
wine_session=$(cd "$(dirname "$0")/../tests/e2e_wine" && pwd)/wine_session.sh

# Texts travel to and from the probe as UTF-16 code units, each four hexadecimal digits after an
# "x" (tests/support/probe_wire.h).
wire() { perl -MEncode -e 'print "x", map { sprintf "%04X", $_ } unpack "n*",
  Encode::encode("UTF-16BE", Encode::decode("UTF-8", $ARGV[0]))' "$1"; }
unwire() { perl -MEncode -e 'print Encode::encode("UTF-8", Encode::decode("UTF-16BE",
  pack "n*", map { hex } substr($ARGV[0], 1) =~ /(....)/g))' "$1"; }
# A Windows path of this machine's file, as Wine's drive Z: shows the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The session's Japanese locale, made with localedef in the session folder when the machine has
# none, so that the machine's locales stay as they are.
mkdir -p "$session"
if ! LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8; then
  mkdir -p "$session/locale"
  localedef --no-warnings=ascii -i ja_JP -f UTF-8 "$session/locale/ja_JP.UTF-8" || (($? == 1))
  export LOCPATH="$session/locale"
fi

echo "(starting Wine in $session; a fresh prefix takes a minute or two)"
# In the runner, Wine sees the folders it uses at their own paths.
in_runner=()
[[ -z $runner ]] || in_runner=("$runner" "$session" "$programs" "$PWD" "$(dirname "$probe")")
"$wine_session" start "$session/wine" "$wine" "${in_runner[@]}" </dev/null \
  >"$session/start.log" 2>&1 || { cat "$session/start.log" >&2; exit 1; }
trap '"$wine_session" stop "$session/wine" >/dev/null 2>&1 || true' EXIT

coproc probe_process { "$wine_session" run "$session/wine" "$probe" 2>"$session/probe.log"; }
ask() {
  echo "$1" >&"${probe_process[1]}"
  IFS= read -r answer <&"${probe_process[0]}" || { cat "$session/probe.log" >&2; exit 1; }
  answer=${answer%$'\r'}
}

ask "start $(wire "\"$(windows_path "$programs/quibex.exe")\" $app $version")"
[[ $answer == started* ]] || { echo "$0: quibex.exe did not start: $answer" >&2; exit 1; }
# quibex shows its box after the downloader's fetch, which ends within its deadline, and the next
# tick; ten minutes are far more than either.
ask "wait-box 600000"
while [[ $answer == box* ]]; do
  read -r -a words <<<"$answer"
  echo "quibex $app $version: box \"$(unwire "${words[2]}")\", ${words[-1]} icon:"
  unwire "${words[3]}" | tr -d '\r' | sed 's/^/  /'
  echo
  echo "(press Enter for OK)"
  read -r _ || true
  ask "press-ok"
  [[ $answer == pressed ]] || { echo "$0: OK could not be pressed: $answer" >&2; exit 1; }
  ask "wait-exit 60000"
done
[[ $answer == exited* ]] || { echo "$0: quibex.exe did not end: $answer" >&2; exit 1; }
status=${answer#exited }
echo "quit" >&"${probe_process[1]}"
wait "$probe_process_PID" || true

# The downloader goes on after quibex has ended when it holds the list's name; it is done once no
# process of the session's prefix runs it.
downloaders() {
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzxF "WINEPREFIX=$session/wine/prefix" "$environ" 2>/dev/null &&
      tr '\0' ' ' <"${environ%/environ}/cmdline" 2>/dev/null | grep -qi 'NAPLOX\.exe' &&
      echo "${environ%/environ}"
  done
}
for _ in $(seq 1200); do
  [[ -z $(downloaders) ]] && break
  sleep 0.1
done
exit "$status"
