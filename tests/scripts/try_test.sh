#!/usr/bin/env bash
# scripts/try.sh as a publisher runs it: on a branded build of the publisher's own (names with
# quotation marks, a semicolon and Japanese, an address and download page of its own, the
# publisher's public key), with a CP932 list that names a Japanese application, signed beside it.
# The signed list shows the new-version box with the build's download page; the list changed
# after signing shows the cannot-reach box, since the build's downloader refuses it. The build is
# a Linux one, or a Windows one that try.sh runs under Wine: the 64-bit one with the machine's
# wine64, the 32-bit one in the runner that QUIBEX_WIN32_RUNNER names.
#   try_test.sh <source folder> <work folder> <https_test_server> <folder of the test list keys>
#               <linux | win64 | win32> <the Linux build's quibex-list, which signs the list>
set -euo pipefail
source=$1 work=$2 server=$3 keys=$4 kind=$5 checker=$6

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
page='https://star.example/星空/download.html'
case $kind in
  linux)
    configuration=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBEX_BUILD_TESTS=OFF)
    targets=(quibex naplox)
    ;;
  # The box probe, a program of the Windows build's tests, reads the box for try.sh.
  win64 | win32)
    toolchain=mingw-w64-x86_64
    [[ $kind == win32 ]] && toolchain=mingw-w64-i686
    configuration=(-DCMAKE_BUILD_TYPE=MinSizeRel
                   "-DCMAKE_TOOLCHAIN_FILE=$source/cmake/toolchains/$toolchain.cmake")
    targets=(quibex naplox box_probe)
    ;;
  *) fail "no kind of build $kind" ;;
esac
cmake -S "$source" -B "$work/build" "${configuration[@]}" -DQUIBEX_BUILD_BENCHMARKS=OFF \
  -DQUIBEX_PRODUCT_NAME='Star "Pro"; 星空' -DQUIBEX_COMPANY_NAME='株式会社 "Star"' \
  -DQUIBEX_DOWNLOAD_PAGE="$page" -DQUIBEX_LIST_URL=https://updates.star.test:9443/lists/star.csv \
  -DQUIBEX_LIST_PUBLIC_KEY="$keys/publisher.pub.pem" >"$work/build.log" 2>&1 &&
  cmake --build "$work/build" -j 2 --target "${targets[@]}" >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "building the branded build"; }

app=星空アプリ
printf 'other-app,5.1\r\n%s,2.0\r\n' "$app" | iconv -f UTF-8 -t CP932 >"$work/star.csv"
"$checker" --sign "$work/star.csv" \
  --key "$keys/publisher.pem" >"$work/sign.log" 2>&1 || { cat "$work/sign.log"; fail "signing"; }

# try <expected box lines...>: runs try.sh on the list and checks the box it showed.
try() {
  local shown
  shown=$(QUIBEX_HTTPS_TEST_SERVER=$server "$source/scripts/try.sh" "$work/build" \
    "$work/star.csv" "$app" 1.0 </dev/null 2>&1) || { echo "$shown"; fail "try.sh failed"; }
  [[ $shown == *"read as WINDOWS-31J, served with $work/star.csv.sig at https://updates.star.test:9443/lists/star.csv"* ]] ||
    { echo "$shown"; fail "try.sh did not say what it serves"; }
  local line
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$shown" || { echo "$shown"; fail "no box line: $line"; }
  done
  [[ $shown == *"(left in the folder: nothing)"* ]] || { echo "$shown"; fail "left something"; }
}

# The box as the build shows it: drawn in the terminal by the Linux quibex, told from the real
# box by wine_quibex.sh under Wine.
if [[ $kind == linux ]]; then
  try "| (i) 新しいﾊﾞｰｼﾞｮﾝ(2.0)があります。" "|     DL_Site:" "|     $page" "|                 [ OK ]"
else
  try "quibex $app 1.0: box \"information\", information icon:" "  新しいﾊﾞｰｼﾞｮﾝ(2.0)があります。" \
    "  DL_Site:" "  $page"
fi
printf 'other-app,5.1\r\n' | iconv -f UTF-8 -t CP932 >>"$work/star.csv"
if [[ $kind == linux ]]; then
  try "| (i) ﾀﾞｳﾝﾛｰﾄﾞｻｲﾄへのｱｸｾｽができません。" "|     ﾀﾞｳﾝﾛｰﾄﾞを中止します。"
else
  try "quibex $app 1.0: box \"information\", information icon:" \
    "  ﾀﾞｳﾝﾛｰﾄﾞｻｲﾄへのｱｸｾｽができません。" "  ﾀﾞｳﾝﾛｰﾄﾞを中止します。"
fi
echo "the branded $kind build showed both boxes"
