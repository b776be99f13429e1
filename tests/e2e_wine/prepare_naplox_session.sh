#!/usr/bin/env bash
# Prepares a Wine session for NAPLOX.exe's cases: the session's prefix, and nothing else, trusts
# the tests' throwaway authority, and a copy of the downloader named naplox-win7.exe sees
# Windows 7, where WinHTTP has no automatic proxy.
#
#   prepare_naplox_session.sh <wine_session.sh> <session folder> <authority's certificate (PEM)>
#
# The authority goes into the current user's root store of the prefix, as Windows keeps it in the
# registry: the key is the SHA-1 of the certificate's DER bytes, its value Blob a list of
# properties, each its number, 1, its length (little-endian 32-bit numbers) and its bytes;
# property 3 is the SHA-1 and property 32 the certificate. Never the machine's store: Wine writes
# that one into the prefix for good, and the machine's own store is never touched.
set -euo pipefail
session_script=$1 session=$2 certificate=$3

work="$session/naplox"
mkdir -p "$work"
openssl x509 -in "$certificate" -outform der -out "$work/authority.der"
sha1=$(sha1sum "$work/authority.der" | cut -d' ' -f1)

little_endian() {  # a 32-bit number as four hex bytes, lowest first
  printf '%02x,%02x,%02x,%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24))
}
bytes() { od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

blob="$(little_endian 3),$(little_endian 1),$(little_endian 20),$(echo "$sha1" | sed 's/../&,/g; s/,$//')"
blob+=",$(little_endian 32),$(little_endian 1),$(little_endian "$(stat -c %s "$work/authority.der")")"
blob+=",$(bytes <"$work/authority.der")"
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\r\n"Blob"=hex:%s\r\n' \
  "${sha1^^}" "$blob" >"$work/authority.reg"

"$session_script" run "$session" reg import "Z:${work//\//\\}\\authority.reg"
"$session_script" run "$session" reg add 'HKCU\Software\Wine\AppDefaults\naplox-win7.exe' \
  /v Version /d win7 /f
"$session_script" run "$session" reg query \
  "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\${sha1^^}" /v Blob >/dev/null
echo "the session $session trusts $certificate (SHA-1 ${sha1^^})"
