#!/usr/bin/env bash
# The program started with windows on the sample company, on a virtual display: it must come up
# with its main window and write a picture of it (the reminder 713 over the main window).
#   screenshot_test.sh AR_SAMPLE AR OUT.png
set -euo pipefail
sample=$1 program=$2 out=$3
mkdir -p "$(dirname "$out")"
company=$(mktemp -d)
trap 'rm -rf "$company"' EXIT
"$sample" "$company/sample"
bash "$(dirname "$0")/../../../scripts/screenshot.sh" "$out" "$program" --company "$company/sample" >/dev/null
[ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "$out is not a PNG" >&2; exit 1; }
echo "picture: $out"
