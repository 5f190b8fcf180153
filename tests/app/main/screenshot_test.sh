#!/usr/bin/env bash
# The program started with windows on the sample company, on a virtual display: it must come up
# with its main window, write a picture of it and end well. A picture alone is not enough: a
# program that fails after writing one fails the run.
#   screenshot_test.sh AR_SAMPLE AR OUT.png
set -euo pipefail
sample=$1 program=$2 out=$3
screenshot="$(dirname "$0")/../../../scripts/screenshot.sh"
mkdir -p "$(dirname "$out")"
company=$(mktemp -d)
trap 'rm -rf "$company"' EXIT

status=0
bash "$screenshot" "$company/failed.png" bash -c 'echo picture >"$AR_SCREENSHOT"; exit 3' >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || { echo "a program that failed after its picture gave status $status, not 3" >&2; exit 1; }

"$sample" "$company/sample"
bash "$screenshot" "$out" "$program" --company "$company/sample" >/dev/null
[ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "$out is not a PNG" >&2; exit 1; }
echo "picture: $out"
