#!/bin/sh
# private_network.sh [--join NAMESPACE_FILE] [--host NAME]... CA_FILE COMMAND [ARGUMENT...]
# Runs COMMAND (as root) where its traffic cannot leave this machine and where only it trusts the
# test authority CA_FILE: in a network namespace of its own, with loopback alone and up, and a
# private mount namespace in which
#   /etc/hosts                          maps localhost, quibex.test and each --host NAME to
#                                       loopback
#   /etc/resolv.conf                    names 127.0.0.1, where nothing answers, so every other
#                                       name fails to resolve without a query leaving the machine
#   /etc/ssl/certs/ca-certificates.crt  is CA_FILE, the system's store as libcurl and Wine read it
# These are copies on a memory file system that only the namespace sees, and vanish with it.
# COMMAND gets QUIBEX_PRIVATE_NETWORK=1, and QUIBEX_PRIVATE_HOSTS, the file behind /etc/hosts,
# which a test may rewrite in place (to take quibex.test out, say). Each call makes fresh
# namespaces, so port 8443 is free in every one. With --join, COMMAND joins the network namespace
# kept in NAMESPACE_FILE (unshare --net=FILE) instead, with a mount namespace of its own all the
# same.
#
# The script runs twice: first here, to make or join the namespaces, then inside them, where it
# is started with --in-namespaces to fill them.
set -eu
private=/run/quibex-private-network

if [ "${1:-}" != --in-namespaces ]; then
  network=
  if [ "${1:-}" = --join ]; then
    [ $# -ge 2 ] && [ -e "$2" ] || { echo "$0: no network namespace to join: ${2:-}" >&2; exit 2; }
    network=$2
    shift 2
  fi
  hosts="localhost quibex.test"
  while [ "${1:-}" = --host ] && [ $# -ge 2 ]; do
    hosts="$hosts $2"
    shift 2
  done
  if [ $# -lt 2 ]; then
    echo "usage: $0 [--join NAMESPACE_FILE] [--host NAME]... CA_FILE COMMAND [ARGUMENT...]" >&2
    exit 2
  fi
  [ -r "$1" ] || { echo "$0: cannot read $1" >&2; exit 2; }
  mkdir -p "$private"
  if [ -n "$network" ]; then
    exec nsenter --net="$network" unshare --mount -- /bin/sh "$0" --in-namespaces "$hosts" "$@"
  fi
  exec unshare --net --mount -- /bin/sh "$0" --in-namespaces "$hosts" "$@"
fi

shift
hosts=$1 ca=$2
shift 2
# Nothing mounted here may reach the machine's own mount table.
mount --make-rprivate /
ip link set lo up
mount -t tmpfs -o size=4m,mode=0755 quibex-private-network "$private"
printf '127.0.0.1\t%s\n::1\tlocalhost\n' "$hosts" >"$private/hosts"
printf 'nameserver 127.0.0.1\n' >"$private/resolv.conf"
cp "$ca" "$private/ca-certificates.crt"
mount --bind "$private/hosts" /etc/hosts
mount --bind "$private/resolv.conf" /etc/resolv.conf
mount --bind "$private/ca-certificates.crt" "$(readlink -f /etc/ssl/certs/ca-certificates.crt)"
QUIBEX_PRIVATE_NETWORK=1 QUIBEX_PRIVATE_HOSTS=$private/hosts exec "$@"
