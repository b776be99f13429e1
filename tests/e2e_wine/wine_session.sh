#!/usr/bin/env bash
# Starts or ends the Wine session that one run of the Wine tests shares: an Xvfb display of its
# own and a fresh Wine prefix with a persistent wineserver, both under the session folder.
#
#   wine_session.sh start <session folder> <wine64 loader>
#   wine_session.sh stop  <session folder> <wine64 loader>
#
# start writes <session folder>/session.env (lines NAME=value) for the tests to read. Every
# process started here has its standard streams on log files, so that nothing holds on to the
# output of the test that started it.
set -euo pipefail

action=$1
session=$2
wine=$3
wineserver="$(dirname "$wine")/wineserver"

wine_environment() {
  export WINEPREFIX="$session/prefix"
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  export WINEDEBUG=-all
  # No Mono or Gecko: the tests need neither, and their installers would wait for a click.
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

stop() {
  if [[ -f "$session/session.env" ]]; then
    (wine_environment && "$wineserver" -k) >>"$session/wine.log" 2>&1 || true
  fi
  if [[ -f "$session/xvfb.pid" ]]; then
    kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
  fi
  rm -rf "$session/prefix" "$session/session.env" "$session/xvfb.pid"
}

start() {
  stop
  rm -rf "$session"
  mkdir -p "$session/prefix"

  # Xvfb picks a free display itself and writes its number on descriptor 3.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$session/display" </dev/null >"$session/xvfb.log" 2>&1 &
  echo $! >"$session/xvfb.pid"
  for ((waited = 0; waited < 600; ++waited)); do
    [[ -s "$session/display" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$session/display" ]]; then
    echo "Xvfb did not start" >&2
    cat "$session/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$session/display")"

  wine_environment
  # A persistent server keeps the prefix warm between the tests, which come and go.
  setsid "$wineserver" -p </dev/null >>"$session/wine.log" 2>&1
  # Creating the prefix takes long the first time; wineboot returns when it is ready.
  timeout 600 "$wine" wineboot -i </dev/null >>"$session/wine.log" 2>&1
  timeout 120 "$wine" reg query 'HKCU\Control Panel\International' /v Locale \
    </dev/null >>"$session/wine.log" 2>&1

  cat >"$session/session.env" <<ENV
WINEPREFIX=$WINEPREFIX
DISPLAY=$DISPLAY
WINELOADER=$wine
ENV
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <session folder> <wine64 loader>" >&2; exit 2 ;;
esac
