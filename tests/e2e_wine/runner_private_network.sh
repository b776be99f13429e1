#!/bin/sh
# runner_private_network.sh RUNNER
# Inside a private network of private_network.sh: gives the runner's system (a chroot with an
# /etc of its own, and no /etc/hosts) this namespace's /etc/hosts and /etc/resolv.conf, so that
# the 32-bit Wine processes look names up as the 64-bit ones do here. The runner's /etc is copied
# to this namespace's memory file system and mounted over its own, which nobody else sees; the
# runner itself is not changed.
set -eu
[ "${QUIBEX_PRIVATE_NETWORK:-}" = 1 ] || { echo "$0: not in a private network" >&2; exit 2; }
system=$1/system
copy=/run/quibex-private-network/runner-etc
rm -rf "$copy"
cp -a "$system/etc" "$copy"
: >"$copy/hosts"
: >"$copy/resolv.conf"
# The folder first, then the files on it: a bind mount does not carry the mounts below it.
mount --bind "$copy" "$system/etc"
mount --bind /etc/hosts "$system/etc/hosts"
mount --bind /etc/resolv.conf "$system/etc/resolv.conf"
