#!/usr/bin/env bash
# Starts and ends the Wine session of NAPLOX.exe's cases for one Windows build.
#
#   prepare_naplox_session.sh start <wine_session.sh> <suite folder> <network file>
#                                   <authority (PEM)> <wine64 loader>
#                                   [<runner folder> <shared folder>...]
#   prepare_naplox_session.sh end   <wine_session.sh> <suite folder> <network file>
#
# Wine's server makes the sockets of the programs it runs, so their connections leave from the
# server's network (wine_session.sh). start makes a network of loopback alone, kept in the network
# file, and starts the session <suite>/naplox_session with its server in it; every case joins that
# network (--join-network, tests/downloader/private_network_main.cpp), so the cases take turns on
# port 8443. In the session's prefix, and nowhere else, the tests' throwaway authority is trusted;
# the programs see Windows 10, and a copy of the downloader named naplox-win7.exe sees Windows 7,
# where WinHTTP has no automatic proxy. end stops the session and removes the network.
#
# The authority goes into the current user's root store of the prefix, as Windows keeps it in the
# registry: the key is the SHA-1 of the certificate's DER bytes, its value Blob a list of
# properties, each its number, 1, its length (little-endian 32-bit numbers) and its bytes;
# property 3 is the SHA-1 and property 32 the certificate. Never the machine's store: Wine writes
# that one into the prefix for good, and the machine's own store is never touched.
set -euo pipefail
step=$1 session_script=$2 suite=$3 network=$4
shift 4
work="$suite/naplox"
session="$suite/naplox_session"

remove_network() {
  if mountpoint -q "$network" 2>/dev/null; then umount "$network"; fi
  rm -f "$network"
}

if [[ $step == end ]]; then
  "$session_script" stop "$session"
  remove_network
  exit
fi

certificate=$1 wine=$2
shift 2
mkdir -p "$work" "$(dirname "$network")"
remove_network
touch "$network"
# unshare keeps the new namespace alive by mounting it on the file, in this machine's mount
# namespace, where every case can join it.
unshare --net="$network" true
nsenter --net="$network" ip link set lo up
"$session_script" start "$session" --server-network "$network" "$wine" "$@"

little_endian() {  # a 32-bit number as four hex bytes, lowest first
  printf '%02x,%02x,%02x,%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24))
}
bytes() { od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

openssl x509 -in "$certificate" -outform der -out "$work/authority.der"
sha1=$(sha1sum "$work/authority.der" | cut -d' ' -f1)
sha1=${sha1^^}
blob="$(little_endian 3),$(little_endian 1),$(little_endian 20),$(sed 's/../&,/g; s/,$//' <<<"$sha1")"
blob+=",$(little_endian 32),$(little_endian 1),$(little_endian "$(stat -c %s "$work/authority.der")")"
blob+=",$(bytes <"$work/authority.der")"
key="HKEY_CURRENT_USER\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$sha1"
printf 'REGEDIT4\r\n\r\n[%s]\r\n"Blob"=hex:%s\r\n' "$key" "$blob" >"$work/authority.reg"

"$session_script" run "$session" reg import "Z:${work//\//\\}\\authority.reg"
"$session_script" run "$session" reg query "$key" /v Blob >/dev/null
# Wine 8.0 plays Windows 7 unless told otherwise: the cases see Windows 10, where WinHTTP chooses
# the proxy itself, and the copy for the older path sees Windows 7.
"$session_script" run "$session" reg add 'HKCU\Software\Wine' /v Version /d win10 /f
"$session_script" run "$session" reg add 'HKCU\Software\Wine\AppDefaults\naplox-win7.exe' \
  /v Version /d win7 /f
echo "the session $session trusts $certificate (SHA-1 $sha1)"
