#!/usr/bin/env bash
# scripts/packages.txt against its callers: no package is written twice, and every group that a
# script installs (scripts/install_missing.sh GROUP...) is in the file, so that a renamed or
# misspelt group fails here and not on a user's fresh machine.
#   package_groups_test.sh <source folder>
set -euo pipefail
top=$1
list="$top/scripts/packages.txt"
failed=0

twice=$(grep -v '^#' "$list" | awk 'NF { for (i = 2; i <= NF; ++i) print $i }' | sort | uniq -d)
if [[ -n $twice ]]; then
  echo "written more than once in $list: $twice"
  failed=1
fi

groups=$(grep -v '^#' "$list" | awk 'NF { print $1 }')
calls=0
while IFS= read -r call; do
  calls=$((calls + 1))
  file=${call%%:*}
  words=${call#*install_missing.sh}
  for group in $words; do
    if ! grep -qx -- "$group" <<<"$groups"; then
      echo "$file installs the group $group, which $list does not have"
      failed=1
    fi
  done
done < <(
  # Each script's lines, continued lines joined and comments left out, named by their file.
  cd "$top" &&
    find scripts bench tests -name '*.sh' ! -path "${BASH_SOURCE[0]#"$top/"}" -print0 |
    xargs -0 awk '
      /^[ \t]*#/ { next }
      { line = line $0 }
      /\\$/ { sub(/\\$/, "", line); next }
      { print FILENAME ":" line; line = "" }' |
    grep -o '^[^:]*:.*install_missing\.sh\( \+[a-z][a-z0-9-]*\)\+' |
    sed 's/^\([^:]*:\).*\(install_missing\.sh\)/\1\2/'
)
if ((calls == 0)); then
  echo "no script calls scripts/install_missing.sh with its groups"
  failed=1
fi
exit "$failed"
