#!/usr/bin/env bash
# scripts/try.sh as a publisher runs it: on a branded Linux build of the publisher's own (names
# with quotation marks, a semicolon and Japanese, an address and download page of its own, the
# publisher's public key), with a CP932 list that names a Japanese application, signed beside it.
# The signed list shows the new-version box with the build's download page; the list changed
# after signing shows the cannot-reach box, since the build's downloader refuses it.
#   try_test.sh <source folder> <work folder> <https_test_server> <folder of the test list keys>
set -euo pipefail
source=$1 work=$2 server=$3 keys=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
page='https://star.example/星空/download.html'
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBEX_BUILD_TESTS=OFF \
  -DQUIBEX_BUILD_BENCHMARKS=OFF -DQUIBEX_PRODUCT_NAME='Star "Pro"; 星空' \
  -DQUIBEX_COMPANY_NAME='株式会社 "Star"' -DQUIBEX_DOWNLOAD_PAGE="$page" \
  -DQUIBEX_LIST_URL=https://updates.star.test:9443/lists/star.csv \
  -DQUIBEX_LIST_PUBLIC_KEY="$keys/publisher.pub.pem" >"$work/build.log" 2>&1 &&
  cmake --build "$work/build" -j 2 --target quibex naplox quibex_list >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "building the branded build"; }

app=星空アプリ
printf 'other-app,5.1\r\n%s,2.0\r\n' "$app" | iconv -f UTF-8 -t CP932 >"$work/star.csv"
"$work/build/src/list_checker/posix/quibex-list" --sign "$work/star.csv" \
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

try "| (i) 新しいﾊﾞｰｼﾞｮﾝ(2.0)があります。" "|     DL_Site:" "|     $page" "|                 [ OK ]"
printf 'other-app,5.1\r\n' | iconv -f UTF-8 -t CP932 >>"$work/star.csv"
try "| (i) ﾀﾞｳﾝﾛｰﾄﾞｻｲﾄへのｱｸｾｽができません。" "|     ﾀﾞｳﾝﾛｰﾄﾞを中止します。"
echo "the branded build showed both boxes"
