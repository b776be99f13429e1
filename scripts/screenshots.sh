#!/usr/bin/env bash
# Runs the real quibex.exe (the 64-bit Windows build) under Wine and saves the boxes it shows as
# PNG pictures in docs/: the help box and the three boxes of the list check.
#
# Needs what scripts/test.sh installs, and ImageMagick's import and convert. Builds the Windows
# build when it is missing. Each box is shown on a small Wine desktop of its own, so that the
# picture has the title bar that Wine draws there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="$root/build/win64-x86_64"
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
wine_session="$root/tests/e2e_wine/wine_session.sh"

if [[ ! -f "$build/src/platform/win32/quibex.exe" ]]; then
  cmake --preset win64-x86_64
  cmake --build --preset win64-x86_64 -j 2
fi

scratch=$(mktemp -d)
session="$scratch/session"
probe_pid=
cleanup() {
  [[ -n "$probe_pid" ]] && kill "$probe_pid" 2>/dev/null
  "$wine_session" stop "$session" || true
  rm -rf "$scratch"
}
trap cleanup EXIT
"$wine_session" start "$session" "$wine"
# The session's display, for the pictures.
export DISPLAY=":$(<"$session/display")"
# 120 dots per inch rather than 96: the program is DPI aware, and at the larger size the font's
# underscores are not cut off at the bottom of the line.
for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
  "$wine_session" run "$session" reg add "$key" /v LogPixels /t REG_DWORD /d 120 /f \
    </dev/null >/dev/null 2>&1
done

# The path of a file on this machine as Wine's drive Z: shows it.
windows_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }
# A string in the probe's form (tests/support/probe_wire.h): its UTF-16 code units in hex behind
# an "x".
probe_string() {
  printf 'x'
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx2 -v | tr -d ' \n' | tr a-f A-F
}

# shoot <picture> <arguments> [<list bytes> [<hold ms>]]
shoot() {
  local picture=$1 arguments=$2 list=${3-} hold=${4-0}
  local folder="$scratch/${picture%.png}"
  mkdir -p "$folder"
  if [[ -n "$list" ]]; then
    printf '%b' "$list" >"$folder/list.source"
    export QUIBEX_STANDIN_LIST="$(windows_path "$folder/list.source")"
  else
    unset QUIBEX_STANDIN_LIST
  fi
  export QUIBEX_STANDIN_HOLD_MS=$hold
  export WINEPATH="$(windows_path "$build/tests/support/win32/bin")"

  local desktop="quibex-${picture%.png}"
  cd "$folder"
  coproc PROBE { exec "$wine_session" run "$session" explorer "/desktop=$desktop,480x200" \
    "$build/tests/support/win32/box_probe.exe" 2>"$folder/probe.log"; }
  probe_pid=$PROBE_PID
  local reply
  ask() { echo "$1" >&"${PROBE[1]}"; read -r -t 180 reply <&"${PROBE[0]}"; }
  local program
  program=$(windows_path "$build/src/platform/win32/quibex.exe")
  ask "start $(probe_string "\"$program\" $arguments")"
  [[ $reply == started* ]] || { echo "cannot start quibex.exe: $reply" >&2; exit 1; }
  ask "wait-box 120000"
  [[ $reply == box* ]] || { echo "no box for $picture: $reply" >&2; exit 1; }

  # The desktop's X window; the picture is taken once two takes in a row agree, so that the box
  # has been drawn completely.
  local window
  window=$(xwininfo -root -tree | grep -F "\"$desktop - Wine desktop\"" | awk '{print $1; exit}')
  [[ -n "$window" ]] || { echo "no Wine desktop window for $picture" >&2; exit 1; }
  local previous="" current
  for ((take = 0; take < 50; ++take)); do
    import -window "$window" "$folder/take.png"
    current=$(md5sum <"$folder/take.png")
    [[ $current == "$previous" ]] && break
    previous=$current
    sleep 0.2
  done
  ask "rect"
  read -r _ left top right bottom <<<"$reply"
  convert "$folder/take.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    "$root/docs/$picture"
  ask "press-ok"
  ask "wait-exit 60000"
  echo "quit" >&"${PROBE[1]}"
  wait "$probe_pid" || true
  probe_pid=
  cd "$root"
  echo "docs/$picture"
}

shoot help.png "help"
shoot new_version.png "APP1 1.0" 'APP1,2.0\r\n'
shoot cannot_reach.png "APP1 1.0" 'APP1,2.0\r\n' 120000
shoot error.png "APP1 1.0" 'APP1'
