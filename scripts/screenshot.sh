#!/usr/bin/env bash
# Takes a picture of a program's windows: runs it on a virtual display (xvfb-run) with
# AR_SCREENSHOT naming the picture; the program writes it as a PNG as soon as it first waits for
# the user, and ends there. Fails with the program's status when it fails, picture or not.
#
#   bash scripts/screenshot.sh OUT.png PROGRAM [ARGUMENTS]...
#   bash scripts/screenshot.sh /tmp/entry.png build/debug/bin/qt_demo 1 3
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OUT.png PROGRAM [ARGUMENTS]..." >&2; exit 2; }
out=$(realpath -m "$1")
shift
command -v xvfb-run >/dev/null || bash "$(dirname "$0")/deps.sh"
rm -f "$out"
status=0
AR_SCREENSHOT="$out" xvfb-run -a -s "-screen 0 1280x800x24" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "$0: the program ended with status $status" >&2
  exit "$status"
fi
if [ ! -s "$out" ]; then
  echo "$0: no picture was written" >&2
  exit 1
fi
echo "$out"
