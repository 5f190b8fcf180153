#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks; extra arguments go to each Google Benchmark
# program. The start-up benchmark (bench/startup.sh) runs last, on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
for b in build/release/bin/bench_*; do "$b" "$@"; done
bash bench/startup.sh build/release/bin
