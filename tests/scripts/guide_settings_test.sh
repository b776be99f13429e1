#!/usr/bin/env bash
# The publishers' guide's tables of build settings against the settings that CMake declares: the
# publisher's settings are the cache variables declared in cmake/, and every one of them has one
# row in the guide, with the default that its declaration gives, while no row names a setting that
# is not declared. The switches declared in the top CMakeLists.txt are the developers', and the
# README names each of them. So a setting added, renamed, moved or given another default is told
# here, not found out by a publisher.
#   guide_settings_test.sh <source folder> <tests/support's markdown_table program>
set -euo pipefail
top=$1 markdown_table=$2
guide="$top/docs/publishers-guide.md"
failed=0

# The declarations of a CMake file, one a line: the name, a tab and the default. A cache set() is
# `set(NAME DEFAULT CACHE TYPE ...)`, the default quoted or one word; an option() ends with its
# default, ON or OFF; either may run over several lines. Comments are left out first. A CACHE or
# an option() in any other form fails the test, so that no declaration goes unseen.
declarations() {
  perl -0777 -ne '
    s/#[^\n]*//g;
    my $found = 0;
    while (/\bset\(\s*(QUIBEX_\w+)\s+("[^"]*"|[^\s"]+)\s+CACHE\s+(STRING|FILEPATH|PATH|BOOL)\b/g) {
      my ($name, $value) = ($1, $2);
      $value =~ s/^"(.*)"$/$1/s;
      print "$name\t$value\n";
      ++$found;
    }
    while (/\boption\(\s*(QUIBEX_\w+)\s+"[^"]*"\s+(ON|OFF)\s*\)/g) { print "$1\t$2\n"; ++$found; }
    my $all = () = /\bCACHE\b|\boption\(/g;
    if ($all != $found) {
      print STDERR "$ARGV: a declaration that this test cannot read\n";
      exit 1;
    }' "$1"
}

declared=$(for file in "$top"/cmake/*.cmake; do declarations "$file" || exit 1; done | sort)
[[ -n $declared ]] || { echo "no settings declared in $top/cmake"; exit 1; }

# The guide's rows, one a line as the declarations: each table whose header starts with
# "Cache variable | Default", in the sections of the downloader and of building a release. A
# default cell starts with the default in backquotes, or with "empty".
guide_rows() {
  local section
  for section in "### The one in this package" "## Building a release of your own"; do
    "$markdown_table" "$guide" "$section" "Cache variable" "Default" ||
      { echo "$guide: no table of settings under \"$section\"" >&2; return 1; }
  done | while IFS=$'\t' read -r name default _; do
    [[ $name =~ ^\`(QUIBEX_[A-Z0-9_]+)\`$ ]] ||
      { echo "$guide: a row that names no setting: $name" >&2; exit 1; }
    name=${BASH_REMATCH[1]}
    if [[ $default =~ ^\`([^\`]*)\` ]]; then
      default=${BASH_REMATCH[1]}
    elif [[ $default == empty* ]]; then
      default=
    else
      echo "$guide: the default of $name is neither in backquotes nor empty: $default" >&2
      exit 1
    fi
    printf '%s\t%s\n' "$name" "$default"
  done
}
documented=$(guide_rows | sort)

repeated=$(cut -f1 <<<"$documented" | uniq -d)
[[ -z $repeated ]] || { printf 'the guide has more than one row for %s\n' $repeated; failed=1; }
unlisted=$(comm -23 <(echo "$declared") <(echo "$documented"))
stale=$(comm -13 <(echo "$declared") <(echo "$documented"))
[[ -z $unlisted ]] ||
  { echo "declared in cmake/, not in the guide with this default:"; echo "$unlisted"; failed=1; }
[[ -z $stale ]] ||
  { echo "in the guide, not declared in cmake/ with this default:"; echo "$stale"; failed=1; }

# The developers' switches of the top CMakeLists.txt, each named in the README's Publishing.
publishing=$(awk '/^## Publishing/ { on = 1; next } on && /^## / { exit } on' "$top/README.md")
[[ -n $publishing ]] || { echo "the README has no section Publishing"; failed=1; }
while IFS=$'\t' read -r name _; do
  [[ $publishing == *"\`$name\`"* ]] ||
    { echo "$name, declared in the top CMakeLists.txt, is not named in the README"; failed=1; }
done < <(declarations "$top/CMakeLists.txt")

exit $failed
