#!/usr/bin/env bash
# The start-up benchmark. The painted start: `ar --company DIR` on the sample company until its
# windows are painted and it waits for the user, against bare_qt_window (a Qt main window with a
# menu bar and a message box over it), both on the same virtual display; AR_EXIT_WHEN_PAINTED
# ends each at that moment (platform/qt/painted.h). Beside them the headless start, a replay of
# an empty macro with every module loaded. Prints the medians of wall and CPU time and the ratio
# of the painted starts.
#
#   bash bench/startup.sh [BIN_DIR] [RUNS]      (default build/release/bin, 15 runs)
#
# It always runs on a virtual display of its own (xvfb-run), as the times are for.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/bin}")
runs=${2:-15}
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
column() { cut -d' ' -f"$2" "$work/$1"; }
wall() { column "$1" 1 | median; }
cpu() { column "$1" 2 | median; }
fastest() { column "$1" 1 | sort -n | head -1; }

# The machine's load weighs on every figure: it is printed with them.
echo "Start-up, $runs runs each, load average $(cut -d' ' -f1-3 /proc/loadavg) (seconds):"
printf '  %-44s %8s %8s %8s\n' "" "wall" "CPU" "fastest"
for name in bare painted headless; do
  case $name in
    bare) label="bare Qt main window, menu bar, message box" ;;
    painted) label="ar --company (sample), painted" ;;
    headless) label="ar --company (sample) --macro (empty)" ;;
  esac
  printf '  %-44s %8.3f %8.3f %8.3f\n' "$label" "$(wall $name)" "$(cpu $name)" "$(fastest $name)"
done
awk -v p="$(wall painted)" -v b="$(wall bare)" -v pc="$(cpu painted)" -v bc="$(cpu bare)" \
  'BEGIN { printf "  painted start / bare Qt window (medians): %.2f wall, %.2f CPU\n", p / b, pc / bc }'
