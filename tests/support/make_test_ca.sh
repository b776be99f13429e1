#!/bin/sh
# make_test_ca.sh DIR [HOST...]
# Makes a fresh throwaway certificate authority and server certificates in DIR, valid for two
# days, for the tests, the demo and scripts/try.sh. DIR then holds (each .crt with its .key):
#   ca.crt          the test authority, the one that a private mount namespace trusts
#   good.crt        for quibex.test, localhost and each HOST, from the test authority
#   other-host.crt  for other.test only, from the test authority
#   expired.crt     for quibex.test and localhost, from the test authority, expired last year
#   untrusted.crt   for quibex.test and localhost, from a second authority that nobody trusts
# Never add ca.crt to the machine's own store.
set -eu
dir=$1
shift
good_names="DNS:quibex.test, DNS:localhost"
for host in "$@"; do good_names="$good_names, DNS:$host"; done
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

# Each authority signs with `openssl ca`, which alone can set the dates of an expired
# certificate in this OpenSSL; it keeps its books in a folder of its own.
authority() {
  name=$1
  mkdir "$name.db"
  : >"$name.db/index.txt"
  cat >"$name.db/ca.cnf" <<CONFIG
[ca]
default_ca = this
[this]
database = $name.db/index.txt
new_certs_dir = $name.db
certificate = $name.crt
private_key = $name.key
rand_serial = yes
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
[authority]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONFIG
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" \
    -subj "/CN=quibex $name, throwaway" -out "$name.csr" 2>/dev/null
  openssl ca -batch -notext -config "$name.db/ca.cnf" -selfsign -keyfile "$name.key" \
    -extensions authority -days 2 -in "$name.csr" -out "$name.crt" 2>/dev/null
}

# server NAME AUTHORITY NAMES [ca's date options]
server() {
  name=$1 signer=$2 names=$3
  shift 3
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" \
    -subj "/CN=quibex test $name" -addext "subjectAltName = $names" -out "$name.csr" 2>/dev/null
  openssl ca -batch -notext -config "$signer.db/ca.cnf" -extensions server "$@" \
    -in "$name.csr" -out "$name.crt" 2>/dev/null
}

authority ca
authority untrusted-ca
server good ca "$good_names" -days 2
server other-host ca "DNS:other.test" -days 2
last_year=$(($(date -u +%Y) - 1))
server expired ca "DNS:quibex.test, DNS:localhost" \
  -startdate "${last_year}0101000000Z" -enddate "${last_year}0102000000Z"
server untrusted untrusted-ca "DNS:quibex.test, DNS:localhost" -days 2
rm -f ./*.csr
