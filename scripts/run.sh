#!/usr/bin/env bash
# Builds the program (not the tests) and starts it on the sample company (companies/sample, built
# on first use). Without a display the program starts on a virtual one and a picture of it is
# written instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset debug >/dev/null
echo "Building the program, its modules and the sample builder (the tests are built by scripts/test.sh)..."
cmake --build --preset debug -j "$(nproc)" --target ar ar_sample
build/debug/bin/ar_sample companies/sample
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the program starts on a virtual display; its picture is written to:"
  exec bash scripts/screenshot.sh build/debug/sample.png build/debug/bin/ar --company companies/sample "$@"
fi
exec build/debug/bin/ar --company companies/sample "$@"
