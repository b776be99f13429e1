#!/usr/bin/env bash
# The runner of the 32-bit Windows programs: a Debian bookworm system in a folder of its own, with
# Wine 8.0 and qemu-user, in which the Wine tests run the 32-bit build.
#
#   win32_runner.sh make <runner folder>
#       Makes the runner (minutes, about 2 GB), or returns at once when it is made already.
#   unshare --mount --propagation private \
#     win32_runner.sh enter <runner folder> <shared folder>... -- <command> [<argument>...]
#       Becomes a command of the runner's system in the current folder, with the shared folders
#       of this machine seen at their own paths inside it, and this side's /etc/hosts and
#       /etc/resolv.conf. enter makes its mounts where it runs, so its caller starts it in a
#       mount namespace of its own, as above: the mounts then end with the command.
#
# This machine's processor runs no 32-bit code, not even in a process of its own, so every 32-bit
# Windows process runs under qemu-i386's user-mode emulation. Wine runs in a 64-bit prefix, so
# that a 32-bit program sees WoW64 as on 64-bit Windows. The i386 packages that this needs stay in
# the runner's system: the machine itself gets no i386 architecture and no file of its own.
#
# Every mount is made in a private mount namespace of the command that needs it, so it is gone
# when that command ends, however it ends, and is never seen outside it: deleting the runner
# folder cannot reach through a mount into this machine's /dev.
set -euo pipefail
self=$(realpath "$0")
scripts=$(realpath "$(dirname "$0")/../../scripts")
source "$(dirname "$self")/../support/prepared_root.sh"

# Raised whenever the recipe below changes, so that a runner made by an older one is made anew.
readonly recipe=1
# wine32 and libwine are the 32-bit Wine; qemu-user comes from backports, since bookworm's 7.2
# spends about a minute reserving address space for every process it starts.
readonly packages=(wine wine64 wine32:i386 libwine:i386 fonts-ipafont-gothic locales)
readonly backports_packages=(qemu-user)

say() { echo "win32 runner: $*"; }

# The runner's system, as made, with the mounts that every command in it needs: the X server of
# the tests runs on this machine, and its sockets are shared.
mount_runner_system() {
  local system=$1
  mount_system_folders "$system"
  if [[ -d /tmp/.X11-unix ]]; then
    mkdir -p "$system/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$system/tmp/.X11-unix"
  fi
}

# The runner's system has an /etc of its own, with no hosts file, a resolv.conf copied when it was
# made, and no certificate authorities. A command that enter runs looks names up, and trusts
# authorities, as its caller does instead, with the caller's /etc/hosts, /etc/resolv.conf and
# /etc/ssl/certs/ca-certificates.crt (the bundle that Wine takes its root certificates from): in a
# private network (tests/support/private_network.h) those of the case or of scripts/try.sh. The
# runner's /etc is copied to a memory file system, whose mount on the runner's /mnt is gone again
# before the command starts, and the copy is mounted over the runner's /etc, the files on it: only
# this mount namespace sees them, and the runner is not changed.
take_callers_names() {
  local system=$1 copy="$1/mnt/etc" file
  mount -t tmpfs -o size=16m,mode=0755 quibex-runner-etc "$system/mnt"
  cp -a "$system/etc" "$copy"
  mount --bind "$copy" "$system/etc"
  umount "$system/mnt"
  # A bind mount does not carry the mounts below it: the folder first, then the files on it.
  for file in hosts resolv.conf ssl/certs/ca-certificates.crt; do
    if [[ -e /etc/$file ]]; then
      mkdir -p "$(dirname "$system/etc/$file")"
      rm -f "$system/etc/$file"
      : >"$system/etc/$file"
      mount --bind "/etc/$file" "$system/etc/$file"
    fi
  done
}

# The mounts, then the command in the runner, which this process becomes.
enter() {
  local runner=$1 system=$1/system
  shift
  if [[ ! -f "$runner/ready" ]]; then
    echo "win32 runner: $runner is not made (win32_runner.sh make $runner)" >&2
    exit 1
  fi
  # Mounts made in the caller's mount namespace, the machine's own perhaps, would outlive the
  # command, and deleting the runner would reach through them into /dev: enter's namespace must
  # be another than its caller's, and an unreadable one counts as the same.
  local own caller
  own=$(readlink "/proc/$$/ns/mnt" || true)
  caller=$(readlink "/proc/$PPID/ns/mnt" || true)
  if [[ -z $own || $own == "$caller" ]]; then
    echo "win32 runner: enter runs in a mount namespace of its own (unshare --mount)" >&2
    exit 2
  fi
  mount_runner_system "$system"
  take_callers_names "$system"
  while (($#)) && [[ $1 != -- ]]; do
    mkdir -p "$system$1"
    mount --bind "$1" "$system$1"
    shift
  done
  shift
  run_in_root "$system" "$PWD" "$@"
}

# One step of the making, its output in the log; a failure ends the making with one line.
step() {
  local what=$1
  shift
  say "$what"
  if ! "$@" >>"$log" 2>&1; then
    echo "win32 runner: failed to $what; see $log" >&2
    exit 1
  fi
}

# Runs a shell command as root of the runner's system while it is being made, with the system's
# own /etc, which the packages write to.
in_system() {
  (cd / && unshare --mount --propagation private "$self" making "$system" /bin/sh -c "$1")
}

# in_system, once inside a private mount namespace.
making() {
  local system=$1
  shift
  mount_runner_system "$system"
  run_in_root "$system" / "$@"
}

# The packages come from this machine's own mirrors; bookworm-backports is on the mirror of
# bookworm itself.
write_sources() {
  cat >"$system/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security_mirror bookworm-security main
deb $mirror bookworm-backports main
SOURCES
  cp /etc/resolv.conf "$system/etc/resolv.conf"
  # No service of the runner's packages starts while they are installed.
  printf '#!/bin/sh\nexit 101\n' >"$system/usr/sbin/policy-rc.d"
  chmod 755 "$system/usr/sbin/policy-rc.d"
}

# Wine 8.0 starts a 32-bit process as "wine-preloader <32-bit loader> <arguments>", whatever
# WINELOADER says, and Debian ships no preloader. This one runs the loader under qemu-i386 and
# tells it not to look for a preloader again.
write_preloader() {
  cat >"$system/usr/lib/wine/wine-preloader" <<'PRELOADER'
#!/bin/sh
# Starts a 32-bit Wine process under qemu-i386 (written by quibex's win32_runner.sh).
WINELOADERNOEXEC=1 exec /usr/bin/qemu-i386 "$@"
PRELOADER
  chmod 755 "$system/usr/lib/wine/wine-preloader"
}

make_runner() {
  local runner=$1
  made_already "$runner" "$recipe" && return
  mkdir -p "$runner"
  runner=$(cd "$runner" && pwd)
  system="$runner/system"
  log="$runner/make.log"
  rm -f "$runner/ready"
  : >"$log"
  local started=$SECONDS
  mirror=$("$scripts/debian_mirror.sh" bookworm)
  security_mirror=$("$scripts/debian_mirror.sh" bookworm-security)
  say "making the runner in $runner (a few minutes, about 2 GB; log in $log)"
  # The base system is kept when a later step failed, so that trying again starts behind it.
  if ! made_by_recipe "$runner/base" "$recipe"; then
    rm -rf "$runner/base" "$system"
    # debootstrap mounts /proc and /sys in the new system; in a namespace of its own, they
    # cannot outlive it.
    step "download and install a minimal Debian bookworm system" \
      unshare --mount --propagation private \
      debootstrap --variant=minbase bookworm "$system" "$mirror"
    echo "recipe $recipe" >"$runner/base"
  fi
  step "set up the system's package sources" write_sources
  step "add the i386 architecture to the runner's system" \
    in_system "dpkg --add-architecture i386 && apt-get update -q"
  step "download and install Wine 8.0 and the Japanese font (${packages[*]})" \
    in_system "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ${packages[*]}"
  step "download and install qemu-user from bookworm-backports" \
    in_system "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -t bookworm-backports ${backports_packages[*]}"
  step "make the ja_JP.UTF-8 locale" in_system "localedef -i ja_JP -f UTF-8 ja_JP.UTF-8"
  step "clean the package cache" in_system "apt-get clean"
  step "install the stand-in wine-preloader" write_preloader
  echo "recipe $recipe" >"$runner/ready"
  say "made in $((SECONDS - started)) s ($(du -sh "$system" | cut -f1))"
}

case "${1-}" in
  make) make_runner "$2" ;;
  enter) shift && enter "$@" ;;
  making) shift && making "$@" ;;
  *)
    echo "usage: $0 make <runner folder> | enter <runner folder> <shared folder>... -- <command>" >&2
    exit 2
    ;;
esac
