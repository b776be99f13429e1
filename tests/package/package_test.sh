#!/usr/bin/env bash
# Checks the release package (cmake/packaging.cmake) as a publisher gets it.
#
#   package_test.sh reproducible <source> <32-bit build> <work folder> <version>
#       packs the 32-bit build, packs a second, fresh build of the same source, and checks that
#       the two ZIPs are the same bytes, what they hold, and that they are unsigned and say so;
#   package_test.sh signed <source> <work folder> <version>
#       makes a throwaway self-signed certificate, configures the 64-bit build with it, with its
#       tests, with names that hold quotation marks, a semicolon and Japanese, and with the
#       publisher's own version (QUIBEX_VERSION, another than the sources'); checks that a
#       missing password is one line, that the package target built the three programs alone,
#       and the package's name, the signatures, the sums, the version resources, the
#       Authenticode description and that the password shows nowhere; the signed programs stay
#       in <work folder>/signed for the Wine test.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fresh Windows configuration in folder, with the toolchain and cache settings given: the
# programs alone unless the settings ask for the tests.
fresh_configuration() {
  local source=$1 folder=$2 toolchain=$3
  shift 3
  rm -rf "$folder"
  cmake -S "$source" -B "$folder" --toolchain "$source/cmake/toolchains/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DQUIBEX_WARNINGS_AS_ERRORS=ON -DQUIBEX_BUILD_TESTS=OFF \
    -DQUIBEX_BUILD_BENCHMARKS=OFF "$@"
}

# The same, built; its package is made with the environment as it stands.
fresh_build() {
  fresh_configuration "$@"
  cmake --build "$2" -j 2
}

# The programs of a package.
programs=(NAPLOX.exe quibex-list.exe quibex.exe)

# The entries of a package: the programs, the guide and the sums, in one folder.
check_contents() {
  local zip=$1 top=$2 unpacked=$3
  local names
  names=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
  local expected="$top/NAPLOX.exe $top/SHA256SUMS $top/publishers-guide.md $top/quibex-list.exe "
  expected+="$top/quibex.exe "
  [[ $names == "$expected" ]] || fail "$zip holds: $names"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  unzip -q "$zip" -d "$unpacked"
  (cd "$unpacked/$top" && sha256sum --strict -c SHA256SUMS) || fail "the sums of $zip do not match"
  [[ $(wc -l <"$unpacked/$top/SHA256SUMS") == 4 ]] || fail "SHA256SUMS does not list four files"
  for program in "${programs[@]}"; do
    grep -q "  $program\$" "$unpacked/$top/SHA256SUMS" || fail "SHA256SUMS lacks $program"
  done
}

reproducible() {
  local source=$1 build=$2 work=$3 version=$4
  local top="quibex-$version-win32"
  mkdir -p "$work"
  cmake --build "$build" --target package >"$work/first.log" 2>&1 ||
    { cat "$work/first.log"; fail "packing $build"; }
  fresh_build "$source" "$work/second" mingw-w64-i686 >"$work/second.log" 2>&1 ||
    { cat "$work/second.log"; fail "building $work/second"; }
  cmake --build "$work/second" --target package >>"$work/second.log" 2>&1 ||
    { cat "$work/second.log"; fail "packing $work/second"; }

  cmp "$build/$top.zip" "$work/second/$top.zip" ||
    fail "two builds of one commit gave different packages"
  check_contents "$build/$top.zip" "$top" "$work/unpacked"
  cmp "$work/unpacked/$top/publishers-guide.md" "$source/docs/publishers-guide.md" ||
    fail "the guide in the package is not docs/publishers-guide.md"

  local dump
  dump=$(i686-w64-mingw32-objdump -p "$work/unpacked/$top/quibex.exe")
  grep -q 'file format pei-i386' <<<"$dump" || fail "quibex.exe is not a 32-bit program"
  grep -q 'Subsystem.*(Windows GUI)' <<<"$dump" || fail "quibex.exe is not a GUI program"
  dump=$(i686-w64-mingw32-objdump -p "$work/unpacked/$top/quibex-list.exe")
  grep -q 'file format pei-i386' <<<"$dump" || fail "quibex-list.exe is not a 32-bit program"
  grep -q 'Subsystem.*(Windows CUI)' <<<"$dump" || fail "quibex-list.exe is not a console program"
  dump=$(i686-w64-mingw32-objdump -p "$work/unpacked/$top/NAPLOX.exe")
  grep -q 'file format pei-i386' <<<"$dump" || fail "NAPLOX.exe is not a 32-bit program"
  grep -q 'Subsystem.*(Windows GUI)' <<<"$dump" || fail "NAPLOX.exe is not a GUI program"

  grep -q 'unsigned' "$work/first.log" || fail "the unsigned package does not say so"
  for program in "${programs[@]}"; do
    if osslsigncode verify -in "$work/unpacked/$top/$program" >"$work/verify.log" 2>&1; then
      fail "$program of the unsigned package carries a signature"
    fi
  done
  echo "the package of two builds is the same $(stat -c %s "$build/$top.zip") bytes"
}

signed() {
  local source=$1 work=$2 version=$3 top
  rm -rf "$work"
  mkdir -p "$work"
  # A password that appears nowhere else, to look for in the logs.
  local password
  password="pw-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=quibex test publisher" \
    -keyout "$work/key.pem" -out "$work/certificate.pem" 2>/dev/null
  QUIBEX_TEST_PASSWORD=$password openssl pkcs12 -export -inkey "$work/key.pem" \
    -in "$work/certificate.pem" -out "$work/certificate.p12" -passout env:QUIBEX_TEST_PASSWORD
  rm "$work/key.pem"

  # Every character of the names reaches the programs as written; the package's name keeps the
  # product's but for the marks that a file name cannot hold.
  local company='株式会社 "Example"' product='Star "Pro"; 星空' copyright='Copyright (C) \Example\'
  top="Star-Pro-星空-$version-win64"
  fresh_configuration "$source" "$work/build" mingw-w64-x86_64 -DQUIBEX_BUILD_TESTS=ON \
    -DQUIBEX_SIGNING_CERTIFICATE="$work/certificate.p12" \
    -DQUIBEX_SIGNING_PASSWORD_VARIABLE=QUIBEX_TEST_SIGNING_PASSWORD \
    -DQUIBEX_COMPANY_NAME="$company" -DQUIBEX_PRODUCT_NAME="$product" \
    -DQUIBEX_COPYRIGHT="$copyright" -DQUIBEX_VERSION="$version" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "configuring $work/build"; }

  # Without the password in the environment the package is refused in one line, once the
  # programs are built; a wrong one fails to sign.
  if env -u QUIBEX_TEST_SIGNING_PASSWORD cmake --build "$work/build" --target package -j 2 \
    >"$work/no-password.log" 2>&1; then
    fail "a package was signed without a password"
  fi
  local said
  said=$(grep -v -e '^\[ *[0-9]*%\]' -e '^g\?make' "$work/no-password.log")
  [[ $said == "The environment variable QUIBEX_TEST_SIGNING_PASSWORD holds no password for \
$work/certificate.p12" ]] || { cat "$work/no-password.log"; fail "the missing password is not one line"; }
  # The package target builds what it ships, and no test program or library.
  for program in "${programs[@]}"; do
    [[ -n $(find "$work/build/src" -name "$program") ]] || fail "package did not build $program"
  done
  local extra
  extra=$(cd "$work/build" && find . \( -name '*.exe' -o -name '*.a' \) | grep -i 'test' || true)
  [[ -z $extra ]] || fail "package built more than the programs: $extra"
  if QUIBEX_TEST_SIGNING_PASSWORD="wrong-$password" cmake --build "$work/build" \
    --target package >"$work/wrong-password.log" 2>&1; then
    fail "a wrong password signed the package"
  fi

  QUIBEX_TEST_SIGNING_PASSWORD=$password cmake --build "$work/build" --target package \
    >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "packing $work/build"; }
  grep -q 'signed with' "$work/package.log" || fail "the package does not say that it is signed"
  if grep -qF -- "$password" "$work"/*.log "$work/build/CMakeCache.txt" \
    "$work/build/CPackConfig.cmake"; then
    fail "the password shows in a log or in the build's settings"
  fi

  check_contents "$work/build/$top.zip" "$top" "$work/unpacked"
  rm -rf "$work/signed"
  mv "$work/unpacked/$top" "$work/signed"
  for program in "${programs[@]}"; do
    osslsigncode verify -in "$work/signed/$program" -CAfile "$work/certificate.pem" \
      >"$work/verify-$program.log" 2>&1 ||
      { cat "$work/verify-$program.log"; fail "$program: no valid signature"; }
    grep -q 'Signature verification: ok' "$work/verify-$program.log" ||
      fail "$program: the signature is not verified"
    # The version strings are UTF-16 at even offsets; iconv skips what is not text.
    iconv -c -f UTF-16LE -t UTF-8 <"$work/signed/$program" >"$work/strings-$program" || true
    for value in "$company" "$product" "$copyright" "$product $version version" "$version.0"; do
      grep -aqF -- "$value" "$work/strings-$program" ||
        fail "$program: the version resource lacks $value"
    done
    # osslsigncode shows the description that the signature carries, as Windows shows it.
    grep -qF -- "Text description: $product" "$work/verify-$program.log" ||
      { cat "$work/verify-$program.log"; fail "$program: the Authenticode description is not $product"; }
  done
  echo "the three programs signed and verified"
}

case "${1:-}" in
  reproducible) shift; reproducible "$@" ;;
  signed) shift; signed "$@" ;;
  *) echo "usage: $0 reproducible|signed ..." >&2; exit 2 ;;
esac
