#!/usr/bin/env bash
# Installs those Debian packages of the named groups (scripts/packages.txt) that are not
# installed yet, with apt-get, as root.
#   scripts/install_missing.sh GROUP...
set -euo pipefail
list="$(dirname "$0")/packages.txt"

packages=()
for group in "$@"; do
  line=$(awk -v group="$group" '$1 == group { $1 = ""; print; found = 1 } END { exit !found }' \
    "$list") || { echo "install_missing.sh: no group $group in $list" >&2; exit 2; }
  read -r -a named <<<"$line"
  packages+=("${named[@]}")
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0
if ((EUID != 0)); then
  echo "install_missing.sh: only root can install the missing packages: ${missing[*]}" >&2
  exit 1
fi
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
