#!/usr/bin/env bash
# scripts/debian_mirror.sh against a table of apt source folders: the one-line and the deb822
# forms, options in brackets, source-only and disabled entries passed over, the first source of a
# suite winning, and a suite that no source carries refused.
#   debian_mirror_test.sh <debian_mirror.sh> <scratch folder>
set -euo pipefail
mirror_script=$1
scratch=$2
failed=0

# case NAME SUITE EXPECTED: the sources written under $scratch/NAME beforehand; EXPECTED is the
# address printed, or "refused".
check() {
  local name=$1 suite=$2 expected=$3 got status=0
  got=$(APT_SOURCES_DIR="$scratch/$name" "$mirror_script" "$suite" 2>/dev/null) || status=$?
  ((status == 0)) || got=refused
  if [[ $got != "$expected" ]]; then
    echo "$name, $suite: expected $expected, got $got"
    failed=1
  fi
}

rm -rf "$scratch"
mkdir -p "$scratch"/{one-line,deb822,both,none}/sources.list.d

cat >"$scratch/one-line/sources.list" <<'SOURCES'
# deb http://commented.example/debian bookworm main
deb-src http://source-only.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://one.example/debian/ bookworm main
deb http://one.example/debian-security bookworm-security main
SOURCES

cat >"$scratch/deb822/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src deb
URIs: http://first.example/debian http://second.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
SOURCES

# sources.list is read before the folder's files.
echo "deb http://list.example/debian bookworm main" >"$scratch/both/sources.list"
cp "$scratch/deb822/sources.list.d/debian.sources" "$scratch/both/sources.list.d/"

check one-line bookworm http://one.example/debian
check one-line bookworm-security http://one.example/debian-security
check one-line bookworm-updates refused
check deb822 bookworm http://first.example/debian
check deb822 bookworm-updates http://first.example/debian
check deb822 bookworm-security http://security.example/debian-security
check deb822 sid refused
check both bookworm http://list.example/debian
check both bookworm-security http://security.example/debian-security
check none bookworm refused
exit "$failed"
