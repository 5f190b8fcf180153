#!/usr/bin/env bash
# The start-up benchmark. The painted start: `ar --company DIR` on the sample company until its
# windows are painted and it waits for the user, against bare_qt_window (a Qt main window with a
# menu bar and a message box over it), both on the same virtual display; AR_EXIT_WHEN_PAINTED
# ends each at that moment (platform/qt/painted.h). Beside them the headless start, a replay of
# an empty macro with every module loaded. Prints the medians of wall and CPU time and the ratio
# of the painted starts.
#
#   bash bench/startup.sh [BIN_DIR] [RUNS]      (default build/release/bin, 9 runs)
#
# It always runs on a virtual display of its own (xvfb-run), as the times are for.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/bin}")
runs=${2:-9}
if [ -z "${AR_BENCH_ON_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || bash scripts/deps.sh
  AR_BENCH_ON_XVFB=1 QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$bin" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/ar_sample" "$work/sample" >/dev/null 2>&1
: >"$work/empty.mac"

# run NAME COMMAND...: one timed run; appends "wall cpu" (seconds) to $work/NAME.
run() {
  local name=$1 times status=0
  shift
  # Each program writes a log line or two; only the times are wanted here.
  times=$({ TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1 || status=$?; } 2>&1)
  if [ "$status" -ne 0 ]; then
    echo "startup.sh: $* ended with status $status" >&2
    exit 1
  fi
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$times" >>"$work/$name"
}

painted() { AR_EXIT_WHEN_PAINTED=1 run "$@"; }

# One start of each first, so that every timed run finds the files in the page cache; then the
# runs interleaved, so that a change in the machine's load weighs on all three alike.
for round in $(seq 0 "$runs"); do
  painted bare "$bin/bare_qt_window"
  painted painted "$bin/ar" --company "$work/sample"
  run headless "$bin/ar" --company "$work/sample" --macro "$work/empty.mac"
  if [ "$round" -eq 0 ]; then rm -f "$work/bare" "$work/painted" "$work/headless"; fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall() { cut -d' ' -f1 "$work/$1" | median; }
cpu() { cut -d' ' -f2 "$work/$1" | median; }

echo "Start-up, median of $runs runs (seconds, wall and CPU):"
printf '  %-44s %6.3f  %6.3f\n' "bare Qt main window, menu bar, message box" "$(wall bare)" "$(cpu bare)"
printf '  %-44s %6.3f  %6.3f\n' "ar --company (sample), painted" "$(wall painted)" "$(cpu painted)"
printf '  %-44s %6.3f  %6.3f\n' "ar --company (sample) --macro (empty)" "$(wall headless)" "$(cpu headless)"
awk -v p="$(wall painted)" -v b="$(wall bare)" -v pc="$(cpu painted)" -v bc="$(cpu bare)" \
  'BEGIN { printf "  painted start / bare Qt window: %.2f (wall), %.2f (CPU)\n", p / b, pc / bc }'
