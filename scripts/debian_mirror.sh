#!/usr/bin/env bash
# Prints the address of the package mirror that this machine's own apt sources name for a Debian
# suite, so that the Debian systems the project makes (the runner of the 32-bit Windows programs,
# the fresh machine of the README's first command) take packages from where this machine does.
#   scripts/debian_mirror.sh SUITE       for instance bookworm, or bookworm-security
# Reads /etc/apt/sources.list and the files in /etc/apt/sources.list.d (one-line *.list and
# deb822 *.sources), binary sources only; the first that carries the suite wins. Fails, saying
# so, when none does. APT_SOURCES_DIR names another /etc/apt, for the tests.
set -euo pipefail
suite=${1:?usage: debian_mirror.sh SUITE}
apt=${APT_SOURCES_DIR:-/etc/apt}

shopt -s nullglob
files=()
[[ -f $apt/sources.list ]] && files+=("$apt/sources.list")
files+=("$apt"/sources.list.d/*.list "$apt"/sources.list.d/*.sources)

mirror=$(awk -v suite="$suite" '
  function has(list, word,    n, i, items) {
    n = split(list, items, /[ \t]+/)
    for (i = 1; i <= n; ++i) if (items[i] == word) return 1
    return 0
  }
  # A deb822 paragraph ends at a blank line or at the end of its file.
  function paragraph_end() {
    if (!found && has(types, "deb") && has(suites, suite) && enabled != "no" && uris != "") {
      split(uris, first, /[ \t]+/)
      print first[1]
      found = 1
      exit
    }
    types = suites = uris = enabled = ""
  }
  FNR == 1 && NR != 1 { paragraph_end() }
  /^[ \t]*#/ { next }
  FILENAME ~ /\.sources$/ {
    if ($0 ~ /^[ \t]*$/) { paragraph_end(); next }
    field = tolower($1)
    value = $0
    sub(/^[^:]*:[ \t]*/, "", value)
    if (field == "types:") types = value
    else if (field == "uris:") uris = value
    else if (field == "suites:") suites = value
    else if (field == "enabled:") enabled = tolower(value)
    next
  }
  # One-line form: deb [options] URI SUITE COMPONENT...
  $1 == "deb" {
    line = $0
    sub(/^deb[ \t]+(\[[^]]*\][ \t]+)?/, "", line)
    split(line, words, /[ \t]+/)
    if (words[2] == suite) { print words[1]; found = 1; exit }
  }
  END { paragraph_end() }
' "${files[@]}" /dev/null)

if [[ -z $mirror ]]; then
  echo "debian_mirror.sh: no apt source of this machine ($apt) carries the suite $suite" >&2
  exit 1
fi
echo "${mirror%/}"
