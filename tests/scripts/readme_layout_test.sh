#!/usr/bin/env bash
# The README's layout against the tree: every folder it names exists, and every folder of the
# tree down to three levels (src/downloader/win32) is named, so that a folder added, moved or
# removed is told here and not found out by a reader. Deeper folders are described by their
# parents' lines. Untracked folders count too, ignored ones (the build folders) do not.
#   readme_layout_test.sh <source folder>
set -euo pipefail
top=$1
readme="$top/README.md"

# The layout is the indented block after "## Where to start reading". A folder's line starts with
# its name and a slash, indented two spaces deeper than the folder it is in; the lines that go on
# describing it are indented further than any name.
named=$(awk '
  /^## Where to start reading/ { section = 1; next }
  section && /^## / { exit }
  section && /^    [^ ]/ { block = 1 }
  block && /^$/ { exit }
  block && match($0, /^ +/) && RLENGTH < 12 && $1 ~ /\/$/ {
    depth = (RLENGTH - 4) / 2
    path[depth] = (depth ? path[depth - 1] "/" : "") substr($1, 1, length($1) - 1)
    # A name of several folders (src/main_window/) names the folders it goes through too.
    n = split(path[depth], part, "/")
    folder = part[1]
    print folder
    for (i = 2; i <= n; ++i) { folder = folder "/" part[i]; print folder }
  }' "$readme" | sort -u)
[[ -n $named ]] || { echo "no layout found in $readme"; exit 1; }

tree=$(git -C "$top" ls-files --cached --others --exclude-standard | awk -F/ '
  { for (i = 1; i < NF && i <= 3; ++i) { folder = (i > 1 ? folder "/" : "") $i; print folder } }' |
  sort -u)

failed=0
missing=$(comm -13 <(echo "$tree") <(echo "$named"))
unnamed=$(comm -23 <(echo "$tree") <(echo "$named"))
[[ -z $missing ]] || { printf 'named in the layout, not in the tree: %s\n' $missing; failed=1; }
[[ -z $unnamed ]] || { printf 'in the tree, not named in the layout: %s\n' $unnamed; failed=1; }
exit $failed
