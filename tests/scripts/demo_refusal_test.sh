#!/usr/bin/env bash
# scripts/demo.sh run by a user who is not root: one line on standard error that says what it
# needs, a non-zero exit status, and nothing built.
#   demo_refusal_test.sh <source folder>
set -euo pipefail
top=$1
# A copy in a folder that the other user can reach whatever the checkout's own folders allow; the
# refusal must come before the demo reads anything else of the tree.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/scripts"
cp "$top/scripts/demo.sh" "$top/scripts/private_pair.sh" "$copy/scripts/"
chmod -R a+rX "$copy"
status=0
error=$(cd / && setpriv --reuid=65534 --regid=65534 --clear-groups "$copy/scripts/demo.sh" 2>&1 \
  >/dev/null) || status=$?
failed=0
if ((status == 0)); then
  echo "scripts/demo.sh exited 0 for a user who is not root"
  failed=1
fi
if [[ $(wc -l <<<"$error") != 1 || $error != *"run as root"* ]]; then
  echo "expected one line that asks for root on standard error, got:"
  echo "$error"
  failed=1
fi
exit "$failed"
