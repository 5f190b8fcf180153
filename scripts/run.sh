#!/usr/bin/env bash
# Builds the program and starts it on the sample company (companies/sample).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)"
build/debug/bin/ar_sample companies/sample
exec build/debug/bin/ar --company companies/sample "$@"
