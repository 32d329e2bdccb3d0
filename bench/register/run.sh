#!/usr/bin/env bash
# Register load against xmllint --noout (parsing alone) on the same file.
#   bash bench/register/run.sh [ROWS]
# Builds a Release build in build-release, generates the register, then prints
# both tools' best wall time of five runs and their peak memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
rows="${1:-100000}"
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF -DKOREKTA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target register_bench >/dev/null

file=$(mktemp --suffix=.xml)
trap 'rm -f "$file"' EXIT
python3 bench/register/make_register.py "$file" "$rows"
# The last workstation's address: its rows are the last three, the worst case of a scan.
last_host=$(( (rows - 1) / 3 ))
address="10.$(( last_host / 65536 % 256 )).$(( last_host / 256 % 256 )).$(( last_host % 256 ))"

best_ms() { # best wall time of five runs of a command, in ms
    local best=""
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        local ms=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
peak_kb() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1; }

echo "file: $rows rows, $(( $(stat -c %s "$file") / 1024 )) KiB"
echo "xmllint --noout:  best $(best_ms xmllint --noout "$file") ms, peak $(peak_kb xmllint --noout "$file") KiB"
echo "register load:    best $(best_ms "$build/bench/register_bench" "$file" "$address" 1 0) ms, peak $(peak_kb "$build/bench/register_bench" "$file" "$address" 1 0) KiB (whole process, one load)"
"$build/bench/register_bench" "$file" "$address" 5 | sed 's/^/  in-process: /'
