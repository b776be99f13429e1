#!/usr/bin/env bash
# Starts or ends the Wine session that one run of the Wine tests shares: an Xvfb display of its
# own and a fresh Wine prefix with a persistent wineserver, both under the session folder; and
# runs Windows programs in it. This is the one place that knows the environment Wine runs in.
#
#   wine_session.sh start <session folder> [--server-network <namespace file>] <wine64 loader>
#                         [<runner folder> <shared folder>...]
#   wine_session.sh run   <session folder> <Windows program> [<argument>...]
#                         (with QUIBEX_WINE_NO_DISPLAY set: the program has no display)
#   wine_session.sh stop  <session folder>
#
# Given a runner folder (win32_runner.sh), the session's Wine is the runner's and every Wine
# process runs inside it, seeing the shared folders of this machine at their own paths; the
# session folder must lie in one of them. run passes its own environment on, and its standard
# streams, and ends with the program's exit status.
#
# Wine's server makes the sockets of the programs it runs (ws2_32 asks it for each one, and it
# connects them too), so their connections leave from the network of the session's server, and
# from no other. Given --server-network, a network namespace kept in a file (unshare --net=FILE),
# the session's server runs in that network; its display and everything else of the session stay
# in this machine's.
#
# Every process that start leaves running has its standard streams on log files, so that nothing
# holds on to the output of the test that started it.
set -euo pipefail

action=$1
session=$(realpath -m "$2")
shift 2

# The environment of every Wine process of the session.
wine_environment() {
  export WINEPREFIX="$session/prefix"
  # The Japanese locale makes Wine's ANSI code page 932, as on the users' machines; Wine needs it
  # to pass non-ASCII text on intact.
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  # A test may ask for a trace or for DLL overrides of its own; by default there are none, and
  # no Mono or Gecko: the tests need neither, and their installers would wait for a click.
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  # A test may run a program without a display, as a build service runs it.
  if [[ -n ${QUIBEX_WINE_NO_DISPLAY:-} ]]; then
    unset DISPLAY
  elif [[ -f "$session/display" ]]; then
    export DISPLAY=":$(tr -d '[:space:]' <"$session/display")"
  fi
}

# What runs a command in the session's system, this machine's or the runner's, in front of the
# command: nothing, or the runner's enter in a mount namespace of its own, whose mounts end with
# the command.
in_system=()
enter_runner() {  # <runner folder> <shared folder>...
  in_system=(unshare --mount --propagation private --
             "$(dirname "$(realpath "$0")")/win32_runner.sh" enter "$@" --)
}
if [[ -s "$session/runner" ]]; then
  mapfile -t runner_and_shared <"$session/runner"
  enter_runner "${runner_and_shared[@]}"
fi

stop() {
  if [[ -f "$session/loader" ]]; then
    (wine_environment && "${in_system[@]}" "$(dirname "$(cat "$session/loader")")/wineserver" -k) \
      >>"$session/wine.log" 2>&1 || true
  fi
  if [[ -f "$session/xvfb.pid" ]]; then
    kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
  fi
  rm -rf "$session/ready" "$session/prefix" "$session/loader" "$session/xvfb.pid" \
    "$session/display"
}

start() {
  local server_network=()
  if [[ $1 == --server-network ]]; then
    server_network=(nsenter "--net=$2")
    shift 2
  fi
  local wine=$1
  shift
  stop
  rm -rf "$session"
  mkdir -p "$session/prefix"
  # The runner folder, then the folders it shares, one a line.
  : >"$session/runner"
  in_system=()
  if (($#)); then
    printf '%s\n' "$@" >"$session/runner"
    enter_runner "$@"
  fi
  echo "$wine" >"$session/loader"

  # Xvfb picks a free display itself and writes its number on descriptor 3. setsid keeps it out
  # of the tests' process group; since a background command of this script leads no group of its
  # own, setsid makes the new session in place and becomes Xvfb, so $! is Xvfb's pid.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$session/display.part" </dev/null >"$session/xvfb.log" 2>&1 &
  echo $! >"$session/xvfb.pid"
  for ((waited = 0; waited < 600; ++waited)); do
    [[ -s "$session/display.part" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$session/display.part" ]]; then
    echo "Xvfb did not start" >&2
    cat "$session/xvfb.log" >&2
    exit 1
  fi
  mv "$session/display.part" "$session/display"

  wine_environment
  # A persistent server keeps the prefix warm between the tests, which come and go; it is the one
  # server of the session, since every later Wine process finds it by its socket in the prefix's
  # server folder and starts no other.
  "${server_network[@]}" "${in_system[@]}" "$(dirname "$wine")/wineserver" -p \
    </dev/null >>"$session/wine.log" 2>&1
  # Creating the prefix takes long the first time; wineboot returns when it is ready.
  timeout 600 "$0" run "$session" wineboot -i </dev/null >>"$session/wine.log" 2>&1 ||
    { echo "wineboot failed; see $session/wine.log" >&2; exit 1; }
  timeout 120 "$0" run "$session" reg query 'HKCU\Control Panel\International' /v Locale \
    </dev/null >>"$session/wine.log" 2>&1
  touch "$session/ready"
}

run() {
  wine_environment
  local wine
  wine=$(cat "$session/loader" 2>/dev/null || true)
  if [[ -z $wine || ! -d "$session/prefix" ]]; then
    echo "the Wine session $session is not running" >&2
    exit 1
  fi
  exec "${in_system[@]}" "$wine" "$@"
}

case "$action" in
  start) start "$@" ;;
  run) run "$@" ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|run|stop <session folder> ..." >&2
    exit 2
    ;;
esac
