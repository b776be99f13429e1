#!/usr/bin/env bash
# A fresh Debian 12 machine, on which the README's first command is tried as a new user would.
#
#   fresh_system.sh make <folder>
#       Makes a minimal Debian bookworm system (debootstrap --variant=minbase) in <folder>, from
#       this machine's own mirror, or returns at once when it is made already.
#   fresh_system.sh demo <folder> <checkout> <work folder>
#       Copies the made system into <work folder>, puts a clean copy of <checkout> (its tracked
#       files as they are in the work tree) in it, and runs there, as root of that system,
#       scripts/demo.sh, scripts/demo.sh locked and scripts/demo.sh broken, each of which must
#       show its box and leave in its scratch folder what quibex leaves. The first one installs
#       its packages and builds, as on a real new machine.
#
# The made system is never changed: every demo runs in a copy of its own, which it removes when
# it ends. The packages the demos download are kept beside the system (<folder>/archives), so
# only the first demo downloads them. The commands inside run in a private mount namespace, so
# their mounts (/proc, /dev, /sys, the package cache) end with them, however they end.
set -euo pipefail
self=$(realpath "$0")
scripts=$(realpath "$(dirname "$0")/../../scripts")
source "$(dirname "$self")/../support/prepared_root.sh"

# Raised whenever the recipe below changes, so that a system made by an older one is made anew.
readonly recipe=2

say() { echo "fresh system: $*"; }

# demo, once inside a private mount namespace: the mounts, then the command in the copy, with the
# environment of a new login.
inside() {
  local root=$1 archives=$2
  shift 2
  mount_system_folders "$root"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  # The copy takes its packages over this machine's network, as a new machine would.
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  run_in_root "$root" /root/quibex /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 "$@"
}

make_system() {
  local folder=$1
  made_already "$folder" "$recipe" && return
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  local log="$folder/make.log" started=$SECONDS mirror security
  mirror=$("$scripts/debian_mirror.sh" bookworm)
  security=$("$scripts/debian_mirror.sh" bookworm-security)
  rm -rf "$folder/ready" "$folder/system"
  say "making a minimal Debian bookworm system in $folder from $mirror (log in $log)"
  # debootstrap mounts /proc and /sys in the new system; in a namespace of its own, they cannot
  # outlive it.
  if ! unshare --mount --propagation private \
    debootstrap --variant=minbase bookworm "$folder/system" "$mirror" >"$log" 2>&1; then
    echo "fresh system: debootstrap failed; see $log" >&2
    exit 1
  fi
  # The sources of an installed Debian 12, from this machine's mirrors; its package lists are
  # left to the first apt-get update, as on a machine that has just been installed.
  cat >"$folder/system/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
SOURCES
  # The Debian installer writes /etc/hosts and /etc/hostname, which debootstrap leaves out.
  printf '127.0.0.1\tlocalhost\n127.0.1.1\tfresh-debian\n::1\tlocalhost ip6-localhost ip6-loopback\n' \
    >"$folder/system/etc/hosts"
  echo fresh-debian >"$folder/system/etc/hostname"
  rm -rf "$folder/system/var/lib/apt/lists/"* "$folder/system/var/cache/apt/archives/"*.deb
  # No service of the packages the demo installs starts in the copy.
  printf '#!/bin/sh\nexit 101\n' >"$folder/system/usr/sbin/policy-rc.d"
  chmod 755 "$folder/system/usr/sbin/policy-rc.d"
  mkdir -p "$folder/archives/partial"
  echo "recipe $recipe" >"$folder/ready"
  say "made in $((SECONDS - started)) s ($(du -sh "$folder/system" | cut -f1))"
}

# Runs one demo in the copy; its output goes to the log, and must hold the expected box text and
# what the demo tells was left in its scratch folder.
try_demo() {
  local root=$1 archives=$2 log=$3 expected=$4 left=$5
  shift 5
  say "scripts/demo.sh $* (output in $log)"
  local status=0
  (cd / && unshare --mount --propagation private "$self" inside "$root" "$archives" \
    scripts/demo.sh "$@") </dev/null >"$log" 2>&1 || status=$?
  if ((status != 0)) || ! grep -qF -- "$expected" "$log" ||
    ! grep -qxF "(left in the folder: $left)" "$log"; then
    tail -n 40 "$log" >&2
    echo "fresh system: scripts/demo.sh $* exited $status; expected \"$expected\", and $left left" >&2
    return 1
  fi
}

demo() {
  local folder=$1 checkout=$2
  work=$3
  if [[ ! -f "$folder/ready" ]]; then
    echo "fresh system: $folder is not made (fresh_system.sh make $folder)" >&2
    exit 1
  fi
  folder=$(cd "$folder" && pwd)
  rm -rf "$work"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  trap 'rm -rf "$work/root"' EXIT
  cp -a "$folder/system" "$work/root"
  mkdir -p "$work/root/root/quibex"
  git -C "$checkout" ls-files -z --cached --others --exclude-standard |
    (cd "$checkout" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) |
    tar -xf - -C "$work/root/root/quibex"
  local demos=0
  # The list that quibex could not read stays, as quibex leaves it; the others leave nothing.
  try_demo "$work/root" "$folder/archives" "$work/new.log" "新しいﾊﾞｰｼﾞｮﾝ(2.0)があります。" \
    nothing || demos=1
  try_demo "$work/root" "$folder/archives" "$work/locked.log" \
    "ﾀﾞｳﾝﾛｰﾄﾞｻｲﾄへのｱｸｾｽができません。" nothing locked || demos=1
  try_demo "$work/root" "$folder/archives" "$work/broken.log" "ｴﾗｰが発生しました。(ｺｰﾄﾞ 62)" \
    kez.csv broken || demos=1
  return "$demos"
}

case "${1-}" in
  make) make_system "$2" ;;
  demo) shift && demo "$@" ;;
  inside) shift && inside "$@" ;;
  *)
    echo "usage: $0 make <folder> | demo <folder> <checkout> <work folder>" >&2
    exit 2
    ;;
esac
