#!/usr/bin/env bash
# Tries a publisher's own build against the publisher's own list, as a user's machine would meet
# them: the list (and LIST.sig, when there is one beside it) is served over HTTPS at the address
# built into the build's downloader, from this machine, with a throwaway authority that only this
# run trusts, in a network and mount namespace of its own (scripts/private_pair.sh), so it needs
# root. Then the build's quibex runs as `quibex APP VERSION` with the build's NAPLOX.exe and
# shows its box.
#   scripts/try.sh [--code-page NAME] BUILD_DIR LIST APP VERSION
# BUILD_DIR is a Linux build (cmake --preset linux, with the publisher's settings), or a Windows
# one (win32-i686, win64-x86_64), which runs under Wine in a Wine session of its own
# (scripts/wine_quibex.sh): the 32-bit build with Wine's 32-bit loader (Debian's wine32), the
# 64-bit one with wine64. quibex on Linux reads the list in its locale's character set, as
# quibex.exe reads it in the ANSI code page of the user's Windows. --code-page names that code
# page (CP932 or 932, CP1252 or 1252, UTF-8 or 65001); without it, a list that is UTF-8 (ASCII
# included) is read as UTF-8, and any other as CP932. For a code page other than UTF-8 the script
# makes the locale it needs with localedef in its scratch folder (LOCPATH), so the machine's
# locales stay as they are; APP is given in the terminal's UTF-8 and handed to quibex in the
# list's code page. Under Wine the programs see a Japanese Windows, whose code page is 932. On a
# machine that runs no 32-bit code, QUIBEX_WIN32_RUNNER may name the runner of the Wine tests
# (tests/e2e_wine/win32_runner.sh), in which the 32-bit build then runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 [--code-page NAME] BUILD_DIR LIST APP VERSION" >&2
  exit 2
}

code_page=
if [[ ${1:-} == --code-page ]]; then
  (($# >= 2)) || usage
  code_page=$2
  shift 2
fi
(($# == 4)) || usage
build=$(cd "$1" && pwd) list=$2 app=$3 version=$4
[[ -r $list ]] || { echo "$0: cannot read $list" >&2; exit 2; }
if [[ -e $build/src/platform/win32/quibex.exe ]]; then
  windows_quibex=$build/src/platform/win32/quibex.exe
  naplox=$build/src/downloader/win32/naplox
  probe=$build/tests/support/win32/box_probe.exe
  [[ -e $naplox/NAPLOX.exe ]] ||
    { echo "$0: $1 has no NAPLOX.exe (cmake --build it first)" >&2; exit 2; }
  # The box is read by the build's box probe, a program of its tests.
  if [[ ! -e $probe ]] && ! cmake --build "$build" --target box_probe >/dev/null; then
    echo "$0: $1 cannot build its box probe (configure it with -DQUIBEX_BUILD_TESTS=ON)" >&2
    exit 2
  fi
  # The machine of a PE file: the 16 bits after "PE\0\0", whose offset is at 0x3c.
  pe=$(od -An -tu4 -j60 -N4 "$windows_quibex" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$windows_quibex" | tr -d ' ')
  case $machine in
    014c) wine=/usr/lib/wine/wine package="wine32 (dpkg --add-architecture i386 first)" ;;
    8664) wine=/usr/lib/wine/wine64 package=wine64 ;;
    *) echo "$0: $windows_quibex is for no processor that Wine runs here ($machine)" >&2; exit 2 ;;
  esac
  # A machine that runs no 32-bit code, as the project's test machines, runs the 32-bit build in
  # the runner of the Wine tests, whose Wine plays WoW64, when QUIBEX_WIN32_RUNNER names it.
  runner=
  if [[ $machine == 014c && -n ${QUIBEX_WIN32_RUNNER:-} ]]; then
    runner=$(cd "$QUIBEX_WIN32_RUNNER" && pwd) wine=/usr/lib/wine/wine64
  else
    [[ -x $wine ]] || { echo "$0: $1 runs under $wine: apt-get install $package" >&2; exit 2; }
  fi
  command -v Xvfb >/dev/null ||
    { echo "$0: Wine draws the box on a display of its own: apt-get install xvfb" >&2; exit 2; }
else
  quibex=$build/src/platform/posix/quibex
  naplox=$build/src/downloader/posix/naplox
  [[ -x $quibex && -x $naplox/NAPLOX.exe ]] ||
    { echo "$0: $1 is no Linux build with quibex and NAPLOX.exe (cmake --build it first)" >&2
      exit 2; }
fi
"$top/scripts/private_pair.sh" check "$0"
"$top/scripts/install_missing.sh" private-https locales

# The address that the build's downloader fetches, as it tells it; a Windows build's as it was
# configured, since asking its NAPLOX.exe would take a Wine prefix of its own.
if [[ -n ${windows_quibex:-} ]]; then
  address=$(sed -n 's/^QUIBEX_LIST_URL:[A-Z]*=//p' "$build/CMakeCache.txt")
else
  address=$("$naplox/NAPLOX.exe" --version | sed -n 's/^List address: //p')
fi
if [[ ! $address =~ ^https://([^/:]+)(:([0-9]+))?(/.*)?$ ]]; then
  echo "$0: the build's downloader fetches $address, which this script cannot serve" >&2
  exit 2
fi
host=${BASH_REMATCH[1]} port=${BASH_REMATCH[3]:-443} path=${BASH_REMATCH[4]:-/}
path=${path%%\?*}

# The code page as glibc's character maps name it.
if [[ -n ${windows_quibex:-} && -n $code_page &&
      ! ${code_page^^} =~ ^(932|CP932|WINDOWS-31J)$ ]]; then
  echo "$0: under Wine the programs see a Japanese Windows, whose code page is 932" >&2
  exit 2
fi
if [[ -n ${windows_quibex:-} ]]; then
  code_page=CP932
elif [[ -z $code_page ]]; then
  if iconv -f UTF-8 -t UTF-8 "$list" >/dev/null 2>&1; then code_page=UTF-8; else code_page=CP932; fi
fi
case "${code_page^^}" in
  UTF-8 | UTF8 | 65001 | CP65001) charmap=UTF-8 ;;
  932 | CP932 | WINDOWS-31J) charmap=WINDOWS-31J ;;
  [0-9]*) charmap=CP${code_page} ;;
  *) charmap=${code_page^^} ;;
esac
[[ -e /usr/share/i18n/charmaps/$charmap.gz || -e /usr/share/i18n/charmaps/$charmap ]] ||
  { echo "$0: no character map $charmap in /usr/share/i18n/charmaps (the locales package)" >&2; exit 2; }

# The server of the project's Linux build, and the program beside it that enters the private
# network, built when they are missing.
server=${QUIBEX_HTTPS_TEST_SERVER:-$top/build/linux/tests/support/https_test_server}
if [[ ! -x $server || ! -x $(dirname "$server")/in_private_network ]]; then
  (cd "$top" && cmake --preset linux >/dev/null &&
    cmake --build --preset linux --target https_test_server in_private_network >/dev/null)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work"
"$top/tests/support/make_test_ca.sh" "$scratch/ca" "$host"
if [[ -n ${windows_quibex:-} ]]; then
  # quibex.exe and NAPLOX.exe side by side, as installed, run under Wine in the pair's place.
  mkdir "$scratch/programs"
  cp "$windows_quibex" "$naplox/NAPLOX.exe" "$scratch/programs/"
  naplox=$scratch/programs quibex=$scratch/quibex-under-wine
  printf '#!/bin/sh\nexec %q %q %q %q %q %q "$@"\n' "$top/scripts/wine_quibex.sh" "$scratch/wine" \
    "$wine" "$scratch/programs" "$probe" "$runner" >"$quibex"
  chmod +x "$quibex"
  locale=(LC_ALL=C.UTF-8)
elif [[ $charmap == UTF-8 ]]; then
  locale=(LC_ALL=C.UTF-8)
else
  # The language only names the locale; quibex takes its character set alone.
  language=en_US
  [[ $charmap == WINDOWS-31J ]] && language=ja_JP
  mkdir "$scratch/locale"
  # localedef ends with 1 when it only warned, and the locale is made all the same.
  localedef --no-warnings=ascii -i "$language" -f "$charmap" "$scratch/locale/$language.$charmap" ||
    (($? == 1))
  locale=(LOCPATH="$scratch/locale" LC_ALL="$language.$charmap")
  app=$(printf '%s' "$app" | iconv -f UTF-8 -t "$charmap") ||
    { echo "$0: APP cannot be written in $charmap" >&2; exit 2; }
fi
served=(--port "$port" --path "$path" --file "$list")
signature="without a signature"
if [[ -e $list.sig ]]; then
  served+=(--signature "$list.sig")
  signature="with $list.sig"
fi

echo "quibex $3 $version: $list, read as $charmap, served $signature at $address"
echo "(in $scratch/work; the first tick comes after 5 seconds)"
env "${locale[@]}" "$top/scripts/private_pair.sh" run --host "$host" "$scratch" "$server" \
  "$quibex" "$naplox" "$app" "$version" -- "${served[@]}" serve
