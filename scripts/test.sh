#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# A preset name may be given instead (debug, release).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-sanitize}
bash scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
