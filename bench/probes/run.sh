#!/usr/bin/env bash
# Probe work of one status refresh with 500 extra sleeping processes.
#   bash bench/probes/run.sh [EXTRA_PROCESSES]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF -DKOREKTA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target probes_bench >/dev/null
echo "processes before: $(ls -d /proc/[0-9]* | wc -l)"
"$build/bench/probes_bench" "${1:-500}"
